/*
 * Stores each pose as local position, rotation and scale and works out world values on demand by
 * walking up the parent links, so moving a parent needs no update of its children. World setters
 * convert through the parent's inverse and store the local result. Links run both ways, parent_ up
 * and children_ down, and setParent keeps them paired and free of cycles. Pose changes made here
 * are stamped by touched(), and poseStamp() takes the newest stamp up the chain.
 */
#include "platform/engine/transform.h"

#include <algorithm>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

#include <glm/gtc/matrix_transform.hpp>

namespace zorn::engine {
namespace {

// A scale near zero gives 0 instead of infinity or NaN, so a flattened axis cannot be recovered by
// the inverse transforms.
Vector3 divideScale(const Vector3& value, const Vector3& scale) {
  auto safe = [](float v, float s) { return std::abs(s) < 1e-12f ? 0.0f : v / s; };
  return {safe(value.x, scale.x), safe(value.y, scale.y), safe(value.z, scale.z)};
}

}  // namespace

Vector3 Transform::position() const {
  return parent_ != nullptr ? parent_->transformPoint(localPosition_) : localPosition_;
}

void Transform::setPosition(const Vector3& position) {
  localPosition_ = parent_ != nullptr ? parent_->inverseTransformPoint(position) : position;
  touched();
}

Quaternion Transform::rotation() const {
  return parent_ != nullptr ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
}

void Transform::setRotation(const Quaternion& rotation) {
  const Quaternion normal = glm::normalize(rotation);
  // Takes the parent's turn out first: under a parent turned 90 degrees, a world turn of 120 about
  // the same axis is stored as 30.
  localRotation_ =
      parent_ != nullptr ? glm::normalize(glm::inverse(parent_->rotation()) * normal) : normal;
  touched();
}

void Transform::setPositionAndRotation(const Vector3& position, const Quaternion& rotation) {
  setPosition(position);
  setRotation(rotation);
}

Vector3 Transform::lossyScale() const {
  // Multiplies axis by axis and ignores rotation, so under a turned parent with uneven scale it is
  // only an approximation.
  return parent_ != nullptr ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::setForward(const Vector3& direction) {
  if (sqrMagnitude(direction) < 1e-12f) return;
  setRotation(quat::lookRotation(direction, vec3::up));
}

Vector3 Transform::transformPoint(const Vector3& point) const {
  // Scale, then rotate, then move: with scale 2, no rotation and position (5, 0, 0), the point (1,
  // 0, 0) becomes (7, 0, 0).
  const Vector3 inParent = localPosition_ + localRotation_ * (localScale_ * point);
  return parent_ != nullptr ? parent_->transformPoint(inParent) : inParent;
}

// Undoes transformPoint in reverse order: the parents' steps first, then position, rotation and
// scale.
Vector3 Transform::inverseTransformPoint(const Vector3& point) const {
  const Vector3 inParent = parent_ != nullptr ? parent_->inverseTransformPoint(point) : point;
  return divideScale(glm::inverse(localRotation_) * (inParent - localPosition_), localScale_);
}

Vector3 Transform::transformVector(const Vector3& vector) const {
  const Vector3 inParent = localRotation_ * (localScale_ * vector);
  return parent_ != nullptr ? parent_->transformVector(inParent) : inParent;
}

Vector3 Transform::inverseTransformVector(const Vector3& vector) const {
  const Vector3 inParent = parent_ != nullptr ? parent_->inverseTransformVector(vector) : vector;
  return divideScale(glm::inverse(localRotation_) * inParent, localScale_);
}

Matrix4 Transform::localToWorldMatrix() const {
  Matrix4 local = glm::translate(Matrix4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                  glm::scale(Matrix4(1.0f), localScale_);
  return parent_ != nullptr ? parent_->localToWorldMatrix() * local : local;
}

void Transform::translate(const Vector3& offset, Space relativeTo) {
  setPosition(position() + (relativeTo == Space::Self ? transformDirection(offset) : offset));
}

void Transform::rotate(const Vector3& degrees, Space relativeTo) {
  const Quaternion turn = quat::euler(degrees);
  if (relativeTo == Space::Self) {
    // Multiplying on the right turns about the object's own axes; on the left, below, about the
    // world's.
    setLocalRotation(localRotation_ * turn);
  } else {
    setRotation(turn * rotation());
  }
}

void Transform::rotateAround(const Vector3& point, const Vector3& axis, float degrees) {
  const Quaternion turn = quat::angleAxis(degrees, axis);
  // Half a turn about y around the origin takes (2, 0, 0) to (-2, 0, 0); the rotation then gets
  // the same turn.
  setPosition(point + turn * (position() - point));
  setRotation(turn * rotation());
}

void Transform::lookAt(const Vector3& target, const Vector3& worldUp) {
  const Vector3 direction = target - position();
  if (sqrMagnitude(direction) < 1e-12f) return;
  setRotation(quat::lookRotation(direction, worldUp));
}

bool Transform::setParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return true;
  if (parent != nullptr) {
    if (&parent->gameObject().world() != &owner_->world()) {
      Log::error("Cannot parent '{}' to an object of another world", owner_->name());
      return false;
    }
    // A cycle would make each walk up parent_ endless.
    if (parent == this || parent->isChildOf(*this)) {
      Log::error("Cannot parent '{}' to itself or to one of its children", owner_->name());
      return false;
    }
    if (parent->owner_->isLive() != owner_->isLive()) {
      Log::error("Cannot parent '{}' across templates and scenes", owner_->name());
      return false;
    }
  }
  // Read before the links change, because these values depend on the old parent.
  const Vector3 worldPosition = position();
  const Quaternion worldRotation = rotation();
  const Vector3 worldScale = lossyScale();
  detach();
  attach(parent);
  if (worldPositionStays) {
    setPosition(worldPosition);
    setRotation(worldRotation);
    // A world scale of 6 under a parent scaled by 2 is stored as 3.
    localScale_ = parent_ != nullptr ? divideScale(worldScale, parent_->lossyScale()) : worldScale;
    touched();
  }
  owner_->reparented();
  return true;
}

// Expects no current parent, so detach() comes first; otherwise the old parent would keep this in
// its children_.
void Transform::attach(Transform* parent) {
  parent_ = parent;
  if (parent_ != nullptr) parent_->children_.push_back(this);
  touched();
}

void Transform::detach() {
  if (parent_ == nullptr) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  parent_ = nullptr;
  touched();
}

void Transform::touched() {
  // One counter serves the whole world, so stamps of different transforms can be compared and a
  // new one is above all earlier ones.
  stamp_ = ++owner_->world().poseStamps_;
}

std::uint64_t Transform::poseStamp() const {
  std::uint64_t latest = stamp_;
  for (const Transform* at = parent_; at != nullptr; at = at->parent_)
    latest = std::max(latest, at->stamp_);
  return latest;
}

Transform& Transform::root() {
  Transform* at = this;
  while (at->parent_ != nullptr) at = at->parent_;
  return *at;
}

const Transform& Transform::root() const {
  const Transform* at = this;
  while (at->parent_ != nullptr) at = at->parent_;
  return *at;
}

bool Transform::isChildOf(const Transform& ancestor) const {
  for (const Transform* at = this; at != nullptr; at = at->parent_)
    if (at == &ancestor) return true;
  return false;
}

std::size_t Transform::siblingIndex() const {
  if (parent_ == nullptr) return 0;
  const auto& siblings = parent_->children_;
  return static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), this) -
                                  siblings.begin());
}

void Transform::setSiblingIndex(std::size_t index) {
  if (parent_ == nullptr) return;
  auto& siblings = parent_->children_;
  siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(siblingIndex()));
  // index counts positions after the removal: moving A to 1 in A, B, C gives B, A, C, and larger
  // values mean the end.
  index = std::min(index, siblings.size());
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), this);
}

void Transform::setAsLastSibling() {
  if (parent_ != nullptr) setSiblingIndex(parent_->children_.size());
}

Transform* Transform::find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    // The first child with the name wins, with no return to a later twin when the rest of the path
    // fails below it.
    const Transform* next = nullptr;
    for (const Transform* child : at->children_) {
      if (child->owner_->name() == part) {
        next = child;
        break;
      }
    }
    if (next == nullptr) return nullptr;
    at = next;
  }
  return at == this ? nullptr : const_cast<Transform*>(at);
}

Transform* Transform::findDeep(std::string_view name) const {
  for (Transform* child : children_) {
    if (child->owner_->name() == name) return child;
    // Depth first: a match under the first child comes before the second child itself.
    if (Transform* found = child->findDeep(name)) return found;
  }
  return nullptr;
}

}  // namespace zorn::engine
