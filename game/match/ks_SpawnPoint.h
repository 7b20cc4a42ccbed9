#pragma once

#include "game/core/ks_NexoHelper.h"
#include "platform/map/map_scene.h"

namespace zorn::game {

class ks_GameManager;

// A place where players and bots appear, registered with the match manager
// whenever it is enabled.
class ks_SpawnPoint : public ks_NexoHelper {
 public:
  // All or None serve every team.
  Team m_Team = Team::All;
  // [Units: m] [Limit: >= 0] radius of the random spread around the point.
  float SpawnSpace = 3.0f;
  engine::Ref<ks_GameManager> Manager;

  void start() override;
  void onEnable() override;

  // Adds the hook that turns the map's "SpawnPoint" objects into spawn points.
  static void AddMapHook(map::MapSceneOptions& options);
};

}  // namespace zorn::game
