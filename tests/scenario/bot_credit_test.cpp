// Kill credit between bots and players in a team match: a bot's shot that
// kills a player counts for the bot (its record and its team's score, on
// every client), never for the master's own player; a player's shot that
// kills a bot counts for that player.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/bots/ks_AIShooterHealth.h"
#include "game/config/ks_GameData.h"
#include "game/core/ks_BulletSettings.h"
#include "game/core/ks_ObjectPooling.h"
#include "game/match/ks_GameManager.h"
#include "game/weapons/ks_Bullet.h"
#include "game/weapons/ks_GunManager.h"
#include "platform/engine/log.h"
#include "tests/scenario/bot_scenario.h"

namespace zorn::app::bots {
namespace {

using engine::Vector3;
using game::Team;

constexpr int kHost = 0;
constexpr int kPlayer = 1;  // plays for Delta (the first player joins the first team)
// More than any bot gun needs to bring a player down. [shots]
constexpr int kMaxShots = 30;

// A host, one player and four bots: the player took a Delta seat, so one
// Delta bot left the records (it plays on until it dies).
class BotCreditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessMatchOptions options = BotOptions(4, 11);
    // A test puts the player beside the bot it shoots (the relay sees no wall between them).
    options.rules.checkMovement = false;
    match_ = MakeMatch(options, &lines_);
    match_->addClient(Role::Host);
    match_->addClient();
    ASSERT_TRUE(match_->runUntilSpawned(8.0));
    match_->setScripted(kPlayer, false);
    // Past the player's spawn protection, with no bot firing on its own.
    RunHoldingFire(*match_, kHost, 4.0);
    ASSERT_EQ(match_->scoreboard().size(), 1u);
    ASSERT_EQ(match_->scoreboard()[0].team, "Delta");
  }

  HeadlessMatch::BotSeen FirstBotOf(Team team) {
    for (const HeadlessMatch::BotSeen& bot : LiveBots(*match_, kHost))
      if (bot.team == team && RowOf(match_->botRows(kHost), bot.name).has_value()) return bot;
    ADD_FAILURE() << "no bot of team " << game::TeamName(team);
    return {};
  }

  // One bullet of the bot's gun, as its weapon sets it up, from 1.5 m in
  // front of the player's chest (on the master, where the bot's shots count).
  void FireAtPlayer(const HeadlessMatch::BotSeen& bot) {
    engine::World& world = match_->world(kHost);
    engine::World::Scope scope(world);
    engine::Ref<engine::GameObject> victim = match_->playerOf(kHost, kPlayer);
    engine::Ref<game::ks_AIShooterAgent> agent = AgentOf(*match_, kHost, bot.viewId);
    ASSERT_TRUE(victim && agent && agent->AIWeapon);
    const game::ks_AIShooterWeapon& weapon = *agent->AIWeapon;
    ASSERT_GE(weapon.WeaponID, 0);
    const game::ks_AIShooterWeapon::AIWeapon& gun =
        weapon.m_AIWeapons[static_cast<std::size_t>(weapon.WeaponID)];
    const Vector3 chest = victim->transform().position() + Vector3{0.0f, 0.3f, 0.0f};
    const Vector3 from = chest + Vector3{0.0f, 0.0f, 1.5f};
    engine::Ref<engine::GameObject> shot = game::ks_ObjectPooling::Instance(world)->Instantiate(
        gun.BulletName, from, engine::quat::lookRotation(chest - from));
    ASSERT_TRUE(shot);
    engine::Ref<game::ks_Bullet> bullet = shot->getComponent<game::ks_Bullet>();
    ASSERT_TRUE(bullet);
    game::ks_BulletSettings settings;
    settings.WeaponName = gun.Name;
    settings.Damage = gun.Damage;
    settings.Position = from;
    settings.Speed = 200.0f;
    settings.LifeTime = 10.0f;
    settings.WeaponID = gun.GunID;
    bullet->SetUp(settings);
    bullet->AISetUp(bot.name, bot.viewId, bot.team);
  }

  bool HasKillLine(const std::string& killer, const std::string& victim) const {
    return std::any_of(match_->kills().begin(), match_->kills().end(), [&](const HeadlessKill& k) {
      return k.killer == killer && k.victim == victim;
    });
  }

  engine::LogCapture log_;
  std::vector<std::string> lines_;
  std::unique_ptr<HeadlessMatch> match_;
};

TEST_F(BotCreditTest, ABotsShotThatKillsAPlayerCountsForTheBotAndItsTeam) {
  const HeadlessMatch::BotSeen bot = FirstBotOf(Team::Recon);
  const HeadlessMatch::BotRow before = *RowOf(match_->botRows(kHost), bot.name);
  // The master's copy of the bot fires its own gun point blank into the
  // player's chest until the player falls.
  for (int shot = 0; shot < kMaxShots && match_->scoreboard()[0].deaths == 0; ++shot) {
    FireAtPlayer(bot);
    RunHoldingFire(*match_, kHost, 0.25);
  }
  RunHoldingFire(*match_, kHost, 1.5);

  EXPECT_EQ(match_->scoreboard()[0].deaths, 1);
  EXPECT_EQ(match_->scoreboard()[0].kills, 0);
  for (int i : {kHost, kPlayer}) {
    const std::optional<HeadlessMatch::BotRow> row = RowOf(match_->botRows(i), bot.name);
    ASSERT_TRUE(row) << i;
    EXPECT_EQ(row->kills, before.kills + 1) << i;
    EXPECT_GT(row->score, before.score) << i;
  }
  EXPECT_EQ(match_->teamScores(), std::make_pair(0, 1));
  EXPECT_TRUE(HasKillLine(bot.name, "Player 2"));
  EXPECT_EQ(match_->kills().size(), 1u);
}

TEST_F(BotCreditTest, APlayersShotThatKillsABotCountsForThePlayer) {
  const HeadlessMatch::BotSeen bot = FirstBotOf(Team::Recon);
  {
    engine::World::Scope scope(match_->world(kPlayer));
    match_->playerOf(kPlayer, kPlayer)
        ->transform()
        .setPosition(bot.position + Vector3{0.0f, 1.0f, 2.0f});
  }
  RunHoldingFire(*match_, kHost, 0.5);
  {
    // The player's client resolves its own hit on its copy of the bot.
    engine::World& world = match_->world(kPlayer);
    engine::World::Scope scope(world);
    engine::Ref<game::ks_AIShooterAgent> agent = AgentOf(*match_, kPlayer, bot.viewId);
    ASSERT_TRUE(agent && agent->AIHealth);
    const int view = game::ks_GameManager::Static(world).m_view;
    ASSERT_GT(view, 0);
    // With the gun in hand: the relay counts no hit by a weapon not held.
    const engine::Ref<game::ks_GunManager> guns = world.findObjectOfType<game::ks_GunManager>();
    ASSERT_TRUE(guns);
    const std::string held = game::ks_GameData::Instance()->GetWeapon(guns->GetCurrentGunID()).Name;
    agent->AIHealth->DoDamage(100, held, *match_->ownPosition(kPlayer), view, false, Team::Delta,
                              false);
  }
  RunHoldingFire(*match_, kHost, 1.5);

  EXPECT_EQ(match_->scoreboard()[0].kills, 1);
  EXPECT_EQ(match_->scoreboard()[0].deaths, 0);
  for (int i : {kHost, kPlayer}) {
    const std::optional<HeadlessMatch::BotRow> row = RowOf(match_->botRows(i), bot.name);
    ASSERT_TRUE(row) << i;
    EXPECT_EQ(row->deaths, 1) << i;
  }
  EXPECT_EQ(match_->teamScores(), std::make_pair(1, 0));
  EXPECT_TRUE(HasKillLine("Player 2", bot.name));
  EXPECT_EQ(match_->kills().size(), 1u);
}

TEST_F(BotCreditTest, ABotsDamageFromAnyoneButTheMasterOrTheShooterIsDropped) {
  const HeadlessMatch::BotSeen bot = FirstBotOf(Team::Recon);
  {
    // The player's client claims a hit by a bot: only the master speaks for bots.
    engine::World& world = match_->world(kPlayer);
    engine::World::Scope scope(world);
    engine::Ref<game::ks_AIShooterAgent> agent = AgentOf(*match_, kPlayer, bot.viewId);
    ASSERT_TRUE(agent && agent->AIHealth);
    agent->AIHealth->DoDamage(100, "Kestrel Carbine", bot.position, bot.viewId, true, Team::Delta,
                              false);
  }
  RunHoldingFire(*match_, kHost, 1.5);
  for (int i : {kHost, kPlayer}) {
    EXPECT_EQ(RowOf(match_->botRows(i), bot.name)->deaths, 0) << i;
    EXPECT_FALSE(AgentOf(*match_, i, bot.viewId)->death) << i;
  }
  // The relay turns it away before any client sees it.
  EXPECT_TRUE(
      log_.contains("Room rules refused RpcDoDamage from actor 2: bot hit from a client "
                    "that is not the master"));
}

TEST_F(BotCreditTest, TheRelayTakesTheBotsStatisticsFromTheMasterOnly) {
  const HeadlessMatch::BotSeen bot = FirstBotOf(Team::Recon);
  {
    // A player's client claims kills for a bot on the bot manager's view.
    engine::World& world = match_->world(kPlayer);
    engine::World::Scope scope(world);
    engine::Ref<engine::GameObject> manager = world.find("AIManager");
    ASSERT_TRUE(manager);
    engine::Ref<net::NetworkViewComponent> view =
        manager->getComponent<net::NetworkViewComponent>();
    ASSERT_TRUE(view);
    for (int i = 0; i < 3; ++i)
      view->rpc("SyncBotStat", net::RpcTarget::Others,
                {net::Value(bot.name), net::Value(std::int32_t{0}), net::Value(std::uint8_t{0})});
  }
  RunHoldingFire(*match_, kHost, 0.5);
  for (int i : {kHost, kPlayer}) EXPECT_EQ(RowOf(match_->botRows(i), bot.name)->kills, 0) << i;
  EXPECT_TRUE(log_.contains("SyncBotStat is for the master client only"));
}

TEST_F(BotCreditTest, AHitOnABotSentToOneClientAloneIsRefusedByTheRelay) {
  const HeadlessMatch::BotSeen bot = FirstBotOf(Team::Recon);
  {
    // The player's own hit, but only to the master: the copies would differ.
    engine::World& world = match_->world(kPlayer);
    engine::World::Scope scope(world);
    engine::Ref<game::ks_AIShooterAgent> agent = AgentOf(*match_, kPlayer, bot.viewId);
    ASSERT_TRUE(agent);
    engine::Ref<net::NetworkViewComponent> view = agent->getComponent<net::NetworkViewComponent>();
    ASSERT_TRUE(view);
    const int shooter = game::ks_GameManager::Static(world).m_view;
    view->rpc("RpcDoDamage", net::RpcTarget::MasterClient,
              {net::Value(std::int32_t{60}), net::Value(std::string("Kestrel Carbine")),
               net::Value(bot.position), net::Value(std::int32_t{shooter}), net::Value(false),
               net::Value(false)});
  }
  RunHoldingFire(*match_, kHost, 0.5);
  for (int i : {kHost, kPlayer})
    EXPECT_EQ(AgentOf(*match_, i, bot.viewId)->AIHealth->Health, 100) << i;
  EXPECT_TRUE(log_.contains("RpcDoDamage must go to the whole room through the server"));
}

}  // namespace
}  // namespace zorn::app::bots
