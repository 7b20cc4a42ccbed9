/*
 * Creates cone-twist constraints between bodies and keeps them in Bullet's world only while the
 * bodies they join are there. addJoint() stores a record and leaves it to syncJoints() to put the
 * constraint in. The same function takes it out when a body leaves, with the record kept for the
 * body's return. Removing a joint or destroying a body's joints drops the record as well.
 */
#include "platform/engine/log.h"
#include "platform/physics/world_impl.h"

#include <cmath>

namespace zorn::physics {

using engine::Log;

bool PhysicsWorld::Impl::bodyInWorld(BodyHandle handle) const {
  const BodyRecord* body = bodies.get(handle);
  const ColliderRecord* collider = body ? colliders.get(body->collider) : nullptr;
  return collider && collider->inWorld;
}

void PhysicsWorld::Impl::syncJoints(BodyHandle body, bool bodyIsInWorld) {
  joints.forEach([&](JointHandle, JointRecord& joint) {
    if (joint.body != body && joint.connected != body) return;
    // Passing false takes the joints out even while the body is still marked as in the world.
    // Passing true is not enough alone: the body's collider must already be marked.
    const bool wanted = bodyIsInWorld && bodyInWorld(joint.body) &&
                        (joint.connected.isNone() || bodyInWorld(joint.connected));
    if (wanted == joint.inWorld) return;
    if (wanted) {
      // Bullet's second argument turns collisions between the linked bodies off, hence the
      // negation.
      world->addConstraint(joint.constraint.get(), !joint.enableCollision);
    } else {
      world->removeConstraint(joint.constraint.get());
    }
    joint.inWorld = wanted;
  });
}

void PhysicsWorld::Impl::destroyJointsOf(BodyHandle body) {
  // Handles are collected first so that the joint store is not changed while it is being walked.
  std::vector<JointHandle> doomed;
  joints.forEach([&](JointHandle handle, JointRecord& joint) {
    if (joint.body == body || joint.connected == body) doomed.push_back(handle);
  });
  for (JointHandle handle : doomed) {
    std::unique_ptr<JointRecord> joint = joints.remove(handle);
    if (joint->inWorld) world->removeConstraint(joint->constraint.get());
  }
}

JointHandle PhysicsWorld::addJoint(const JointDesc& desc) {
  BodyRecord* body = impl_->bodies.get(desc.body);
  BodyRecord* connected = impl_->bodies.get(desc.connected);
  // A none handle for the connected body means the world, but a handle that is set and no longer
  // live is refused.
  if (!body || (!desc.connected.isNone() && !connected) || desc.body == desc.connected) {
    Log::error("Physics: joint not added: it needs two different live bodies");
    return {};
  }
  const Vector3 axis = engine::normalized(desc.axis);
  if (axis == engine::vec3::zero) {
    Log::error("Physics: joint not added: its axis has no direction");
    return {};
  }
  // The constraint twists about the frame's X axis.
  const btTransform socket(toBt(engine::quat::fromToRotation(engine::vec3::right, axis)),
                           toBt(desc.anchor));
  btRigidBody& a = *impl_->colliders.get(body->collider)->rigid();
  auto joint = std::make_unique<JointRecord>();
  joint->body = desc.body;
  joint->connected = desc.connected;
  joint->enableCollision = desc.enableCollision;
  // Anchor and axis are world-space here, and each body gets the socket in its own frame. With
  // unrotated bodies at x 2 and 4 and the anchor at x 3, the local anchors are +1 and -1.
  if (connected) {
    btRigidBody& b = *impl_->colliders.get(connected->collider)->rigid();
    joint->constraint = std::make_unique<btConeTwistConstraint>(
        a, b, a.getWorldTransform().inverse() * socket, b.getWorldTransform().inverse() * socket);
  } else {
    joint->constraint =
        std::make_unique<btConeTwistConstraint>(a, a.getWorldTransform().inverse() * socket);
  }
  const float swing = std::clamp(desc.swingLimit, 0.0f, 180.0f) * engine::mathf::deg2Rad;
  const float twist = std::clamp(desc.twistLimit, 0.0f, 180.0f) * engine::mathf::deg2Rad;
  // Equal swing limits make the cone round. The angles are in radians by now: 45 degrees is about
  // 0.785, and 200 is first cut to 180.
  joint->constraint->setLimit(swing, swing, twist);
  const JointHandle handle = impl_->joints.insert(std::move(joint));
  impl_->syncJoints(desc.body, impl_->bodyInWorld(desc.body));
  return handle;
}

bool PhysicsWorld::removeJoint(JointHandle handle) {
  std::unique_ptr<JointRecord> joint = impl_->joints.remove(handle);
  if (!joint) return false;
  // The local pointer still owns the constraint, so it is freed only after Bullet has let go of
  // it.
  if (joint->inWorld) impl_->world->removeConstraint(joint->constraint.get());
  return true;
}

bool PhysicsWorld::isValid(JointHandle joint) const {
  return impl_->joints.get(joint) != nullptr;
}

}  // namespace zorn::physics
