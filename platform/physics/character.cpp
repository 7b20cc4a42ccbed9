// The character capsule: swept moves that slide along walls, climb steps and
// walkable slopes, and slide down or stop at steeper ones.
//
// A move runs three sweeps: up (the caller's rise plus the step offset),
// sideways (collide and slide), and down (the caller's fall plus the step
// offset back). A step that lands on ground too steep to stand on is undone
// and the move is redone without it, so steps never climb steep slopes.

#include "platform/engine/log.h"
#include "platform/physics/world_impl.h"

#include <algorithm>
#include <cmath>

namespace zorn::physics {

using engine::Log;

namespace {

// Sweeps stop this far short of a hit, so the next one starts clear [Units: m].
constexpr float kContactOffset = 1e-3f;
constexpr int kSlideIterations = 5;
// Each round resolves only the deepest contact, so a capsule wedged between several bodies needs
// more than one; overlap left after the last round waits for the next move.
constexpr int kDepenetrationIterations = 4;
// The ground probe starts this far beyond and above a contact [Units: m].
constexpr float kProbeInset = 0.02f;
constexpr float kProbeHeight = 0.05f;

// Bullet's capsule height counts only the cylinder between the two caps, so both radii come off.
// Radius 0.5, height 2 and skin 0.08 give radius 0.58 and cylinder 1, which is 2.16 overall: the
// skin is added on all sides. A height below two radii leaves a plain sphere.
std::unique_ptr<btCapsuleShape> sweepShapeFor(const CharacterDesc& desc) {
  return std::make_unique<btCapsuleShape>(desc.radius + desc.skinWidth,
                                          std::max(0.0f, desc.height - 2.0f * desc.radius));
}

// Returns an empty string for a usable description. The isfinite tests matter because NaN compares
// false with everything and would slip through the range checks alone. Zero height is accepted and
// gives a sphere.
std::string characterProblem(const CharacterDesc& desc) {
  if (!std::isfinite(desc.radius) || desc.radius <= 0.0f) return "radius must be positive";
  if (!std::isfinite(desc.height) || desc.height < 0.0f) return "height must not be negative";
  if (!std::isfinite(desc.slopeLimit) || desc.slopeLimit < 0.0f || desc.slopeLimit > 90.0f)
    return "slope limit must be within 0..90 degrees";
  if (!std::isfinite(desc.stepOffset) || desc.stepOffset < 0.0f)
    return "step offset must not be negative";
  if (!std::isfinite(desc.skinWidth) || desc.skinWidth <= 0.0f)
    return "skin width must be positive";
  if (!engine::mathf::isFinite(desc.position) || !engine::mathf::isFinite(desc.center))
    return "position is not finite";
  if (desc.layer < 0 || desc.layer >= kLayerCount) return "layer out of range";
  return "";
}

struct SweepHit {
  bool hit = false;
  float fraction = 1.0f;
  Vector3 normal{0.0f};
  // The normal of the face under the contact. At a ledge the sweep's normal
  // is the rounded edge's; the face says whether the ledge can be stood on.
  Vector3 ground{0.0f};
  Vector3 point{0.0f};
  // Set whenever hit is true: needsCollision has already turned away objects without a record, so
  // record() can dereference it unchecked.
  const ColliderRecord* other = nullptr;
};

// Solid colliders in the way of a move. A surface the capsule already touches
// only blocks when the move goes into it.
struct MoveSweep : btCollisionWorld::ConvexResultCallback {
  MoveSweep(const PhysicsWorld::Impl& worldImpl, const ColliderRecord& selfRecord,
            const btVector3& moveDirection)
      : impl(worldImpl), self(selfRecord), direction(moveDirection) {}

  // Replaces Bullet's own group and mask test, so mayTouch alone decides which solid colliders can
  // block.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const ColliderRecord* other =
        PhysicsWorld::Impl::recordOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return other && !other->isTrigger && impl.mayTouch(self, *other);
  }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result,
                           bool normalInWorld) override {
    btVector3 n = normalInWorld ? result.m_hitNormalLocal
                                : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                      result.m_hitNormalLocal;
    // Each rejected contact returns the current closest fraction, which leaves the sweep
    // unshortened so that other obstacles are still found. A zero normal has no direction to test
    // or normalize.
    if (n.fuzzyZero()) return m_closestHitFraction;
    n.normalize();
    // The normal faces the capsule, so a move into the surface gives a negative dot. Walking along
    // a floor gives about 0 and is ignored; otherwise the ground underfoot would stop each
    // sideways sweep at once.
    if (n.dot(direction) > -1e-4f) return m_closestHitFraction;
    if (result.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = result.m_hitFraction;
    best.hit = true;
    best.fraction = result.m_hitFraction;
    best.normal = fromBt(n);
    // Despite its name, Bullet gives this point in world space for convex sweeps, so it needs no
    // transform.
    best.point = fromBt(result.m_hitPointLocal);
    best.other = PhysicsWorld::Impl::recordOf(result.m_hitCollisionObject);
    return result.m_hitFraction;
  }

  const PhysicsWorld::Impl& impl;
  const ColliderRecord& self;
  btVector3 direction;
  SweepHit best;
};

// What the capsule has sunk into. Dynamic bodies are left to the solver,
// which pushes them off the capsule instead.
struct Penetrations : btCollisionWorld::ContactResultCallback {
  Penetrations(const PhysicsWorld::Impl& worldImpl, const ColliderRecord& selfRecord)
      : impl(worldImpl), self(selfRecord) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    const ColliderRecord* other = PhysicsWorld::Impl::recordOf(object);
    return other && !other->isTrigger && object->isStaticOrKinematicObject() &&
           impl.mayTouch(self, *other);
  }

  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    // Bullet reports overlap as a negative distance, so negating it gives a depth. Only the
    // deepest contact is kept.
    const float depth = -point.getDistance();
    if (depth <= deepest) return 0;
    // The normal points at body 0; flip it when the capsule is body 1.
    const bool selfFirst = wrap0->getCollisionObject() == self.object.get();
    deepest = depth;
    push = fromBt(selfFirst ? point.m_normalWorldOnB : -point.m_normalWorldOnB);
    return 0;
  }

  const PhysicsWorld::Impl& impl;
  const ColliderRecord& self;
  // Doubles as the threshold: contacts no deeper than this leave push at zero, which depenetrate
  // reads as nothing left to resolve.
  float deepest = 1e-4f;
  Vector3 push{0.0f};
};

// The face straight below a point, for telling a step's edge from a slope.
struct GroundProbe : btCollisionWorld::ClosestRayResultCallback {
  GroundProbe(const PhysicsWorld::Impl& worldImpl, const ColliderRecord& selfRecord,
              const btVector3& from, const btVector3& to)
      : ClosestRayResultCallback(from, to), impl(worldImpl), self(selfRecord) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const ColliderRecord* other =
        PhysicsWorld::Impl::recordOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return other && !other->isTrigger && impl.mayTouch(self, *other);
  }

  const PhysicsWorld::Impl& impl;
  const ColliderRecord& self;
};

enum class Pass { Up, Side, Down };

// The outcome of one candidate move. Nothing here touches the character or the world, so
// moveCharacter can run two candidates from the same start and keep one. The ground fields have
// meaning only when landed is true, as only the Down pass sets them.
struct MoveState {
  Vector3 center{0.0f};
  std::uint32_t flags = kCollidedNone;
  std::vector<ControllerHit> hits;
  bool landed = false;
  Vector3 groundNormal{0.0f};
  Vector3 groundPoint{0.0f};
};

class Mover {
 public:
  Mover(PhysicsWorld::Impl& impl, CharacterHandle handle, CharacterRecord& character,
        ColliderRecord& capsule)
      : impl_(impl),
        handle_(handle),
        character_(character),
        capsule_(capsule),
        cosSlope_(std::cos(character.desc.slopeLimit * engine::mathf::deg2Rad)) {}

  MoveState run(const Vector3& start, const Vector3& delta, float stepUp) {
    MoveState state;
    state.center = start;
    const float rise = std::max(delta.y, 0.0f);
    const float fall = std::max(-delta.y, 0.0f);
    const Vector3 sideways{delta.x, 0.0f, delta.z};
    const float before = state.center.y;
    slide(state, Vector3{0.0f, rise + stepUp, 0.0f}, Pass::Up);
    // Measures the lift really gained beyond the requested rise, as a ceiling may have cut it
    // short. With rise 0.1 and stepUp 0.3 but only 0.25 gained, stepped is 0.15 and the Down pass
    // takes back just that. Subtracting the full stepUp would drag the character below the height
    // it asked for.
    const float stepped = std::max(0.0f, state.center.y - before - rise);
    slide(state, sideways, Pass::Side);
    slide(state, Vector3{0.0f, -(fall + stepped), 0.0f}, Pass::Down);
    return state;
  }

  // The small tolerance keeps a slope exactly at the limit walkable despite rounding.
  bool walkable(const Vector3& normal) const { return normal.y >= cosSlope_ - 1e-4f; }

 private:
  // Works on capsule centers, not pose positions, and keeps the capsule upright at both ends. The
  // motion must have a length, which slide() checks before calling.
  SweepHit sweep(const Vector3& from, const Vector3& motion) const {
    const btVector3 direction = toBt(engine::normalized(motion));
    MoveSweep callback(impl_, capsule_, direction);
    const btTransform a(btQuaternion::getIdentity(), toBt(from));
    const btTransform b(btQuaternion::getIdentity(), toBt(from + motion));
    impl_.world->convexSweepTest(character_.sweepShape.get(), a, b, callback);
    return callback.best;
  }

  // Looks straight down just past the contact, away from the capsule's axis:
  // past a step's edge lies its top.
  Vector3 groundUnder(const SweepHit& hit, const Vector3& center) const {
    const Vector3 outward =
        engine::normalized(Vector3{hit.point.x - center.x, 0.0f, hit.point.z - center.z});
    // The ray starts 0.05 above the contact and ends 0.05 below it: for a contact at y = 1 it
    // covers 1.05 down to 0.95. Starting above lets it meet a top face level with the contact.
    const Vector3 above = hit.point + outward * kProbeInset + Vector3{0.0f, kProbeHeight, 0.0f};
    const btVector3 from = toBt(above);
    const btVector3 to = toBt(above - Vector3{0.0f, 2.0f * kProbeHeight, 0.0f});
    GroundProbe probe(impl_, capsule_, from, to);
    impl_.world->rayTest(from, to, probe);
    // With no face in reach, or one that faces down, the sweep's own normal is the best answer
    // left.
    if (!probe.hasHit() || probe.m_hitNormalWorld.y() <= 0.0f) return hit.normal;
    return engine::normalized(fromBt(probe.m_hitNormalWorld));
  }

  void record(MoveState& state, const SweepHit& hit, const Vector3& motion, Pass pass) {
    if (pass == Pass::Up) {
      state.flags |= kCollidedAbove;
    } else if (pass == Pass::Down) {
      // A Down hit counts as landed whichever way its normal points, but only an upward one sets
      // the grounded flag. The ground fields are overwritten by each later hit, so after a slide
      // they describe the last contact.
      if (hit.normal.y > 0.0f) state.flags |= kCollidedBelow;
      state.landed = true;
      state.groundNormal = hit.ground;
      // A sideways move up a walkable ramp counts as grounded even before the Down pass runs.
      state.groundPoint = hit.point;
    } else if (walkable(hit.normal)) {
      state.flags |= kCollidedBelow;
    } else if (hit.normal.y < -0.7f) {
      state.flags |= kCollidedAbove;
    } else {
      state.flags |= kCollidedSides;
    }
    // One report per collider and move, keeping the first contact. The flags were updated above,
    // so a repeated hit still adds to them.
    for (const ControllerHit& seen : state.hits) {
      if (seen.collider == hit.other->self) return;
    }
    ControllerHit report;
    report.character = handle_;
    report.characterOwner = capsule_.owner;
    report.collider = hit.other->self;
    report.owner = hit.other->owner;
    report.body = hit.other->body;
    report.point = hit.point;
    report.normal = hit.normal;
    report.moveDirection = engine::normalized(motion);
    report.moveLength = engine::magnitude(motion);
    state.hits.push_back(report);
  }

  // Moves as far as the way is clear, then turns the rest along what was hit and tries again. One
  // obstacle leaves a plane to slide on, two leave a line, and a third hit ends the pass.
  void slide(MoveState& state, Vector3 remaining, Pass pass) {
    const Vector3 original = remaining;
    Vector3 planes[2];
    int planeCount = 0;
    for (int i = 0; i < kSlideIterations; ++i) {
      const float length = engine::magnitude(remaining);
      // Also guards the division by length below.
      if (length < 1e-5f) return;
      SweepHit hit = sweep(state.center, remaining);
      if (!hit.hit) {
        state.center += remaining;
        return;
      }
      // Only the Down pass has to tell a ledge from a slope, so the extra ray is spent there
      // alone.
      hit.ground = pass == Pass::Down ? groundUnder(hit, state.center) : hit.normal;
      const Vector3 direction = remaining / length;
      // Of a 0.5 move hit at fraction 0.4, 0.199 is travelled and 0.301 stays for sliding. The
      // clamp stops a hit closer than the offset from pushing the capsule backwards.
      const float travel = std::max(0.0f, hit.fraction * length - kContactOffset);
      state.center += direction * travel;
      record(state, hit, original, pass);
      remaining = direction * (length - travel);

      Vector3 normal = hit.normal;
      // A ceiling ends the rise; sliding along it would shift the character sideways unasked.
      if (pass == Pass::Up) return;
      if (pass == Pass::Down) {
        // Ground that can be stood on holds the character; steeper ground
        // lets it slide down along the slope.
        if (walkable(hit.ground)) return;
      } else if (!walkable(normal)) {
        // Walls and steep slopes block sideways moves without lifting them.
        const Vector3 flat{normal.x, 0.0f, normal.z};
        // Take normal (0.8, 0.6, 0), too steep at a 45 degree limit, and a move of (-1, 0, 0).
        // Projecting on it directly would leave (-0.36, 0.48, 0) and carry the character up the
        // slope; the flattened (1, 0, 0) leaves nothing. A nearly vertical normal has no usable
        // horizontal part and stays as it is.
        if (engine::magnitude(flat) > 1e-4f) normal = engine::normalized(flat);
      }
      // Removes the part of the move that goes into the surface and keeps the part along it.
      remaining -= normal * glm::dot(remaining, normal);
      // Two planes already confine the move to a line, so another obstacle leaves nowhere to go.
      // It also keeps planes[] within bounds.
      if (planeCount == 2) return;
      planes[planeCount++] = normal;
      if (planeCount == 2) {
        // Into a crease: only along the line where both planes meet.
        const Vector3 crease = engine::normalized(glm::cross(planes[0], planes[1]));
        remaining = crease * glm::dot(crease, remaining);
      }
      // Never turn back against the requested move: that is what jitters.
      if (glm::dot(remaining, original) <= 0.0f) return;
    }
  }

  PhysicsWorld::Impl& impl_;
  CharacterHandle handle_;
  CharacterRecord& character_;
  ColliderRecord& capsule_;
  float cosSlope_;
};

// Pose, Bullet transform and broadphase box have to change together: sweeps and contact tests find
// candidates by their boxes, and a stale one would leave the capsule registered at its old place.
void placeCapsule(PhysicsWorld::Impl& impl, ColliderRecord& capsule, const Vector3& position) {
  capsule.pose.position = position;
  capsule.object->setWorldTransform(impl.shapeTransform(capsule));
  if (capsule.inWorld) impl.world->updateSingleAabb(capsule.object.get());
}

}  // namespace

// Tests the collider's own shape, without the skin of the sweep shape, and moves it out by the
// depth plus a small gap. It runs before the sweeps so that they start from a clear position.
void PhysicsWorld::Impl::depenetrate(CharacterRecord& character, ColliderRecord& capsule) {
  for (int i = 0; i < kDepenetrationIterations; ++i) {
    Penetrations callback(*this, capsule);
    world->contactTest(capsule.object.get(), callback);
    if (callback.push == Vector3{0.0f}) return;
    placeCapsule(*this, capsule,
                 capsule.pose.position + callback.push * (callback.deepest + kContactOffset));
  }
  (void)character;
}

std::uint32_t PhysicsWorld::Impl::moveCharacter(CharacterHandle handle, CharacterRecord& character,
                                                const Vector3& delta, float deltaTime) {
  ColliderRecord& capsule = *colliders.get(character.collider);
  // A zero or negative time step would spoil the velocity division below.
  const float dt = deltaTime > 0.0f ? deltaTime : settings.fixedSubstep;
  // Taken before depenetrate, so the reported velocity includes being pushed out of an obstacle.
  const Vector3 startPosition = capsule.pose.position;
  // A disabled capsule or a move that is too short also loses its grounded flag, so the next real
  // move takes no step.
  if (!capsule.inWorld || engine::magnitude(delta) < character.desc.minMoveDistance) {
    character.velocity = Vector3{0.0f};
    return character.flags = kCollidedNone;
  }
  depenetrate(character, capsule);
  const Vector3 start = capsule.pose.position + character.desc.center;
  Mover mover(*this, handle, character, capsule);
  const Vector3 sideways{delta.x, 0.0f, delta.z};
  // These are the flags of the previous move, so they must be read before the new ones are stored.
  // Steps need ground underfoot and sideways motion, which keeps a character in the air from being
  // lifted onto ledges.
  const bool wasGrounded = (character.flags & kCollidedBelow) != 0;
  const float stepUp =
      wasGrounded && engine::magnitude(sideways) > 1e-6f ? character.desc.stepOffset : 0.0f;
  MoveState state = mover.run(start, delta, stepUp);
  if (stepUp > 0.0f) {
    const auto progress = [&](const MoveState& s) {
      return engine::magnitude(Vector3{s.center.x - start.x, 0.0f, s.center.z - start.z});
    };
    const float plainRise = std::max(delta.y, 0.0f);
    const bool climbed = state.center.y > start.y + plainRise + 1e-4f;
    // A step lands on walkable ground no higher than the step offset above the feet.
    const float feet = start.y - character.desc.height * 0.5f - character.desc.skinWidth;
    const bool tooHigh = state.groundPoint.y > feet + character.desc.stepOffset + 1e-3f;
    const bool steepLanding =
        climbed && (!state.landed || !mover.walkable(state.groundNormal) || tooHigh);
    // Under a low ceiling the lifted capsule can be stuck where the plain one is not.
    const bool blocked = progress(state) < engine::magnitude(sideways) - 1e-4f;
    if (steepLanding || blocked) {
      MoveState plain = mover.run(start, delta, 0.0f);
      // A bad landing always gives way to the plain move. A blocked step gives way only if the
      // plain move got farther; on a tie the stepped result stays. Hits of the dropped run go with
      // it and are never reported.
      if (steepLanding || progress(plain) > progress(state) + 1e-4f) state = std::move(plain);
    }
  }
  // The sweeps only computed positions; this is where the chosen result reaches the collider.
  placeCapsule(*this, capsule, state.center - character.desc.center);
  character.flags = state.flags;
  character.velocity = (capsule.pose.position - startPosition) / dt;
  // Listeners run after the new position, flags and velocity are stored, so they see the finished
  // move. A callback may clear the listener, hence the check on each turn. Neither the character
  // nor the capsule is read from here on, which should stay so in case a callback removes them.
  if (listener) {
    for (const ControllerHit& hit : state.hits) {
      if (!listener) break;
      listener->onControllerColliderHit(hit);
    }
  }
  return state.flags;
}

// --- PhysicsWorld: characters -------------------------------------------------

CharacterHandle PhysicsWorld::addCharacter(const CharacterDesc& desc) {
  const std::string problem = characterProblem(desc);
  if (!problem.empty()) {
    Log::error("Physics: character of owner {} not added: {}", desc.owner, problem);
    return {};
  }
  ColliderDesc capsule;
  capsule.shape = ShapeKind::Capsule;
  capsule.radius = desc.radius;
  capsule.height = desc.height;
  capsule.center = desc.center;
  capsule.pose.position = desc.position;
  capsule.layer = desc.layer;
  capsule.tag = desc.tag;
  capsule.owner = desc.owner;
  capsule.enabled = desc.enabled;
  // The collider comes first because it can be refused, and then no character record has been
  // created. Afterwards the two are linked both ways, and flags and filtering are applied to the
  // record with its link in place.
  const ColliderHandle collider = addCollider(capsule);
  if (!collider) return {};
  auto character = std::make_unique<CharacterRecord>();
  character->collider = collider;
  character->desc = desc;
  character->sweepShape = sweepShapeFor(desc);
  const CharacterHandle handle = impl_->characters.insert(std::move(character));
  ColliderRecord& record = *impl_->colliders.get(collider);
  record.character = handle;
  impl_->applyCollisionFlags(record);
  impl_->refilter(record);
  return handle;
}

bool PhysicsWorld::removeCharacter(CharacterHandle handle) {
  CharacterRecord* character = impl_->characters.get(handle);
  if (!character) return false;
  // Copied out because the record is gone after remove(). The collider's back link is cleared
  // before removeCollider runs, so it never names a removed character.
  const ColliderHandle collider = character->collider;
  impl_->characters.remove(handle);
  impl_->colliders.get(collider)->character = {};
  return removeCollider(collider);
}

bool PhysicsWorld::isValid(CharacterHandle character) const {
  return impl_->characters.get(character) != nullptr;
}

ColliderHandle PhysicsWorld::colliderOf(CharacterHandle character) const {
  const CharacterRecord* record = impl_->characters.get(character);
  return record ? record->collider : ColliderHandle{};
}

std::uint32_t PhysicsWorld::moveCharacter(CharacterHandle handle, const Vector3& delta,
                                          float deltaTime) {
  CharacterRecord* character = impl_->characters.get(handle);
  // Rejected input leaves the stored flags and velocity as they were, unlike a move that is too
  // short, which clears them.
  if (!character || !engine::mathf::isFinite(delta) || !std::isfinite(deltaTime))
    return kCollidedNone;
  return impl_->moveCharacter(handle, *character, delta, deltaTime);
}

std::optional<Vector3> PhysicsWorld::characterPosition(CharacterHandle handle) const {
  const CharacterRecord* character = impl_->characters.get(handle);
  if (!character) return std::nullopt;
  // Used unchecked, here and in the functions below: a live character must have a live collider.
  return impl_->colliders.get(character->collider)->pose.position;
}

// A teleport: it sweeps nothing and reports no hits. The flags of the last move stay, so
// isGrounded still answers for the old place until the next move, which also resolves any overlap
// at the new one.
bool PhysicsWorld::setCharacterPosition(CharacterHandle handle, const Vector3& position) {
  CharacterRecord* character = impl_->characters.get(handle);
  if (!character || !engine::mathf::isFinite(position)) return false;
  placeCapsule(*impl_, *impl_->colliders.get(character->collider), position);
  character->velocity = Vector3{0.0f};
  return true;
}

std::optional<Vector3> PhysicsWorld::characterVelocity(CharacterHandle handle) const {
  const CharacterRecord* character = impl_->characters.get(handle);
  if (!character) return std::nullopt;
  return character->velocity;
}

// Tells how the last move ended without probing the ground now; an empty result means an unknown
// handle, not a character in the air.
std::optional<bool> PhysicsWorld::isGrounded(CharacterHandle handle) const {
  const CharacterRecord* character = impl_->characters.get(handle);
  if (!character) return std::nullopt;
  return (character->flags & kCollidedBelow) != 0;
}

std::optional<std::uint32_t> PhysicsWorld::collisionFlags(CharacterHandle handle) const {
  const CharacterRecord* character = impl_->characters.get(handle);
  if (!character) return std::nullopt;
  return character->flags;
}

bool PhysicsWorld::setCharacterShape(CharacterHandle handle, float height, const Vector3& center) {
  CharacterRecord* character = impl_->characters.get(handle);
  if (!character) return false;
  // The change is tried on a copy, so a rejected shape leaves the character untouched. The
  // position is kept: going from height 2 to 1 with the same center lifts the bottom by 0.5.
  CharacterDesc desc = character->desc;
  desc.height = height;
  desc.center = center;
  if (!characterProblem(desc).empty()) return false;
  ColliderRecord& capsule = *impl_->colliders.get(character->collider);
  character->desc = desc;
  character->sweepShape = sweepShapeFor(desc);
  capsule.height = height;
  capsule.center = center;
  // Built from the capsule record, so height and center are updated first.
  std::unique_ptr<btCollisionShape> fresh = impl_->makeShape(capsule);
  const bool wasInWorld = capsule.inWorld;
  impl_->removeFromWorld(capsule);
  // The object is pointed at the new shape before the old one is released by the assignment below,
  // and it is out of the world meanwhile. The transform is set again because the center may have
  // moved.
  capsule.object->setCollisionShape(fresh.get());
  capsule.shape = std::move(fresh);
  capsule.object->setWorldTransform(impl_->shapeTransform(capsule));
  if (wasInWorld) impl_->addToWorld(capsule);
  return true;
}

std::optional<CharacterDesc> PhysicsWorld::characterDesc(CharacterHandle handle) const {
  const CharacterRecord* character = impl_->characters.get(handle);
  if (!character) return std::nullopt;
  CharacterDesc desc = character->desc;
  const ColliderRecord& capsule = *impl_->colliders.get(character->collider);
  // The collider holds the current values of these four; the stored description keeps those given
  // at creation.
  desc.position = capsule.pose.position;
  desc.layer = capsule.layer;
  desc.tag = capsule.tag;
  desc.enabled = capsule.enabled;
  return desc;
}

bool PhysicsWorld::setCharacterLimits(CharacterHandle handle, float slopeLimit, float stepOffset,
                                      float skinWidth) {
  CharacterRecord* character = impl_->characters.get(handle);
  if (!character) return false;
  CharacterDesc desc = character->desc;
  desc.slopeLimit = slopeLimit;
  desc.stepOffset = stepOffset;
  desc.skinWidth = skinWidth;
  if (!characterProblem(desc).empty()) return false;
  character->desc = desc;
  // Only the sweep shape depends on the skin width, so the collider can stay in the world
  // unchanged. The slope limit takes effect with the next move, when Mover computes its cosine.
  character->sweepShape = sweepShapeFor(desc);
  return true;
}

bool PhysicsWorld::setCharacterEnabled(CharacterHandle handle, bool enabled) {
  CharacterRecord* character = impl_->characters.get(handle);
  if (!character) return false;
  if (!enabled) {
    // Without this a disabled character would go on reporting its last ground contact and speed.
    // After enabling it again, the first move takes no step, as the grounded flag is gone.
    character->flags = kCollidedNone;
    character->velocity = Vector3{0.0f};
  }
  return setEnabled(character->collider, enabled);
}

}  // namespace zorn::physics
