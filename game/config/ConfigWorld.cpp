/*
 * Finds the current world and hands out its key-value store or resources. Both accessors go
 * through ConfigWorld, so `caller` appears in the error when there is no world, and the null
 * result must be tested before use.
 */
#include "game/config/ConfigWorld.h"

#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"

namespace zorn::game {

engine::World* ConfigWorld(const char* caller) {
  engine::World* world = engine::World::current();
  if (world == nullptr) engine::Log::error("{} used outside a world", caller);
  return world;
}

engine::KeyValueStore* WorldStore(const char* caller) {
  engine::World* world = ConfigWorld(caller);
  return world != nullptr ? &world->local<engine::KeyValueStore>() : nullptr;
}

engine::Resources* WorldResources(const char* caller) {
  engine::World* world = ConfigWorld(caller);
  return world != nullptr ? &world->local<engine::Resources>() : nullptr;
}

}  // namespace zorn::game
