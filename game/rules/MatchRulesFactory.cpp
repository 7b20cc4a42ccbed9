#include <algorithm>
#include <map>
#include <mutex>

#include "game/config/ks_GameData.h"
#include "game/rules/MatchRules.h"
#include "game/rules/StaticGeometry.h"
#include "platform/engine/log.h"
#include "platform/map/map_loader.h"

namespace zorn::game {

namespace {

// One of the game data's maps; none (spawn and sight checks off) for a
// name the game data does not list or a map that does not load.
std::shared_ptr<const map::MapData> MapOf(const ks_GameData& data,
                                          const std::filesystem::path& contentRoot,
                                          const std::string& level) {
  // The room's creator names the level: only a listed map is ever a path.
  const bool listed = std::any_of(data.AllScenes.begin(), data.AllScenes.end(),
                                  [&](const auto& scene) { return scene.RealSceneName == level; });
  if (!listed) return nullptr;
  map::MapLoadResult loaded = map::loadMap(contentRoot / "maps" / (level + ".json"));
  if (!loaded.ok()) {
    engine::Log::warning(
        "Match rules: map \"{}\" did not load ({}); spawn and line of sight checks are off", level,
        loaded.error.message());
    return nullptr;
  }
  return std::make_shared<const map::MapData>(std::move(*loaded.map));
}

}  // namespace

net::RoomRulesFactory MatchRulesFactory(std::shared_ptr<const ks_GameData> data,
                                        std::filesystem::path contentRoot,
                                        MatchRulesSettings settings) {
  if (!data) return {};
  // Each map is read, and its collision built, once, by the first room that
  // plays it: a collision world is some 4 MiB, a room of 16 a few hundred KiB.
  struct Loaded {
    std::shared_ptr<const map::MapData> map;
    std::shared_ptr<const StaticGeometry> walls;
  };
  struct Maps {
    std::mutex mutex;
    std::map<std::string, Loaded> loaded;
  };
  auto maps = std::make_shared<Maps>();
  return [data, contentRoot = std::move(contentRoot), settings, maps](
             const std::string&, const net::Hashtable& properties) {
    const std::string level = properties.get("LevelName").valueOr<std::string>("");
    Loaded loaded;
    {
      std::lock_guard lock(maps->mutex);
      auto it = maps->loaded.find(level);
      if (it == maps->loaded.end()) {
        Loaded fresh{MapOf(*data, contentRoot, level), nullptr};
        if (fresh.map) fresh.walls = StaticGeometry::FromMap(*fresh.map);
        it = maps->loaded.emplace(level, std::move(fresh)).first;
      }
      loaded = it->second;
    }
    std::vector<engine::Vector3> spawns;
    if (loaded.map)
      for (const map::MapObject* point : loaded.map->objectsOf("SpawnPoint"))
        spawns.push_back(point->position);
    return std::make_unique<MatchRules>(data, properties, std::move(spawns), settings,
                                        std::move(loaded.walls));
  };
}

}  // namespace zorn::game
