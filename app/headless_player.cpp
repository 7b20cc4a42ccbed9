#include "app/headless_player.h"

#include <algorithm>
#include <cmath>

#include "game/config/ks_GameData.h"
#include "game/core/ks_EventHandler.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/net/network_system.h"
#include "platform/net/network_view_component.h"

namespace zorn::app {

using engine::Ref;
using engine::Vector3;
using net::NetworkViewComponent;
using net::Value;

namespace {

constexpr float kArrived = 0.3f;  // [m]
// Remote copies close this share of their gap per second, so a stream that
// arrives every 100 ms is met without visible steps.
constexpr float kEaseRate = 12.0f;
// Updates older than this are not extrapolated further. [s]
constexpr double kMaxExtrapolation = 0.3;

enum StateBits : std::int32_t { kCrouching = 1, kGrounded = 2 };

}  // namespace

bool HeadlessPlayer::isMine() const {
  Ref<NetworkViewComponent> view = getComponent<NetworkViewComponent>();
  return view && view->isMine();
}

void HeadlessPlayer::awake() {
  if (Ref<NetworkViewComponent> view = getComponent<NetworkViewComponent>())
    view->observe(this, &HeadlessPlayer::OnStream);
}

void HeadlessPlayer::start() {
  random_.seed(seed);
  ground_ = transform().position().y;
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
  const float dt = world().time().deltaTime();
  if (isMine()) {
    DriveOwner(dt);
  } else {
    FollowOwner(dt);
  }
}

void HeadlessPlayer::PickTarget() {
  if (waypoints.empty()) return;
  std::uniform_int_distribution<std::size_t> pick(0, waypoints.size() - 1);
  std::uniform_real_distribution<float> spread(-2.0f, 2.0f);
  target_ = waypoints[pick(random_)] + Vector3{spread(random_), 0.0f, spread(random_)};
}

void HeadlessPlayer::DriveOwner(float dt) {
  Vector3 position = transform().position();
  Vector3 flat{target_.x - position.x, 0.0f, target_.z - position.z};
  const float distance = engine::magnitude(flat);
  if (scripted && distance < kArrived) PickTarget();

  if (scripted) {
    nextAction_ -= dt;
    if (nextAction_ <= 0.0f) {
      std::uniform_int_distribution<int> action(0, 2);
      std::uniform_real_distribution<float> pause(0.5f, 2.0f);
      switch (action(random_)) {
        case 0:
          if (grounded) {
            velocity_.y = kJumpSpeed;
            grounded = false;
          }
          break;
        case 1:
          crouching = !crouching;
          break;
        default:
          break;
      }
      nextAction_ = pause(random_);
    }
  }

  const float speed = crouching ? kCrouchSpeed : kWalkSpeed;
  if (scripted && distance > 1e-4f) {
    const Vector3 direction = flat / distance;
    velocity_.x = direction.x * speed;
    velocity_.z = direction.z * speed;
    transform().setRotation(engine::quat::lookRotation(direction));
  } else {
    velocity_.x = velocity_.z = 0.0f;
  }
  if (!grounded) velocity_.y -= kGravity * dt;
  position += velocity_ * dt;
  // Flat ground at the spawn height: the script walks between the map's spawn areas.
  if (position.y <= ground_) {
    position.y = ground_;
    velocity_.y = 0.0f;
    grounded = true;
  }
  transform().setPosition(position);
}

void HeadlessPlayer::FollowOwner(float dt) {
  if (!received_) return;
  net::NetworkSystem* system = net::NetworkSystem::of(world());
  double age = system != nullptr ? system->client().serverTimestamp() - streamTime_ : 0.0;
  age = std::clamp(age, 0.0, kMaxExtrapolation);
  Vector3 predicted = streamPosition_ + streamVelocity_ * static_cast<float>(age);
  if (!grounded) predicted.y -= 0.5f * kGravity * static_cast<float>(age * age);
  const float share = 1.0f - std::exp(-kEaseRate * dt);
  transform().setPosition(engine::lerp(transform().position(), predicted, share));
}

void HeadlessPlayer::OnStream(net::NetworkStream& stream, const net::MessageInfo& info) {
  if (stream.isWriting()) {
    stream.sendNext(Value(transform().position()));
    stream.sendNext(Value(transform().rotation()));
    stream.sendNext(Value(velocity_));
    stream.sendNext(Value(std::int32_t{(crouching ? kCrouching : 0) | (grounded ? kGrounded : 0)}));
    return;
  }
  const Vector3* position = stream.receiveNext().as<Vector3>();
  const engine::Quaternion* rotation = stream.receiveNext().as<engine::Quaternion>();
  const Vector3* velocity = stream.receiveNext().as<Vector3>();
  const std::int32_t* state = stream.receiveNext().as<std::int32_t>();
  // A short or mistyped update changes nothing.
  if (!position || !rotation || !velocity || !state) return;
  if (!std::isfinite(position->x + position->y + position->z)) return;
  if (!received_) transform().setPosition(*position);
  streamPosition_ = *position;
  streamVelocity_ = *velocity;
  streamTime_ = info.timestamp();
  transform().setRotation(*rotation);
  crouching = (*state & kCrouching) != 0;
  grounded = (*state & kGrounded) != 0;
  received_ = true;
}

void RegisterHeadlessPlayerTemplates(engine::World& world) {
  const game::ks_GameData* data = game::ks_GameData::Instance();
  const game::ks_GameData fallback;
  for (const std::string& name :
       {data ? data->Player1 : fallback.Player1, data ? data->Player2 : fallback.Player2}) {
    world.registerTemplate(name, [](engine::GameObject& root) {
      root.addComponent<NetworkViewComponent>();
      root.addComponent<HeadlessPlayer>();
    });
  }
}

}  // namespace zorn::app
