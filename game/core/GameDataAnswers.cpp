/*
 * Keeps one set of game data answers in each world's local storage.
 */
#include "game/core/GameDataAnswers.h"

#include "platform/engine/world.h"

namespace zorn::game {

GameDataAnswers& GameDataAnswers::Of(engine::World& world) {
  return world.local<GameDataAnswers>();
}

}  // namespace zorn::game
