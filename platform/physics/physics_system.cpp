/*
 * Ties the scene's components to the physics world. Components are queued and enter that world in
 * flush(), which runs at the start of each fixed step and before each query. A fixed step then
 * pulls changed transforms in, simulates, writes the poses of non-kinematic bodies back and
 * finally dispatches contacts. The physics world knows colliders by owner id, which is the
 * component's instance id; colliders_ maps that id back to the component for hits and contacts.
 * Contacts arrive through the listener methods and go on to the receivers of the object being
 * told.
 */
#include "platform/physics/physics_system.h"

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/character_joint.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

#include <algorithm>

namespace zorn::physics {

namespace {

// Transforms written from physics come back with rounding through the
// parent chain; smaller differences than these are not a move by game code.
constexpr float kPositionTolerance = 1e-4f;
// Compared with 1 - |dot|, which is about angle² / 8 for small turns: 1e-5 is a turn of roughly
// 0.009 rad, or half a degree.
constexpr float kRotationTolerance = 1e-5f;

// The dot product is taken without its sign because q and -q are the same rotation; otherwise a
// flipped quaternion would look like a large turn.
bool moved(const Pose& a, const Pose& b) {
  return engine::distance(a.position, b.position) > kPositionTolerance ||
         1.0f - std::abs(glm::dot(a.rotation, b.rotation)) > kRotationTolerance;
}

// Calls f on every active, enabled receiver of the object. The list is taken
// first, so receivers may add or remove components while being told.
template <typename F>
void deliver(engine::GameObject& object, F&& f) {
  std::vector<engine::Ref<engine::Component>> receivers;
  for (std::size_t i = 0; i < object.componentCount(); ++i) {
    engine::Component& component = object.component(i);
    // ContactReceiver is not a base of Component, so only a dynamic cast can tell whether a
    // component is one.
    if (dynamic_cast<ContactReceiver*>(&component) && component.isActiveAndEnabled())
      receivers.emplace_back(&component);
  }
  for (const auto& ref : receivers) {
    engine::Component* component = ref.get();
    // A receiver told earlier in this loop may have destroyed or disabled this one; it is then
    // passed over.
    if (!component || !component->isActiveAndEnabled()) continue;
    f(*dynamic_cast<ContactReceiver*>(component));
  }
}

}  // namespace

PhysicsSystem::PhysicsSystem(const WorldSettings& settings) : physics_(settings) {
  physics_.setContactListener(this);
}

// physics_ is a member and is destroyed after this body has run, so the listener is taken off
// while this object is still whole.
PhysicsSystem::~PhysicsSystem() {
  physics_.setContactListener(nullptr);
}

// Returns the world's physics system, adding one on first use. The substep length is read once, at
// that moment, while afterFixedStep() reads the world's fixed time anew each step; the two match
// for as long as that time is left unchanged.
PhysicsSystem& PhysicsSystem::of(engine::World& world) {
  if (PhysicsSystem* existing = world.system<PhysicsSystem>()) return *existing;
  WorldSettings settings;
  settings.fixedSubstep = world.time().fixedDeltaTime();
  PhysicsSystem& made = world.addSystem(std::make_unique<PhysicsSystem>(settings));
  // Layer names the world already has carry over, so masks can be built by name.
  for (int layer = 0; layer < kLayerCount; ++layer) {
    const std::string& name = world.layerName(layer);
    if (!name.empty()) made.physics_.setLayerName(layer, name);
  }
  return made;
}

// --- Components in and out ---------------------------------------------------

void PhysicsSystem::queue(Collider& collider) {
  // A collider queued twice is still entered once, since enter() returns early when it already has
  // a handle.
  pendingColliders_.emplace_back(&collider);
}

void PhysicsSystem::queue(Rigidbody& body) {
  pendingBodies_.emplace_back(&body);
}

void PhysicsSystem::queue(CharacterJoint& joint) {
  // Unlike the other two lists, joints_ is not emptied by flush(): a joint stays listed so that it
  // can be made again later. A joint enabled a second time must therefore not be added twice.
  for (const engine::Ref<CharacterJoint>& known : joints_) {
    if (known == &joint) return;
  }
  joints_.emplace_back(&joint);
}

// Makes each listed joint that is active, has no valid handle and whose bodies are both in the
// physics world. The others are tried again at the next flush, which is also how a joint comes
// back after its handle has become invalid.
void PhysicsSystem::connectJoints() {
  std::erase_if(joints_, [](const engine::Ref<CharacterJoint>& ref) { return !ref; });
  for (const engine::Ref<CharacterJoint>& ref : joints_) {
    CharacterJoint& joint = *ref;
    if (!joint.isActiveAndEnabled() || physics_.isValid(joint.handle_)) continue;
    engine::Ref<Rigidbody> own = joint.getComponent<Rigidbody>();
    if (!own || !physics_.isValid(own->handle_)) continue;
    Rigidbody* other = joint.connectedBody.get();
    // No connected body means the world, so only a named body that is not in the physics world yet
    // holds the joint back.
    if (other && !physics_.isValid(other->handle_)) continue;
    const engine::Transform& transform = joint.transform();
    JointDesc desc;
    desc.body = own->handle_;
    desc.connected = other ? other->handle_ : BodyHandle{};
    // Anchor and axis are turned into world space with the transform of this moment, so the pose
    // the object has when the joint is made decides where it sits.
    desc.anchor = transform.transformPoint(joint.anchor);
    desc.axis = transform.transformDirection(joint.axis);
    desc.swingLimit = joint.swingLimit;
    desc.twistLimit = joint.twistLimit;
    desc.enableCollision = joint.enableCollision;
    joint.handle_ = physics_.addJoint(desc);
  }
}

// Works in rounds until both lists stay empty. A collider that has a rigid body enters in one
// round and queues the body for the next, by when the other colliders of its round are in and can
// be chosen to carry it. Joints come last because they need the handles of the bodies.
void PhysicsSystem::flush() {
  // Entering may queue more (a collider brings its body along), so swap first.
  while (!pendingColliders_.empty() || !pendingBodies_.empty()) {
    std::vector<engine::Ref<Collider>> colliders;
    std::vector<engine::Ref<Rigidbody>> bodies;
    colliders.swap(pendingColliders_);
    bodies.swap(pendingBodies_);
    for (const engine::Ref<Collider>& ref : colliders) {
      Collider* collider = ref.get();
      // A component destroyed or disabled since it was queued is dropped here.
      if (!collider || !collider->isActiveAndEnabled()) continue;
      // The overload of enter() is chosen by the static type, so without this cast a controller
      // would enter as a plain collider and never get a character.
      if (auto* controller = dynamic_cast<CharacterController*>(collider)) {
        enter(*controller);
      } else {
        enter(*collider);
      }
    }
    for (const engine::Ref<Rigidbody>& ref : bodies) {
      if (Rigidbody* body = ref.get(); body && body->isActiveAndEnabled()) attachBody(*body);
    }
  }
  connectJoints();
}

void PhysicsSystem::enter(Collider& collider) {
  if (collider.handle_) return;
  engine::Transform& transform = collider.transform();
  // Kept so that pullTransform() can tell a later change of scale from the one the shape was built
  // with.
  collider.syncedScale_ = transform.lossyScale();
  ColliderDesc desc = collider.describe(collider.syncedScale_);
  desc.pose = {transform.position(), transform.rotation()};
  desc.isTrigger = collider.isTrigger;
  desc.layer = collider.gameObject().layer();
  desc.tag = collider.gameObject().tag();
  desc.owner = collider.instanceId();
  collider.handle_ = physics_.addCollider(desc);
  // Without a handle nothing is registered: no map entry, no sibling pairs and no body.
  if (!collider.handle_) return;
  colliders_[desc.owner] = engine::Ref<Collider>(&collider);
  separateFromSiblings(collider);
  // After this flush's other colliders, so the body can pick a solid one.
  if (engine::Ref<Rigidbody> body = collider.getComponent<Rigidbody>();
      body && body->isActiveAndEnabled())
    queue(*body);
}

// Keeps colliders of one object from colliding with each other. Only siblings already in the
// physics world are paired, and each newcomer does so for itself: with A, B and C entering in
// turn, B pairs with A, then C with A and B, which covers all three pairs.
void PhysicsSystem::separateFromSiblings(const Collider& collider) {
  for (const engine::Ref<Collider>& sibling : collider.getComponents<Collider>()) {
    if (sibling.get() != &collider && sibling->handle_)
      physics_.ignoreCollision(collider.handle_, sibling->handle_);
  }
}

// If this collider carries the object's body, the body's handle is cleared too, and bodyOf() must
// be asked before the collider is removed. The entry in colliders_ stays, so exit events queued by
// the removal can still find the component at the next dispatch.
void PhysicsSystem::leave(Collider& collider) {
  if (!collider.handle_) return;
  if (engine::Ref<Rigidbody> body = collider.getComponent<Rigidbody>();
      body && body->handle_ == physics_.bodyOf(collider.handle_))
    body->handle_ = {};
  physics_.removeCollider(collider.handle_);
  collider.handle_ = {};
}

// A character brings its own capsule collider. Its handle is copied into handle_, so that queries,
// contacts and pullTransform() treat the controller like other colliders. Only the position is
// taken from the transform, and no rigid body is queued, as attachBody() passes over characters.
void PhysicsSystem::enter(CharacterController& controller) {
  if (controller.character_) return;
  CharacterDesc desc = controller.describeCharacter();
  desc.position = controller.transform().position();
  desc.layer = controller.gameObject().layer();
  desc.tag = controller.gameObject().tag();
  desc.owner = controller.instanceId();
  controller.character_ = physics_.addCharacter(desc);
  if (!controller.character_) return;
  controller.handle_ = physics_.colliderOf(controller.character_);
  colliders_[desc.owner] = engine::Ref<Collider>(&controller);
  separateFromSiblings(controller);
}

void PhysicsSystem::leave(CharacterController& controller) {
  if (!controller.character_) return;
  physics_.removeCharacter(controller.character_);
  // Both handles go together, since handle_ was obtained from the character.
  controller.character_ = {};
  controller.handle_ = {};
}

void PhysicsSystem::attachBody(Rigidbody& body) {
  // Asks for validity rather than for a handle that is set, so a body left with a stale handle is
  // attached anew.
  if (physics_.isValid(body.handle_)) return;
  // A solid collider carries the body; a trigger only when there is nothing else.
  std::vector<engine::Ref<Collider>> candidates;
  // If no collider qualifies, the body simply stays without a handle; enter() queues it again when
  // a collider of its object comes in.
  for (const engine::Ref<Collider>& collider : body.getComponents<Collider>()) {
    if (collider->handle_ && !physics_.characterOf(collider->handle_))
      candidates.push_back(collider);
  }
  // Stable, so component order decides among equals: trigger A, solid B, solid C becomes B, C, A,
  // and B carries the body.
  std::stable_partition(candidates.begin(), candidates.end(),
                        [](const engine::Ref<Collider>& c) { return !c->isTrigger; });
  for (const engine::Ref<Collider>& collider : candidates) {
    BodyDesc desc;
    desc.mass = body.mass;
    desc.drag = body.drag;
    desc.angularDrag = body.angularDrag;
    desc.isKinematic = body.isKinematic;
    desc.useGravity = body.useGravity;
    desc.velocity = body.pendingVelocity_;
    desc.angularVelocity = body.pendingAngularVelocity_;
    body.handle_ = physics_.addBody(collider->handle_, desc);
    // The waiting velocities are handed over once. Left in place, they would be applied again the
    // next time the body is attached.
    body.pendingVelocity_ = body.pendingAngularVelocity_ = Vector3{0.0f};
    return;
  }
}

void PhysicsSystem::detachBody(Rigidbody& body) {
  if (physics_.isValid(body.handle_)) physics_.removeBody(body.handle_);
  body.handle_ = {};
}

// --- Stepping ----------------------------------------------------------------

void PhysicsSystem::pullTransform(Collider& collider) {
  engine::GameObject& object = collider.gameObject();
  engine::Transform& transform = object.transform();
  // Most colliders stand still: the map, and whatever stopped moving. The
  // stamp also moves on a layer or tag change.
  const std::uint64_t stamp = transform.poseStamp();
  // syncedStamp_ starts with all bits set, a value no ordinary stamp has, so the first pull of a
  // collider goes through all the checks below.
  if (stamp == collider.syncedStamp_) return;
  collider.syncedStamp_ = stamp;
  const ColliderHandle handle = collider.handle_;
  if (physics_.layer(handle) != object.layer()) physics_.setLayer(handle, object.layer());
  if (!physics_.hasTag(handle, object.tag())) physics_.setTag(handle, object.tag());
  if (const CharacterHandle character = physics_.characterOf(handle)) {
    const Vector3 position = transform.position();
    // A character takes only its position from the transform, not rotation or scale. The tolerance
    // keeps the small rounding left by its own move from being taken for a jump by game code.
    if (engine::distance(position, *physics_.characterPosition(character)) > kPositionTolerance)
      physics_.setCharacterPosition(character, position);
    return;
  }
  const Vector3 scale = transform.lossyScale();
  // The new scale is remembered only if the physics world accepts the shape. After a refusal the
  // old value stays, so the next change of the transform's stamp tries again.
  if (engine::distance(scale, collider.syncedScale_) > kPositionTolerance &&
      physics_.setShape(handle, collider.describe(scale)))
    collider.syncedScale_ = scale;
  const Pose now{transform.position(), transform.rotation()};
  // The step that follows the pull refreshes the bounds of what moves.
  if (moved(now, *physics_.pose(handle)))
    physics_.setPose(handle, now, PhysicsWorld::BoundsUpdate::AtStep);
}

void PhysicsSystem::afterFixedStep(engine::World& world) {
  flush();
  for (auto it = colliders_.begin(); it != colliders_.end();) {
    Collider* collider = it->second.get();
    if (!collider) {
      // The component was destroyed; erase() returns the next entry, so the iterator is not
      // advanced again.
      it = colliders_.erase(it);
      continue;
    }
    // A disabled collider keeps its map entry but has no handle, so there is nothing to pull for
    // it.
    if (collider->handle_) pullTransform(*collider);
    ++it;
  }
  physics_.simulate(world.time().fixedDeltaTime());
  // Poses first, so receivers see where things ended up.
  for (const auto& [owner, ref] : colliders_) {
    Collider* collider = ref.get();
    if (!collider || !collider->handle_) continue;
    const BodyHandle body = physics_.bodyOf(collider->handle_);
    // Kinematic bodies follow their transform, so writing back would turn that around. A body
    // whose state cannot be read is treated as kinematic and left alone.
    if (!body || physics_.isKinematic(body).value_or(true)) continue;
    const Pose pose = *physics_.pose(collider->handle_);
    // This write changes the transform, so the next pull compares poses again; the tolerances in
    // moved() keep the rounding from being sent back as a new pose.
    collider->transform().setPositionAndRotation(pose.position, pose.rotation);
  }
  // Must stay outside the loops over colliders_: a receiver may run a query, whose flush() can add
  // entries to the map.
  physics_.dispatchContacts();
}

// --- Queries -----------------------------------------------------------------

engine::Ref<Collider> PhysicsSystem::resolve(OwnerId owner) const {
  // Empty for an unknown id. A found reference can be empty as well, when the component was
  // destroyed and the next fixed step has not yet erased its entry, so callers test the result.
  const auto found = colliders_.find(owner);
  return found == colliders_.end() ? engine::Ref<Collider>() : found->second;
}

engine::Ref<Collider> PhysicsSystem::colliderOf(ColliderHandle handle) const {
  return physics_.isValid(handle) ? resolve(physics_.owner(handle)) : engine::Ref<Collider>();
}

PhysicsHit PhysicsSystem::toHit(const RaycastHit& hit) const {
  PhysicsHit result;
  result.collider = resolve(hit.owner);
  // If the component is gone, collider, object and body stay empty, while point, normal and
  // distance are still filled in.
  if (Collider* collider = result.collider.get()) {
    result.gameObject = collider->gameObject().ref();
    result.rigidbody = collider->attachedRigidbody();
  }
  result.point = hit.point;
  result.normal = hit.normal;
  result.distance = hit.distance;
  return result;
}

std::optional<PhysicsHit> PhysicsSystem::raycast(const Vector3& origin, const Vector3& direction,
                                                 float maxDistance, LayerMask mask,
                                                 QueryTriggers triggers) {
  // Lets the ray hit colliders enabled since the last fixed step. It does not pull transforms: a
  // collider moved through its transform since then is met at the pose the physics world still
  // holds. The same goes for the queries below.
  flush();
  const auto hit = physics_.raycast(origin, direction, maxDistance, mask, triggers);
  if (!hit) return std::nullopt;
  return toHit(*hit);
}

std::vector<PhysicsHit> PhysicsSystem::raycastAll(const Vector3& origin, const Vector3& direction,
                                                  float maxDistance, LayerMask mask,
                                                  QueryTriggers triggers) {
  flush();
  std::vector<PhysicsHit> hits;
  for (const RaycastHit& hit : physics_.raycastAll(origin, direction, maxDistance, mask, triggers))
    hits.push_back(toHit(hit));
  return hits;
}

std::optional<PhysicsHit> PhysicsSystem::linecast(const Vector3& from, const Vector3& to,
                                                  LayerMask mask, QueryTriggers triggers) {
  flush();
  const auto hit = physics_.linecast(from, to, mask, triggers);
  if (!hit) return std::nullopt;
  return toHit(*hit);
}

std::optional<PhysicsHit> PhysicsSystem::sphereCast(const Vector3& origin, float radius,
                                                    const Vector3& direction, float maxDistance,
                                                    LayerMask mask, QueryTriggers triggers) {
  flush();
  const auto hit = physics_.sphereCast(origin, radius, direction, maxDistance, mask, triggers);
  if (!hit) return std::nullopt;
  return toHit(*hit);
}

std::vector<engine::Ref<Collider>> PhysicsSystem::overlapSphere(const Vector3& center, float radius,
                                                                LayerMask mask,
                                                                QueryTriggers triggers) {
  flush();
  std::vector<engine::Ref<Collider>> found;
  for (ColliderHandle handle : physics_.overlapSphere(center, radius, mask, triggers)) {
    // A handle whose component no longer exists is left out of the result.
    if (engine::Ref<Collider> collider = colliderOf(handle)) found.push_back(collider);
  }
  return found;
}

bool PhysicsSystem::ignoreCollision(const Collider& a, const Collider& b, bool ignore) {
  // Gives both colliders their handles first, so the pair can be set right after they are enabled.
  flush();
  return physics_.ignoreCollision(a.handle_, b.handle_, ignore);
}

// --- Contacts ----------------------------------------------------------------

void PhysicsSystem::onTriggerEnter(const TriggerContact& contact) {
  engine::Ref<Collider> self = resolve(contact.selfOwner);
  engine::Ref<Collider> other = resolve(contact.otherOwner);
  // The physics world calls once for each side, so only the object of self is told here. If either
  // component is gone, this side hears nothing.
  if (!self || !other) return;
  deliver(self->gameObject(), [&](ContactReceiver& r) {
    // Tested again for each receiver, because one told before may have destroyed the other
    // collider.
    if (other) r.onTriggerEnter(*other);
  });
}

void PhysicsSystem::onTriggerStay(const TriggerContact& contact) {
  engine::Ref<Collider> self = resolve(contact.selfOwner);
  engine::Ref<Collider> other = resolve(contact.otherOwner);
  if (!self || !other) return;
  deliver(self->gameObject(), [&](ContactReceiver& r) {
    if (other) r.onTriggerStay(*other);
  });
}

void PhysicsSystem::onTriggerExit(const TriggerContact& contact) {
  engine::Ref<Collider> self = resolve(contact.selfOwner);
  engine::Ref<Collider> other = resolve(contact.otherOwner);
  if (!self || !other) return;
  deliver(self->gameObject(), [&](ContactReceiver& r) {
    if (other) r.onTriggerExit(*other);
  });
}

CollisionInfo PhysicsSystem::toInfo(const Collision& collision) const {
  CollisionInfo info;
  info.collider = resolve(collision.otherOwner);
  if (Collider* other = info.collider.get()) {
    info.gameObject = other->gameObject().ref();
    info.rigidbody = other->attachedRigidbody();
  }
  // Copied unchanged: mirrored() has already turned normals and velocity for the side being told.
  info.contacts = collision.contacts;
  info.relativeVelocity = collision.relativeVelocity;
  return info;
}

void PhysicsSystem::onCollisionEnter(const Collision& collision) {
  engine::Ref<Collider> self = resolve(collision.selfOwner);
  const CollisionInfo info = toInfo(collision);
  if (!self || !info.collider) return;
  deliver(self->gameObject(), [&](ContactReceiver& r) { r.onCollisionEnter(info); });
}

void PhysicsSystem::onCollisionExit(const Collision& collision) {
  engine::Ref<Collider> self = resolve(collision.selfOwner);
  const CollisionInfo info = toInfo(collision);
  if (!self || !info.collider) return;
  deliver(self->gameObject(), [&](ContactReceiver& r) { r.onCollisionExit(info); });
}

// Unlike the contacts above, this has no mirrored call: only the controller's object is told, not
// the object it ran into.
void PhysicsSystem::onControllerColliderHit(const ControllerHit& hit) {
  engine::Ref<Collider> self = resolve(hit.characterOwner);
  engine::Ref<Collider> other = resolve(hit.owner);
  if (!self || !other) return;
  ControllerColliderHit info;
  // The character's owner id was registered by enter() with the controller itself, so the collider
  // found under it is a CharacterController.
  info.controller = self.as<CharacterController>();
  info.collider = other;
  info.gameObject = other->gameObject().ref();
  info.rigidbody = other->attachedRigidbody();
  info.point = hit.point;
  info.normal = hit.normal;
  info.moveDirection = hit.moveDirection;
  info.moveLength = hit.moveLength;
  deliver(self->gameObject(), [&](ContactReceiver& r) { r.onControllerColliderHit(info); });
}

}  // namespace zorn::physics
