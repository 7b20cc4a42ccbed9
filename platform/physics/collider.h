#pragma once

// Collider components. A collider enters the physics world when it becomes
// active and enabled and leaves it when it stops being so. Layer and tag come
// from its object; the pose and scale from the object's transform.

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/physics/types.h"

namespace zorn::physics {

class PhysicsSystem;
class Rigidbody;

class Collider : public engine::Component {
 public:
  Collider() = default;
  // A copy takes the settings, never the live collider.
  Collider(const Collider& other) noexcept
      : engine::Component(other), isTrigger(other.isTrigger), center(other.center) {}

  // Set before the collider is enabled; later changes go through setTrigger.
  bool isTrigger = false;
  // Offset of the shape in the object's frame [Units: m, before scale].
  Vector3 center{0.0f};

  void setTrigger(bool trigger);
  // None while the collider is not in the physics world.
  ColliderHandle handle() const;
  engine::Ref<Rigidbody> attachedRigidbody() const;
  // The shape in the physics world, for this object's current scale.
  virtual ColliderDesc describe(const Vector3& scale) const = 0;

  void onEnable() override;
  void onDisable() override;

 protected:
  // Re-reads the shape settings after a size change.
  void reshape();

 private:
  friend class PhysicsSystem;
  ColliderHandle handle_;
  Vector3 syncedScale_{1.0f};
  // The transform's pose stamp when its pose last went to the physics world.
  std::uint64_t syncedStamp_ = ~std::uint64_t{0};
};

class BoxCollider final : public Collider {
 public:
  Vector3 size{1.0f};  // [Units: m, before scale]
  ColliderDesc describe(const Vector3& scale) const override;
  void setSize(const Vector3& newSize);
};

class SphereCollider final : public Collider {
 public:
  float radius = 0.5f;  // [Units: m, before the largest scale axis]
  ColliderDesc describe(const Vector3& scale) const override;
  void setRadius(float newRadius);
};

class CapsuleCollider final : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;  // end to end, caps included
  Axis direction = Axis::Y;
  ColliderDesc describe(const Vector3& scale) const override;
  void setSize(float newRadius, float newHeight);
};

// A static triangle mesh (map geometry). On a rigid body it must be kinematic.
class MeshCollider final : public Collider {
 public:
  TriangleMesh mesh;
  ColliderDesc describe(const Vector3& scale) const override;
};

}  // namespace zorn::physics
