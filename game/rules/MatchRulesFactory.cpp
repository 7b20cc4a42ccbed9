#include <algorithm>
#include <map>
#include <mutex>

#include "game/config/ks_GameData.h"
#include "game/rules/MatchRules.h"
#include "platform/engine/log.h"
#include "platform/map/map_loader.h"

namespace zorn::game {

namespace {

// The spawn points of one of the game data's maps; none (spawn checks off)
// for a name the game data does not list or a map that does not load.
std::vector<engine::Vector3> SpawnsOf(const ks_GameData& data,
                                      const std::filesystem::path& contentRoot,
                                      const std::string& level) {
  // The room's creator names the level: only a listed map is ever a path.
  const bool listed = std::any_of(data.AllScenes.begin(), data.AllScenes.end(),
                                  [&](const auto& scene) { return scene.RealSceneName == level; });
  if (!listed) return {};
  map::MapLoadResult loaded = map::loadMap(contentRoot / "maps" / (level + ".json"));
  if (!loaded.ok()) {
    engine::Log::warning("Match rules: map \"{}\" did not load ({}); spawn checks are off", level,
                         loaded.error.message());
    return {};
  }
  std::vector<engine::Vector3> spawns;
  for (const map::MapObject* point : loaded.map->objectsOf("SpawnPoint"))
    spawns.push_back(point->position);
  return spawns;
}

}  // namespace

net::RoomRulesFactory MatchRulesFactory(std::shared_ptr<const ks_GameData> data,
                                        std::filesystem::path contentRoot,
                                        MatchRulesSettings settings) {
  if (!data) return {};
  // Each map is read once, by the first room that plays it.
  struct Maps {
    std::mutex mutex;
    std::map<std::string, std::vector<engine::Vector3>> spawns;
  };
  auto maps = std::make_shared<Maps>();
  return [data, contentRoot = std::move(contentRoot), settings, maps](
             const std::string&, const net::Hashtable& properties) {
    const std::string level = properties.get("LevelName").valueOr<std::string>("");
    std::vector<engine::Vector3> spawns;
    {
      std::lock_guard lock(maps->mutex);
      auto it = maps->spawns.find(level);
      if (it == maps->spawns.end())
        it = maps->spawns.emplace(level, SpawnsOf(*data, contentRoot, level)).first;
      spawns = it->second;
    }
    return std::make_unique<MatchRules>(data, properties, std::move(spawns), settings);
  };
}

}  // namespace zorn::game
