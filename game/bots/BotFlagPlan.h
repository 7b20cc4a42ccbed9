#pragma once

// Where a bot heads in capture the flag, from the two flags and its seat in
// its team, apart from any scene so the plan reads as a table. A team's seats
// take roles in turn: one returner, who brings the own flag back from
// wherever it lies; two attackers; one guard, who holds the base while a
// team-mate carries the enemy flag home. Whoever has nothing else to do
// attacks: it goes for the enemy flag, or runs beside the team-mate who
// carries it. Carriers and attackers go round a flank rather than over the
// middle of the map, where most fights are, and keep to the errand while
// they fire. Anyone near the own flag away from home goes after it.

#include <cstdint>
#include <optional>

#include "game/core/ks_NexoHelper.h"
#include "game/match/FlagState.h"
#include "platform/engine/math.h"

namespace zorn::game {

enum class FlagRole { Attacker, Returner, Defender };

// The role of the bot in seat `seat` (from 0) of its team.
FlagRole FlagRoleOfSeat(int seat);
// The flank a seat goes round: -1 or +1 (see FlankPoint).
int FlankOfSeat(int seat);

// One flag as the bot sees it.
struct FlagSight {
  FlagPhase Phase = FlagPhase::Home;
  engine::Vector3 Position{0.0f};
  engine::Vector3 Home{0.0f};
  // The carrier's view id while carried.
  std::int32_t CarrierView = 0;
};

struct FlagPlanSettings {
  // [m] A bot this close to its own flag away from home goes after it.
  float RescueRange = 30.0f;
  // [m, > 0] how far beside the line between the bases a flank runs (in the
  // arena 29 to 34 m brought about a third more flags home than 24 m, which
  // ran carriers into the fights round the middle's edge).
  float FlankOffset = 30.0f;
  // [m] A bot this close to its flank point goes on to the end of the route.
  float FlankReach = 4.0f;
  // [m] how far in front of the own flag, toward the enemy's, the guard stands.
  float GuardDistance = 6.0f;
};

struct FlagBot {
  engine::Vector3 Position{0.0f};
  std::int32_t View = 0;
  int Seat = 0;
};

// The point of flank `side` halfway between the bases: `side` -1 lies left of
// the line from `deltaHome` to `reconHome`, +1 right of it, for both teams.
engine::Vector3 FlankPoint(engine::Vector3 deltaHome, engine::Vector3 reconHome, int side,
                           float offset);

// The next point of a route from `from` to `to` round `flank`: the flank point
// until the bot reached it or is past it, then the end.
engine::Vector3 FlankRouteStep(engine::Vector3 here, engine::Vector3 from, engine::Vector3 to,
                               engine::Vector3 flank, float reach);

// What the bot should head for; none when the flags ask nothing of it (it
// plays as in any mode). `flanks` holds the flank points of side -1 and +1.
std::optional<engine::Vector3> PlanFlagErrand(const FlagBot& bot, const FlagSight& own,
                                              const FlagSight& enemy,
                                              const engine::Vector3 (&flanks)[2],
                                              const FlagPlanSettings& settings);

// True while the bot's errand is a run for the enemy flag or home with it
// (carrying, attacking or running beside the carrier): a fight on the way is
// fought on the move, not from a cover. A returner and a guard fight as usual.
bool FlagErrandPresses(const FlagBot& bot, const FlagSight& own, const FlagSight& enemy,
                       const FlagPlanSettings& settings);

}  // namespace zorn::game
