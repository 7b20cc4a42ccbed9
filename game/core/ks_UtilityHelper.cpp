/*
 * Small static helpers for pointer state, scene loading, clock text, angles and distances. The
 * pointer and scene helpers work on the current world and return early when there is none, while
 * the others compute only from their arguments.
 */
#include "game/core/ks_UtilityHelper.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace zorn::game {
namespace {

// Beyond this a clock text means nothing (and a whole would not fit a long).
constexpr float kLargestTimeValue = 1e9f;

// At least two digits, the sign in front: -5 -> "-05".
std::string twoDigits(float value) {
  const long rounded = std::lround(value);
  // The sign is written by hand because the width in {:02} would count it, turning -5 into "-5". A
  // value such as -0.4 rounds to 0 first and gives "00".
  if (rounded < 0) return fmt::format("-{:02}", -rounded);
  return fmt::format("{:02}", rounded);
}

// Must pass before twoDigits runs, since lround has no defined result for NaN or for values
// outside long.
bool isTimeValue(float value) {
  return std::isfinite(value) && std::fabs(value) <= kLargestTimeValue;
}

}  // namespace

void ks_UtilityHelper::LockCursor(bool mLock) {
  engine::World* world = engine::World::current();
  if (world == nullptr) return;
  PointerState& state = CursorState(*world);
  state.visible = !mLock;
  state.lockState = CursorLockMode::None;
}

PointerState ks_UtilityHelper::CursorState() {
  engine::World* world = engine::World::current();
  return world != nullptr ? CursorState(*world) : PointerState{};
}

// Returns the world's own state by reference, so LockCursor's writes last; the overload without
// arguments hands out a copy.
PointerState& ks_UtilityHelper::CursorState(engine::World& world) {
  return world.local<PointerState>();
}

std::shared_ptr<engine::SceneLoad> ks_UtilityHelper::LoadLevel(std::string_view scene) {
  engine::World* world = engine::World::current();
  if (world == nullptr) {
    engine::Log::error("LoadLevel {}: no current world", scene);
    return nullptr;
  }
  return world->loadSceneAsync(scene);
}

std::string ks_UtilityHelper::GetTimeFormat(float m, float s) {
  if (!isTimeValue(m) || !isTimeValue(s)) return std::string(kNoTimeText);
  return twoDigits(m) + ":" + twoDigits(s);
}

float ks_UtilityHelper::ClampAngle(float ang, float min, float max) {
  // Only one turn is taken off: 370 becomes 10, but 730 becomes 370 and is left to the range
  // check.
  if (ang < -360.0f) ang += 360.0f;
  if (ang > 360.0f) ang -= 360.0f;
  // Not std::clamp: a range given upside down must not be undefined.
  if (ang < min) return min;
  if (ang > max) return max;
  return ang;
}

float ks_UtilityHelper::GetDistance(const engine::Vector3& posA, const engine::Vector3& posB) {
  return engine::distance(posA, posB);
}

float ks_UtilityHelper::Distance(const engine::Vector3& from, const engine::Vector3& to) {
  return engine::distance(from, to);
}

}  // namespace zorn::game
