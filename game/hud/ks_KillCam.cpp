/*
 * Drives the camera shown after the local player's death. SetTarget picks what to look at, the
 * killer if one can be followed and otherwise the body, and start then detaches the camera and
 * runs the ZoomOut routine. While canManipulate is set, OnUpdate lets the mouse orbit the target
 * and DropLostTarget gives up a killer who dies or leaves. LookPoint supplies the fallback order
 * of target, body and death point. ChangeTarget and SpectPlayer switch to other players.
 */
#include "game/hud/ks_KillCam.h"

#include <algorithm>

#include "game/config/ks_GameData.h"
#include "game/core/ks_UtilityHelper.h"
#include "game/hud/TargetCycle.h"
#include "game/match/ks_GameManager.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "platform/engine/camera.h"
#include "platform/engine/input.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"

namespace zorn::game {

using engine::Ref;
using engine::Vector3;

namespace {

// A killer who can no longer be followed: gone, a dead bot, a dead player.
bool Lost(const Ref<engine::GameObject>& object) {
  if (!object) return true;
  if (object->name().find("(die)") != std::string::npos) return true;
  // An object without a damage manager cannot be seen as dead this way, so it stays followable.
  Ref<ks_PlayerDamageManager> damage = object->getComponent<ks_PlayerDamageManager>();
  return damage && damage->dead;
}

// Causes whose killer has no object to look at.
bool WithoutKillerView(DamageCause cause) {
  return cause == DamageCause::FallDamage || cause == DamageCause::Map ||
         cause == DamageCause::Fire || cause == DamageCause::Self;
}

}  // namespace

void RegisterKillCamTemplate(engine::World& world) {
  // Makes repeated calls harmless: the name is registered once per world.
  if (world.hasTemplate(kKillCamTemplate)) return;
  world.registerTemplate(kKillCamTemplate, [](engine::GameObject& root) {
    root.addComponent<engine::Camera>();
    root.addComponent<ks_KillCam>();
  });
}

// Bots are looked up by object name, players by actor number. An empty result means that SetTarget
// stays with the body.
Ref<engine::GameObject> ks_KillCam::FindKiller(std::int32_t senderActor, DamageCause cause,
                                               const std::string& killer) const {
  if (WithoutKillerView(cause)) return {};
  if (cause == DamageCause::Bot) {
    Ref<engine::GameObject> bot = killer.empty() ? Ref<engine::GameObject>() : world().find(killer);
    return Lost(bot) ? Ref<engine::GameObject>() : bot;
  }
  const net::NetworkClient* client = Client();
  Ref<ks_GameManager> manager = ks_GameManager::Instance();
  if (senderActor == 0 || client == nullptr || !manager) return {};
  const net::Player* player = client->player(senderActor);
  // One's own shot (a grenade at one's feet) has no killer to follow.
  if (player == nullptr || player->isLocal) return {};
  Ref<engine::GameObject> found = manager->FindActor(*player);
  return Lost(found) ? Ref<engine::GameObject>() : found;
}

void ks_KillCam::SetTarget(std::int32_t senderActor, DamageCause cause, const std::string& killer,
                           engine::Transform* pelvis) {
  // Taken while the camera is still where it was created. SetTarget must run before start, whose
  // lookAt and ZoomOut rely on LookPoint.
  deathPoint_ = transform().position();
  if (pelvis != nullptr) {
    body_ = pelvis->gameObject().ref();
    target = body_;
  }
  const ks_GameData* data = ks_GameData::Instance();
  // With following switched off the body stays the target and canManipulate stays false, so the
  // mouse does not move the camera.
  if (data != nullptr && !data->KillCamFollowEnemys) return;
  if (Ref<engine::GameObject> found = FindKiller(senderActor, cause, killer)) {
    target = found;
    canManipulate = true;
  }
}

Vector3 ks_KillCam::LookPoint() const {
  if (target) return target->transform().position();
  if (body_) return body_->transform().position();
  return deathPoint_;
}

void ks_KillCam::DropLostTarget() {
  // Checked only while a killer is followed. If the body is gone as well, target becomes empty and
  // LookPoint falls through to deathPoint_.
  if (!canManipulate || !Lost(target)) return;
  // The killer died or left: back to the body, or to where the player fell.
  canManipulate = false;
  target = body_;
}

void ks_KillCam::start() {
  // Detached so that the camera no longer moves with the object it was created under.
  if (transform().parent() != nullptr) transform().setParent(nullptr, true);
  if (Ref<engine::Camera> camera = getComponent<engine::Camera>()) camera->makeCurrent();
  transform().lookAt(LookPoint());
  startRoutine(ZoomOut());
}

// Pulls back 3 units in one second: at d = 0.5 the camera is 1.5 units out. The path is fixed at
// the start, but the look point is read anew each frame, so a sliding body stays in view.
engine::Routine ks_KillCam::ZoomOut() {
  float d = 0.0f;
  const Vector3 start = LookPoint();
  const Vector3 end = start + transform().rotation() * Vector3{0.0f, 0.0f, -3.0f};
  transform().setPosition(start);
  while (d < 1.0f) {
    d += world().time().deltaTime();
    transform().setPosition(start + (end - start) * std::min(d, 1.0f));
    transform().lookAt(LookPoint());
    co_await engine::wait::nextFrame();
  }
}

void ks_KillCam::OnUpdate() {
  // Has to come first, so the test below already sees a lost killer as no longer followable.
  DropLostTarget();
  if (!canManipulate || !target) return;
  const engine::InputState& input = world().local<engine::InputState>();
  x += input.getAxis("Mouse X") * xSpeed * distance * 0.02f;
  y -= input.getAxis("Mouse Y") * ySpeed * 0.02f;
  y = ks_UtilityHelper::ClampAngle(y, yMinLimit, yMaxLimit);
  const engine::Quaternion rotation = engine::quat::euler(y, x, 0.0f);
  // A wheel step of 0.1 moves the camera 0.5 units closer, within distanceMin and distanceMax.
  distance =
      std::clamp(distance - input.getAxis("Mouse ScrollWheel") * 5.0f, distanceMin, distanceMax);
  transform().setRotation(rotation);
  // Orbits a point 1 unit above the target: with no rotation and a distance of 5 the camera sits
  // at the target plus (0, 1, -5).
  transform().setPosition(target->transform().position() + Vector3{0.0f, 1.0f, 0.0f} +
                          rotation * Vector3{0.0f, 0.0f, -distance});
}

bool ks_KillCam::ChangeTarget(bool next) {
  Ref<ks_GameManager> manager = ks_GameManager::Instance();
  if (!manager) return false;
  const auto& actors = manager->OthersActorsInScene;
  // The list may have shrunk since the last call: index 5 with 3 actors wraps to 2, and next then
  // gives 0.
  const int index = StepTarget(CurrentTarget, static_cast<int>(actors.size()), next);
  if (index < 0) return false;
  CurrentTarget = index;
  target = actors[static_cast<std::size_t>(index)].Actor;
  // False when the chosen entry has no object. CurrentTarget has moved on by then, so calling
  // again tries the following entry.
  return static_cast<bool>(target);
}

// Changes the target alone; OnUpdate orbits it only if canManipulate is already set.
void ks_KillCam::SpectPlayer(engine::GameObject& player) {
  target = player.ref();
}

}  // namespace zorn::game
