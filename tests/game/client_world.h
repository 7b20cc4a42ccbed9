#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/clock.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"

namespace zorn::game::testing {

// A client world of a test match: on the test's clock, reading the
// repository's content, with settings kept in memory.
inline std::unique_ptr<engine::World> MakeClientWorld(const std::string& name,
                                                      const engine::Clock& clock) {
  auto world = std::make_unique<engine::World>(engine::WorldOptions{name, &clock});
  world->setLocal(std::make_unique<engine::Resources>(zorn::engine::Resources::defaultRoot()));
  world->setLocal(std::make_unique<engine::KeyValueStore>(std::filesystem::path()));
  return world;
}

}  // namespace zorn::game::testing
