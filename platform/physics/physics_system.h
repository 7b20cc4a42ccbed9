#pragma once

// The physics of one engine World: owns its PhysicsWorld, steps it after the
// components' fixed-step ticks, keeps transforms and colliders in step, and
// hands contacts to the ContactReceiver components of both objects.
//
// A component enabled now enters the physics world at the next query, move or
// fixed step, so the fields set right after addComponent are the ones used.
// Later changes go through the components' setters.
//
//   auto& physics = PhysicsSystem::of(world);
//   if (auto hit = physics.raycast(origin, forward, 100.0f)) hit->gameObject->name();

#include "platform/engine/object.h"
#include "platform/engine/system.h"
#include "platform/physics/contact_receiver.h"
#include "platform/physics/physics_world.h"

#include <map>
#include <optional>
#include <vector>

namespace zorn::engine {
class GameObject;
class World;
}  // namespace zorn::engine

namespace zorn::physics {

class Collider;
class CharacterController;
class CharacterJoint;
class Rigidbody;

struct PhysicsHit {
  engine::Ref<Collider> collider;
  engine::Ref<engine::GameObject> gameObject;
  engine::Ref<Rigidbody> rigidbody;
  Vector3 point{0.0f};
  Vector3 normal{0.0f};
  float distance = 0.0f;
};

class PhysicsSystem final : public engine::System, private ContactListener {
 public:
  explicit PhysicsSystem(const WorldSettings& settings = {});
  ~PhysicsSystem() override;

  // The world's physics, made on first use with the world's fixed step.
  static PhysicsSystem& of(engine::World& world);

  // The underlying world, with newly enabled components already in it.
  PhysicsWorld& physics() {
    flush();
    return physics_;
  }
  const PhysicsWorld& physics() const { return physics_; }

  void afterFixedStep(engine::World& world) override;
  // Brings newly enabled colliders and bodies into the physics world now.
  void flush();

  // Queries; see PhysicsWorld for what each reports.
  std::optional<PhysicsHit> raycast(const Vector3& origin, const Vector3& direction,
                                    float maxDistance, LayerMask mask = kDefaultRaycastLayers,
                                    QueryTriggers triggers = QueryTriggers::Ignore);
  std::vector<PhysicsHit> raycastAll(const Vector3& origin, const Vector3& direction,
                                     float maxDistance, LayerMask mask = kDefaultRaycastLayers,
                                     QueryTriggers triggers = QueryTriggers::Ignore);
  std::optional<PhysicsHit> linecast(const Vector3& from, const Vector3& to,
                                     LayerMask mask = kDefaultRaycastLayers,
                                     QueryTriggers triggers = QueryTriggers::Ignore);
  std::optional<PhysicsHit> sphereCast(const Vector3& origin, float radius,
                                       const Vector3& direction, float maxDistance,
                                       LayerMask mask = kDefaultRaycastLayers,
                                       QueryTriggers triggers = QueryTriggers::Ignore);
  std::vector<engine::Ref<Collider>> overlapSphere(const Vector3& center, float radius,
                                                   LayerMask mask = kAllLayers,
                                                   QueryTriggers triggers = QueryTriggers::Collide);

  // Both must be in the physics world (active and enabled).
  bool ignoreCollision(const Collider& a, const Collider& b, bool ignore = true);
  // The component behind a collider handle, or none.
  engine::Ref<Collider> colliderOf(ColliderHandle handle) const;

 private:
  void queue(Collider& collider);
  void queue(Rigidbody& body);
  void queue(CharacterJoint& joint);
  // Makes the joints whose bodies are both in the physics world now.
  void connectJoints();
  friend class Collider;
  friend class Rigidbody;
  friend class CharacterController;
  friend class CharacterJoint;

  void enter(Collider& collider);
  void leave(Collider& collider);
  void enter(CharacterController& controller);
  void leave(CharacterController& controller);
  void attachBody(Rigidbody& body);
  void detachBody(Rigidbody& body);
  // Colliders of one object never touch each other.
  void separateFromSiblings(const Collider& collider);
  // Moves the physics pose to the transform when game code moved the object.
  void pullTransform(Collider& collider);
  PhysicsHit toHit(const RaycastHit& hit) const;
  engine::Ref<Collider> resolve(OwnerId owner) const;

  void onTriggerEnter(const TriggerContact& contact) override;
  void onTriggerStay(const TriggerContact& contact) override;
  void onTriggerExit(const TriggerContact& contact) override;
  void onCollisionEnter(const Collision& collision) override;
  void onCollisionExit(const Collision& collision) override;
  void onControllerColliderHit(const ControllerHit& hit) override;
  CollisionInfo toInfo(const Collision& collision) const;

  PhysicsWorld physics_;
  // Every collider component ever entered, by owner id (its instance id),
  // so iteration order is fixed and exits can name a disabled collider.
  std::map<OwnerId, engine::Ref<Collider>> colliders_;
  std::vector<engine::Ref<Collider>> pendingColliders_;
  std::vector<engine::Ref<Rigidbody>> pendingBodies_;
  // Every enabled joint component; those without a live joint are retried.
  std::vector<engine::Ref<CharacterJoint>> joints_;
};

}  // namespace zorn::physics
