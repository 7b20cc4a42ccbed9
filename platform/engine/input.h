#pragma once

#include <bitset>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace zorn::engine {

enum class KeyCode : int {
  None = 0,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Alpha0,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Space,
  Return,
  Escape,
  Tab,
  Backspace,
  Delete,
  LeftShift,
  RightShift,
  LeftControl,
  RightControl,
  LeftAlt,
  RightAlt,
  UpArrow,
  DownArrow,
  LeftArrow,
  RightArrow,
  Mouse0,
  Mouse1,
  Mouse2,
  Count
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position{0.0f};
  // Movement since the previous frame, in screen units.
  Vector2 deltaPosition{0.0f};
  TouchPhase phase = TouchPhase::Began;
};

// The input of one client for the current frame: held keys and the keys that
// went down or up this frame, the touches with their phases, and named axes.
// A platform layer (or a test) feeds events; the engine calls advance() once
// per frame after the game has read the frame's input, which clears the
// per-frame edges, turns moved and began touches stationary and drops ended
// ones.
class InputState {
 public:
  // --- fed by the platform layer and tests ---
  void pressKey(KeyCode key);
  void releaseKey(KeyCode key);
  // A new finger; a known id restarts that finger.
  void beginTouch(int fingerId, Vector2 position);
  // Ignored for an unknown finger.
  void moveTouch(int fingerId, Vector2 position);
  void endTouch(int fingerId);
  void cancelTouch(int fingerId);
  void setAxis(std::string_view name, float value);
  // Releases every key and finger and zeroes every axis (e.g. on focus loss).
  void reset();

  // Ends the frame: clears pressed/released edges, makes began and moved
  // touches stationary with a zero delta, removes ended and canceled touches.
  void advance();

  // --- read by the game ---
  bool getKey(KeyCode key) const { return held_[index(key)]; }
  bool getKeyDown(KeyCode key) const { return pressed_[index(key)]; }
  bool getKeyUp(KeyCode key) const { return released_[index(key)]; }
  bool anyKey() const { return held_.any(); }
  bool anyKeyDown() const { return pressed_.any(); }

  int touchCount() const { return static_cast<int>(touches_.size()); }
  // Touches in the order their fingers went down.
  const std::vector<Touch>& touches() const { return touches_; }
  const Touch& touch(int index) const { return touches_.at(static_cast<std::size_t>(index)); }
  std::optional<Touch> findTouch(int fingerId) const;

  // 0 for an axis nobody has set.
  float getAxis(std::string_view name) const;
  // Every axis set so far, by name.
  const std::map<std::string, float, std::less<>>& axes() const { return axes_; }

 private:
  static std::size_t index(KeyCode key) { return static_cast<std::size_t>(key); }
  Touch* find(int fingerId);

  static constexpr std::size_t kKeys = static_cast<std::size_t>(KeyCode::Count);
  std::bitset<kKeys> held_;
  std::bitset<kKeys> pressed_;
  std::bitset<kKeys> released_;
  std::vector<Touch> touches_;
  std::map<std::string, float, std::less<>> axes_;
};

}  // namespace zorn::engine
