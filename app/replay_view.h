#pragma once

// What one player sees of a replayed match: where he stands, his health,
// what his view's centre is on (the first body or wall along the camera
// that renders), as a line of the headless view.

#include <optional>
#include <string>

#include "app/headless_match.h"
#include "platform/engine/math.h"

namespace zorn::app {

struct PlayerSight {
  // A player object of his own in the field (alive).
  bool inField = false;
  engine::Vector3 position{0.0f};
  float health = 0.0f;
  // The player or bot at the centre of his view; empty: none.
  std::string aimTarget;
  // [Units: m] to the first thing at the centre of the view; none when
  // nothing is within reach.
  std::optional<float> aimDistance;
};
// [Limit: > 0] times real time.
inline constexpr double kMaxReplaySpeed = 1000.0;
// [Units: m] how far the view's centre is followed.
inline constexpr float kSightReach = 200.0f;

// Why a view of player `view` (from 1) at `speed` times real time (none: as
// fast as it goes) from second `from` cannot be shown of a record with
// `players` players and `length` seconds; empty when it can.
// `fromOption` names the option that gave `from`.
std::string ViewRequestError(int view, std::optional<double> speed, double from, int players,
                             double length, const char* fromOption = "--from");

PlayerSight SightOf(HeadlessMatch& match, int client);

// "[  12.00s] Player 2 at (1.0, 0.1, -3.2), health 100, aiming at BOT Ann (14.2 m)".
std::string SightLine(double seconds, const std::string& name, const PlayerSight& sight);

}  // namespace zorn::app
