/*
 * Raises the stored start count by one, saves it and passes the new count to RateGame::Init, which
 * decides whether to show.
 */
#include "game/extras/GameManager.h"

#include "game/config/PropertiesKeys.h"
#include "game/extras/RateGame.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/world.h"

namespace zorn::game {

void GameManager::start() {
  engine::KeyValueStore& store = world().local<engine::KeyValueStore>();
  // With nothing stored the first start counts as 1.
  const int counter = store.getInt(PropertiesKeys::GameOpenCounter, 0) + 1;
  store.setInt(PropertiesKeys::GameOpenCounter, counter);
  store.save();
  if (rateGame) rateGame->Init(counter);
}

}  // namespace zorn::game
