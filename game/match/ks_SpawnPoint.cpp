/*
 * Hands enabled spawn points to the match manager and creates them from map objects. The hook
 * fills in team and radius; onEnable then looks up the manager if none is set and registers the
 * point, or does nothing when no manager is found.
 */
#include "game/match/ks_SpawnPoint.h"

#include "game/match/ks_GameManager.h"
#include "platform/engine/world.h"
#include "platform/render/renderer.h"

namespace zorn::game {

void ks_SpawnPoint::start() {
  // The marker is for level design only.
  if (engine::Ref<render::Renderer> marker = getComponent<render::Renderer>())
    marker->setEnabled(false);
}

void ks_SpawnPoint::onEnable() {
  engine::World::Scope scope(world());
  if (!Manager) Manager = ks_GameManager::Instance();
  if (Manager) Manager->RegisterSpawnPoint(this);
}

void ks_SpawnPoint::AddMapHook(map::MapSceneOptions& options) {
  options.hooks["SpawnPoint"] = [](engine::GameObject& object, const map::MapObject& placed) {
    engine::Ref<ks_SpawnPoint> point = object.addComponent<ks_SpawnPoint>();
    const std::string team = placed.text("m_Team", "All");
    // Text that matches none of the three names falls back to Team::All.
    point->m_Team = team == "Delta"   ? Team::Delta
                    : team == "Recon" ? Team::Recon
                    : team == "None"  ? Team::None
                                      : Team::All;
    point->SpawnSpace = static_cast<float>(placed.number("SpawnSpace", 3.0));
  };
}

}  // namespace zorn::game
