/*
 * Turns the settings of box, sphere, capsule and mesh colliders into shape descriptions at the
 * object's scale, and keeps the live shape in step with them. The size setters store the new value
 * and call reshape(), which asks the virtual describe() for the new shape. Before the collider is
 * live, only the stored fields change.
 */
#include "platform/physics/collider.h"

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

#include <algorithm>
#include <cmath>

namespace zorn::physics {

namespace {
Vector3 absolute(const Vector3& v) {
  return {std::abs(v.x), std::abs(v.y), std::abs(v.z)};
}
float largest(const Vector3& v) {
  return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}
}  // namespace

void Collider::onEnable() {
  PhysicsSystem::of(world()).queue(*this);
}
void Collider::onDisable() {
  PhysicsSystem::of(world()).leave(*this);
}

ColliderHandle Collider::handle() const {
  if (isActiveAndEnabled()) PhysicsSystem::of(world()).flush();
  return handle_;
}

void Collider::setTrigger(bool trigger) {
  isTrigger = trigger;
  // Reads handle_ without a flush: a collider still waiting to enter the world just keeps the new
  // flag.
  if (handle_) PhysicsSystem::of(world()).physics().setTrigger(handle_, trigger);
}

engine::Ref<Rigidbody> Collider::attachedRigidbody() const {
  engine::Ref<Rigidbody> body = getComponent<Rigidbody>();
  // handle() is called for its flush too, as handle_ is read directly below. The last check there
  // keeps a none body handle from counting as a match.
  if (!body || !handle()) return {};
  const PhysicsWorld& physics = PhysicsSystem::of(world()).physics();
  return physics.bodyOf(handle_) == body->handle() && body->handle() ? body
                                                                     : engine::Ref<Rigidbody>();
}

void Collider::reshape() {
  if (!handle_) return;
  // Remembers the scale that the live shape was built for.
  syncedScale_ = transform().lossyScale();
  PhysicsSystem::of(world()).physics().setShape(handle_, describe(syncedScale_));
}

ColliderDesc BoxCollider::describe(const Vector3& scale) const {
  ColliderDesc desc;
  desc.shape = ShapeKind::Box;
  // A mirrored scale must not give a negative size, but it does move the center across: size 1 and
  // center 0.5 at scale -2 give size 2 and center -1.
  desc.size = size * absolute(scale);
  desc.center = center * scale;
  return desc;
}

void BoxCollider::setSize(const Vector3& newSize) {
  size = newSize;
  reshape();
}

ColliderDesc SphereCollider::describe(const Vector3& scale) const {
  ColliderDesc desc;
  desc.shape = ShapeKind::Sphere;
  // A sphere stays round, so the largest axis wins: radius 0.5 at scale (1, -3, 2) gives 1.5.
  desc.radius = radius * largest(scale);
  desc.center = center * scale;
  return desc;
}

void SphereCollider::setRadius(float newRadius) {
  radius = newRadius;
  reshape();
}

ColliderDesc CapsuleCollider::describe(const Vector3& scale) const {
  const Vector3 s = absolute(scale);
  const int axis = static_cast<int>(direction);
  // The radius follows the larger of the two axes across the capsule, the height the axis along
  // it. With axis 1 and scale (2, 3, -4), radius 0.5 becomes 2 and height 2 becomes 6.
  float across = 0.0f;
  for (int i = 0; i < 3; ++i) {
    if (i != axis) across = std::max(across, s[i]);
  }
  ColliderDesc desc;
  desc.shape = ShapeKind::Capsule;
  desc.radius = radius * across;
  desc.height = height * s[axis];
  desc.direction = direction;
  desc.center = center * scale;
  return desc;
}

void CapsuleCollider::setSize(float newRadius, float newHeight) {
  radius = newRadius;
  height = newHeight;
  reshape();
}

ColliderDesc MeshCollider::describe(const Vector3& scale) const {
  ColliderDesc desc;
  desc.shape = ShapeKind::Mesh;
  desc.mesh.indices = mesh.indices;
  desc.mesh.vertices.reserve(mesh.vertices.size());
  // The scale goes into each vertex with its sign, so a mirrored object gets a mirrored mesh.
  for (const Vector3& v : mesh.vertices) desc.mesh.vertices.push_back(v * scale);
  desc.center = center * scale;
  return desc;
}

}  // namespace zorn::physics
