#pragma once

// The extras of the windowed client, placed in the client's world at each
// start of a match scene: the house-ads provider (kept for the whole run, so
// an interstitial loaded at one scene start shows at the next), the ad
// component and the shop panel; at the first, the start counter with its
// rating window (one run is one start of the game).
// Their panels are widget trees the window draws over the scene; while one
// is open the cursor stays free to tap it.

#include <string>

namespace zorn::engine {
class World;
}

namespace zorn::app {

struct PlayExtrasSettings {
  // The game's store page the rating window opens; empty: none configured.
  std::string storePage;
  // Starts counted before the rating window first shows.
  int remindRating = 3;
  // Analytics reports go to the JSON-lines file in the per-user data folder.
  bool analyticsFile = true;
};

// Places the extras once per match scene; does nothing in other scenes,
// when this scene already has them or without game data.
void PlaceExtras(engine::World& world, const PlayExtrasSettings& settings);

// An extras panel (a house ad, the rating window) is open.
bool ExtrasPanelOpen(engine::World& world);

}  // namespace zorn::app
