#pragma once

// The extras of the windowed client, placed in the client's world at each
// start of a match scene: the house-ads provider (kept for the whole run),
// the ad component, which loads an interstitial, and the shop panel; at the
// first, the start counter with its rating window (one run is one start of
// the game, counted in the player's store). When a round ends the ad
// component is made again and shows the loaded interstitial; the next
// round's start takes it away.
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

// Places the extras once per match scene and the round's ad at its end; call
// it every frame. Does nothing in other scenes or without game data.
void PlaceExtras(engine::World& world, const PlayExtrasSettings& settings);

// An extras panel (a house ad, the rating window) is open.
bool ExtrasPanelOpen(engine::World& world);

}  // namespace zorn::app
