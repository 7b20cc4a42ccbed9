#include "app/headless_player.h"

#include <algorithm>
#include <cmath>

#include "game/config/ks_GameData.h"
#include "game/core/ks_EventHandler.h"
#include "game/player/ks_FirstPersonController.h"
#include "game/player/ks_PlayerAssembly.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/net/network_view_component.h"

namespace zorn::app {

using engine::Ref;
using engine::Vector3;
using net::NetworkViewComponent;

namespace {

constexpr float kArrived = 0.5f;  // [m]
// Stick travel towards the target: below the controller's run threshold.
constexpr float kWalkInput = 0.7f;
// Turn input per degree of heading error, and its bound.
constexpr float kTurnGain = 0.05f;
// A waypoint not reached in this long (a wall in the way) is given up. [s]
constexpr float kGiveUp = 6.0f;

}  // namespace

bool HeadlessPlayer::isMine() const {
  Ref<NetworkViewComponent> view = getComponent<NetworkViewComponent>();
  return view && view->isMine();
}

void HeadlessPlayer::start() {
  random_.seed(seed);
  target_ = transform().position();
  Ref<NetworkViewComponent> view = getComponent<NetworkViewComponent>();
  if (view && view->owner()) gameObject().setName(view->owner()->nickName);
  if (view && !view->isMine()) {
    announced_ = true;
    game::ks_EventHandler::OnRemoteActorChange(&transform(), true, true);
  }
}

void HeadlessPlayer::onDestroy() {
  if (announced_) game::ks_EventHandler::OnRemoteActorChange(&transform(), false, true);
}

void HeadlessPlayer::update() {
  if (isMine()) Drive(world().time().deltaTime());
}

void HeadlessPlayer::PickTarget() {
  stuckTime_ = 0.0f;
  if (waypoints.empty()) return;
  std::uniform_int_distribution<std::size_t> pick(0, waypoints.size() - 1);
  std::uniform_real_distribution<float> spread(-2.0f, 2.0f);
  target_ = waypoints[pick(random_)] + Vector3{spread(random_), 0.0f, spread(random_)};
}

void HeadlessPlayer::Drive(float dt) {
  engine::InputState& input = world().local<engine::InputState>();
  if (!scripted) {
    input.setAxis("Horizontal", 0.0f);
    input.setAxis("Vertical", 0.0f);
    input.setAxis("Mouse X", 0.0f);
    return;
  }
  const Vector3 position = transform().position();
  const Vector3 flat{target_.x - position.x, 0.0f, target_.z - position.z};
  const float distance = engine::magnitude(flat);
  stuckTime_ += dt;
  if (distance < kArrived || stuckTime_ > kGiveUp) PickTarget();

  // The stick in the body's frame, and a turn towards the target.
  Vector3 local{0.0f};
  float turn = 0.0f;
  if (distance > 1e-4f) {
    local = engine::normalized(transform().inverseTransformDirection(flat / distance));
    const float heading = engine::mathf::rad2Deg * std::atan2(local.x, local.z);
    turn = std::clamp(heading * kTurnGain, -1.0f, 1.0f);
  }
  input.setAxis("Horizontal", local.x * kWalkInput);
  input.setAxis("Vertical", local.z * kWalkInput);
  input.setAxis("Mouse X", turn);

  nextAction_ -= dt;
  if (nextAction_ > 0.0f) return;
  std::uniform_int_distribution<int> action(0, 2);
  std::uniform_real_distribution<float> pause(0.5f, 2.0f);
  if (Ref<game::ks_FirstPersonController> controller =
          getComponent<game::ks_FirstPersonController>()) {
    switch (action(random_)) {
      case 0:
        controller->OnJump();
        break;
      case 1:
        controller->OnCrouchClicked();
        break;
      default:
        break;
    }
  }
  nextAction_ = pause(random_);
}

void RegisterHeadlessPlayerTemplates(engine::World& world) {
  const game::ks_GameData* data = game::ks_GameData::Instance();
  const game::ks_GameData fallback;
  for (const std::string& name :
       {data ? data->Player1 : fallback.Player1, data ? data->Player2 : fallback.Player2}) {
    world.registerTemplate(name, [](engine::GameObject& root) {
      game::AssemblePlayer(root);
      root.addComponent<HeadlessPlayer>();
    });
  }
}

}  // namespace zorn::app
