// Stepping and contact bookkeeping: which pairs touch after each internal
// step, and the enter / stay / exit reports that follow from it.

#include "platform/physics/world_impl.h"

#include <algorithm>
#include <cmath>

namespace zorn::physics {

namespace {

// Contacts closer than this count as touching [Units: m].
constexpr float kTouchTolerance = 1e-3f;

// The velocity the collider's body had before this step, as saved by applyBodyForces(). By the
// time contacts are gathered the solver has already changed the live velocity, so reading that one
// would report the speed after the impact. A collider with neither body nor character counts as
// still.
Vector3 velocityBefore(const PhysicsWorld::Impl& impl, const ColliderRecord& record) {
  if (const BodyRecord* body = impl.bodies.get(record.body)) return body->velocityBeforeStep;
  if (const CharacterRecord* character = impl.characters.get(record.character))
    return character->velocity;
  return Vector3{0.0f};
}

// The same contact told from the other side. Relative velocity and normals are measured against
// the side being told, so they change sign along with the swap: (0, -5, 0) for a falling box
// becomes (0, 5, 0) for the floor it lands on.
Collision mirrored(const Collision& collision) {
  Collision other = collision;
  std::swap(other.self, other.other);
  std::swap(other.selfOwner, other.otherOwner);
  std::swap(other.selfBody, other.otherBody);
  other.relativeVelocity = -collision.relativeVelocity;
  for (ContactPoint& point : other.contacts) point.normal = -point.normal;
  return other;
}

// Puts the collider with the smaller handle value in a, so a pair has the same sides whichever
// order Bullet or the trigger search found it in. The signs in collectCollisions() depend on this
// order.
TouchingPair makePair(const ColliderRecord& first, const ColliderRecord& second) {
  const bool ordered = first.self.value() < second.self.value();
  const ColliderRecord& a = ordered ? first : second;
  const ColliderRecord& b = ordered ? second : first;
  return {a.self, b.self, a.owner, b.owner, a.body, b.body};
}

// Finds what overlaps one trigger.
struct TriggerProbe : btCollisionWorld::ContactResultCallback {
  TriggerProbe(const PhysicsWorld::Impl& worldImpl, const ColliderRecord& triggerRecord)
      : impl(worldImpl), trigger(triggerRecord) {}

  // Bullet asks this before the narrowphase. It is more than a filter: a pair that insideBox()
  // settles is noted here and then refused, so false can also mean "already found". Two colliders
  // that both stand still are refused too.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const ColliderRecord* other =
        PhysicsWorld::Impl::recordOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    // Characters are tested on their own, with their skin.
    if (!other || !other->character.isNone() || !(trigger.isMoving() || other->isMoving()) ||
        !impl.mayTouch(trigger, *other))
      return false;
    // Inside a box trigger (a bot standing in its base) is touching without
    // the narrowphase, whose penetration search is the dear part.
    if (insideBox(*other, proxy->m_aabbMin, proxy->m_aabbMax)) {
      note(other);
      return false;
    }
    return true;
  }

  // Whether `other` certainly overlaps the trigger, when that is a box: its
  // bounds [min, max] lie wholly inside, or it is a box, sphere or capsule
  // (each holds its own center) whose center is inside.
  bool insideBox(const ColliderRecord& other, const btVector3& min, const btVector3& max) const {
    if (trigger.kind != ShapeKind::Box) return false;
    const btTransform& pose = trigger.object->getWorldTransform();
    // The transpose of a pure rotation is its inverse, so this turns world directions into the
    // box's own axes.
    const btMatrix3x3 toLocal = pose.getBasis().transpose();
    const btVector3 half = toBt(trigger.size * 0.5f);
    if (other.kind != ShapeKind::Mesh) {
      const btVector3 center =
          toLocal * (other.object->getWorldTransform().getOrigin() - pose.getOrigin());
      if (std::abs(center.x()) <= half.x() && std::abs(center.y()) <= half.y() &&
          std::abs(center.z()) <= half.z())
        return true;
    }
    const btVector3 center = toLocal * ((min + max) * 0.5f - pose.getOrigin());
    // Extent of the world-aligned bounds along each axis of the box; the absolute matrix adds up
    // the worst corner. Bounds of half size 1 against a box turned 45 degrees about Y reach 0.707
    // + 0.707 = 1.414 along its x. With a half size of 2 there, a center at 0.5 is inside (1.914)
    // and one at 0.6 is not (2.014), which leaves the answer to the narrowphase.
    const btVector3 reach = toLocal.absolute() * ((max - min) * 0.5f);
    for (int axis = 0; axis < 3; ++axis) {
      if (std::abs(center[axis]) + reach[axis] > half[axis]) return false;
    }
    return true;
  }

  // One pair can yield several contact points, so a collider already in the list is not added
  // again.
  void note(const ColliderRecord* other) const {
    if (std::find(found.begin(), found.end(), other) == found.end()) found.push_back(other);
  }

  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int,
                           const btCollisionObjectWrapper* wrap1, int, int) override {
    // Distance is negative when the shapes penetrate. Bullet can also report points that are still
    // slightly apart, and those beyond the tolerance are not a touch.
    if (point.getDistance() > kTouchTolerance) return 0;
    const btCollisionObject* object = wrap0->getCollisionObject();
    // The trigger can be on either side of the reported pair; the object that is not the trigger
    // is the one found.
    if (object == trigger.object.get()) object = wrap1->getCollisionObject();
    if (const ColliderRecord* other = PhysicsWorld::Impl::recordOf(object)) note(other);
    return 0;
  }

  const PhysicsWorld::Impl& impl;
  const ColliderRecord& trigger;
  // needsCollision is const in Bullet; what it finds deep inside lands here too.
  mutable std::vector<const ColliderRecord*> found;
};

// Whether a character's capsule comes within its skin of a trigger: the skin
// is where the character touches things, so a thin pad on the floor counts.
struct SkinProbe : btCollisionWorld::ContactResultCallback {
  // Bullet's threshold is 0 by default; raising it to the skin makes the pair test report points
  // that are still that far apart. Without it, addSingleResult() would not hear of a gap inside
  // the skin.
  explicit SkinProbe(float skin) : skinWidth(skin) { m_closestDistanceThreshold = skin; }
  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    touching = touching || point.getDistance() <= skinWidth;
    return 0;
  }
  float skinWidth;
  bool touching = false;
};

// Bounds that just meet count as overlapping. A gap along a single axis is enough to keep the
// boxes apart.
bool aabbsOverlap(const btVector3& minA, const btVector3& maxA, const btVector3& minB,
                  const btVector3& maxB) {
  return minA.x() <= maxB.x() && maxA.x() >= minB.x() && minA.y() <= maxB.y() &&
         maxA.y() >= minB.y() && minA.z() <= maxB.z() && maxA.z() >= minB.z();
}

}  // namespace

// Runs before every internal step. It saves the velocities that velocityBefore() reads later, then
// spends the gathered force and torque: they are cleared here, so one request acts for one
// internal step and is not applied again in the next.
void PhysicsWorld::Impl::applyBodyForces() {
  bodies.forEach([this](BodyHandle, BodyRecord& body) {
    // Used without a null check: a body record must not outlive the collider that carries it.
    ColliderRecord* collider = colliders.get(body.collider);
    btRigidBody* rigid = collider->rigid();
    body.velocityBeforeStep = fromBt(rigid->getLinearVelocity());
    // A body that cannot be pushed now loses its gathered force instead of keeping it, so nothing
    // is released in one burst when it becomes dynamic or comes back.
    if (body.isKinematic || !collider->inWorld) {
      body.force = body.torque = Vector3{0.0f};
      return;
    }
    if (body.force != Vector3{0.0f}) rigid->applyCentralForce(toBt(body.force));
    if (body.torque != Vector3{0.0f}) rigid->applyTorque(toBt(body.torque));
    body.force = body.torque = Vector3{0.0f};
  });
}

// The order matters: forces go in before the solver runs, poses are read back after it, and
// contacts are compared last. Collision events are queued ahead of the trigger events of the same
// step.
void PhysicsWorld::Impl::internalStep(float dt) {
  applyBodyForces();
  // One internal step of exactly dt: the substeps are ours to choose.
  world->stepSimulation(dt, 0, dt);
  bodies.forEach([this](BodyHandle, BodyRecord& body) {
    if (body.isKinematic) return;
    ColliderRecord* collider = colliders.get(body.collider);
    const btTransform& transform = collider->object->getWorldTransform();
    const Quaternion rotation = fromBt(transform.getRotation());
    collider->pose.rotation = rotation;
    // The Bullet object sits at the shape's center, while the pose is that of the owner, so the
    // turned offset is taken off. With center (0, 1, 0), no rotation and the Bullet origin at
    // height 3, the pose is at height 2.
    collider->pose.position = fromBt(transform.getOrigin()) - rotation * collider->center;
  });
  collectCollisions();
  collectTriggers();
}

// Builds the set of pairs touching now and compares it with collisionPairs, the set from the step
// before. Pairs only in the old set queue an exit, pairs only in the new one an enter, exits
// first. A pair in both queues nothing, as collisions have no stay event.
void PhysicsWorld::Impl::collectCollisions() {
  std::map<PairKey, TouchingPair> touching;
  std::map<PairKey, Collision> fresh;
  const int manifolds = dispatcher->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
    const ColliderRecord* first = recordOf(manifold->getBody0());
    const ColliderRecord* second = recordOf(manifold->getBody1());
    if (!first || !second) continue;
    std::vector<ContactPoint> points;
    for (int p = 0; p < manifold->getNumContacts(); ++p) {
      const btManifoldPoint& point = manifold->getContactPoint(p);
      if (point.getDistance() > kTouchTolerance) continue;
      // Bullet's normal points from body 1 to body 0: towards `first`.
      points.push_back({fromBt((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f),
                        fromBt(point.m_normalWorldOnB), point.getDistance()});
    }
    // Bullet keeps a manifold for as long as the bounds overlap, so one without a close enough
    // point is not a touch.
    if (points.empty()) continue;
    const PairKey key = pairKey(first->self, second->self);
    const TouchingPair pair = makePair(*first, *second);
    touching[key] = pair;
    // A pair that touched before, or was met through an earlier manifold of this step, gets no
    // further enter. The event carries the points of the first manifold that had any.
    if (collisionPairs.count(key) || fresh.count(key)) continue;
    Collision collision = collisionOf(pair);
    const bool firstIsA = first->self == pair.a;
    // The normals point towards `first`. If makePair() made that one b, they are turned to point
    // towards a.
    if (!firstIsA) {
      for (ContactPoint& point : points) point.normal = -point.normal;
    }
    collision.contacts = std::move(points);
    const ColliderRecord& a = firstIsA ? *first : *second;
    const ColliderRecord& b = firstIsA ? *second : *first;
    collision.relativeVelocity = velocityBefore(*this, a) - velocityBefore(*this, b);
    fresh.emplace(key, std::move(collision));
  }
  for (const auto& [key, pair] : collisionPairs) {
    if (touching.count(key)) continue;
    Collision collision = collisionOf(pair);
    pending.push_back(CollisionEvent{false, std::move(collision)});
  }
  for (auto& [key, collision] : fresh)
    pending.push_back(CollisionEvent{true, std::move(collision)});
  collisionPairs = std::move(touching);
}

// Works like collectCollisions(), with the previous set in triggerPairs, except that a pair in
// both sets queues a stay on every internal step. Bodies and characters are searched separately,
// because characters are tested with their skin.
void PhysicsWorld::Impl::collectTriggers() {
  std::map<PairKey, TouchingPair> touching;
  std::vector<ColliderRecord*> triggers;
  // A still trigger can only meet what moves: a few bodies against each
  // trigger's bounds cost less than a search of the whole broadphase per trigger.
  std::vector<ColliderRecord*> movers;
  colliders.forEach([&triggers, &movers](ColliderHandle, ColliderRecord& record) {
    if (!record.inWorld) return;
    if (record.isTrigger) triggers.push_back(&record);
    if (record.isMoving() && record.character.isNone()) movers.push_back(&record);
  });
  for (ColliderRecord* trigger : triggers) {
    TriggerProbe probe(*this, *trigger);
    // A moving trigger can also meet colliders that stand still, so it needs the search through
    // the broadphase.
    if (trigger->isMoving()) {
      world->contactTest(trigger->object.get(), probe);
    } else {
      const btBroadphaseProxy* bounds = trigger->object->getBroadphaseHandle();
      for (ColliderRecord* mover : movers) {
        btBroadphaseProxy* other = mover->object->getBroadphaseHandle();
        // contactPairTest() goes straight to the narrowphase without asking needsCollision(), so
        // the bounds and the filter are checked by hand first. A pair settled by insideBox() is
        // noted during that call and skipped here.
        if (mover == trigger ||
            !aabbsOverlap(bounds->m_aabbMin, bounds->m_aabbMax, other->m_aabbMin,
                          other->m_aabbMax) ||
            !probe.needsCollision(other))
          continue;
        world->contactPairTest(trigger->object.get(), mover->object.get(), probe);
      }
    }
    for (const ColliderRecord* other : probe.found) {
      touching.emplace(pairKey(trigger->self, other->self), makePair(*trigger, *other));
    }
  }
  characters.forEach([&](CharacterHandle, CharacterRecord& character) {
    ColliderRecord& capsule = *colliders.get(character.collider);
    if (!capsule.inWorld) return;
    const float skin = character.desc.skinWidth;
    btVector3 capsuleMin, capsuleMax;
    capsule.shape->getAabb(capsule.object->getWorldTransform(), capsuleMin, capsuleMax);
    // Grown by the skin, or the bounds check would drop what SkinProbe is meant to catch. With a
    // skin of 0.08 and the capsule 0.05 above a pad, its lower bound goes to 0.03 below the pad's
    // top; the probe then accepts 0.05 <= 0.08.
    capsuleMin -= btVector3(skin, skin, skin);
    capsuleMax += btVector3(skin, skin, skin);
    for (ColliderRecord* trigger : triggers) {
      if (!mayTouch(*trigger, capsule)) continue;
      btVector3 triggerMin, triggerMax;
      trigger->shape->getAabb(trigger->object->getWorldTransform(), triggerMin, triggerMax);
      if (!aabbsOverlap(capsuleMin, capsuleMax, triggerMin, triggerMax)) continue;
      SkinProbe probe(skin);
      world->contactPairTest(trigger->object.get(), capsule.object.get(), probe);
      if (probe.touching)
        touching.emplace(pairKey(trigger->self, capsule.self), makePair(*trigger, capsule));
    }
  });
  // An exit is made from the remembered pair alone, without looking up either collider.
  for (const auto& [key, pair] : triggerPairs) {
    if (!touching.count(key))
      pending.push_back(TriggerEvent{TriggerPhase::Exit, pair.a, pair.b, pair.ownerA, pair.ownerB});
  }
  for (const auto& [key, pair] : touching) {
    const TriggerPhase phase = triggerPairs.count(key) ? TriggerPhase::Stay : TriggerPhase::Enter;
    pending.push_back(TriggerEvent{phase, pair.a, pair.b, pair.ownerA, pair.ownerB});
  }
  triggerPairs = std::move(touching);
}

void PhysicsWorld::Impl::dispatchEvents() {
  // Callbacks may queue more (a removal's exits); those wait for the next step.
  std::vector<ContactEvent> events;
  events.swap(pending);
  // With no listener the queued events are dropped, not kept for one that is set later.
  if (!listener) return;
  for (const ContactEvent& event : events) {
    if (const auto* trigger = std::get_if<TriggerEvent>(&event)) {
      const TriggerContact first{trigger->a, trigger->b, trigger->ownerA, trigger->ownerB};
      const TriggerContact second{trigger->b, trigger->a, trigger->ownerB, trigger->ownerA};
      for (const TriggerContact* contact : {&first, &second}) {
        // Checked again before each call, because the callback before it may have taken the
        // listener off.
        if (!listener) return;
        switch (trigger->phase) {
          case TriggerPhase::Enter:
            listener->onTriggerEnter(*contact);
            break;
          case TriggerPhase::Stay:
            listener->onTriggerStay(*contact);
            break;
          case TriggerPhase::Exit:
            listener->onTriggerExit(*contact);
            break;
        }
      }
    } else {
      const auto& collision = std::get<CollisionEvent>(event);
      // Each side is told with itself as self, so the second call gets the mirrored copy.
      const Collision other = mirrored(collision.collision);
      for (const Collision* side : {&collision.collision, &other}) {
        if (!listener) return;
        if (collision.enter) {
          listener->onCollisionEnter(*side);
        } else {
          listener->onCollisionExit(*side);
        }
      }
    }
  }
}

}  // namespace zorn::physics
