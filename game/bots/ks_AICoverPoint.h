#pragma once

// Cover markers of a map and the registry that answers the bots' cover
// queries. Points register themselves when they awake, in that order; the
// registry's list is per world and is cleared when the registry goes.
//
//   map::MapSceneOptions options;
//   AddBotMapHooks(options);                  // "CoverPoint" objects -> ks_AICoverPoint
//   ks_AICovertPointManager::Instance()->GetCloseCover(*bot);

#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/engine/random.h"
#include "platform/engine/transient.h"
#include "platform/map/map_scene.h"

namespace zorn::game {

class ks_AICovertPointManager;

class ks_AICoverPoint : public engine::Component {
 public:
  // A bot that reaches this point crouches.
  bool Crouch = false;
  engine::Ref<ks_AICovertPointManager> CoverManager;  // authoring display only
  int TryTimes = 0;                                   // not used

  void awake() override;
  void onDestroy() override;
  // Appends this point to the world's list (once).
  void Register();
};

class ks_AICovertPointManager : public engine::Component {
 public:
  // [Units: m] [Limit: > 0] radius of the nearest-cover queries.
  float MaxDistance = 50;
  bool ShowGizmos = true;  // authoring display only
  // Seeds GetCoverOnRadius. Set before the scene starts.
  std::uint32_t RandomSeed = 1;

  // Every live cover point of the current world, in registration order.
  static const std::vector<engine::Ref<ks_AICoverPoint>>& AllCovers();
  static std::vector<engine::Ref<ks_AICoverPoint>>& AllCovers(engine::World& world);
  // The current world's registry, found by type and cached; none without one.
  static ks_AICovertPointManager* Instance();

  // Nearest point closer than MaxDistance to target; first registered on ties.
  ks_AICoverPoint* GetCloseCover(const engine::GameObject& target) const;
  // The same, never `except`.
  ks_AICoverPoint* GetCloseCover(const engine::GameObject& target,
                                 const ks_AICoverPoint* except) const;
  // Nearest point at any distance below 100000 m.
  ks_AICoverPoint* GetCloseCoverForced(const engine::GameObject& target) const;
  // A random point within radius [m]; else a random point of all.
  ks_AICoverPoint* GetCoverOnRadius(const engine::GameObject& target, float radius);

  void awake() override;
  void onDestroy() override;

 private:
  ks_AICoverPoint* Nearest(engine::Vector3 from, float below, const ks_AICoverPoint* except) const;

  engine::Transient<engine::Random> random_;
  bool seeded_ = false;
};

// Turns the map's "CoverPoint" objects into cover points (their `Crouch` field).
void AddBotMapHooks(map::MapSceneOptions& options);

}  // namespace zorn::game
