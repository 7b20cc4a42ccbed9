/*
 * Gives each world its own answers record, kept in the world's local storage.
 */
#include "game/core/ks_GameDataAnswers.h"

#include "platform/engine/world.h"

namespace zorn::game {

ks_GameDataAnswers& ks_GameDataAnswers::Of(engine::World& world) {
  return world.local<ks_GameDataAnswers>();
}

}  // namespace zorn::game
