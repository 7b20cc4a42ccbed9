#pragma once

// The frame-rate counter of the in-match HUD: the average frames per second
// over each updateInterval, written to TextUI as "FPS: 060" (at least three
// digits, in the counter's colour). Shown when the stored
// "zorn.settings.framerate" is on; without a text it removes itself.

#include <string>

#include "game/core/ks_ManagedBehaviour.h"
#include "platform/engine/object.h"

namespace zorn::ui {
class Text;
}

namespace zorn::game {

class ks_FrameRate : public Managed<ks_FrameRate> {
 public:
  float accum = 0.0f;
  int frames = 0;
  engine::Ref<ui::Text> TextUI;
  std::string framerate;
  // [Units: s]
  float timeleft = 0.0f;
  // [Units: s] [Limit: > 0]
  float updateInterval = 0.5f;
  // [Units: frames per second]
  float rate = 0.0f;

  void start() override;
  void OnUpdate() override;
};

}  // namespace zorn::game
