#pragma once

// Vector and rotation types of the engine, on glm. Conventions: Y is up,
// forward is +Z, right is +X; angles in the public helpers are in degrees.
// Euler angles apply Z, then X, then Y (roll, pitch, yaw); positive pitch
// looks down, positive yaw turns right.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/norm.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace zorn::engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

namespace vec3 {
inline constexpr Vector3 zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 one{1.0f, 1.0f, 1.0f};
inline constexpr Vector3 up{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 down{0.0f, -1.0f, 0.0f};
inline constexpr Vector3 forward{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 back{0.0f, 0.0f, -1.0f};
inline constexpr Vector3 right{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 left{-1.0f, 0.0f, 0.0f};
}  // namespace vec3

namespace mathf {

inline constexpr float pi = 3.14159265358979323846f;
inline constexpr float deg2Rad = pi / 180.0f;
inline constexpr float rad2Deg = 180.0f / pi;
inline constexpr float epsilon = 1e-6f;

inline float clamp(float value, float lo, float hi) {
  return std::clamp(value, lo, hi);
}
inline float clamp01(float value) {
  return std::clamp(value, 0.0f, 1.0f);
}
inline float lerp(float a, float b, float t) {
  return a + (b - a) * clamp01(t);
}
inline float lerpUnclamped(float a, float b, float t) {
  return a + (b - a) * t;
}
inline float inverseLerp(float a, float b, float value) {
  return a == b ? 0.0f : clamp01((value - a) / (b - a));
}
inline float moveTowards(float current, float target, float maxDelta) {
  if (std::abs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}
inline bool approximately(float a, float b) {
  return std::abs(b - a) < std::max(1e-6f * std::max(std::abs(a), std::abs(b)), 1e-5f);
}
// Wraps value into [0, length).
inline float repeat(float value, float length) {
  return clamp(value - std::floor(value / length) * length, 0.0f, length);
}
inline float pingPong(float value, float length) {
  const float t = repeat(value, length * 2.0f);
  return length - std::abs(t - length);
}
// Shortest signed difference between two angles in degrees, in (-180, 180].
inline float deltaAngle(float current, float target) {
  float delta = repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}
inline float lerpAngle(float a, float b, float t) {
  return a + deltaAngle(a, b) * clamp01(t);
}
inline float moveTowardsAngle(float current, float target, float maxDelta) {
  const float delta = deltaAngle(current, target);
  if (-maxDelta < delta && delta < maxDelta) return target;
  return moveTowards(current, current + delta, maxDelta);
}
inline float smoothStep(float from, float to, float t) {
  t = clamp01(t);
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}
// Critically damped spring towards target; velocity is carried between calls.
inline float smoothDamp(float current, float target, float& velocity, float smoothTime,
                        float deltaTime) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * exp;
  return target + (change + temp) * exp;
}

// Values from the network or a file are checked with these before use.
inline bool isFinite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
// Finite and long enough to normalise into a rotation.
inline bool isUsableRotation(const Quaternion& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) &&
         glm::dot(q, q) > 1e-6f;
}

}  // namespace mathf

inline float distance(const Vector3& a, const Vector3& b) {
  return glm::length(a - b);
}
inline float sqrMagnitude(const Vector3& v) {
  return glm::length2(v);
}
inline float magnitude(const Vector3& v) {
  return glm::length(v);
}
// Unit vector along v, or zero for a (near) zero vector.
inline Vector3 normalized(const Vector3& v) {
  const float length = glm::length(v);
  return length > 1e-5f ? v / length : vec3::zero;
}
inline Vector3 lerp(const Vector3& a, const Vector3& b, float t) {
  return a + (b - a) * mathf::clamp01(t);
}
inline Vector3 moveTowards(const Vector3& current, const Vector3& target, float maxDelta) {
  const Vector3 delta = target - current;
  const float length = glm::length(delta);
  if (length <= maxDelta || length == 0.0f) return target;
  return current + delta / length * maxDelta;
}
inline Vector3 projectOnPlane(const Vector3& v, const Vector3& planeNormal) {
  const float sqr = glm::length2(planeNormal);
  if (sqr < mathf::epsilon) return v;
  return v - planeNormal * (glm::dot(v, planeNormal) / sqr);
}
// Unsigned angle between two directions, in degrees.
inline float angleBetween(const Vector3& a, const Vector3& b) {
  const float denominator = std::sqrt(glm::length2(a) * glm::length2(b));
  if (denominator < 1e-15f) return 0.0f;
  return std::acos(mathf::clamp(glm::dot(a, b) / denominator, -1.0f, 1.0f)) * mathf::rad2Deg;
}
inline Vector3 clampMagnitude(const Vector3& v, float maxLength) {
  const float length = glm::length(v);
  return length > maxLength ? v / length * maxLength : v;
}

namespace quat {

inline const Quaternion identity{1.0f, 0.0f, 0.0f, 0.0f};

inline Quaternion angleAxis(float degrees, const Vector3& axis) {
  return glm::angleAxis(degrees * mathf::deg2Rad, normalized(axis));
}
// Rotation from Euler angles in degrees (x pitch, y yaw, z roll).
inline Quaternion euler(const Vector3& degrees) {
  return angleAxis(degrees.y, vec3::up) * angleAxis(degrees.x, vec3::right) *
         angleAxis(degrees.z, vec3::forward);
}
inline Quaternion euler(float x, float y, float z) {
  return euler(Vector3{x, y, z});
}
// Euler angles in degrees, each in [0, 360), the inverse of euler().
Vector3 eulerAngles(const Quaternion& q);
// Rotation whose forward is `forward` and whose up is as close to `up` as it can be.
Quaternion lookRotation(const Vector3& forward, const Vector3& up = vec3::up);
Quaternion fromToRotation(const Vector3& from, const Vector3& to);
inline Quaternion slerp(const Quaternion& a, const Quaternion& b, float t) {
  return glm::slerp(a, b, mathf::clamp01(t));
}
inline Quaternion lerp(const Quaternion& a, const Quaternion& b, float t) {
  return glm::normalize(glm::lerp(a, glm::dot(a, b) < 0.0f ? -b : b, mathf::clamp01(t)));
}
// Angle in degrees between two rotations.
inline float angle(const Quaternion& a, const Quaternion& b) {
  const float d = std::min(std::abs(glm::dot(a, b)), 1.0f);
  return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * mathf::rad2Deg;
}
Quaternion rotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);

}  // namespace quat

}  // namespace zorn::engine
