#include "game/controls/ks_FrameRate.h"

#include <fmt/format.h>

#include "platform/engine/world.h"
#include "platform/ui/text.h"

namespace zorn::game {

void ks_FrameRate::start() {
  timeleft = updateInterval;
}

void ks_FrameRate::OnUpdate() {
  const engine::Time& time = world().time();
  const float frameTime = time.deltaTime();
  // A frame that took no time (a paused or first frame) says nothing about
  // the rate; counting it would make the average infinite.
  if (frameTime > 0.0f) {
    timeleft -= frameTime;
    accum += time.timeScale() / frameTime;
    ++frames;
  }
  if (timeleft <= 0.0f && frames > 0) {
    rate = accum / static_cast<float>(frames);
    framerate = fmt::format("{:03.0f}", rate);
    timeleft = updateInterval;
    accum = 0.0f;
    frames = 0;
  }
  if (!TextUI) {
    world().destroy(engine::Ref<engine::Component>(this));
    return;
  }
  TextUI->text = fmt::format("FPS: <color=#FFE300>{}</color>", framerate);
}

}  // namespace zorn::game
