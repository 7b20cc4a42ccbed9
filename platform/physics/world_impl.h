#pragma once

// Internal to the physics library: the Bullet objects behind the handles.
// Only the library's own .cpp files include this header.

#include "platform/physics/physics_world.h"
#include "platform/physics/slot_map.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <variant>
#include <vector>

namespace zorn::physics {

inline btVector3 toBt(const Vector3& v) {
  return {v.x, v.y, v.z};
}
inline Vector3 fromBt(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBt(const Quaternion& q) {
  return {q.x, q.y, q.z, q.w};
}
inline Quaternion fromBt(const btQuaternion& q) {
  return {q.w(), q.x(), q.y(), q.z()};
}

struct ColliderRecord {
  ColliderHandle self;
  ShapeKind kind = ShapeKind::Box;
  Vector3 size{1.0f};
  float radius = 0.5f;
  float height = 2.0f;
  Axis direction = Axis::Y;
  Vector3 center{0.0f};
  Pose pose;
  bool isTrigger = false;
  int layer = 0;
  std::string tag;
  OwnerId owner = 0;
  bool enabled = true;
  bool inWorld = false;
  BodyHandle body;
  CharacterHandle character;

  // Mesh storage must outlive the shape that points into it.
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btDefaultMotionState> motion;
  // A btRigidBody when the collider has a body.
  std::unique_ptr<btCollisionObject> object;

  btRigidBody* rigid() const { return body ? static_cast<btRigidBody*>(object.get()) : nullptr; }
  // Moving colliders start contacts; two static ones never touch.
  bool isMoving() const { return !body.isNone() || !character.isNone(); }
};

struct BodyRecord {
  ColliderHandle collider;
  float mass = 1.0f;
  bool isKinematic = false;
  bool useGravity = true;
  // Forces wait here until the next internal step, so they act for one step.
  Vector3 force{0.0f};
  Vector3 torque{0.0f};
  Vector3 velocityBeforeStep{0.0f};
};

struct CharacterRecord {
  ColliderHandle collider;
  CharacterDesc desc;
  Vector3 velocity{0.0f};
  std::uint32_t flags = kCollidedNone;
  // Inflated by the skin width: the shape the moves are swept with.
  std::unique_ptr<btCapsuleShape> sweepShape;
};

struct JointRecord {
  BodyHandle body;
  BodyHandle connected;
  bool enableCollision = false;
  bool inWorld = false;
  std::unique_ptr<btConeTwistConstraint> constraint;
};

using PairKey = std::pair<std::uint64_t, std::uint64_t>;
inline PairKey pairKey(ColliderHandle a, ColliderHandle b) {
  return a.value() < b.value() ? PairKey{a.value(), b.value()} : PairKey{b.value(), a.value()};
}

enum class TriggerPhase { Enter, Stay, Exit };
struct TriggerEvent {
  TriggerPhase phase;
  ColliderHandle a, b;
  OwnerId ownerA = 0, ownerB = 0;
};
struct CollisionEvent {
  bool enter = true;
  Collision collision;  // from a's side
};
using ContactEvent = std::variant<TriggerEvent, CollisionEvent>;

struct TouchingPair {
  ColliderHandle a, b;
  OwnerId ownerA = 0, ownerB = 0;
  BodyHandle bodyA, bodyB;
};

// The collision record of a pair, seen from its first collider, without contacts.
inline Collision collisionOf(const TouchingPair& pair) {
  Collision collision;
  collision.self = pair.a;
  collision.other = pair.b;
  collision.selfOwner = pair.ownerA;
  collision.otherOwner = pair.ownerB;
  collision.selfBody = pair.bodyA;
  collision.otherBody = pair.bodyB;
  return collision;
}

struct PhysicsWorld::Impl : btOverlapFilterCallback {
  explicit Impl(const WorldSettings& settings);
  ~Impl() override;

  // Broadphase filter for the simulation: pairs where a dynamic body can
  // meet something. Triggers and characters do their own tests.
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;

  static ColliderRecord* recordOf(const btCollisionObject* object) {
    return static_cast<ColliderRecord*>(object->getUserPointer());
  }
  // Whether two colliders may touch at all: layers, ignore pairs, enabled.
  bool mayTouch(const ColliderRecord& a, const ColliderRecord& b) const;
  bool ignored(ColliderHandle a, ColliderHandle b) const {
    return ignoredPairs.count(pairKey(a, b)) != 0;
  }
  bool queryAccepts(const ColliderRecord& record, LayerMask mask, QueryTriggers triggers) const {
    return (mask & layerBit(record.layer)) != 0 &&
           (triggers == QueryTriggers::Collide || !record.isTrigger);
  }

  // Shapes and objects.
  std::unique_ptr<btCollisionShape> makeShape(ColliderRecord& record) const;
  btTransform shapeTransform(const ColliderRecord& record) const;
  void addToWorld(ColliderRecord& record);
  void removeFromWorld(ColliderRecord& record);
  // Re-inserts the object so the broadphase re-finds its pairs under new filters.
  void refilter(ColliderRecord& record);
  void applyCollisionFlags(ColliderRecord& record);
  void dropContactsOf(ColliderHandle collider);
  // Joints enter the simulation only while both their bodies are in it.
  void syncJoints(BodyHandle body, bool bodyInWorld);
  void destroyJointsOf(BodyHandle body);
  bool bodyInWorld(BodyHandle body) const;

  // Stepping.
  void internalStep(float dt);
  void applyBodyForces();
  void collectCollisions();
  void collectTriggers();
  void dispatchEvents();

  // Character movement (character.cpp).
  std::uint32_t moveCharacter(CharacterHandle handle, CharacterRecord& character,
                              const Vector3& delta, float deltaTime);
  void depenetrate(CharacterRecord& character, ColliderRecord& capsule);

  WorldSettings settings;
  LayerTable layers;
  ContactListener* listener = nullptr;

  std::unique_ptr<btDefaultCollisionConfiguration> configuration;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;

  SlotMap<ColliderRecord, ColliderTag> colliders;
  SlotMap<BodyRecord, BodyTag> bodies;
  SlotMap<CharacterRecord, CharacterTag> characters;
  SlotMap<JointRecord, JointTag> joints;
  std::set<PairKey> ignoredPairs;

  std::map<PairKey, TouchingPair> triggerPairs;
  std::map<PairKey, TouchingPair> collisionPairs;
  std::vector<ContactEvent> pending;
};

}  // namespace zorn::physics
