#pragma once

// Position, rotation and scale of a GameObject relative to its parent, and the
// parent/child hierarchy. World values are derived from the parent chain on
// demand. Scale is applied before rotation; the world scale of a rotated,
// non-uniformly scaled chain is approximated as the product of local scales.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace zorn::engine {

class GameObject;

enum class Space { World, Self };

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return *owner_; }

  // World pose.
  Vector3 position() const;
  void setPosition(const Vector3& position);
  Quaternion rotation() const;
  void setRotation(const Quaternion& rotation);
  void setPositionAndRotation(const Vector3& position, const Quaternion& rotation);
  // Degrees, each in [0, 360).
  Vector3 eulerAngles() const { return quat::eulerAngles(rotation()); }
  void setEulerAngles(const Vector3& degrees) { setRotation(quat::euler(degrees)); }
  Vector3 lossyScale() const;

  // Pose relative to the parent.
  const Vector3& localPosition() const { return localPosition_; }
  void setLocalPosition(const Vector3& position) {
    localPosition_ = position;
    touched();
  }
  const Quaternion& localRotation() const { return localRotation_; }
  void setLocalRotation(const Quaternion& rotation) {
    localRotation_ = glm::normalize(rotation);
    touched();
  }
  Vector3 localEulerAngles() const { return quat::eulerAngles(localRotation_); }
  void setLocalEulerAngles(const Vector3& degrees) {
    localRotation_ = quat::euler(degrees);
    touched();
  }
  const Vector3& localScale() const { return localScale_; }
  void setLocalScale(const Vector3& scale) {
    localScale_ = scale;
    touched();
  }

  Vector3 forward() const { return rotation() * vec3::forward; }
  Vector3 right() const { return rotation() * vec3::right; }
  Vector3 up() const { return rotation() * vec3::up; }
  // Turns the object so its forward points along direction (ignored when zero).
  void setForward(const Vector3& direction);

  // Local point -> world point (scale, rotation, position of the whole chain).
  Vector3 transformPoint(const Vector3& point) const;
  Vector3 inverseTransformPoint(const Vector3& point) const;
  // Directions are only rotated; vectors are also scaled.
  Vector3 transformDirection(const Vector3& direction) const { return rotation() * direction; }
  Vector3 inverseTransformDirection(const Vector3& direction) const {
    return glm::inverse(rotation()) * direction;
  }
  Vector3 transformVector(const Vector3& vector) const;
  Vector3 inverseTransformVector(const Vector3& vector) const;
  Matrix4 localToWorldMatrix() const;
  Matrix4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

  void translate(const Vector3& offset, Space relativeTo = Space::Self);
  // Euler angles in degrees, about the object's own axes or the world's.
  void rotate(const Vector3& degrees, Space relativeTo = Space::Self);
  void rotateAround(const Vector3& point, const Vector3& axis, float degrees);
  void lookAt(const Vector3& target, const Vector3& worldUp = vec3::up);
  void lookAt(const Transform& target, const Vector3& worldUp = vec3::up) {
    lookAt(target.position(), worldUp);
  }

  // Hierarchy. setParent keeps the world pose unless worldPositionStays is
  // false, in which case the local values stay. It refuses (logs, returns false)
  // a parent that is this object or one of its descendants, or of another world.
  Transform* parent() const { return parent_; }
  // Differs from any earlier value once this transform's world pose or
  // scale may have changed (it or an ancestor was moved or reparented, or
  // its object's layer or tag changed); lets a follower such as physics
  // skip what stood still.
  std::uint64_t poseStamp() const;
  bool setParent(Transform* parent, bool worldPositionStays = true);
  Transform& root();
  const Transform& root() const;
  std::size_t childCount() const { return children_.size(); }
  Transform& child(std::size_t index) const { return *children_.at(index); }
  const std::vector<Transform*>& children() const { return children_; }
  bool isChildOf(const Transform& ancestor) const;
  std::size_t siblingIndex() const;
  void setSiblingIndex(std::size_t index);
  void setAsFirstSibling() { setSiblingIndex(0); }
  void setAsLastSibling();
  // A direct child by name, or a path of names separated by '/'.
  Transform* find(std::string_view path) const;
  // The first descendant with this name, depth first.
  Transform* findDeep(std::string_view name) const;

 private:
  friend class World;
  friend class GameObject;

  void attach(Transform* parent);
  void detach();
  // Takes a new stamp of the world's: every change is later than all before.
  void touched();

  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_{0.0f};
  Quaternion localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vector3 localScale_{1.0f};
  std::uint64_t stamp_ = 0;
};

}  // namespace zorn::engine
