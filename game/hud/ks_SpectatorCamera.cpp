/*
 * Moves a camera once per frame, either behind a followed player or freely from pointer and key
 * input. OnUpdate first handles the key that steps to another player, then replaces a followed
 * player who is no longer alive, and last calls Watch or Fly depending on whether followed_ is
 * set. CurrentTarget and followed_ describe the same choice, so they are set together, and
 * StopFollowing clears them together.
 */
#include "game/hud/ks_SpectatorCamera.h"

#include <algorithm>

#include "game/hud/TargetCycle.h"
#include "game/match/ks_GameManager.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "platform/engine/camera.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"

namespace zorn::game {

using engine::Ref;
using engine::Vector3;

namespace {

// Death is read from two signs: "(die)" in the object's name, or the damage manager's flag. An
// object without a damage manager counts as alive.
bool Alive(const Ref<engine::GameObject>& object) {
  if (!object || object->name().find("(die)") != std::string::npos) return false;
  Ref<ks_PlayerDamageManager> damage = object->getComponent<ks_PlayerDamageManager>();
  return !damage || !damage->dead;
}

}  // namespace

Ref<ks_SpectatorCamera> BuildSpectatorCamera(engine::World& world) {
  Ref<engine::GameObject> object = world.createObject("SpectatorCamera");
  object->addComponent<engine::Camera>();
  Ref<ks_SpectatorCamera> spectator = object->addComponent<ks_SpectatorCamera>();
  spectator->setEnabled(false);
  return spectator;
}

std::vector<Ref<engine::GameObject>> ks_SpectatorCamera::LivingPlayers() const {
  std::vector<Ref<engine::GameObject>> living;
  if (Ref<ks_GameManager> manager = ks_GameManager::Instance())
    for (const SceneActors& actor : manager->OthersActorsInScene)
      if (actor.isAlive && Alive(actor.Actor)) living.push_back(actor.Actor);
  return living;
}

bool ks_SpectatorCamera::Follow(bool next) {
  const std::vector<Ref<engine::GameObject>> living = LivingPlayers();
  // From free flight the first step lands on the first player.
  const int from = CurrentTarget < 0 ? (next ? -1 : 0) : CurrentTarget;
  // Stepping forward from free flight takes index 0 directly, or -1 when nobody lives; stepping
  // back from free flight starts at 0 and leaves the wrap to StepTarget.
  const int index = from < 0 ? (living.empty() ? -1 : 0)
                             : StepTarget(from, static_cast<int>(living.size()), next);
  if (index < 0) {
    StopFollowing();
    return false;
  }
  CurrentTarget = index;
  followed_ = living[static_cast<std::size_t>(index)];
  return true;
}

void ks_SpectatorCamera::onEnable() {
  Managed<ks_SpectatorCamera>::onEnable();
  if (Ref<engine::Camera> camera = getComponent<engine::Camera>()) camera->makeCurrent();
}

void ks_SpectatorCamera::OnUpdate() {
  const engine::InputState& input = world().local<engine::InputState>();
  if (input.getKeyDown(NextPlayerKey)) Follow(true);
  if (CurrentTarget >= 0 && !Alive(followed_)) {
    // The followed player died or left: the one now at that place in the list.
    const std::vector<Ref<engine::GameObject>> living = LivingPlayers();
    if (living.empty()) {
      StopFollowing();
    } else {
      // One place back and one step forward lands on the old index: when the player at index 2 of
      // five drops out, StepTarget gets 1 and the new entry 2 is the player who came after.
      CurrentTarget = StepTarget(CurrentTarget - 1, static_cast<int>(living.size()), true);
      followed_ = living[static_cast<std::size_t>(CurrentTarget)];
    }
  }
  if (followed_)
    Watch(*followed_);
  else
    Fly(input, world().time().deltaTime());
}

void ks_SpectatorCamera::Watch(const engine::GameObject& player) {
  const engine::Transform& body = player.transform();
  Vector3 back = -body.forward();
  back.y = 0.0f;
  // A body facing straight up or down has no horizontal direction left, and normalizing a zero
  // vector would give NaN, so a fixed direction is used.
  if (glm::length2(back) < 1e-6f) back = Vector3{0.0f, 0.0f, -1.0f};
  back = glm::normalize(back);
  transform().setPosition(body.position() + back * FollowDistance +
                          Vector3{0.0f, FollowHeight, 0.0f});
  transform().lookAt(body.position() + Vector3{0.0f, 1.5f, 0.0f});
}

void ks_SpectatorCamera::Fly(const engine::InputState& input, float dt) {
  rotationX += input.getAxis("Mouse X") * cameraSensitivity * dt;
  rotationY += input.getAxis("Mouse Y") * cameraSensitivity * dt;
  rotationY = std::clamp(rotationY, -90.0f, 90.0f);
  // Yaw on the left and pitch on the right keeps the horizon level: the pitch turns about the side
  // axis that the yaw has already moved.
  transform().setLocalRotation(engine::quat::angleAxis(rotationX, engine::vec3::up) *
                               engine::quat::angleAxis(rotationY, engine::vec3::left));
  // With the defaults this is 10, or 30 with Shift, or 2.5 with Control; Shift wins if both are
  // held. Climbing with Q and E uses climbSpeed alone.
  float speed = normalMoveSpeed;
  if (input.getKey(engine::KeyCode::LeftShift) || input.getKey(engine::KeyCode::RightShift))
    speed *= fastMoveFactor;
  else if (input.getKey(engine::KeyCode::LeftControl) ||
           input.getKey(engine::KeyCode::RightControl))
    speed *= slowMoveFactor;
  Vector3 position = transform().position();
  position += transform().forward() * speed * input.getAxis("Vertical") * dt;
  position += transform().right() * speed * input.getAxis("Horizontal") * dt;
  if (input.getKey(engine::KeyCode::Q)) position += engine::vec3::up * climbSpeed * dt;
  if (input.getKey(engine::KeyCode::E)) position -= engine::vec3::up * climbSpeed * dt;
  transform().setPosition(position);
}

}  // namespace zorn::game
