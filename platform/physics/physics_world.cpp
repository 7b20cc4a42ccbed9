/*
 * Runs rigid-body physics on Bullet behind handles, so callers never hold a Bullet object or a
 * record pointer. Each collider is one ColliderRecord holding its settings, pose, shape and Bullet
 * object. Setters change the record first, then bring Bullet into line, often by taking the object
 * out of the world and putting it back so that its pairs are judged again. Bullet asks
 * needBroadphaseCollision about each candidate pair, and that answer rests on the records, the
 * layer table and the ignored pairs. simulate advances time in substeps and dispatchContacts then
 * hands out contact events. Code that ends a contact early must queue its exit events before the
 * record goes.
 */
#include "platform/engine/log.h"
#include "platform/physics/world_impl.h"

#include <algorithm>
#include <cmath>

namespace zorn::physics {

using engine::Log;

namespace {

// NaN, infinity, zero and negative values all fail, so a value that passes can be used as a size
// or a divisor.
bool positive(float v) {
  return std::isfinite(v) && v > 0.0f;
}
bool finite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A pose whose rotation can be normalised.
bool usable(const Pose& pose) {
  // A quaternion of almost no length has no direction, and normalising it in shapeTransform or
  // setPose would yield NaN.
  const Quaternion& q = pose.rotation;
  const bool rotationFinite =
      std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
  return finite(pose.position) && rotationFinite && glm::length(q) > 1e-6f;
}

// Describes what is wrong with a shape, or "" when it is usable.
std::string shapeProblem(const ColliderDesc& desc) {
  // Only the fields that the given kind uses are checked, so a sphere whose box size is zero still
  // passes. The checks after the switch apply to every kind.
  switch (desc.shape) {
    case ShapeKind::Box:
      if (!positive(desc.size.x) || !positive(desc.size.y) || !positive(desc.size.z))
        return "box size must be positive on every axis";
      break;
    case ShapeKind::Sphere:
      if (!positive(desc.radius)) return "sphere radius must be positive";
      break;
    case ShapeKind::Capsule:
      if (!positive(desc.radius)) return "capsule radius must be positive";
      // Zero height is accepted because makeShape clamps the cylinder part to zero, which leaves a
      // plain sphere.
      if (!std::isfinite(desc.height) || desc.height < 0.0f)
        return "capsule height must not be negative";
      break;
    case ShapeKind::Mesh: {
      const auto& m = desc.mesh;
      if (m.vertices.empty() || m.indices.empty()) return "mesh has no triangles";
      if (m.indices.size() % 3 != 0) return "mesh index count is not a multiple of 3";
      // Bullet reads vertices straight through these indices, so one that is out of range would
      // read past the vertex array.
      for (std::uint32_t index : m.indices) {
        if (index >= m.vertices.size()) return "mesh index out of range";
      }
      for (const Vector3& v : m.vertices) {
        if (!finite(v)) return "mesh vertex is not finite";
      }
      break;
    }
  }
  if (!finite(desc.center)) return "center is not finite";
  if (!usable(desc.pose)) return "pose is not finite";
  if (desc.layer < 0 || desc.layer >= kLayerCount) return "layer out of range";
  return "";
}

}  // namespace

// --- Impl ------------------------------------------------------------------

PhysicsWorld::Impl::Impl(const WorldSettings& worldSettings) : settings(worldSettings) {
  // simulate divides by the substep, so an unusable value is replaced before anything can read it.
  if (!positive(settings.fixedSubstep)) settings.fixedSubstep = 0.02f;
  settings.solverIterations = std::max(1, settings.solverIterations);
  // The world keeps plain pointers to the dispatcher, broadphase, solver and configuration made
  // here, so all four must outlive it.
  configuration = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  // New pairs of what moved are found once per step, tree against tree,
  // rather than for each moved collider as it moves (walking bots move many).
  broadphase->m_deferedcollide = true;
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                    solver.get(), configuration.get());
  world->setGravity(toBt(settings.gravity));
  world->getSolverInfo().m_numIterations = settings.solverIterations;
  // Static colliders refresh their bounds when moved, not every step.
  world->setForceUpdateAllAabbs(false);
  // This callback replaces Bullet's own group and mask test, so layers are decided in
  // needBroadphaseCollision alone. Bullet stores the plain pointer, so this object must stay at
  // one address.
  broadphase->getOverlappingPairCache()->setOverlapFilterCallback(this);
}

// Constraints leave before the bodies they refer to, and everything leaves before its memory is
// freed. No exit events are queued on this path.
PhysicsWorld::Impl::~Impl() {
  joints.forEach([this](JointHandle, JointRecord& joint) {
    if (joint.inWorld) world->removeConstraint(joint.constraint.get());
    joint.inWorld = false;
  });
  colliders.forEach([this](ColliderHandle, ColliderRecord& record) { removeFromWorld(record); });
}

// Bullet asks this when it finds a new pair and keeps a pair it has accepted. Anything that can
// change the answer for a pair already held must therefore be followed by refilter.
bool PhysicsWorld::Impl::needBroadphaseCollision(btBroadphaseProxy* proxy0,
                                                 btBroadphaseProxy* proxy1) const {
  const auto* object0 = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
  const auto* object1 = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
  const ColliderRecord* a = recordOf(object0);
  const ColliderRecord* b = recordOf(object1);
  // Triggers are refused here, so Bullet builds no contacts for them. Their overlaps are kept
  // apart, in triggerPairs.
  if (!a || !b || a->isTrigger || b->isTrigger) return false;
  // Neither object can be pushed by the other, so a contact between them would give the solver
  // nothing to do.
  if (object0->isStaticOrKinematicObject() && object1->isStaticOrKinematicObject()) return false;
  return mayTouch(*a, *b);
}

bool PhysicsWorld::Impl::mayTouch(const ColliderRecord& a, const ColliderRecord& b) const {
  return &a != &b && a.inWorld && b.inWorld && layers.collides(a.layer, b.layer) &&
         !ignored(a.self, b.self);
}

// A mesh shape reads the record's index and vertex arrays in place, so those arrays must neither
// change nor be freed while the shape lives. The mesh interface is stored in the record for the
// same reason.
std::unique_ptr<btCollisionShape> PhysicsWorld::Impl::makeShape(ColliderRecord& record) const {
  switch (record.kind) {
    case ShapeKind::Box:
      // Bullet takes half extents, so a size of 2 becomes 1 on each side of the centre.
      return std::make_unique<btBoxShape>(toBt(record.size * 0.5f));
    case ShapeKind::Sphere:
      return std::make_unique<btSphereShape>(record.radius);
    case ShapeKind::Capsule: {
      // The record's height includes both round caps, while Bullet wants only the cylinder between
      // them. Height 2 with radius 0.5 gives 1; height 0.8 with the same radius would give -0.2
      // and is clamped to 0.
      const float cylinder = std::max(0.0f, record.height - 2.0f * record.radius);
      switch (record.direction) {
        case Axis::X:
          return std::make_unique<btCapsuleShapeX>(record.radius, cylinder);
        case Axis::Z:
          return std::make_unique<btCapsuleShapeZ>(record.radius, cylinder);
        case Axis::Y:
          break;
      }
      return std::make_unique<btCapsuleShape>(record.radius, cylinder);
    }
    case ShapeKind::Mesh: {
      // The arrays are flat, so 12 indices and 24 vertex values describe 4 triangles over 8
      // vertices. The vertices are declared as PHY_FLOAT, so this layout needs a btScalar that is
      // a float.
      btIndexedMesh part;
      part.m_numTriangles = static_cast<int>(record.meshIndices.size() / 3);
      part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(record.meshIndices.data());
      part.m_triangleIndexStride = 3 * sizeof(int);
      part.m_numVertices = static_cast<int>(record.meshVertices.size() / 3);
      part.m_vertexBase = reinterpret_cast<const unsigned char*>(record.meshVertices.data());
      part.m_vertexStride = 3 * sizeof(btScalar);
      part.m_indexType = PHY_INTEGER;
      part.m_vertexType = PHY_FLOAT;
      record.meshInterface = std::make_unique<btTriangleIndexVertexArray>();
      record.meshInterface->addIndexedMesh(part, PHY_INTEGER);
      return std::make_unique<btBvhTriangleMeshShape>(record.meshInterface.get(), true);
    }
  }
  return nullptr;
}

// The centre offset turns with the object. With position (10, 0, 0), a quarter turn about +Y and
// centre (1, 0, 0), the shape sits at (10, 0, -1).
btTransform PhysicsWorld::Impl::shapeTransform(const ColliderRecord& record) const {
  const Quaternion rotation = glm::normalize(record.pose.rotation);
  return btTransform(toBt(rotation), toBt(record.pose.position + rotation * record.center));
}

// Derives the Bullet flags from the trigger, character and body state, leaving unrelated flags
// alone. It has to run again whenever one of those three changes. A collider with neither body nor
// character is static.
void PhysicsWorld::Impl::applyCollisionFlags(ColliderRecord& record) {
  btCollisionObject& object = *record.object;
  int flags = object.getCollisionFlags() &
              ~(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_STATIC_OBJECT |
                btCollisionObject::CF_KINEMATIC_OBJECT);
  if (record.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  const BodyRecord* body = bodies.get(record.body);
  if (record.character || (body && body->isKinematic)) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    // Game code moves these objects, and Bullet would stop following one that it had put to sleep.
    object.setActivationState(DISABLE_DEACTIVATION);
  } else if (!body) {
    flags |= btCollisionObject::CF_STATIC_OBJECT;
    // Asleep, as Bullet keeps its static bodies: the step then leaves its
    // bounds alone (setPose refreshes them), and triggers and queries still
    // see it.
    object.forceActivationState(ISLAND_SLEEPING);
  }
  object.setCollisionFlags(flags);
}

// Does nothing for a collider that is disabled or already in, so callers need not check first.
void PhysicsWorld::Impl::addToWorld(ColliderRecord& record) {
  if (record.inWorld || !record.enabled) return;
  if (btRigidBody* rigid = record.rigid()) {
    world->addRigidBody(rigid);
    const BodyRecord* body = bodies.get(record.body);
    // addRigidBody gives the body the world's gravity, so zero has to be set after it, on each
    // entry.
    if (body && !body->useGravity) rigid->setGravity(btVector3(0, 0, 0));
  } else {
    world->addCollisionObject(record.object.get());
  }
  // mayTouch refuses a collider whose inWorld is false, so the flag is set before the bounds that
  // pair finding works from are refreshed.
  record.inWorld = true;
  world->updateSingleAabb(record.object.get());
  if (record.body) syncJoints(record.body, true);
}

// Queues no exit events. Callers that really end the contacts call dropContactsOf first, while
// refilter and setShape leave the recorded pairs as they are.
void PhysicsWorld::Impl::removeFromWorld(ColliderRecord& record) {
  if (!record.inWorld) return;
  if (btRigidBody* rigid = record.rigid()) {
    // Joints are dealt with while the body is still in the world, since a constraint must not be
    // left acting on a removed body.
    syncJoints(record.body, false);
    world->removeRigidBody(rigid);
  } else {
    world->removeCollisionObject(record.object.get());
  }
  record.inWorld = false;
}

// Leaving the world discards Bullet's pairs for this object, and coming back makes it ask the
// filter afresh. A disabled collider needs none of this, because it is filtered when it enters.
void PhysicsWorld::Impl::refilter(ColliderRecord& record) {
  if (!record.inWorld) return;
  removeFromWorld(record);
  addToWorld(record);
}

// Ends every recorded contact of the collider by queuing an exit for each. The events wait in
// pending, so no listener code runs in the middle of a removal or a setter. Trigger exits carry
// the owner ids stored in the pair, so they can still name both sides once the handle is dead.
void PhysicsWorld::Impl::dropContactsOf(ColliderHandle collider) {
  for (auto it = triggerPairs.begin(); it != triggerPairs.end();) {
    const TouchingPair& pair = it->second;
    if (pair.a == collider || pair.b == collider) {
      pending.push_back(TriggerEvent{TriggerPhase::Exit, pair.a, pair.b, pair.ownerA, pair.ownerB});
      it = triggerPairs.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = collisionPairs.begin(); it != collisionPairs.end();) {
    const TouchingPair& pair = it->second;
    if (pair.a == collider || pair.b == collider) {
      // The pair is a reference into the map, so the collision has to be built before the erase.
      Collision collision = collisionOf(pair);
      pending.push_back(CollisionEvent{false, std::move(collision)});
      it = collisionPairs.erase(it);
    } else {
      ++it;
    }
  }
}

// --- PhysicsWorld: lifecycle, stepping, layers -------------------------------

PhysicsWorld::PhysicsWorld(const WorldSettings& settings)
    : impl_(std::make_unique<Impl>(settings)) {}

// Defined here, where Impl is a complete type, because the owning pointer needs that to delete it.
PhysicsWorld::~PhysicsWorld() = default;

// A caller with work to do between the motion and the callbacks, such as copying poses out, can
// call the two halves itself in this order.
void PhysicsWorld::step(float dt) {
  simulate(dt);
  dispatchContacts();
}

void PhysicsWorld::dispatchContacts() {
  impl_->dispatchEvents();
}

void PhysicsWorld::simulate(float dt) {
  // A zero, negative or non-finite dt leaves the world untouched.
  if (std::isfinite(dt) && dt > 0.0f) {
    // dt is split into equal parts no longer than the substep, give or take the tolerance. With a
    // substep of 0.02, a dt of 0.05 gives 2.5, rounded up to 3 steps of about 0.0167; a dt of
    // 0.001 is one short step.
    const float substep = impl_->settings.fixedSubstep;
    // The tolerance keeps 0.02 / 0.02 from becoming two steps through rounding.
    const int count = std::max(1, static_cast<int>(std::ceil(dt / substep - 1e-4f)));
    for (int i = 0; i < count; ++i) impl_->internalStep(dt / static_cast<float>(count));
  }
}

// Only the pointer is kept, so the listener must outlive its use here or be replaced first.
void PhysicsWorld::setContactListener(ContactListener* listener) {
  impl_->listener = listener;
}
Vector3 PhysicsWorld::gravity() const {
  return impl_->settings.gravity;
}
float PhysicsWorld::fixedSubstep() const {
  return impl_->settings.fixedSubstep;
}

void PhysicsWorld::setGravity(const Vector3& gravity) {
  if (!finite(gravity)) return;
  impl_->settings.gravity = gravity;
  impl_->world->setGravity(toBt(gravity));
  impl_->bodies.forEach([this](BodyHandle, BodyRecord& body) {
    ColliderRecord* record = impl_->colliders.get(body.collider);
    if (record && body.useGravity && !body.isKinematic) {
      // Bullet's own setGravity passes over sleeping bodies, so the new value is set on each body
      // that uses gravity. Waking it lets a resting body respond.
      record->rigid()->setGravity(toBt(impl_->settings.gravity));
      record->rigid()->activate(true);
    }
  });
}

const LayerTable& PhysicsWorld::layers() const {
  return impl_->layers;
}
bool PhysicsWorld::setLayerName(int layer, std::string_view name) {
  return impl_->layers.setName(layer, name);
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
  if (impl_->layers.collides(a, b) == collide) return;
  impl_->layers.setCollision(a, b, collide);
  // Bullet may already hold pairs accepted under the old rule, so every collider on either layer
  // goes through the filter again.
  impl_->colliders.forEach([this, a, b](ColliderHandle, ColliderRecord& record) {
    if (record.layer == a || record.layer == b) impl_->refilter(record);
  });
}

// --- Colliders ----------------------------------------------------------------

ColliderHandle PhysicsWorld::addCollider(const ColliderDesc& desc) {
  const std::string problem = shapeProblem(desc);
  if (!problem.empty()) {
    Log::error("Physics: collider of owner {} not added: {}", desc.owner, problem);
    return {};
  }
  // The record lives on the heap and keeps its address when the pointer moves into the table. The
  // Bullet object's user pointer relies on that.
  auto record = std::make_unique<ColliderRecord>();
  ColliderRecord& r = *record;
  r.kind = desc.shape;
  r.size = desc.size;
  r.radius = desc.radius;
  r.height = desc.height;
  r.direction = desc.direction;
  r.center = desc.center;
  r.pose = desc.pose;
  r.isTrigger = desc.isTrigger;
  r.layer = desc.layer;
  r.tag = desc.tag;
  r.owner = desc.owner;
  r.enabled = desc.enabled;
  if (desc.shape == ShapeKind::Mesh) {
    // The mesh is copied into the flat arrays Bullet reads, so the caller's description is not
    // needed afterwards.
    for (const Vector3& v : desc.mesh.vertices)
      r.meshVertices.insert(r.meshVertices.end(), {v.x, v.y, v.z});
    for (std::uint32_t i : desc.mesh.indices) r.meshIndices.push_back(static_cast<int>(i));
  }
  r.shape = impl_->makeShape(r);
  r.object = std::make_unique<btCollisionObject>();
  r.object->setCollisionShape(r.shape.get());
  r.object->setWorldTransform(impl_->shapeTransform(r));
  r.object->setUserPointer(&r);
  // The handle and flags must be in place before the collider enters the world, because the pair
  // filter reads self and Bullet's static test reads the flags. A new collider has no body yet, so
  // it starts out static.
  r.self = impl_->colliders.insert(std::move(record));
  impl_->applyCollisionFlags(r);
  impl_->addToWorld(r);
  return r.self;
}

// The order matters: exits are queued while the record exists, the object leaves Bullet, joints go
// before the body they hold, and the record is freed last.
bool PhysicsWorld::removeCollider(ColliderHandle collider) {
  ColliderRecord* record = impl_->colliders.get(collider);
  if (!record) return false;
  // A character's collider goes together with its character, so the whole removal is handed over.
  if (record->character) return removeCharacter(record->character);
  impl_->dropContactsOf(collider);
  impl_->removeFromWorld(*record);
  if (record->body) {
    impl_->destroyJointsOf(record->body);
    impl_->bodies.remove(record->body);
  }
  // Ignored pairs are keyed by handle value and would otherwise outlive the collider.
  for (auto it = impl_->ignoredPairs.begin(); it != impl_->ignoredPairs.end();) {
    it = (it->first == collider.value() || it->second == collider.value())
             ? impl_->ignoredPairs.erase(it)
             : std::next(it);
  }
  impl_->colliders.remove(collider);
  return true;
}

bool PhysicsWorld::isValid(ColliderHandle collider) const {
  return impl_->colliders.get(collider) != nullptr;
}
std::size_t PhysicsWorld::colliderCount() const {
  return impl_->colliders.size();
}

// This is the object's pose, without the centre offset that shapeTransform adds for Bullet.
std::optional<Pose> PhysicsWorld::pose(ColliderHandle collider) const {
  const ColliderRecord* record = impl_->colliders.get(collider);
  if (!record) return std::nullopt;
  return record->pose;
}

// Returns false for an unknown handle or an unusable pose and changes nothing. A character takes
// only the position; the rotation is dropped.
bool PhysicsWorld::setPose(ColliderHandle collider, const Pose& pose, BoundsUpdate bounds) {
  ColliderRecord* record = impl_->colliders.get(collider);
  if (!record || !usable(pose)) return false;
  if (record->character) return setCharacterPosition(record->character, pose.position);
  record->pose = {pose.position, glm::normalize(pose.rotation)};
  const btTransform transform = impl_->shapeTransform(*record);
  btCollisionObject& object = *record->object;
  object.setWorldTransform(transform);
  if (btRigidBody* rigid = record->rigid()) {
    const BodyRecord* body = impl_->bodies.get(record->body);
    // Bullet reads a kinematic body's transform from its motion state at each step, so without
    // this the body would jump back to its old place.
    record->motion->setWorldTransform(transform);
    // A kinematic body keeps its old interpolation transform, because Bullet takes its velocity
    // from the difference: a move of 0.1 before a step of 0.02 counts as speed 5, and the body can
    // push what it meets.
    if (!body->isKinematic) {
      // A teleport: no sweep, no velocity from the jump.
      rigid->setInterpolationWorldTransform(transform);
      rigid->activate(true);
    }
  }
  // The step refreshes the bounds of every awake object itself.
  if (record->inWorld && (bounds == BoundsUpdate::Now || !object.isActive()))
    impl_->world->updateSingleAabb(&object);
  return true;
}

// Disabling keeps the record, body and handle, so the collider can come back later. Asking for the
// state it already has succeeds without any work.
bool PhysicsWorld::setEnabled(ColliderHandle collider, bool enabled) {
  ColliderRecord* record = impl_->colliders.get(collider);
  if (!record) return false;
  if (record->enabled == enabled) return true;
  record->enabled = enabled;
  if (enabled) {
    impl_->addToWorld(*record);
    if (btRigidBody* rigid = record->rigid()) rigid->activate(true);
  } else {
    // Exits are queued here because a collider outside the world takes part in no further
    // contacts.
    impl_->dropContactsOf(collider);
    impl_->removeFromWorld(*record);
  }
  return true;
}

std::optional<bool> PhysicsWorld::isEnabled(ColliderHandle collider) const {
  const ColliderRecord* record = impl_->colliders.get(collider);
  if (!record) return std::nullopt;
  return record->enabled;
}

bool PhysicsWorld::setTrigger(ColliderHandle collider, bool isTrigger) {
  ColliderRecord* record = impl_->colliders.get(collider);
  if (!record) return false;
  if (record->isTrigger == isTrigger) return true;
  // Trigger and solid contacts are kept in different maps, so the old ones end under the old kind
  // before the flag changes. Any overlap that remains starts anew under the new kind.
  impl_->dropContactsOf(collider);
  record->isTrigger = isTrigger;
  impl_->applyCollisionFlags(*record);
  impl_->refilter(*record);
  return true;
}

std::optional<bool> PhysicsWorld::isTrigger(ColliderHandle collider) const {
  const ColliderRecord* record = impl_->colliders.get(collider);
  if (!record) return std::nullopt;
  return record->isTrigger;
}

bool PhysicsWorld::setLayer(ColliderHandle collider, int layer) {
  ColliderRecord* record = impl_->colliders.get(collider);
  if (!record || layer < 0 || layer >= kLayerCount) return false;
  if (record->layer == layer) return true;
  record->layer = layer;
  impl_->refilter(*record);
  return true;
}

std::optional<int> PhysicsWorld::layer(ColliderHandle collider) const {
  const ColliderRecord* record = impl_->colliders.get(collider);
  if (!record) return std::nullopt;
  return record->layer;
}

bool PhysicsWorld::setTag(ColliderHandle collider, std::string tag) {
  ColliderRecord* record = impl_->colliders.get(collider);
  if (!record) return false;
  record->tag = std::move(tag);
  return true;
}

// An unknown handle and an untagged collider both give an empty string; isValid tells them apart.
std::string PhysicsWorld::tag(ColliderHandle collider) const {
  const ColliderRecord* record = impl_->colliders.get(collider);
  return record ? record->tag : std::string();
}

bool PhysicsWorld::hasTag(ColliderHandle collider, std::string_view tag) const {
  const ColliderRecord* record = impl_->colliders.get(collider);
  return record != nullptr && record->tag == tag;
}

OwnerId PhysicsWorld::owner(ColliderHandle collider) const {
  const ColliderRecord* record = impl_->colliders.get(collider);
  return record ? record->owner : 0;
}

BodyHandle PhysicsWorld::bodyOf(ColliderHandle collider) const {
  const ColliderRecord* record = impl_->colliders.get(collider);
  return record ? record->body : BodyHandle{};
}

CharacterHandle PhysicsWorld::characterOf(ColliderHandle collider) const {
  const ColliderRecord* record = impl_->colliders.get(collider);
  return record ? record->character : CharacterHandle{};
}

// Resizes a box, sphere or capsule in place, so the handle, body and ignored pairs survive. The
// kind cannot change, and meshes and characters are refused.
bool PhysicsWorld::setShape(ColliderHandle collider, const ColliderDesc& shape) {
  ColliderRecord* record = impl_->colliders.get(collider);
  if (!record || record->kind == ShapeKind::Mesh || shape.shape != record->kind ||
      record->character)
    return false;
  // The stored layer stands in for the caller's, so an unset layer does not fail the check. The
  // caller's pose must still be usable, although the stored one is kept.
  ColliderDesc check = shape;
  check.layer = record->layer;
  const std::string problem = shapeProblem(check);
  if (!problem.empty()) {
    Log::error("Physics: collider of owner {} not resized: {}", record->owner, problem);
    return false;
  }
  record->size = shape.size;
  record->radius = shape.radius;
  record->height = shape.height;
  record->direction = shape.direction;
  record->center = shape.center;
  std::unique_ptr<btCollisionShape> fresh = impl_->makeShape(*record);
  const bool wasInWorld = record->inWorld;
  impl_->removeFromWorld(*record);
  // The object is pointed at the new shape before the assignment below frees the old one.
  record->object->setCollisionShape(fresh.get());
  record->shape = std::move(fresh);
  if (btRigidBody* rigid = record->rigid()) {
    const BodyRecord* body = impl_->bodies.get(record->body);
    btVector3 inertia(0, 0, 0);
    // The mass stays the same but its spread depends on the shape, so the inertia is computed
    // again. A kinematic body gets zero mass, which no force can move.
    if (!body->isKinematic) record->shape->calculateLocalInertia(body->mass, inertia);
    rigid->setMassProps(body->isKinematic ? 0.0f : body->mass, inertia);
    rigid->updateInertiaTensor();
  }
  // The centre may have changed, so the transform is rebuilt from the unchanged pose. The motion
  // state gets the same value, or Bullet could read the old one back.
  const btTransform transform = impl_->shapeTransform(*record);
  record->object->setWorldTransform(transform);
  if (record->motion) record->motion->setWorldTransform(transform);
  if (wasInWorld) impl_->addToWorld(*record);
  return true;
}

// The choice is stored by handle, so it lasts through disabling and enabling until it is reversed
// or either collider is removed.
bool PhysicsWorld::ignoreCollision(ColliderHandle a, ColliderHandle b, bool ignore) {
  ColliderRecord* first = impl_->colliders.get(a);
  ColliderRecord* second = impl_->colliders.get(b);
  if (!first || !second || a == b) return false;
  if (ignore) {
    impl_->ignoredPairs.insert(pairKey(a, b));
  } else {
    impl_->ignoredPairs.erase(pairKey(a, b));
  }
  // Re-inserting drops a pair the broadphase already holds, or finds it again.
  impl_->refilter(*first);
  return true;
}

bool PhysicsWorld::isIgnoringCollision(ColliderHandle a, ColliderHandle b) const {
  return isValid(a) && isValid(b) && impl_->ignored(a, b);
}

}  // namespace zorn::physics
