#pragma once

// The rating window's widget tree, built in code: a canvas that carries the
// RateGame, with the dimming background, the star panel, the store panel and
// the feedback form, every button wired to its operation. The lobby scene
// places it beside a GameManager; a windowed client draws it, a test presses
// its buttons.

#include <string>

#include "platform/engine/object.h"

namespace zorn::engine {
class World;
}

namespace zorn::game {

class RateGame;

struct RateWindowSettings {
  std::string link;
  int remindRating = 3;
};

engine::Ref<RateGame> BuildRateWindow(engine::World& world, const RateWindowSettings& settings);

}  // namespace zorn::game
