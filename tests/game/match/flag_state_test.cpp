#include <gtest/gtest.h>

#include "game/match/FlagState.h"

namespace zorn::game::testing {
namespace {

using engine::Vector3;
using net::Hashtable;
using net::Value;

struct TouchCase {
  Team flag;
  FlagPhase phase;
  Team toucher;
  FlagTouch expected;
};

TEST(FlagRules, ATouchTakesReturnsOrDoesNothing) {
  const TouchCase cases[] = {
      // The own flag at home is left alone; the enemy flag at home is taken.
      {Team::Delta, FlagPhase::Home, Team::Delta, FlagTouch::Nothing},
      {Team::Recon, FlagPhase::Home, Team::Delta, FlagTouch::Take},
      // A dropped flag: the other team carries it again, its own team sends it home.
      {Team::Delta, FlagPhase::Dropped, Team::Recon, FlagTouch::Take},
      {Team::Delta, FlagPhase::Dropped, Team::Delta, FlagTouch::Return},
      // One carrier at a time: a second touch in the same frame finds it carried.
      {Team::Delta, FlagPhase::Carried, Team::Recon, FlagTouch::Nothing},
      {Team::Delta, FlagPhase::Carried, Team::Delta, FlagTouch::Nothing},
      // Without a team (a spectator, the free-for-all) no flag can be taken.
      {Team::Delta, FlagPhase::Home, Team::None, FlagTouch::Nothing},
      {Team::Recon, FlagPhase::Dropped, Team::All, FlagTouch::Nothing},
  };
  for (const TouchCase& c : cases)
    EXPECT_EQ(TouchResult(c.flag, c.phase, c.toucher), c.expected)
        << TeamName(c.toucher) << " touching the " << TeamName(c.flag) << " flag in phase "
        << static_cast<int>(c.phase);
}

TEST(FlagRules, ACaptureNeedsTheOwnFlagHomeAndNear) {
  const Vector3 home{0.0f, 0.0f, -35.0f};
  EXPECT_TRUE(IsCapture(FlagPhase::Home, home, Vector3{0.0f, 1.6f, -31.0f}));
  EXPECT_FALSE(IsCapture(FlagPhase::Home, home, Vector3{0.0f, 0.0f, -30.0f}));
  // The own flag stolen or lying in the field: no capture until it is back.
  EXPECT_FALSE(IsCapture(FlagPhase::Carried, home, home));
  EXPECT_FALSE(IsCapture(FlagPhase::Dropped, home, home));
}

TEST(FlagState, TravelsThroughTheRoomAndRefusesWhatIsNoFlagState) {
  const FlagState carried{FlagPhase::Carried, 1001, 2,         Vector3{1.0f, 2.0f, 3.0f}, 7,
                          FlagNews::Taken,    2,    "Player 2"};
  EXPECT_EQ(DecodeFlag(EncodeFlag(carried)), carried);
  EXPECT_EQ(FlagRoomKey(Team::Delta), "FlagDelta");
  EXPECT_EQ(FlagRoomKey(Team::Recon), "FlagRecon");

  Hashtable badPhase = *EncodeFlag(carried).as<Hashtable>();
  badPhase.set("phase", Value(std::int32_t{9}));
  Hashtable wrongType = *EncodeFlag(carried).as<Hashtable>();
  wrongType.set("view", Value(std::string("1001")));
  Hashtable missing = *EncodeFlag(carried).as<Hashtable>();
  missing.erase("seq");
  for (const Value& bad :
       {Value(std::int32_t{1}), Value(badPhase), Value(wrongType), Value(missing), Value()})
    EXPECT_FALSE(DecodeFlag(bad)) << net::toString(bad);
}

}  // namespace
}  // namespace zorn::game::testing
