/*
 * Converts rotations to Euler angles, builds them from directions and steps between them. Zero
 * vectors, parallel or opposite directions and near-vertical pitch get their own branches, because
 * the general formulas break down there.
 */
#include "platform/engine/math.h"

namespace zorn::engine::quat {
namespace {

float wrap360(float degrees) {
  float wrapped = std::fmod(degrees, 360.0f);
  // fmod keeps the sign, so -90 becomes 270. A tiny negative such as -1e-6 rounds up to exactly
  // 360, which the next line folds to 0.
  if (wrapped < 0.0f) wrapped += 360.0f;
  return wrapped >= 360.0f ? 0.0f : wrapped;
}

}  // namespace

Vector3 eulerAngles(const Quaternion& q) {
  // Rotation matrix of q = Ry * Rx * Rz; read pitch from m[2][1] (row 1, column 2).
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // Rounding can push the element just past 1, where asin would give NaN.
  const float sinPitch = -mathf::clamp(m[2][1], -1.0f, 1.0f);
  const float pitch = std::asin(sinPitch);
  float yaw = 0.0f;
  float roll = 0.0f;
  // Beyond about 89.2 degrees of pitch, both arguments of these atan2 calls shrink towards zero.
  if (std::abs(sinPitch) < 0.9999f) {
    yaw = std::atan2(m[2][0], m[2][2]);
    roll = std::atan2(m[0][1], m[1][1]);
  } else {
    // Looking straight up or down: fold roll into yaw.
    yaw = std::atan2(-m[0][2], m[0][0]);
  }
  return {wrap360(pitch * mathf::rad2Deg), wrap360(yaw * mathf::rad2Deg),
          wrap360(roll * mathf::rad2Deg)};
}

Quaternion lookRotation(const Vector3& forward, const Vector3& up) {
  const Vector3 f = normalized(forward);
  if (glm::length2(f) < mathf::epsilon) return identity;
  Vector3 r = glm::cross(up, f);
  if (glm::length2(r) < mathf::epsilon) {
    // Forward is parallel to up: pick any right that is perpendicular.
    r = glm::cross(std::abs(f.x) < 0.9f ? vec3::right : vec3::forward, f);
  }
  r = glm::normalize(r);
  const Vector3 u = glm::cross(f, r);
  // The columns are the images of +X, +Y and +Z.
  glm::mat3 basis;
  basis[0] = r;
  basis[1] = u;
  basis[2] = f;
  return glm::normalize(glm::quat_cast(basis));
}

Quaternion fromToRotation(const Vector3& from, const Vector3& to) {
  const Vector3 a = normalized(from);
  const Vector3 b = normalized(to);
  if (glm::length2(a) < mathf::epsilon || glm::length2(b) < mathf::epsilon) return identity;
  const float d = glm::dot(a, b);
  // Opposite directions define no unique axis, so any perpendicular serves for the half turn.
  if (d < -0.999999f) {
    Vector3 axis = glm::cross(vec3::right, a);
    if (glm::length2(axis) < mathf::epsilon) axis = glm::cross(vec3::up, a);
    return glm::angleAxis(mathf::pi, glm::normalize(axis));
  }
  return glm::rotation(a, b);
}

Quaternion rotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
  const float total = angle(from, to);
  // Avoids dividing by zero below.
  if (total == 0.0f) return to;
  // q and -q are the same rotation; the flip takes the shorter arc. With 90 degrees to go and a
  // limit of 30, the fraction is 1/3.
  return glm::slerp(from, glm::dot(from, to) < 0.0f ? -to : to,
                    std::min(1.0f, maxDegrees / total));
}

}  // namespace zorn::engine::quat
