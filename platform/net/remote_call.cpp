/*
 * Turns failed argument checks into the texts a dropped call reports, and holds the vector and
 * rotation tests behind them. The check() template tests finiteness or unit length before range,
 * and decodeWith() stops at the first problem text. Nothing here keeps state.
 */
#include "platform/net/remote_call.h"

#include "platform/engine/log.h"
#include "platform/engine/math.h"

#include <fmt/format.h>

namespace zorn::net {

namespace call_detail {

namespace {
std::string limit(double value) {
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  return fmt::format("{}", value);
}
}  // namespace

// With 1 required of 3, a count of 4 reads "4 arguments instead of 1 to 3".
std::string countProblem(std::size_t count, std::size_t required, std::size_t total) {
  if (required == total) return fmt::format("{} arguments instead of {}", count, total);
  return fmt::format("{} arguments instead of {} to {}", count, required, total);
}

std::string argProblem(std::size_t index, std::string_view name, std::string_view what) {
  return fmt::format("argument {} ({}) {}", index, name, what);
}

std::string rangeProblem(std::size_t index, std::string_view name, double value, double min,
                         double max) {
  return fmt::format("argument {} ({}) is {}, outside {}..{}", index, name, value, limit(min),
                     limit(max));
}

bool finite(const Vector2& v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}
bool finite(const Vector3& v) {
  return engine::mathf::isFinite(v);
}

bool unitRotation(const Quaternion& q) {
  if (!std::isfinite(q.w) || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z))
    return false;
  // Length 1.04 passes, 1.06 does not. Finite components whose squares overflow give an infinite
  // length, which fails too.
  const float length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  return std::abs(length - 1.0f) < unitTolerance;
}

// Needs a nonzero length; check() calls it only after unitRotation() passed.
Quaternion normalised(const Quaternion& q) {
  return glm::normalize(q);
}

}  // namespace call_detail

void logDroppedCall(std::string_view method, std::int32_t senderActor, std::string_view why) {
  engine::Log::warning("Remote call {} from actor {} dropped: {}", method, senderActor, why);
}

}  // namespace zorn::net
