// Where a bot heads in capture the flag: the roles its seat gives it, the
// flank routes of carriers and attackers, the returner, the guard, the rescue
// of a nearby own flag, and which errands are fought on the move. The bases
// stand as in the arena: Delta's at z -35, Recon's at z +35, so the flanks lie
// at x -24 and +24.

#include <gtest/gtest.h>

#include <optional>

#include "game/bots/BotFlagPlan.h"

namespace zorn::game::testing {
namespace {

using engine::Vector3;

const Vector3 kDeltaHome{0.0f, 0.0f, -35.0f};
const Vector3 kReconHome{0.0f, 0.0f, 35.0f};
constexpr std::int32_t kSelf = 42;
constexpr std::int32_t kMate = 43;

TEST(BotFlagPlan, SeatsTakeTheRolesInTurn) {
  const FlagRole expected[] = {FlagRole::Returner, FlagRole::Attacker, FlagRole::Attacker,
                               FlagRole::Defender, FlagRole::Returner, FlagRole::Attacker,
                               FlagRole::Attacker, FlagRole::Defender};
  for (int seat = 0; seat < 8; ++seat) EXPECT_EQ(FlagRoleOfSeat(seat), expected[seat]) << seat;
}

TEST(BotFlagPlan, FlanksLieEitherSideOfTheLineBetweenTheBasesForBothTeams) {
  const Vector3 left = FlankPoint(kDeltaHome, kReconHome, -1, 24.0f);
  const Vector3 right = FlankPoint(kDeltaHome, kReconHome, 1, 24.0f);
  EXPECT_NEAR(left.x, -24.0f, 1e-4f);
  EXPECT_NEAR(left.z, 0.0f, 1e-4f);
  EXPECT_NEAR(right.x, 24.0f, 1e-4f);
  // Two flags on one spot have no sides: the middle.
  const Vector3 same = FlankPoint(kDeltaHome, kDeltaHome, 1, 24.0f);
  EXPECT_NEAR(same.x, 0.0f, 1e-4f);
  EXPECT_NEAR(same.z, -35.0f, 1e-4f);
}

TEST(BotFlagPlan, EachRoleHeadsForItsErrand) {
  const Vector3 flanks[2] = {{-24.0f, 0.0f, 0.0f}, {24.0f, 0.0f, 0.0f}};
  const Vector3 guard{0.0f, 0.0f, -29.0f};
  const FlagSight home{.Phase = FlagPhase::Home, .Position = kDeltaHome, .Home = kDeltaHome};
  const FlagSight enemyHome{.Phase = FlagPhase::Home, .Position = kReconHome, .Home = kReconHome};
  const FlagSight ownDropped{
      .Phase = FlagPhase::Dropped, .Position = {10.0f, 0.0f, -5.0f}, .Home = kDeltaHome};
  const FlagSight ownStolen{.Phase = FlagPhase::Carried,
                            .Position = {-6.0f, 1.6f, 12.0f},
                            .Home = kDeltaHome,
                            .CarrierView = 77};
  const FlagSight iCarry{.Phase = FlagPhase::Carried,
                         .Position = {1.0f, 1.6f, 34.0f},
                         .Home = kReconHome,
                         .CarrierView = kSelf};
  const FlagSight mateCarries{.Phase = FlagPhase::Carried,
                              .Position = {5.0f, 1.6f, 10.0f},
                              .Home = kReconHome,
                              .CarrierView = kMate};
  const FlagSight enemyDropped{
      .Phase = FlagPhase::Dropped, .Position = {3.0f, 0.0f, 20.0f}, .Home = kReconHome};
  struct Case {
    const char* name;
    int seat;
    Vector3 at;
    FlagSight own;
    FlagSight enemy;
    std::optional<Vector3> expected;
  };
  const Case cases[] = {
      // Carriers: round the flank until there or past it, then home, whatever the own flag does.
      {"carrier leaving the enemy base takes its seat's flank when both are as near",
       1,
       {1.0f, 0.0f, 34.0f},
       home,
       iCarry,
       flanks[1]},
      {"carrier nearer the other flank takes that one",
       1,
       {-8.0f, 0.0f, 30.0f},
       home,
       iCarry,
       flanks[0]},
      {"carrier at its flank point goes home", 1, {22.0f, 0.0f, 2.0f}, home, iCarry, kDeltaHome},
      {"carrier past its flank goes home", 2, {20.0f, 0.0f, -8.0f}, home, iCarry, kDeltaHome},
      {"carrier goes home though the own flag is stolen",
       0,
       {20.0f, 0.0f, -8.0f},
       ownStolen,
       iCarry,
       kDeltaHome},
      // Attackers: the nearer flank, then the enemy flag where it lies, or beside its carrier.
      {"attacker at a spawn goes round the nearer flank",
       1,
       {-30.0f, 0.0f, -34.0f},
       home,
       enemyHome,
       flanks[0]},
      {"attacker past the flank goes for the flag",
       2,
       {-20.0f, 0.0f, 10.0f},
       home,
       enemyHome,
       kReconHome},
      {"attacker goes for the dropped enemy flag",
       1,
       {-30.0f, 0.0f, -34.0f},
       home,
       enemyDropped,
       enemyDropped.Position},
      {"attacker runs beside the team-mate who carries",
       2,
       {-30.0f, 0.0f, -34.0f},
       home,
       mateCarries,
       mateCarries.Position},
      {"attacker far from the own dropped flag leaves it to others",
       1,
       {0.0f, 0.0f, 30.0f},
       ownDropped,
       enemyHome,
       kReconHome},
      {"attacker near the own dropped flag goes after it",
       1,
       {0.0f, 0.0f, 15.0f},
       ownDropped,
       enemyHome,
       ownDropped.Position},
      // The returner brings the own flag back from anywhere, and attacks while it is home.
      {"returner goes after the own flag across the map",
       0,
       {0.0f, 0.0f, 34.0f},
       ownDropped,
       enemyHome,
       ownDropped.Position},
      {"returner hunts the carrier of the own flag",
       4,
       {0.0f, 0.0f, -34.0f},
       ownStolen,
       enemyHome,
       ownStolen.Position},
      {"returner with the own flag home attacks",
       0,
       {-30.0f, 0.0f, -34.0f},
       home,
       enemyHome,
       flanks[0]},
      // The guard holds the base only while the team brings the enemy flag home.
      {"guard holds the base while a team-mate carries",
       3,
       {20.0f, 0.0f, 10.0f},
       home,
       mateCarries,
       guard},
      {"guard with nothing to guard attacks", 3, {30.0f, 0.0f, -34.0f}, home, enemyHome, flanks[1]},
      {"guard near the own dropped flag goes after it first",
       3,
       {0.0f, 0.0f, -20.0f},
       ownDropped,
       mateCarries,
       ownDropped.Position},
  };
  const FlagPlanSettings settings;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FlagBot bot{.Position = c.at, .View = kSelf, .Seat = c.seat};
    const std::optional<Vector3> errand = PlanFlagErrand(bot, c.own, c.enemy, flanks, settings);
    ASSERT_EQ(errand.has_value(), c.expected.has_value());
    if (!errand) continue;
    EXPECT_NEAR(errand->x, c.expected->x, 1e-4f);
    EXPECT_NEAR(errand->y, c.expected->y, 1e-4f);
    EXPECT_NEAR(errand->z, c.expected->z, 1e-4f);
    // A run for the enemy flag, beside its carrier or home with it is fought
    // on the move; going after the own flag or holding the base is not.
    const bool carries = c.enemy.Phase == FlagPhase::Carried && c.enemy.CarrierView == kSelf;
    const bool defends = !carries && (*c.expected == c.own.Position || *c.expected == guard);
    EXPECT_EQ(FlagErrandPresses(bot, c.own, c.enemy, settings), !defends);
  }
}

}  // namespace
}  // namespace zorn::game::testing
