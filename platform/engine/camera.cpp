/*
 * Computes a camera's matrices, converts between world points and screen pixels, and picks the
 * camera that renders. The maths reads the pose from the Transform and the picture size from the
 * world's Screen. Each world holds its own list of enabled cameras, which onEnable() and
 * onDisable() maintain; current() and makeCurrent() choose from it, relying on its order and on
 * depth.
 */
#include "platform/engine/camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"

namespace zorn::engine {

namespace {

struct EnabledCameras {
  std::vector<Ref<Camera>> list;
};

}  // namespace

// Both sides count as at least 1, so a zero height cannot divide by zero.
float Screen::aspect() const {
  return static_cast<float>(std::max(width, 1)) / static_cast<float>(std::max(height, 1));
}

Vector3 Camera::position() const {
  return transform().position();
}

Vector3 Camera::forward() const {
  return transform().forward();
}

Ray Camera::viewRay() const {
  return Ray{position(), forward()};
}

// At 0 or 180 degrees the tangent of the half angle is no longer usable; 200 becomes 179, and NaN
// or infinity becomes 60.
float Camera::usableFieldOfView() const {
  return std::isfinite(fieldOfView) ? std::clamp(fieldOfView, 1.0f, 179.0f) : 60.0f;
}

Matrix4 Camera::projectionMatrix() const {
  const float nearPlane = std::max(nearClipPlane, 1e-4f);
  // Keeps the depth range from collapsing: near 1 with far 1 gives far 2.
  const float farPlane = std::max(farClipPlane, nearPlane * 2.0f);
  return glm::perspectiveLH_NO(glm::radians(usableFieldOfView()), world().local<Screen>().aspect(),
                               nearPlane, farPlane);
}

// Built from position and rotation alone, so the object's scale does not enter the view.
Matrix4 Camera::worldToCameraMatrix() const {
  const Transform& pose = transform();
  const Vector3 eye = pose.position();
  const Quaternion rotation = pose.rotation();
  return glm::lookAtLH(eye, eye + rotation * vec3::forward, rotation * vec3::up);
}

Vector3 Camera::worldToScreenPoint(const Vector3& worldPoint) const {
  const Screen& screen = world().local<Screen>();
  // Only z is taken from here, because depth after projection is not linear in metres.
  const Vector3 local =
      glm::inverse(transform().rotation()) * (worldPoint - transform().position());
  const Vector4 clip = viewProjectionMatrix() * Vector4{worldPoint, 1.0f};
  // A point in the eye's plane has no pixel; keep it finite on the far side.
  const float w = std::abs(clip.w) < 1e-6f ? 1e-6f : clip.w;
  const float x = (clip.x / w * 0.5f + 0.5f) * static_cast<float>(screen.width);
  const float y = (clip.y / w * 0.5f + 0.5f) * static_cast<float>(screen.height);
  return {x, y, local.z};
}

// Undoes the projection at one metre ahead. At 60 degrees and 1280x720, x = 1280 gives ndcX 1 and
// local x 0.577 * 1.778, about 1.026.
Ray Camera::screenPointToRay(Vector2 screenPoint) const {
  const Screen& screen = world().local<Screen>();
  const float ndcX = screenPoint.x / static_cast<float>(std::max(screen.width, 1)) * 2.0f - 1.0f;
  const float ndcY = screenPoint.y / static_cast<float>(std::max(screen.height, 1)) * 2.0f - 1.0f;
  const float tanHalf = std::tan(glm::radians(usableFieldOfView()) * 0.5f);
  const Vector3 local{ndcX * tanHalf * screen.aspect(), ndcY * tanHalf, 1.0f};
  return Ray{position(), glm::normalize(transform().rotation() * local)};
}

void Camera::makeCurrent() {
  // Starting from its own depth means the camera is never lowered: against a rival at 3, depth 1
  // becomes 4 and depth 5 stays 5.
  float highest = depth;
  for (const Ref<Camera>& other : enabledCameras(world()))
    if (other.get() != this) highest = std::max(highest, other->depth + 1.0f);
  depth = highest;
  setEnabled(true);
}

Ref<Camera> Camera::current(const World& world) {
  Ref<Camera> best;
  // The list runs in enabling order, so >= lets the later camera win a tie.
  for (const Ref<Camera>& camera : enabledCameras(world))
    if (!best || camera->depth >= best->depth) best = camera;
  return best;
}

std::vector<Ref<Camera>> Camera::enabledCameras(const World& world) {
  const EnabledCameras* enabled = world.findLocal<EnabledCameras>();
  if (enabled == nullptr) return {};
  std::vector<Ref<Camera>> live;
  live.reserve(enabled->list.size());
  for (const Ref<Camera>& camera : enabled->list)
    if (camera && camera->isActiveAndEnabled()) live.push_back(camera);
  return live;
}

void Camera::onEnable() {
  std::vector<Ref<Camera>>& list = world().local<EnabledCameras>().list;
  // Removing this camera before adding it prevents duplicates and moves it to the end, where ties
  // are won. Empty refs are swept out too.
  std::erase_if(list, [this](const Ref<Camera>& kept) { return !kept || kept.get() == this; });
  list.push_back(Ref<Camera>(this));
}

void Camera::onDisable() {
  std::erase_if(world().local<EnabledCameras>().list,
                [this](const Ref<Camera>& kept) { return !kept || kept.get() == this; });
}

}  // namespace zorn::engine
