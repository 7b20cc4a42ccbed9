// Capture the flag over the relay: the master decides what a touch does and
// writes the flag state, every client reads the same, and nobody else may
// write a flag or a team score.

#include <gtest/gtest.h>

#include "game/config/ks_GameData.h"
#include "game/match/FlagState.h"
#include "game/match/PlayerProperties.h"
#include "game/match/ks_FlagInfo.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "tests/scenario/bot_scenario.h"

namespace zorn::app::bots {
namespace {

using engine::Vector3;
using engine::World;
using game::FlagNews;
using game::FlagPhase;
using game::Team;

constexpr int kFlagMaster = 0;
constexpr int kFlagPlayer = 1;  // plays for Delta

class CaptureTheFlag : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessMatchOptions options = BotOptions(2, 11, "CTF");
    // The bots stay out of the way: the test's player is the only one at the flags.
    options.gameData = [](game::ks_GameData& data) { data.BotsPlayFlags = false; };
    // The cases stage the carrier by moving him.
    options.rules.checkMovement = false;
    match_ = MakeMatch(std::move(options), &lines_);
    match_->addClient(Role::Host);
    match_->addClient(Role::Player);
    ASSERT_TRUE(match_->runUntilSpawned(30.0));
    match_->setScripted(kFlagPlayer, false);
    RunHoldingFire(*match_, kFlagMaster, 2.0);
  }

  game::FlagState Flag(int index, Team team) {
    World::Scope scope(match_->world(index));
    for (const auto& flag : match_->world(index).findObjectsOfType<game::ks_FlagInfo>())
      if (flag->m_Team == team) return flag->State();
    ADD_FAILURE() << "no " << game::TeamName(team) << " flag";
    return {};
  }
  Vector3 Home(Team team) { return team == Team::Delta ? Vector3{0, 0, -35} : Vector3{0, 0, 35}; }
  // The player stands still at `at`; the master sees the copy there a moment later.
  void Stand(Vector3 at, double seconds = 1.0) {
    {
      World::Scope scope(match_->world(kFlagPlayer));
      match_->playerOf(kFlagPlayer, kFlagPlayer)
          ->transform()
          .setPosition(at + Vector3{0.0f, 0.1f, 0.0f});
    }
    RunHoldingFire(*match_, kFlagMaster, seconds);
  }
  std::int32_t PlayerActor() { return match_->client(kFlagPlayer).localPlayer()->actorNumber; }

  std::vector<std::string> lines_;
  std::unique_ptr<HeadlessMatch> match_;
};

TEST_F(CaptureTheFlag, TheMasterHandsOutTheFlagScoresTheCaptureAndEveryoneAgrees) {
  // The own flag at home is not taken.
  Stand(Home(Team::Delta));
  EXPECT_EQ(Flag(kFlagMaster, Team::Delta).Phase, FlagPhase::Home);

  Stand(Home(Team::Recon));
  const game::FlagState taken = Flag(kFlagMaster, Team::Recon);
  EXPECT_EQ(taken.Phase, FlagPhase::Carried);
  EXPECT_EQ(taken.CarrierActor, PlayerActor());
  EXPECT_EQ(taken.News, FlagNews::Taken);
  EXPECT_EQ(Flag(kFlagPlayer, Team::Recon), taken) << "the player reads the master's state";

  const int scoreBefore =
      game::PlayerProperties::GetPlayerScore(*match_->client(kFlagPlayer).localPlayer());
  Stand(Home(Team::Delta), 2.0);
  EXPECT_EQ(Flag(kFlagMaster, Team::Recon).Phase, FlagPhase::Home);
  EXPECT_EQ(Flag(kFlagMaster, Team::Recon).News, FlagNews::Captured);
  EXPECT_EQ(match_->teamScores(), std::make_pair(1, 0));
  const int bonus =
      game::PlayerProperties::GetPlayerScore(*match_->client(kFlagPlayer).localPlayer()) -
      scoreBefore;
  EXPECT_GE(bonus, game::ks_FlagInfo::kCaptureBonusMin);
  EXPECT_LE(bonus, game::ks_FlagInfo::kCaptureBonusMax);
  const auto said = [&](const std::string& text) {
    return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  };
  EXPECT_TRUE(said("Player 2 Obtained at the Recon flag"));
  EXPECT_TRUE(said("Player 2 Has capture Flag"));
}

TEST_F(CaptureTheFlag, ACarrierWhoDiesDropsTheFlagAndItGoesHomeOnItsOwn) {
  Stand(Home(Team::Recon));
  ASSERT_EQ(Flag(kFlagMaster, Team::Recon).Phase, FlagPhase::Carried);
  const Vector3 field{0.0f, 0.0f, 20.0f};
  Stand(field);
  {
    World::Scope scope(match_->world(kFlagPlayer));
    if (auto* menu = match_->world(kFlagPlayer).findInterface<game::IRoomMenu>()) menu->Suicide();
  }
  RunHoldingFire(*match_, kFlagMaster, 1.0);
  const game::FlagState dropped = Flag(kFlagMaster, Team::Recon);
  EXPECT_EQ(dropped.Phase, FlagPhase::Dropped);
  EXPECT_EQ(dropped.CarrierActor, 0);
  EXPECT_LT(engine::distance(dropped.Position, field), 3.0f);
  // The arena's flags lie 20 s before they return.
  RunHoldingFire(*match_, kFlagMaster, 21.0);
  EXPECT_EQ(Flag(kFlagMaster, Team::Recon).Phase, FlagPhase::Home);
  EXPECT_EQ(Flag(kFlagMaster, Team::Recon).News, FlagNews::WentHome);
  EXPECT_EQ(match_->teamScores(), std::make_pair(0, 0));
}

TEST_F(CaptureTheFlag, TheRelayTakesFlagsAndTeamScoresFromTheMasterOnly) {
  const game::FlagState before = Flag(kFlagMaster, Team::Recon);
  game::FlagState forged = before;
  forged.Phase = FlagPhase::Home;
  forged.News = FlagNews::Captured;
  forged.Sequence += 5;
  forged.NewsActor = PlayerActor();
  {
    World::Scope scope(match_->world(kFlagPlayer));
    // Apart: a refused key must not hide behind another refused one.
    match_->client(kFlagPlayer)
        .setRoomProperties(
            net::Hashtable{{game::FlagRoomKey(Team::Recon), game::EncodeFlag(forged)}});
    match_->client(kFlagPlayer)
        .setRoomProperties(net::Hashtable{{"Team1Score", net::Value(std::int32_t{5})}});
  }
  RunHoldingFire(*match_, kFlagMaster, 1.0);
  EXPECT_EQ(Flag(kFlagMaster, Team::Recon), before);
  EXPECT_EQ(match_->teamScores(), std::make_pair(0, 0));
}

}  // namespace
}  // namespace zorn::app::bots
