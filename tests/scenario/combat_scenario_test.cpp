// Combat over the loopback relay with latency (and loss where it matters):
// shots by the real guns from a pilot's real look, damage on every copy of
// the victim, the kill credited once and the death counted once, spawn
// protection and friendly fire, the respawn, and whole matches whose kill
// feed and scoreboard agree.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "app/headless_match.h"
#include "app/headless_player.h"
#include "game/config/ks_GameData.h"
#include "game/match/MatchTypes.h"
#include "game/match/PlayerProperties.h"
#include "game/match/ks_GameManager.h"
#include "game/player/ks_BodyPart.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "game/weapons/WeaponInput.h"
#include "game/weapons/ks_Gun.h"
#include "game/weapons/ks_GunManager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"

namespace zorn::app {
namespace {

using engine::Ref;
using engine::Vector3;
using engine::World;
using game::ks_PlayerDamageManager;
using game::MatchState;

constexpr double kFrame = HeadlessMatch::kFrame;
// Head and chest above the capsule centre, where the hit boxes sit. [m]
constexpr float kHead = 0.72f;
constexpr float kChest = 0.32f;
// Open ground on the Delta half of the arena, in clear sight of each other.
const Vector3 kShooterAt{0.0f, 1.05f, -22.0f};
const Vector3 kVictimAt{0.0f, 1.05f, -14.0f};
const Vector3 kBystanderAt{-3.0f, 1.05f, -22.0f};

class Combat : public ::testing::Test {
 protected:
  // n clients (0, 2, ... Delta; 1, 3, ... Recon), playing with spawn
  // protection over and the pilots' scripts off.
  void Start(int n, net::LinkConditions link = {0.03, 0.0, 0.0},
             std::vector<game::PlayerClass> classes = {game::PlayerClass::Assault}) {
    HeadlessMatchOptions options;
    options.map = "arena";
    options.seed = 11;
    options.waitForPlayers = n;
    options.link = link;
    options.classes = std::move(classes);
    // The cases stage players by moving them.
    options.rules.checkMovement = false;
    options.print = [this](const std::string& line) { lines_.push_back(line); };
    HeadlessMatch::Made made = HeadlessMatch::make(options);
    ASSERT_TRUE(made.match) << made.error;
    match_ = std::move(made.match);
    for (int i = 0; i < n; ++i) match_->addClient();
    match_->setScripted(false);
    ASSERT_TRUE(match_->runUntilSpawned(5.0));
    match_->setScripted(false);
    ASSERT_TRUE(RunUntil(12.0, [&] {
      for (int i = 0; i < n; ++i) {
        ks_PlayerDamageManager* health = Health(i, i);
        if (match_->manager(i)->GameMatchState != MatchState::Playing || health == nullptr ||
            health->isProtectionEnable())
          return false;
      }
      return true;
    }));
  }

  template <class Done>
  bool RunUntil(double seconds, Done done) {
    for (double t = 0.0; t < seconds; t += kFrame) {
      if (done()) return true;
      match_->run(kFrame);
    }
    return done();
  }

  ks_PlayerDamageManager* Health(int watcher, int owner) {
    Ref<engine::GameObject> player = match_->playerOf(watcher, owner);
    return player ? player->getComponent<ks_PlayerDamageManager>().get() : nullptr;
  }
  HeadlessPlayer* Pilot(int index) {
    Ref<engine::GameObject> player = match_->playerOf(index, index);
    return player ? player->getComponent<HeadlessPlayer>().get() : nullptr;
  }
  game::ks_Gun* HeldGun(int index) {
    Ref<engine::GameObject> player = match_->playerOf(index, index);
    if (!player) return nullptr;
    Ref<game::ks_GunManager> manager = player->getComponentInChildren<game::ks_GunManager>();
    return manager ? manager->GetCurrentWeapon().get() : nullptr;
  }
  const game::ks_GameData& Data() {
    World::Scope scope(match_->world(0));
    return *game::ks_GameData::Instance();
  }
  game::WeaponInput& Input(int index) { return match_->world(index).local<game::WeaponInput>(); }

  void Place(int index, Vector3 at) {
    World::Scope scope(match_->world(index));
    match_->playerOf(index, index)->transform().setPosition(at);
  }
  // The shooter turns its look onto the height above the victim's copy on
  // its own client and waits until the look is still there.
  void AimAt(int shooter, int victim, float height) {
    AimAt(shooter, victim, Vector3{0.0f, height, 0.0f});
  }
  void AimAt(int shooter, int victim, Vector3 offset) {
    // The copies catch up with the moves (a lost update takes a while longer).
    match_->run(0.6);
    RunUntil(3.0, [&] {
      const std::optional<Vector3> seen = match_->copyPosition(shooter, victim);
      const std::optional<Vector3> own = match_->ownPosition(victim);
      return seen && own && glm::distance(*seen, *own) < 0.1f;
    });
    const std::optional<Vector3> copy = match_->copyPosition(shooter, victim);
    ASSERT_TRUE(copy);
    Pilot(shooter)->aimAt = *copy + offset;
    match_->run(1.5);
  }
  // One press of the trigger, held for a frame.
  void Shoot(int shooter) {
    {
      World::Scope scope(match_->world(shooter));
      Input(shooter).PressFire();
    }
    match_->run(kFrame);
    Input(shooter).ReleaseFire();
  }
  // Every client's copy of the owner's player has this health.
  void ExpectHealthEverywhere(int owner, float expected) {
    for (int watcher = 0; watcher < match_->clientCount(); ++watcher) {
      ks_PlayerDamageManager* health = Health(watcher, owner);
      ASSERT_NE(health, nullptr) << "client " << watcher << " has no copy of " << owner;
      EXPECT_FLOAT_EQ(health->health, expected)
          << "client " << watcher << "'s copy of client " << owner;
    }
  }
  int Kills(int index) {
    return game::PlayerProperties::GetKills(*match_->client(index).localPlayer());
  }
  int Deaths(int index) {
    return game::PlayerProperties::GetDeaths(*match_->client(index).localPlayer());
  }
  float PartValue(int watcher, int owner, const char* part) {
    engine::Transform* box =
        match_->playerOf(watcher, owner)->transform().find(std::string("Body/") + part);
    return box ? box->gameObject().getComponent<game::ks_BodyPart>()->multiplier : -1.0f;
  }

  engine::LogCapture log_;
  std::vector<std::string> lines_;
  std::unique_ptr<HeadlessMatch> match_;
};

TEST_F(Combat, AHeadshotAndABodyShotDealTheirDamageOnEveryCopy) {
  Start(3);
  Place(0, kShooterAt);
  Place(1, kVictimAt);
  Place(2, kBystanderAt);
  const float damage = static_cast<float>(Data().GetWeapon(HeldGun(0)->GunID).Damage);
  const float head = PartValue(0, 1, "Head");
  const float chest = PartValue(0, 1, "Chest");
  ASSERT_GT(head, chest);

  AimAt(0, 1, kHead);
  ASSERT_TRUE(CanSee(match_->world(0), *match_->playerOf(0, 0),
                     EyePosition(*match_->playerOf(0, 0)), *match_->playerOf(0, 1)));
  // Each copy in its role: a remote copy shows its body and has no
  // first-person weapons; the owner's player hides its body and holds them.
  {
    Ref<engine::GameObject> copy = match_->playerOf(0, 1);
    EXPECT_TRUE(copy->transform().find("Body")->gameObject().activeInHierarchy());
    EXPECT_FALSE(
        copy->getComponentInChildren<game::ks_GunManager>(true)->gameObject().activeInHierarchy());
    Ref<engine::GameObject> own = match_->playerOf(1, 1);
    EXPECT_FALSE(own->transform().find("Body")->gameObject().activeInHierarchy());
    EXPECT_TRUE(
        own->getComponentInChildren<game::ks_GunManager>()->gameObject().activeInHierarchy());
  }
  Shoot(0);
  match_->run(0.5);
  ExpectHealthEverywhere(1, 100.0f - (damage + head));

  AimAt(0, 1, kChest);
  Shoot(0);
  match_->run(0.5);
  ExpectHealthEverywhere(1, 100.0f - (damage + head) - (damage + chest));
  // The bystander's health is nobody's business but its own.
  ExpectHealthEverywhere(2, 100.0f);
}

// Regeneration may not leave the owner a fraction of a point above what
// its copies hold: a shot for exactly the full bar would kill every copy but
// the owner's, and credit a kill for a victim that lives on.
TEST_F(Combat, AShotThatKillsARegeneratedPlayerKillsItOnEveryCopy) {
  // A sniper (95 a shot) against a rifleman: a leg hit (nothing added), full
  // regeneration, then a chest hit that deals exactly the full bar.
  Start(2, {0.03, 0.0, 0.0}, {game::PlayerClass::Recon, game::PlayerClass::Assault});
  ASSERT_EQ(HeldGun(0)->Type(), game::GunType::Sniper);
  Place(0, kShooterAt);
  Place(1, kVictimAt);
  Input(0).isAim = true;  // a scoped sniper has no spread to speak of
  AimAt(0, 1, Vector3{0.11f, -0.55f, 0.0f});
  Shoot(0);
  match_->run(0.5);
  const float afterLeg = Health(1, 1)->health;
  ASSERT_LT(afterLeg, 10.0f);
  ExpectHealthEverywhere(1, afterLeg);

  ASSERT_TRUE(RunUntil(60.0, [&] { return Health(1, 1)->health >= Health(1, 1)->maxHealth; }));
  match_->run(1.5);
  AimAt(0, 1, kChest);
  Shoot(0);
  match_->run(1.0);
  EXPECT_EQ(Kills(0), 1);
  EXPECT_EQ(Deaths(1), 1) << "credited to the killer, the victim must have died too";
}

class CombatKill : public Combat, public ::testing::WithParamInterface<double> {};

TEST_P(CombatKill, AKillCreditsTheKillerOnceAndTheVictimsDeathOnceAndTheVictimRespawns) {
  Start(2, net::LinkConditions{0.03, 0.0, GetParam()});
  Place(0, kShooterAt);
  Place(1, kVictimAt);
  AimAt(0, 1, kChest);
  const Ref<engine::GameObject> victim = match_->playerOf(1, 1);
  ASSERT_TRUE(RunUntil(4.0, [&] {
    if (Health(0, 1) == nullptr || Health(0, 1)->dead) return true;
    Shoot(0);
    return false;
  }));
  match_->run(1.0);

  EXPECT_EQ(Kills(0), 1);
  EXPECT_EQ(Deaths(0), 0);
  EXPECT_EQ(Kills(1), 0);
  EXPECT_EQ(Deaths(1), 1);
  const std::vector<HeadlessKill>& kills = match_->kills();
  ASSERT_EQ(kills.size(), 1u);
  EXPECT_EQ(KillLine(kills[0]), "Player 1 [" + Data().GetWeapon(0).Name + "] Player 2");
  EXPECT_TRUE(std::any_of(lines_.begin(), lines_.end(), [&](const std::string& line) {
    return line.ends_with(KillLine(kills[0]));
  }));

  // The respawn countdown brings a new player object at full health.
  ASSERT_TRUE(RunUntil(Data().PlayerRespawnTime + 3.0, [&] {
    Ref<engine::GameObject> now = match_->playerOf(1, 1);
    return now && now != victim;
  }));
  match_->run(1.0);
  ExpectHealthEverywhere(1, 100.0f);
  EXPECT_EQ(Kills(0), 1);
  EXPECT_EQ(Deaths(1), 1);
}

INSTANTIATE_TEST_SUITE_P(Loss, CombatKill, ::testing::Values(0.0, 0.2));

TEST_F(Combat, FriendlyFireOffAndSpawnProtectionBlockDamage) {
  Start(3);
  Place(0, kShooterAt);
  Place(2, kVictimAt);  // a team mate of the shooter
  Place(1, kBystanderAt);
  AimAt(0, 2, kChest);
  for (int i = 0; i < 5; ++i) {
    Shoot(0);
    match_->run(0.2);
  }
  match_->run(0.5);
  ExpectHealthEverywhere(2, 100.0f);
  EXPECT_GE(HeldGun(0)->bulletsPerClip - HeldGun(0)->bulletsLeft, 5) << "the shots went off";

  // The same shots at an enemy standing there do count.
  Place(2, kBystanderAt);
  Place(1, kVictimAt);
  AimAt(0, 1, kChest);
  Shoot(0);
  match_->run(0.5);
  EXPECT_LT(Health(1, 1)->health, 100.0f);
}

TEST_F(Combat, SpawnProtectionBlocksDamageUntilItRunsOut) {
  Start(2);
  // A late joiner of the other team is protected for its first seconds.
  match_->addClient();  // Delta: client 2; make it the victim of a Recon shooter
  ASSERT_TRUE(match_->runUntilSpawned(5.0));
  match_->setScripted(false);
  Place(1, kShooterAt);
  Place(2, kVictimAt);
  AimAt(1, 2, kChest);
  ASSERT_TRUE(Health(2, 2)->isProtectionEnable());
  Shoot(1);
  match_->run(0.5);
  ExpectHealthEverywhere(2, 100.0f);

  ASSERT_TRUE(RunUntil(4.0, [&] { return !Health(2, 2)->isProtectionEnable(); }));
  match_->run(0.5);
  AimAt(1, 2, kChest);
  Shoot(1);
  match_->run(0.5);
  EXPECT_LT(Health(2, 2)->health, 100.0f);
  ExpectHealthEverywhere(2, Health(2, 2)->health);
}

// A whole match as `zorn match` plays it: scripted pilots fight on their own.
std::unique_ptr<HeadlessMatch> PlayMatch(int players, double seconds, std::uint32_t seed,
                                         std::vector<std::string>* lines) {
  HeadlessMatchOptions options;
  options.map = "arena";
  options.seed = seed;
  options.waitForPlayers = players;
  options.print = [lines](const std::string& line) { lines->push_back(line); };
  HeadlessMatch::Made made = HeadlessMatch::make(options);
  EXPECT_TRUE(made.match) << made.error;
  for (int i = 0; i < players; ++i) made.match->addClient();
  made.match->run(seconds);
  return std::move(made.match);
}

TEST(CombatMatch, EightPlayersFightAndTheScoreboardAddsUp) {
  engine::LogCapture log;
  std::vector<std::string> lines;
  std::unique_ptr<HeadlessMatch> match = PlayMatch(8, 120.0, 1, &lines);
  match->run(2.0);  // the last kills' properties arrive
  const std::vector<HeadlessMatch::ScoreRow> rows = match->scoreboard();
  ASSERT_EQ(rows.size(), 8u);
  int kills = 0;
  int deaths = 0;
  for (const auto& row : rows) {
    kills += row.kills;
    deaths += row.deaths;
  }
  const auto withoutKiller =
      static_cast<int>(std::count_if(match->kills().begin(), match->kills().end(),
                                     [](const auto& k) { return k.victim.empty(); }));
  EXPECT_GT(kills, 0);
  EXPECT_EQ(kills, static_cast<int>(match->kills().size()) - withoutKiller);
  EXPECT_EQ(deaths, kills + withoutKiller);
  // Player by player: each kill line is the killer's kill and the victim's death.
  for (const auto& row : rows) {
    int killed = 0;
    int died = 0;
    for (const HeadlessKill& kill : match->kills()) {
      killed += kill.killer == row.name && !kill.victim.empty();
      died += kill.victim == row.name || (kill.victim.empty() && kill.killer == row.name);
    }
    EXPECT_EQ(row.kills, killed) << row.name;
    EXPECT_EQ(row.deaths, died) << row.name;
  }
  const std::vector<std::string> table = match->scoreboardLines();
  EXPECT_EQ(table.size(), 10u);
  bool killLine = false;
  for (const std::string& line : lines) killLine |= line.find("] Player ") != std::string::npos;
  EXPECT_TRUE(killLine);
}

TEST(CombatMatch, AFightIsTheSameForASeed) {
  engine::LogCapture log;
  auto feed = [](std::uint32_t seed) {
    std::vector<std::string> lines;
    std::unique_ptr<HeadlessMatch> match = PlayMatch(4, 40.0, seed, &lines);
    std::vector<std::string> kills;
    for (const HeadlessKill& kill : match->kills()) kills.push_back(KillLine(kill));
    kills.push_back(std::to_string(match->time()));
    for (int i = 0; i < 4; ++i) {
      const std::optional<Vector3> at = match->ownPosition(i);
      kills.push_back(at ? std::to_string(at->x) + "," + std::to_string(at->z) : "none");
    }
    return kills;
  };
  EXPECT_EQ(feed(4), feed(4));
}

}  // namespace
}  // namespace zorn::app
