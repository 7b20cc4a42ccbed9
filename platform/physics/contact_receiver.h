#pragma once

// What a component implements to hear about the physics contacts of its
// object. Every enabled component of both objects that derives from this is
// told, after the physics step (controller hits: during the move).

#include "platform/engine/object.h"
#include "platform/physics/types.h"

#include <vector>

namespace zorn::engine {
class GameObject;
}

namespace zorn::physics {

class Collider;
class Rigidbody;
class CharacterController;

struct CollisionInfo {
  // The other side of the contact.
  engine::Ref<Collider> collider;
  engine::Ref<engine::GameObject> gameObject;
  engine::Ref<Rigidbody> rigidbody;
  // Normals point from the other side towards the object being told.
  std::vector<ContactPoint> contacts;
  // Velocity of the object being told relative to the other [Units: m/s].
  Vector3 relativeVelocity{0.0f};
};

struct ControllerColliderHit {
  engine::Ref<CharacterController> controller;
  engine::Ref<Collider> collider;
  engine::Ref<engine::GameObject> gameObject;
  engine::Ref<Rigidbody> rigidbody;
  Vector3 point{0.0f};
  Vector3 normal{0.0f};
  Vector3 moveDirection{0.0f};
  float moveLength = 0.0f;
};

class ContactReceiver {
 public:
  virtual ~ContactReceiver() = default;
  virtual void onTriggerEnter(Collider& /*other*/) {}
  virtual void onTriggerStay(Collider& /*other*/) {}
  virtual void onTriggerExit(Collider& /*other*/) {}
  virtual void onCollisionEnter(const CollisionInfo& /*collision*/) {}
  virtual void onCollisionExit(const CollisionInfo& /*collision*/) {}
  // Told on the controller's object, once per collider a move touched.
  virtual void onControllerColliderHit(const ControllerColliderHit& /*hit*/) {}
};

}  // namespace zorn::physics
