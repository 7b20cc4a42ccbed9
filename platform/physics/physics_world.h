#pragma once

// The physics world: colliders, triggers, rigid bodies and character
// capsules, spatial queries and contact reports, on Bullet. Everything is
// reached through generation-checked handles; a stale handle reads as none,
// makes queries report nothing and mutators return false.
//
// Stepping is explicit and deterministic: the same calls in the same order
// give the same poses.

#include "platform/physics/handles.h"
#include "platform/physics/layers.h"
#include "platform/physics/types.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorn::physics {

struct WorldSettings {
  Vector3 gravity{0.0f, -9.81f, 0.0f};  // [Units: m/s^2]
  // Longest internal step; a longer step() is split into equal parts [Units: s].
  float fixedSubstep = 0.02f;
  // Solver iterations per internal step [Limit: >= 1].
  int solverIterations = 10;
};

class PhysicsWorld {
 public:
  explicit PhysicsWorld(const WorldSettings& settings = {});
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // --- Stepping and contacts ---------------------------------------------
  // Advances by dt (seconds), in equal substeps no longer than fixedSubstep,
  // then delivers the contacts that began, lasted or ended.
  void step(float dt);
  // The two halves of step(), for a caller that updates its own state from
  // the new poses before contacts are told.
  void simulate(float dt);
  void dispatchContacts();
  // Not owned; must outlive the world or be reset to nullptr.
  void setContactListener(ContactListener* listener);
  Vector3 gravity() const;
  void setGravity(const Vector3& gravity);
  float fixedSubstep() const;

  // --- Layers ---------------------------------------------------------------
  const LayerTable& layers() const;
  // Fails for a name another layer has or an index outside [0, 32).
  bool setLayerName(int layer, std::string_view name);
  void setLayerCollision(int a, int b, bool collide);

  // --- Colliders --------------------------------------------------------------
  // None (with a log line naming the problem) for an invalid shape.
  ColliderHandle addCollider(const ColliderDesc& desc);
  // Removes the collider and its rigid body, if any.
  bool removeCollider(ColliderHandle collider);
  bool isValid(ColliderHandle collider) const;
  std::size_t colliderCount() const;

  // The pose of the collider's owner (without the shape's center offset).
  std::optional<Pose> pose(ColliderHandle collider) const;
  // When the broadphase bounds of a moved collider are refreshed: Now, so
  // queries before the next step find it there; or AtStep, left to the next
  // step for colliders it refreshes anyway (bodies and characters; a static
  // collider is always refreshed now).
  enum class BoundsUpdate { Now, AtStep };
  // Moves a static collider or teleports a dynamic body; a kinematic body is
  // swept there over the next step so it pushes what is in the way.
  bool setPose(ColliderHandle collider, const Pose& pose,
               BoundsUpdate bounds = BoundsUpdate::Now);
  bool setEnabled(ColliderHandle collider, bool enabled);
  std::optional<bool> isEnabled(ColliderHandle collider) const;
  bool setTrigger(ColliderHandle collider, bool isTrigger);
  std::optional<bool> isTrigger(ColliderHandle collider) const;
  bool setLayer(ColliderHandle collider, int layer);
  std::optional<int> layer(ColliderHandle collider) const;
  bool setTag(ColliderHandle collider, std::string tag);
  // "" for a stale handle.
  std::string tag(ColliderHandle collider) const;
  // Compares without a copy; false for a stale handle.
  bool hasTag(ColliderHandle collider, std::string_view tag) const;
  OwnerId owner(ColliderHandle collider) const;
  BodyHandle bodyOf(ColliderHandle collider) const;
  CharacterHandle characterOf(ColliderHandle collider) const;
  // Resizes a box (size), sphere (radius) or capsule (radius, height) and
  // moves its center. Meshes cannot be resized.
  bool setShape(ColliderHandle collider, const ColliderDesc& shape);

  // Stops (or restarts) contacts between two colliders, triggers included.
  bool ignoreCollision(ColliderHandle a, ColliderHandle b, bool ignore = true);
  bool isIgnoringCollision(ColliderHandle a, ColliderHandle b) const;

  // --- Queries ----------------------------------------------------------------
  // A query never reports a collider that it starts inside of, a disabled
  // collider, or a collider outside `mask`. Directions need not be unit length.
  std::optional<RaycastHit> raycast(const Vector3& origin, const Vector3& direction,
                                    float maxDistance, LayerMask mask = kDefaultRaycastLayers,
                                    QueryTriggers triggers = QueryTriggers::Ignore) const;
  // Every collider along the ray, nearest first, one hit per collider.
  std::vector<RaycastHit> raycastAll(const Vector3& origin, const Vector3& direction,
                                     float maxDistance, LayerMask mask = kDefaultRaycastLayers,
                                     QueryTriggers triggers = QueryTriggers::Ignore) const;
  std::optional<RaycastHit> linecast(const Vector3& from, const Vector3& to,
                                     LayerMask mask = kDefaultRaycastLayers,
                                     QueryTriggers triggers = QueryTriggers::Ignore) const;
  // The first collider a sphere swept along the ray touches; distance is how
  // far the sphere's center travelled, point is on the collider's surface.
  std::optional<RaycastHit> sphereCast(const Vector3& origin, float radius,
                                       const Vector3& direction, float maxDistance,
                                       LayerMask mask = kDefaultRaycastLayers,
                                       QueryTriggers triggers = QueryTriggers::Ignore) const;
  // Colliders touching or inside the sphere, in handle order.
  std::vector<ColliderHandle> overlapSphere(const Vector3& center, float radius,
                                            LayerMask mask = kAllLayers,
                                            QueryTriggers triggers = QueryTriggers::Collide) const;

  // --- Rigid bodies -----------------------------------------------------------
  // Makes the collider a rigid body. Fails for a mesh on a non-kinematic body,
  // a collider that already has one, or a character's capsule.
  BodyHandle addBody(ColliderHandle collider, const BodyDesc& desc = {});
  // Leaves the collider in place as a static collider.
  bool removeBody(BodyHandle body);
  bool isValid(BodyHandle body) const;
  ColliderHandle colliderOf(BodyHandle body) const;
  std::optional<Pose> pose(BodyHandle body) const;

  std::optional<Vector3> velocity(BodyHandle body) const;
  bool setVelocity(BodyHandle body, const Vector3& velocity);
  std::optional<Vector3> angularVelocity(BodyHandle body) const;
  bool setAngularVelocity(BodyHandle body, const Vector3& angularVelocity);
  std::optional<float> mass(BodyHandle body) const;
  bool setMass(BodyHandle body, float mass);
  std::optional<bool> isKinematic(BodyHandle body) const;
  bool setKinematic(BodyHandle body, bool kinematic);
  std::optional<bool> usesGravity(BodyHandle body) const;
  bool setUseGravity(BodyHandle body, bool useGravity);
  bool setDrag(BodyHandle body, float drag, float angularDrag);

  // Forces act on dynamic bodies only and wake them; kinematic bodies ignore them.
  bool addForce(BodyHandle body, const Vector3& force, ForceMode mode = ForceMode::Force);
  bool addForceAtPosition(BodyHandle body, const Vector3& force, const Vector3& point,
                          ForceMode mode = ForceMode::Force);
  bool addTorque(BodyHandle body, const Vector3& torque, ForceMode mode = ForceMode::Force);
  // A push away from `position`, falling off linearly to nothing at `radius`
  // (radius 0: no falloff). The push comes from `upwardsModifier` below the
  // position, which throws bodies upwards. Bodies beyond the radius are untouched.
  bool addExplosionForce(BodyHandle body, float force, const Vector3& position, float radius,
                         float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

  std::optional<bool> isSleeping(BodyHandle body) const;
  bool sleep(BodyHandle body);
  bool wakeUp(BodyHandle body);

  // --- Joints -----------------------------------------------------------------
  // None (logged) when a body is stale or both are the same.
  JointHandle addJoint(const JointDesc& desc);
  bool removeJoint(JointHandle joint);
  bool isValid(JointHandle joint) const;

  // --- Characters -------------------------------------------------------------
  // A capsule moved only by moveCharacter; rigid bodies bump into it, rays hit
  // it and it enters triggers. Its collider handle carries layer, tag and owner.
  CharacterHandle addCharacter(const CharacterDesc& desc);
  bool removeCharacter(CharacterHandle character);
  bool isValid(CharacterHandle character) const;
  ColliderHandle colliderOf(CharacterHandle character) const;

  // Moves by delta (world units), sliding along what it meets, climbing steps
  // up to the step offset and slopes up to the slope limit. deltaTime (s)
  // only feeds characterVelocity; 0 means the world's substep. A disabled
  // character does not move and reports no flags.
  std::uint32_t moveCharacter(CharacterHandle character, const Vector3& delta,
                              float deltaTime = 0.0f);
  // The character's position (its object's origin; the capsule sits at
  // position + center).
  std::optional<Vector3> characterPosition(CharacterHandle character) const;
  // Teleports, without sweeping.
  bool setCharacterPosition(CharacterHandle character, const Vector3& position);
  // Displacement of the last move over its deltaTime [Units: m/s].
  std::optional<Vector3> characterVelocity(CharacterHandle character) const;
  std::optional<bool> isGrounded(CharacterHandle character) const;
  std::optional<std::uint32_t> collisionFlags(CharacterHandle character) const;
  // Resizes the capsule (crouching); radius, slope, step and skin stay.
  bool setCharacterShape(CharacterHandle character, float height, const Vector3& center);
  std::optional<CharacterDesc> characterDesc(CharacterHandle character) const;
  bool setCharacterLimits(CharacterHandle character, float slopeLimit, float stepOffset,
                          float skinWidth);
  bool setCharacterEnabled(CharacterHandle character, bool enabled);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace zorn::physics
