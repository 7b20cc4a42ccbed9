#pragma once

// Counts the application's starts (persisted "gameOpenCounter") and hands
// the count to the rating window. Not the match's ks_GameManager.

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace zorn::game {

class RateGame;

class GameManager : public engine::Component {
 public:
  engine::Ref<RateGame> rateGame;

  void start() override;
};

}  // namespace zorn::game
