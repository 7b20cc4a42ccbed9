/*
 * Finds a controller by name in a map held by the current world, loading it through that world's
 * resources on the first request and handing the same shared, read-only object to later callers.
 */
#include "game/config/AnimatorContent.h"

#include <map>
#include <string>

#include "game/config/ConfigWorld.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"

namespace zorn::game {

namespace {

struct WorldControllers {
  // Failures are kept too, so a broken file is reported once.
  std::map<std::string, std::shared_ptr<const anim::AnimatorController>, std::less<>> loaded;
};

}  // namespace

std::shared_ptr<const anim::AnimatorController> WorldAnimatorController(std::string_view name) {
  engine::World* world = ConfigWorld("WorldAnimatorController");
  if (world == nullptr) return nullptr;
  WorldControllers& controllers = world->local<WorldControllers>();
  if (auto found = controllers.loaded.find(name); found != controllers.loaded.end())
    return found->second;
  std::shared_ptr<const anim::AnimatorController> controller;
  if (engine::Resources* resources = WorldResources("WorldAnimatorController"))
    controller = anim::AnimatorController::load(*resources, name);
  // Also stores null when the world had no resources, so later requests for that name get null
  // without another attempt to load.
  controllers.loaded.emplace(std::string(name), controller);
  return controller;
}

}  // namespace zorn::game
