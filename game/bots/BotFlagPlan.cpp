#include "game/bots/BotFlagPlan.h"

#include <array>
#include <cmath>

namespace zorn::game {

using engine::Vector3;

namespace {

// [m] Flank points this close to even in distance leave the choice to the seat.
constexpr float kFlankTie = 2.0f;

Vector3 Flat(Vector3 v) {
  v.y = 0.0f;
  return v;
}

// The ground direction from `from` to `to`; none when they stand on one spot.
std::optional<Vector3> GroundDirection(Vector3 from, Vector3 to) {
  const Vector3 d = Flat(to - from);
  const float length = glm::length(d);
  if (length < 1e-3f) return std::nullopt;
  return d / length;
}

}  // namespace

FlagRole FlagRoleOfSeat(int seat) {
  // The returner and the guard attack too while there is nothing to guard or
  // bring back, so a team of one or two bots still goes for the flag.
  static constexpr std::array<FlagRole, 4> kTurns{FlagRole::Returner, FlagRole::Attacker,
                                                  FlagRole::Attacker, FlagRole::Defender};
  return kTurns[static_cast<std::size_t>((seat < 0 ? -seat : seat) % 4)];
}

int FlankOfSeat(int seat) {
  return (seat < 0 ? -seat : seat) % 2 == 0 ? -1 : 1;
}

Vector3 FlankPoint(Vector3 deltaHome, Vector3 reconHome, int side, float offset) {
  const Vector3 middle = (deltaHome + reconHome) * 0.5f;
  const std::optional<Vector3> forward = GroundDirection(deltaHome, reconHome);
  if (!forward) return middle;
  // Right of the line, seen from the Delta base looking at the Recon one.
  const Vector3 right{forward->z, 0.0f, -forward->x};
  return middle + right * (static_cast<float>(side) * offset);
}

Vector3 FlankRouteStep(Vector3 here, Vector3 from, Vector3 to, Vector3 flank, float reach) {
  const std::optional<Vector3> forward = GroundDirection(from, to);
  if (!forward) return to;
  if (glm::length(Flat(flank - here)) <= reach) return to;
  // Past the flank point along the route: it would only lead back.
  const float progress = glm::dot(Flat(here - from), *forward);
  const float flankProgress = glm::dot(Flat(flank - from), *forward);
  return progress >= flankProgress ? to : flank;
}

std::optional<Vector3> PlanFlagErrand(const FlagBot& bot, const FlagSight& own,
                                      const FlagSight& enemy, const Vector3 (&flanks)[2],
                                      const FlagPlanSettings& settings) {
  // The nearer flank, so a bot does not cross the middle to reach its own; a
  // bot about halfway between keeps to its seat's.
  const float toLeft = glm::length(Flat(flanks[0] - bot.Position));
  const float toRight = glm::length(Flat(flanks[1] - bot.Position));
  const bool left =
      std::abs(toLeft - toRight) < kFlankTie ? FlankOfSeat(bot.Seat) < 0 : toLeft < toRight;
  const Vector3 flank = flanks[left ? 0 : 1];
  const bool teamCarries = enemy.Phase == FlagPhase::Carried;
  // Home with the flag; with the own flag away it waits there for it to come back.
  if (teamCarries && enemy.CarrierView == bot.View)
    return FlankRouteStep(bot.Position, enemy.Home, own.Home, flank, settings.FlankReach);
  const FlagRole role = FlagRoleOfSeat(bot.Seat);
  if (own.Phase != FlagPhase::Home) {
    const bool near = glm::length(Flat(own.Position - bot.Position)) < settings.RescueRange;
    if (near || role == FlagRole::Returner) return own.Position;
  }
  // The guard holds the base while a team-mate brings the flag: an enemy who
  // took the own flag now would spoil the capture.
  if (role == FlagRole::Defender && teamCarries) {
    const std::optional<Vector3> forward = GroundDirection(own.Home, enemy.Home);
    return forward ? own.Home + *forward * settings.GuardDistance : own.Home;
  }
  // A team-mate has the enemy flag: run beside him and draw the fire.
  if (teamCarries || enemy.Phase == FlagPhase::Dropped) return enemy.Position;
  return FlankRouteStep(bot.Position, own.Home, enemy.Home, flank, settings.FlankReach);
}

bool FlagErrandPresses(const FlagBot& bot, const FlagSight& own, const FlagSight& enemy,
                       const FlagPlanSettings& settings) {
  const bool teamCarries = enemy.Phase == FlagPhase::Carried;
  if (teamCarries && enemy.CarrierView == bot.View) return true;
  const FlagRole role = FlagRoleOfSeat(bot.Seat);
  if (own.Phase != FlagPhase::Home &&
      (role == FlagRole::Returner ||
       glm::length(Flat(own.Position - bot.Position)) < settings.RescueRange))
    return false;
  return !(role == FlagRole::Defender && teamCarries);
}

}  // namespace zorn::game
