// Ray, sweep and overlap queries, filtered by layer mask and trigger choice.

#include "platform/physics/world_impl.h"

#include <algorithm>
#include <cmath>

namespace zorn::physics {

namespace {

// Rejects infinities as well as NaN; either would spread through Bullet's transforms and make
// every later comparison unreliable.
bool finite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Normalises a query's direction and length; false when there is nothing to cast.
bool prepare(const Vector3& origin, const Vector3& direction, float& maxDistance, Vector3& unit) {
  // maxDistance needs its own NaN test because a NaN compares false with zero and would slip past
  // the range check. Infinity is allowed here and is cut down below.
  if (!finite(origin) || !finite(direction) || std::isnan(maxDistance) || maxDistance <= 0.0f)
    return false;
  // With a unit direction, Bullet's hit fraction times maxDistance is a distance in world units,
  // whatever length the caller's direction had.
  unit = engine::normalized(direction);
  // A zero direction has no unit form, so the query ends with no hit instead of testing a ray of
  // no length.
  if (unit == engine::vec3::zero) return false;
  // An endless ray stops at a distance no map reaches, keeping Bullet's math finite.
  maxDistance = std::min(maxDistance, 1.0e6f);
  return true;
}

// Turns a Bullet hit into a result that holds handles and plain values only, so it carries no
// pointer into the physics world. The normal is normalised again here, and body is an empty handle
// for a collider without a rigid body.
RaycastHit makeHit(const ColliderRecord& record, const btVector3& point, const btVector3& normal,
                   float distance) {
  RaycastHit hit;
  hit.point = fromBt(point);
  hit.normal = engine::normalized(fromBt(normal));
  hit.distance = distance;
  hit.collider = record.self;
  hit.owner = record.owner;
  hit.body = record.body;
  return hit;
}

// Adds the layer and trigger filter to any Bullet result callback. Base's own constructor
// arguments, if any, follow the three filter arguments. The world is held by reference, so a
// callback must not outlive the query that creates it.
template <typename Base>
struct Filtered : Base {
  template <typename... Args>
  Filtered(const PhysicsWorld::Impl& worldImpl, LayerMask layerMask, QueryTriggers triggerChoice,
           Args&&... args)
      : Base(std::forward<Args>(args)...),
        impl(worldImpl),
        mask(layerMask),
        triggers(triggerChoice) {}

  // Runs per broadphase candidate, before the exact shape test, so rejected colliders cost little
  // and can never shorten a closest-hit search. It replaces Bullet's group and mask test rather
  // than adding to it.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const ColliderRecord* record =
        PhysicsWorld::Impl::recordOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    // An object with no record behind it is refused, which also means recordOf can be dereferenced
    // for each hit that passed this filter.
    return record && impl.queryAccepts(*record, mask, triggers);
  }

  const PhysicsWorld::Impl& impl;
  LayerMask mask;
  QueryTriggers triggers;
};

// Nearest hit; a hit at the very start means the ray began inside and is skipped.
struct ClosestRay : Filtered<btCollisionWorld::RayResultCallback> {
  using Filtered::Filtered;
  // Returning the new fraction makes Bullet clip the rest of the ray to it, so later calls can
  // only bring nearer hits.
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorld) override {
    // Returning the unchanged fraction drops this hit without shortening the search.
    if (result.m_hitFraction <= 0.0f) return m_closestHitFraction;
    m_closestHitFraction = result.m_hitFraction;
    // hasHit() tests this pointer, so it must be set for the hit to count.
    m_collisionObject = result.m_collisionObject;
    // A local normal is a direction, so only the object's rotation is applied to it, not its
    // position.
    normal = normalInWorld
                 ? result.m_hitNormalLocal
                 : m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    return result.m_hitFraction;
  }
  // Holds no usable value until hasHit() is true.
  btVector3 normal;
};

// Nearest hit per collider (a mesh reports each triangle it crosses).
struct AllRays : Filtered<btCollisionWorld::RayResultCallback> {
  using Filtered::Filtered;
  struct Entry {
    const btCollisionObject* object;
    float fraction;
    btVector3 normal;
  };
  // Never lowers m_closestHitFraction, so the ray keeps its full length and colliders behind the
  // first one are still reported. With hits at 0.2 and 0.6, both end up in entries.
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorld) override {
    if (result.m_hitFraction <= 0.0f) return m_closestHitFraction;
    const btVector3 n = normalInWorld ? result.m_hitNormalLocal
                                      : result.m_collisionObject->getWorldTransform().getBasis() *
                                            result.m_hitNormalLocal;
    m_collisionObject = result.m_collisionObject;
    // Bullet gives hits in no promised order, so a repeated collider keeps whichever hit is
    // nearer: 0.5 followed by 0.3 leaves 0.3 with its normal. The search is linear in the number
    // of colliders hit so far.
    for (Entry& entry : entries) {
      if (entry.object == result.m_collisionObject) {
        if (result.m_hitFraction < entry.fraction) entry = {entry.object, result.m_hitFraction, n};
        return m_closestHitFraction;
      }
    }
    entries.push_back({result.m_collisionObject, result.m_hitFraction, n});
    return m_closestHitFraction;
  }
  std::vector<Entry> entries;
};

// Keeps the nearest touch of a swept shape. Bullet's convex callback base stores only the
// fraction, so the object, normal and point are kept here, and a null object means nothing was
// hit.
struct ClosestSweep : Filtered<btCollisionWorld::ConvexResultCallback> {
  using Filtered::Filtered;
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result,
                           bool normalInWorld) override {
    // Unlike Bullet, a sweep that starts overlapping a collider ignores it.
    if (result.m_hitFraction <= 0.0f) return m_closestHitFraction;
    m_closestHitFraction = result.m_hitFraction;
    object = result.m_hitCollisionObject;
    normal = normalInWorld ? result.m_hitNormalLocal
                           : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    // Despite the field's name, Bullet fills it with a world-space point for convex sweeps, so it
    // needs no transform.
    point = result.m_hitPointLocal;
    return result.m_hitFraction;
  }
  const btCollisionObject* object = nullptr;
  btVector3 normal{0, 0, 0};
  btVector3 point{0, 0, 0};
};

// Collects the colliders that touch a probe object. Bullet calls it once per contact point, so one
// collider can arrive several times and is stored once.
struct OverlapProbe : Filtered<btCollisionWorld::ContactResultCallback> {
  using Filtered::Filtered;
  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int,
                           const btCollisionObjectWrapper* wrap1, int, int) override {
    // Bullet also reports pairs that are close but still apart; a positive distance is such a gap,
    // while zero or less is touching or overlapping.
    if (point.getDistance() > 0.0f) return 0;
    const btCollisionObject* object = wrap0->getCollisionObject();
    // The probe may be on either side of the pair, so the other side is taken as the collider.
    if (object == probe) object = wrap1->getCollisionObject();
    if (const ColliderRecord* record = PhysicsWorld::Impl::recordOf(object)) {
      if (std::find(found.begin(), found.end(), record->self) == found.end())
        found.push_back(record->self);
    }
    return 0;
  }
  const btCollisionObject* probe = nullptr;
  std::vector<ColliderHandle> found;
};

}  // namespace

std::optional<RaycastHit> PhysicsWorld::raycast(const Vector3& origin, const Vector3& direction,
                                                float maxDistance, LayerMask mask,
                                                QueryTriggers triggers) const {
  Vector3 unit;
  if (!prepare(origin, direction, maxDistance, unit)) return std::nullopt;
  const btVector3 from = toBt(origin);
  const btVector3 to = toBt(origin + unit * maxDistance);
  ClosestRay callback(*impl_, mask, triggers);
  impl_->world->rayTest(from, to, callback);
  if (!callback.hasHit()) return std::nullopt;
  // The fraction is relative to the clamped maxDistance: 0.25 of a 40 unit ray is a hit 10 units
  // away.
  const float fraction = callback.m_closestHitFraction;
  return makeHit(*Impl::recordOf(callback.m_collisionObject), from.lerp(to, fraction),
                 callback.normal, fraction * maxDistance);
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Vector3& origin, const Vector3& direction,
                                                 float maxDistance, LayerMask mask,
                                                 QueryTriggers triggers) const {
  std::vector<RaycastHit> hits;
  Vector3 unit;
  if (!prepare(origin, direction, maxDistance, unit)) return hits;
  const btVector3 from = toBt(origin);
  const btVector3 to = toBt(origin + unit * maxDistance);
  AllRays callback(*impl_, mask, triggers);
  impl_->world->rayTest(from, to, callback);
  for (const AllRays::Entry& entry : callback.entries) {
    hits.push_back(makeHit(*Impl::recordOf(entry.object), from.lerp(to, entry.fraction),
                           entry.normal, entry.fraction * maxDistance));
  }
  // Equal distances are ordered by handle value, so the result does not depend on the order in
  // which Bullet visited the colliders.
  std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
    return a.distance != b.distance ? a.distance < b.distance
                                    : a.collider.value() < b.collider.value();
  });
  return hits;
}

std::optional<RaycastHit> PhysicsWorld::linecast(const Vector3& from, const Vector3& to,
                                                 LayerMask mask, QueryTriggers triggers) const {
  // Equal end points give distance 0, which raycast turns into no hit. The direction is normalised
  // there, so the plain difference is enough.
  return raycast(from, to - from, engine::distance(from, to), mask, triggers);
}

std::optional<RaycastHit> PhysicsWorld::sphereCast(const Vector3& origin, float radius,
                                                   const Vector3& direction, float maxDistance,
                                                   LayerMask mask, QueryTriggers triggers) const {
  Vector3 unit;
  if (!prepare(origin, direction, maxDistance, unit) || !std::isfinite(radius) || radius <= 0.0f)
    return std::nullopt;
  // Lives on the stack because Bullet needs the shape only while the sweep runs.
  btSphereShape sphere(radius);
  const btTransform from(btQuaternion::getIdentity(), toBt(origin));
  const btTransform to(btQuaternion::getIdentity(), toBt(origin + unit * maxDistance));
  ClosestSweep callback(*impl_, mask, triggers);
  impl_->world->convexSweepTest(&sphere, from, to, callback);
  if (!callback.object) return std::nullopt;
  // Uses the reported contact point instead of interpolating along the path, since the path is
  // that of the center. A sphere of radius 0.5 aimed straight at a wall 10 units off touches it
  // after about 9.5.
  return makeHit(*Impl::recordOf(callback.object), callback.point, callback.normal,
                 callback.m_closestHitFraction * maxDistance);
}

std::vector<ColliderHandle> PhysicsWorld::overlapSphere(const Vector3& center, float radius,
                                                        LayerMask mask,
                                                        QueryTriggers triggers) const {
  if (!finite(center) || !std::isfinite(radius) || radius <= 0.0f) return {};
  btSphereShape sphere(radius);
  // The probe is never added to the world, so other queries and the simulation do not see it. It
  // borrows the sphere, which is declared first and so is destroyed last.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
  OverlapProbe callback(*impl_, mask, triggers);
  // Must be set before contactTest, as the callback compares against it to tell the probe from the
  // collider.
  callback.probe = &probe;
  impl_->world->contactTest(&probe, callback);
  std::sort(callback.found.begin(), callback.found.end(),
            [](ColliderHandle a, ColliderHandle b) { return a.index < b.index; });
  // A member of a local is not moved implicitly on return, so the explicit move saves copying the
  // vector.
  return std::move(callback.found);
}

}  // namespace zorn::physics
