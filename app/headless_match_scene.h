#pragma once

// The map scene every client of a match loads: the map with its colliders,
// spawn points, flags, damage areas and navigation mesh, the HUD with the
// card choice, kill feed and scoreboard, the touch controls, the match
// object (match manager, round timer, room menu and settings, callbacks,
// kill feed), the bots' manager with its covers, the idle watch, the results
// screen and the session object. `zorn match`, `zorn play` and the scenario
// tests load this one scene.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/headless_kill_feed.h"
#include "platform/map/map_data.h"
#include "platform/nav/nav_mesh.h"

namespace zorn::engine {
class World;
}  // namespace zorn::engine

namespace zorn::app {

struct MatchSceneSettings {
  std::shared_ptr<const map::MapData> map;
  // The mesh the bots walk, built once for every client of the match.
  std::shared_ptr<const nav::NavMesh> navMesh;
  // Seeds the card choice, the match manager, the bots and the covers.
  std::uint32_t seed = 0;
  // Players the match manager waits for in a mode that waits (CTF).
  int waitForPlayers = 2;
  // Receives every kill line and notice of the room's kill feed.
  std::function<void(const HeadlessKill&)> killSink;
  // Receives every chat line the room shows (and the kick vote's lines);
  // none leaves the room chat silent.
  std::function<void(const std::string&)> chatSink;
  // [Units: s] on `clock` when this client asks to kick the last player to
  // join; below 0: never (it still answers others' votes when it has a clock).
  double askKickAt = -1.0;
  std::function<double()> clock;
};

// Builds the scene into `world` (registered as the map's scene, it runs as
// the scene loads).
void BuildMatchScene(engine::World& world, const MatchSceneSettings& settings);

}  // namespace zorn::app
