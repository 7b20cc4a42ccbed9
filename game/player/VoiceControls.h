#pragma once

// What the player's voice hooks reach on screen, found in the scene: the
// push-to-talk control (its press and release, and whether its button shows)
// and the HUD's recording icon. Both are optional; a headless world may have
// neither.

#include <functional>

#include "platform/engine/object.h"
#include "platform/engine/subscription.h"

namespace zorn::engine {
class GameObject;
}

namespace zorn::game {

class VoiceControls {
 public:
  // onTransmit(true) on press, (false) on release, until the subscription ends.
  [[nodiscard]] virtual engine::Subscription ConnectTransmit(
      std::function<void(bool)> onTransmit) = 0;
  virtual void ShowTalkButton(bool shown) = 0;

 protected:
  ~VoiceControls() = default;
};

class RecorderIconSource {
 public:
  virtual engine::Ref<engine::GameObject> RecorderIconObject() const = 0;

 protected:
  ~RecorderIconSource() = default;
};

}  // namespace zorn::game
