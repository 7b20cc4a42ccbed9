/*
 * Resolves the tagged object once at start, so the first button needs no search.
 */
#include "game/extras/shop.h"

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace zorn::game {

void shop::start() {
  if (!ammolar) ammolar = world().findWithTag("cephane");
}

void shop::bir() {
  if (ammolar) ammolar->setActive(true);
}

}  // namespace zorn::game
