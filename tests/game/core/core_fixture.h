#pragma once

// A world with a dispatcher made first, as scenes place it, and a journal that
// ticked test components write to.

#include <string>
#include <vector>

#include "game/core/ks_ManagedBehaviour.h"
#include "game/core/ks_UpdateManager.h"
#include "platform/engine/world.h"

namespace zorn::game::testing {

struct Journal {
  std::vector<std::string> lines;
};

inline std::vector<std::string> takeJournal(engine::World& world) {
  std::vector<std::string> lines = std::move(world.local<Journal>().lines);
  world.local<Journal>().lines.clear();
  return lines;
}

inline void note(engine::World& world, const std::string& line) {
  world.local<Journal>().lines.push_back(line);
}

class CoreWorld {
 public:
  explicit CoreWorld(engine::WorldOptions options = {}) : world(options), scope(world) {
    managerObject = world.createObject("UpdateManager");
    manager = managerObject->addComponent<ks_UpdateManager>();
  }

  // A new object named `name` carrying T.
  template <class T>
  engine::Ref<T> spawn(const std::string& name) {
    engine::Ref<engine::GameObject> object = world.createObject(name);
    return object->addComponent<T>();
  }

  engine::World world;
  engine::World::Scope scope;
  engine::Ref<engine::GameObject> managerObject;
  engine::Ref<ks_UpdateManager> manager;
};

}  // namespace zorn::game::testing
