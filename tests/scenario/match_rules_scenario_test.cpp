// The relay's match rules in whole matches over the loopback link: a hit a
// modified client forges reaches no copy of its victim, the same hit dealt
// honestly under latency and loss reaches every copy, and honest matches
// never see a hit refused or a player corrected.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/headless_match.h"
#include "game/core/DamageCause.h"
#include "game/match/MatchTypes.h"
#include "game/match/ks_GameManager.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "game/player/ks_PlayerSync.h"
#include "game/rules/MatchRules.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/network_view_component.h"
#include "platform/net/room_server.h"

namespace zorn::app {
namespace {

using engine::Ref;
using engine::World;
using game::DamageCause;
using net::Value;

constexpr int kRulesShooter = 0;  // Delta, the master
constexpr int kRulesVictim = 1;   // Recon
constexpr int kRulesMate = 2;     // Delta
constexpr int kCarbineId = 0;     // the Assault class's primary
constexpr int kSniperId = 6;
constexpr int kFireBombId = 10;

// Refusals by the rules so far, all of them or those of one rule.
std::uint64_t RulesRefusals(const HeadlessMatch& match, const char* rule = nullptr) {
  std::uint64_t count = 0;
  for (const auto& [name, n] : match.relayCounters()->refusedByRule)
    if (name.starts_with("rules: ") && (rule == nullptr || name == std::string("rules: ") + rule))
      count += n;
  return count;
}

class RulesMatch : public ::testing::Test {
 protected:
  // `staged`: the test moves players where it wants them (no movement rules).
  void Start(net::LinkConditions link, bool staged = false) {
    HeadlessMatchOptions options;
    options.map = "arena";
    options.seed = 23;
    options.waitForPlayers = 3;
    options.link = link;
    options.rules.checkMovement = !staged;
    options.classes = {game::PlayerClass::Assault};
    options.print = [](const std::string&) {};
    HeadlessMatch::Made made = HeadlessMatch::make(options);
    ASSERT_TRUE(made.match) << made.error;
    match_ = std::move(made.match);
    for (int i = 0; i < 3; ++i) match_->addClient();
    match_->setScripted(false);
    ASSERT_TRUE(match_->runUntilSpawned(6.0));
    match_->setScripted(false);
    // Past everyone's spawn protection on every copy.
    for (double t = 0.0; t < 15.0 && !Ready(); t += HeadlessMatch::kFrame)
      match_->run(HeadlessMatch::kFrame);
    ASSERT_TRUE(Ready());
    match_->run(1.0);
  }

  bool Ready() {
    for (int watcher = 0; watcher < 3; ++watcher)
      for (int owner = 0; owner < 3; ++owner) {
        game::ks_PlayerDamageManager* health = Health(watcher, owner);
        if (health == nullptr || health->isProtectionEnable() ||
            match_->manager(watcher)->GameMatchState != game::MatchState::Playing)
          return false;
      }
    return true;
  }

  // Puts a player there on its own client; the copies follow its stream.
  void Place(int owner, engine::Vector3 at) {
    World::Scope scope(match_->world(owner));
    match_->playerOf(owner, owner)->transform().setPosition(at);
  }

  // The shooter and the victim face each other across open ground.
  void PlaceInTheOpen() {
    Place(kRulesShooter, {-14.0f, 1.0f, -18.0f});
    Place(kRulesVictim, {-14.0f, 1.0f, -6.0f});
    match_->run(2.0);
  }

  game::ks_PlayerDamageManager* Health(int watcher, int owner) {
    Ref<engine::GameObject> player = match_->playerOf(watcher, owner);
    return player ? player->getComponent<game::ks_PlayerDamageManager>().get() : nullptr;
  }

  // What a modified client sends: a SyncDamage on the victim's object, from
  // the client `from`, with any arguments it likes.
  void SendHit(int from, int victim, float damage, const std::string& killer, DamageCause cause,
               int weapon) {
    World::Scope scope(match_->world(from));
    Ref<engine::GameObject> copy = match_->playerOf(from, victim);
    ASSERT_TRUE(copy);
    copy->getComponent<net::NetworkViewComponent>()->rpc(
        "SyncDamage", net::RpcTarget::AllBufferedViaServer,
        {Value(damage), Value(killer), Value(static_cast<std::int32_t>(cause)),
         Value(copy->transform().position()), Value(false), Value(std::int32_t{weapon}),
         Value(net::PlayerRef{match_->client(from).localPlayer()->actorNumber})});
  }

  std::vector<float> HealthEverywhere(int owner) {
    std::vector<float> seen;
    for (int watcher = 0; watcher < 3; ++watcher)
      if (game::ks_PlayerDamageManager* health = Health(watcher, owner))
        seen.push_back(health->health);
    return seen;
  }

  engine::LogCapture log_;
  std::unique_ptr<HeadlessMatch> match_;
};

struct HitCase {
  const char* name;
  int from;
  int victim;
  float damage;
  const char* killer;
  DamageCause cause;
  int weapon;
  const char* refusedBy;  // nullptr: an honest hit
};

const HitCase kHitCases[] = {
    {"a sniper shot by a rifleman", kRulesShooter, kRulesVictim, 95.0f, "Player 1",
     DamageCause::Player, kSniperId, game::rule::kWeaponNotHeld},
    {"a hit on a team mate with friendly fire off", kRulesShooter, kRulesMate, 24.0f, "Player 1",
     DamageCause::Player, kCarbineId, game::rule::kTeamMate},
    {"a hit in another player's name", kRulesMate, kRulesVictim, 24.0f, "Player 1",
     DamageCause::Player, kCarbineId, game::rule::kNotShooter},
    {"a bot's hit sent by a player", kRulesMate, kRulesVictim, 24.0f, "BOT Ada", DamageCause::Bot,
     kCarbineId, game::rule::kBotHitNotMaster},
    {"a fire area its sender never threw", kRulesShooter, kRulesVictim, 40.0f, "Player 1",
     DamageCause::Fire, kFireBombId, game::rule::kNotThrown},
    {"a fall dealt by someone else", kRulesShooter, kRulesVictim, 30.0f, "Player 2",
     DamageCause::FallDamage, 103, game::rule::kNotOwnDamage},
    {"a rifle hit on an enemy", kRulesShooter, kRulesVictim, 24.0f, "Player 1", DamageCause::Player,
     kCarbineId, nullptr},
};

class RulesHits : public RulesMatch, public ::testing::WithParamInterface<net::LinkConditions> {};

TEST_P(RulesHits, AForgedHitReachesNoCopyAndTheHonestOneReachesEvery) {
  for (const HitCase& c : kHitCases) {
    SCOPED_TRACE(c.name);
    Start(GetParam(), true);
    PlaceInTheOpen();
    const std::uint64_t before = RulesRefusals(*match_, c.refusedBy);
    SendHit(c.from, c.victim, c.damage, c.killer, c.cause, c.weapon);
    match_->run(2.0);
    const float expected = c.refusedBy ? 100.0f : 100.0f - c.damage;
    EXPECT_EQ(HealthEverywhere(c.victim), std::vector<float>(3, expected));
    if (c.refusedBy) {
      EXPECT_EQ(RulesRefusals(*match_, c.refusedBy), before + 1);
      EXPECT_TRUE(log_.contains(std::string("SyncDamage from actor ") +
                                std::to_string(match_->client(c.from).localPlayer()->actorNumber) +
                                ": " + c.refusedBy));
    } else {
      EXPECT_EQ(RulesRefusals(*match_), 0u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Links, RulesHits,
                         ::testing::Values(net::LinkConditions{0.03, 0.0, 0.0},
                                           net::LinkConditions{0.1, 0.02, 0.1}));

TEST_F(RulesMatch, AShotThroughAWallReachesNoCopyAndOneAtARunnerReachesEvery) {
  Start({0.1, 0.02, 0.1}, true);
  // A cover wall 2.5 m high between them.
  Place(kRulesShooter, {-24.0f, 1.0f, -15.0f});
  Place(kRulesVictim, {-24.0f, 1.0f, -9.0f});
  match_->run(2.0);
  SendHit(kRulesShooter, kRulesVictim, 24.0f, "Player 1", DamageCause::Player, kCarbineId);
  match_->run(2.0);
  EXPECT_EQ(HealthEverywhere(kRulesVictim), std::vector<float>(3, 100.0f));
  EXPECT_EQ(RulesRefusals(*match_, game::rule::kNoSight), 1u);
  EXPECT_TRUE(log_.contains(std::string("SyncDamage from actor 1: ") + game::rule::kNoSight));

  // In the open, the victim running across at 7 m/s: the shot lands on every copy.
  PlaceInTheOpen();
  engine::Vector3 at{-14.0f, 1.0f, -6.0f};
  for (int frame = 0; frame < 120; ++frame) {
    at.x += 7.0f * static_cast<float>(HeadlessMatch::kFrame);
    Place(kRulesVictim, at);
    if (frame == 60)
      SendHit(kRulesShooter, kRulesVictim, 24.0f, "Player 1", DamageCause::Player, kCarbineId);
    match_->run(HeadlessMatch::kFrame);
  }
  match_->run(2.0);
  EXPECT_EQ(HealthEverywhere(kRulesVictim), std::vector<float>(3, 76.0f));
  EXPECT_EQ(RulesRefusals(*match_), 1u);
}

TEST_F(RulesMatch, NoHitCountsOnceTheRoundIsOver) {
  Start({0.1, 0.02, 0.1});
  match_->finish();
  match_->run(1.0);
  SendHit(kRulesShooter, kRulesVictim, 24.0f, "Player 1", DamageCause::Player, kCarbineId);
  match_->run(2.0);
  EXPECT_EQ(HealthEverywhere(kRulesVictim), std::vector<float>(3, 100.0f));
  EXPECT_EQ(RulesRefusals(*match_, game::rule::kRoundOver), 1u);
}

// No loss here: a resent hit reaches the relay a round trip later, and the
// budget the relay counts by its own clock rightly refills meanwhile, so under
// loss the count would follow the loss pattern.
TEST_F(RulesMatch, TenHitsInOneFrameCountOnlyTheRateBudget) {
  Start({0.1, 0.02, 0.0}, true);
  PlaceInTheOpen();
  for (int i = 0; i < 10; ++i)
    SendHit(kRulesShooter, kRulesVictim, 5.0f, "Player 1", DamageCause::Player, kCarbineId);
  match_->run(2.0);
  // The carbine's budget is half a second of its fire: 6 shots.
  const std::uint64_t refused = RulesRefusals(*match_, game::rule::kRate);
  EXPECT_EQ(refused, 4u);
  EXPECT_EQ(HealthEverywhere(kRulesVictim),
            std::vector<float>(3, 100.0f - 5.0f * static_cast<float>(10 - refused)));
}

TEST_F(RulesMatch, APlayerStreamedFiveMetresATenthOfASecondIsPutBackEverywhere) {
  Start({0.1, 0.02, 0.1});
  const engine::Vector3 start = *match_->ownPosition(kRulesShooter);
  for (int step = 1; step <= 10; ++step) {
    {
      World::Scope scope(match_->world(kRulesShooter));
      match_->playerOf(kRulesShooter, kRulesShooter)
          ->transform()
          .setPosition(start + engine::Vector3{0.0f, 0.0f, 5.0f * static_cast<float>(step)});
    }
    match_->run(0.1);
  }
  match_->run(1.5);
  EXPECT_GT(RulesRefusals(*match_, game::rule::kTooFast), 0u);
  // The owner is back where the server last took it, and no copy followed the forgery.
  EXPECT_LT(engine::distance(*match_->ownPosition(kRulesShooter), start), 1.0f);
  for (int watcher : {kRulesVictim, kRulesMate})
    EXPECT_LT(engine::distance(*match_->copyPosition(watcher, kRulesShooter), start), 1.0f)
        << watcher;
  World::Scope scope(match_->world(kRulesShooter));
  EXPECT_GT(match_->playerOf(kRulesShooter, kRulesShooter)
                ->getComponent<game::ks_PlayerSync>()
                ->Corrections(),
            0);
}

// Honest matches: scripted pilots fight over a poor link; no hit is refused
// and no player put back.
struct HonestCase {
  const char* name;
  int players;
  net::LinkConditions link;
  double seconds;
  bool fights;  // kills are sure to happen in that time
};

TEST(RulesHonestMatch, NoHonestHitOrPoseIsRefused) {
  const HonestCase cases[] = {
      {"8 players at 100 ms and 5 % loss", 8, {0.1, 0.02, 0.05}, 90.0, true},
      {"4 players at 200 ms and 10 % loss", 4, {0.2, 0.03, 0.1}, 90.0, false},
  };
  for (const HonestCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine::LogCapture log;
    HeadlessMatchOptions options;
    options.map = "arena";
    options.seed = 5;
    options.waitForPlayers = c.players;
    options.link = c.link;
    options.print = [](const std::string&) {};
    HeadlessMatch::Made made = HeadlessMatch::make(options);
    ASSERT_TRUE(made.match) << made.error;
    HeadlessMatch& match = *made.match;
    for (int i = 0; i < c.players; ++i) match.addClient();
    match.run(c.seconds);
    if (c.fights) {
      EXPECT_FALSE(match.kills().empty());
    }
    EXPECT_EQ(RulesRefusals(match), 0u);
    for (const auto& [rule, n] : match.relayCounters()->refusedByRule)
      ADD_FAILURE() << rule << " " << n;
    int corrections = 0;
    for (int watcher = 0; watcher < c.players; ++watcher)
      for (int owner = 0; owner < c.players; ++owner)
        if (Ref<engine::GameObject> player = match.playerOf(watcher, owner))
          corrections += player->getComponent<game::ks_PlayerSync>()->Corrections();
    EXPECT_EQ(corrections, 0);
  }
}

}  // namespace
}  // namespace zorn::app
