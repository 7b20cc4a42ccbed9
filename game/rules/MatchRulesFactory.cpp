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
  // Each map is read once, by the first room that plays it.
  struct Maps {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const map::MapData>> loaded;
  };
  auto maps = std::make_shared<Maps>();
  return [data, contentRoot = std::move(contentRoot), settings, maps](
             const std::string&, const net::Hashtable& properties) {
    const std::string level = properties.get("LevelName").valueOr<std::string>("");
    std::shared_ptr<const map::MapData> map;
    {
      std::lock_guard lock(maps->mutex);
      auto it = maps->loaded.find(level);
      if (it == maps->loaded.end())
        it = maps->loaded.emplace(level, MapOf(*data, contentRoot, level)).first;
      map = it->second;
    }
    std::vector<engine::Vector3> spawns;
    std::unique_ptr<StaticGeometry> walls;
    if (map) {
      for (const map::MapObject* point : map->objectsOf("SpawnPoint"))
        spawns.push_back(point->position);
      // Each room its own world: rooms of different servers may ask at once.
      walls = StaticGeometry::FromMap(*map);
    }
    return std::make_unique<MatchRules>(data, properties, std::move(spawns), settings,
                                        std::move(walls));
  };
}

}  // namespace zorn::game
