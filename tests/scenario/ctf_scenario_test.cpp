// Capture the flag over the relay: the master decides what a touch does and
// writes the flag state, every client reads the same, and nobody else may
// write a flag or a team score; bots alone bring flags home.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/bots/AIFlagGoal.h"
#include "game/bots/BotKitGoal.h"
#include "game/bots/ks_AIShooterAgent.h"
#include "game/bots/ks_AIShooterHealth.h"
#include "game/config/ks_GameData.h"
#include "game/match/FlagState.h"
#include "game/match/PlayerProperties.h"
#include "game/match/ks_FlagInfo.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/nav/nav_mesh_agent.h"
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

// Bots play the mode on their own: a seeded round of eight bots, watched by a
// host, sees flags taken and carried home, and the round's end counts each
// capture once, in the team score of the capturer's team on the results.
TEST(CaptureTheFlagBots, EightBotsCarryAFlagHomeAndTheResultsCountTheCaptures) {
  constexpr std::uint32_t kSeed = 2;
  constexpr int kRound = 60;
  // The finish countdown and a moment on the results screen. [s]
  constexpr double kAfterRound = 11.0;
  engine::LogCapture log;
  std::vector<std::string> lines;
  HeadlessMatchOptions options = BotOptions(8, kSeed, "CTF");
  options.roundSeconds = kRound;
  std::unique_ptr<HeadlessMatch> match = MakeMatch(std::move(options), &lines);
  ASSERT_TRUE(match);
  match->addClient(Role::Host);
  match->run(4.0 + kRound + kAfterRound);

  ASSERT_EQ(match->rounds().size(), 1u);
  std::map<std::string, Team> teamOf;
  for (const HeadlessMatch::BotRow& row : match->botRows()) teamOf[row.name] = row.team;
  ASSERT_EQ(teamOf.size(), 8u);
  int taken = 0;
  std::pair<int, int> captures{0, 0};
  for (const std::string& line : lines) {
    taken += line.find(" Obtained at the ") != std::string::npos;
    const std::size_t text = line.find("] ");
    const std::size_t capture = line.find(" Has capture Flag");
    if (!line.starts_with("[") || text == std::string::npos || capture == std::string::npos)
      continue;
    const std::string who = line.substr(text + 2, capture - text - 2);
    ASSERT_TRUE(teamOf.contains(who)) << line;
    ++(teamOf[who] == Team::Delta ? captures.first : captures.second);
  }
  EXPECT_GE(taken, captures.first + captures.second);
  EXPECT_GE(captures.first + captures.second, 1) << "no flag got home";
  EXPECT_EQ(match->teamScores(), captures);
  const std::vector<std::string> results = match->resultsLines();
  ASSERT_FALSE(results.empty());
  EXPECT_EQ(results[0], fmt::format("Delta {} : {} Recon", captures.first, captures.second));
}

// A host's two-bot round of capture the flag, a second into the play, and
// its Delta bot (none when the round did not start).
struct TwoBotRound {
  std::unique_ptr<HeadlessMatch> match;
  engine::Ref<game::ks_AIShooterAgent> delta;
};

TwoBotRound StartTwoBotRound() {
  TwoBotRound round{MakeMatch(BotOptions(2, 11, "CTF")), {}};
  if (!round.match) return round;
  round.match->addClient(Role::Host);
  if (!round.match->runUntilSpawned(6.0)) return round;
  RunHoldingFire(*round.match, 0, 1.0);
  World::Scope scope(round.match->world(0));
  for (const auto& agent : round.match->world(0).findObjectsOfType<game::ks_AIShooterAgent>())
    if (agent->AITeam == Team::Delta && agent->Agent) round.delta = agent;
  return round;
}

// A bot that took the enemy flag runs home with it, hurt or not: the kit
// that a hurt bot fetches otherwise is no detour for a carrier.
TEST(CaptureTheFlagBots, AHurtCarrierRunsHomePastTheKitsAndCaptures) {
  engine::LogCapture log;
  TwoBotRound round = StartTwoBotRound();
  ASSERT_TRUE(round.delta);
  HeadlessMatch* match = round.match.get();
  const engine::Ref<game::ks_AIShooterAgent> carrier = round.delta;
  {
    World::Scope scope(match->world(0));
    ASSERT_TRUE(carrier->Agent->warp(Vector3{0.0f, 0.0f, 35.0f}));
  }
  RunHoldingFire(*match, 0, 0.5);
  {
    World::Scope scope(match->world(0));
    ASSERT_TRUE(carrier->getComponent<game::AIFlagGoal>()->Carrying());
    carrier->AIHealth->Health = 30;
    carrier->getComponent<game::BotKitGoal>()->SeekRange = 200.0f;
  }
  for (double t = 0.0; t < 40.0 && match->teamScores().first == 0; t += 0.5)
    RunHoldingFire(*match, 0, 0.5);
  EXPECT_EQ(match->teamScores(), std::make_pair(1, 0));
  EXPECT_FALSE(log.contains("took the medical kit"));
}

// A hurt bot on its way to the enemy flag goes on for it: no kit, and a hit
// sends it to no cover; it fights on the move and takes the flag.
TEST(CaptureTheFlagBots, AHurtAttackerGoesOnForTheFlagWithoutKitOrCover) {
  engine::LogCapture log;
  TwoBotRound round = StartTwoBotRound();
  ASSERT_TRUE(round.delta);
  HeadlessMatch* match = round.match.get();
  const engine::Ref<game::ks_AIShooterAgent> attacker = round.delta;
  {
    World::Scope scope(match->world(0));
    ASSERT_TRUE(attacker->getComponent<game::AIFlagGoal>()->Pressing());
    attacker->AIHealth->Health = 30;
    attacker->getComponent<game::BotKitGoal>()->SeekRange = 200.0f;
    attacker->OnGetHit(attacker->transform().position() + Vector3{5.0f, 0.0f, 0.0f});
    EXPECT_NE(attacker->AgentState, game::ks_AIShooterAgent::AIAgentState::Covering);
  }
  bool carried = false;
  for (double t = 0.0; t < 40.0 && !carried; t += 0.5) {
    RunHoldingFire(*match, 0, 0.5);
    World::Scope scope(match->world(0));
    carried = attacker->getComponent<game::AIFlagGoal>()->Carrying();
  }
  EXPECT_TRUE(carried) << "the hurt attacker never took the enemy flag";
  EXPECT_FALSE(log.contains("took the medical kit"));
}

}  // namespace
}  // namespace zorn::app::bots
