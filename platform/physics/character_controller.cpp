/*
 * Drives a player's capsule through the physics system and copies the result back to the object's
 * transform. Enabling queues the component and disabling takes it out again. The queries, move()
 * and the shape setters first ask character(), which flushes the physics system while the
 * component is active, and fall back to a neutral result or a stored field when there is no
 * capsule.
 */
#include "platform/physics/character_controller.h"

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/physics/physics_system.h"

namespace zorn::physics {

void CharacterController::onEnable() {
  PhysicsSystem::of(world()).queue(*this);
}
void CharacterController::onDisable() {
  PhysicsSystem::of(world()).leave(*this);
}

CharacterDesc CharacterController::describeCharacter() const {
  CharacterDesc desc;
  desc.radius = radius;
  desc.height = height;
  desc.center = center;
  desc.slopeLimit = slopeLimit;
  desc.stepOffset = stepOffset;
  desc.skinWidth = skinWidth;
  desc.minMoveDistance = minMoveDistance;
  return desc;
}

ColliderDesc CharacterController::describe(const Vector3& /*scale*/) const {
  // The capsule keeps its authored size whatever the object's scale.
  ColliderDesc desc;
  desc.shape = ShapeKind::Capsule;
  desc.radius = radius;
  desc.height = height;
  desc.center = center;
  return desc;
}

CharacterHandle CharacterController::character() const {
  if (isActiveAndEnabled()) PhysicsSystem::of(world()).flush();
  return character_;
}

std::uint32_t CharacterController::move(const Vector3& motion) {
  if (!character()) return kCollidedNone;
  PhysicsSystem& system = PhysicsSystem::of(world());
  // The object's transform is pulled in before the move and written back after it, so the two must
  // stay in this order.
  system.pullTransform(*this);
  const std::uint32_t flags =
      system.physics().moveCharacter(character_, motion, world().time().deltaTime());
  // Controller hits are reported during the move, so a receiver could have taken the capsule out
  // by now. The position is then empty and the transform stays as it is.
  if (auto position = system.physics().characterPosition(character_))
    transform().setPosition(*position);
  return flags;
}

bool CharacterController::isGrounded() const {
  if (!character()) return false;
  return PhysicsSystem::of(world()).physics().isGrounded(character_).value_or(false);
}

std::uint32_t CharacterController::collisionFlags() const {
  if (!character()) return kCollidedNone;
  return PhysicsSystem::of(world()).physics().collisionFlags(character_).value_or(kCollidedNone);
}

Vector3 CharacterController::velocity() const {
  if (!character()) return Vector3{0.0f};
  return PhysicsSystem::of(world()).physics().characterVelocity(character_).value_or(Vector3{0.0f});
}

void CharacterController::setHeight(float newHeight) {
  // Stored before the check, so a height set while there is no capsule is kept for
  // describeCharacter().
  height = newHeight;
  if (character())
    PhysicsSystem::of(world()).physics().setCharacterShape(character_, height, center);
}

void CharacterController::setCenter(const Vector3& newCenter) {
  center = newCenter;
  // Height and center travel together, but each setter sends its own change at once. Crouching
  // from height 2, center y 1 to height 1, center y 0.5 by setHeight() first gives a capsule from
  // 0.5 to 1.5, then 0 to 1 after setCenter().
  if (character())
    PhysicsSystem::of(world()).physics().setCharacterShape(character_, height, center);
}

}  // namespace zorn::physics
