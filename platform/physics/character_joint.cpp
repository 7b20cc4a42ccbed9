/*
 * Queues the joint with the physics system on enable, flushes that system before handing out an
 * active joint's handle, and removes the joint on disable.
 */
#include "platform/physics/character_joint.h"

#include "platform/engine/world.h"
#include "platform/physics/physics_system.h"

namespace zorn::physics {

JointHandle CharacterJoint::handle() const {
  if (isActiveAndEnabled()) PhysicsSystem::of(world()).flush();
  return handle_;
}

void CharacterJoint::onEnable() {
  PhysicsSystem::of(world()).queue(*this);
}

void CharacterJoint::onDisable() {
  PhysicsSystem& system = PhysicsSystem::of(world());
  system.physics().removeJoint(handle_);
  // Cleared so that handle() reads as none until the joint is made again.
  handle_ = {};
}

}  // namespace zorn::physics
