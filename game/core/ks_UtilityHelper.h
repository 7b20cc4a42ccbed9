#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/math.h"

namespace zorn::engine {
class SceneLoad;
class World;
}  // namespace zorn::engine

namespace zorn::game {

// How the pointer is held. The game never confines it.
enum class CursorLockMode { None = 0, Locked = 1, Confined = 2 };

// The pointer state of one world (one client).
struct PointerState {
  bool visible = true;
  CursorLockMode lockState = CursorLockMode::None;
};

class ks_UtilityHelper {
 public:
  // Hides the pointer when mLock is true, shows it otherwise; never confines it.
  static void LockCursor(bool mLock);
  // The pointer state of the current world (a default one when there is none).
  static PointerState CursorState();
  static PointerState& CursorState(engine::World& world);

  // Loads the scene asynchronously, replacing the loaded scenes. Null (and a
  // log line) for an unknown scene or when there is no current world.
  static std::shared_ptr<engine::SceneLoad> LoadLevel(std::string_view scene);

  // "{0:00}:{1:00}": each value rounded half away from zero, at least two
  // digits; minutes are not limited ("125:03"). A value that is not a number,
  // infinite or beyond a billion gives kNoTimeText.
  static std::string GetTimeFormat(float m, float s);
  static constexpr std::string_view kNoTimeText = "--:--";
  // Brings ang once into -360..360 from either side, then clamps it to [min, max].
  static float ClampAngle(float ang, float min, float max);
  static float GetDistance(const engine::Vector3& posA, const engine::Vector3& posB);
  static float Distance(const engine::Vector3& from, const engine::Vector3& to);

  // The game always runs as a mobile build.
  static bool isMobile() { return true; }
  // The pointer always counts as free for gameplay input.
  static bool GetCursorState() { return true; }
};

}  // namespace zorn::game
