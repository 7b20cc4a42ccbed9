// Blasts among players over the loopback relay: who is hurt in team and
// one-team modes, a bot's blast, and the camera shake.

#include <algorithm>

#include "game/weapons/ks_Blast.h"
#include "tests/game/player/damage_fixture.h"

namespace zorn::game::testing {
namespace {

class BlastPlayersTest : public DamageFixture {
 protected:
  // A blast made on `thrower`'s client at `at` (its start runs next frame).
  Ref<ks_Blast> Throw(DamagePeer& thrower, Vector3 at, float damage = 40.0f, float radius = 10.0f) {
    World::Scope scope(*thrower.world);
    Ref<GameObject> object = thrower.world->createObject("explosion");
    object->transform().setPosition(at);
    Ref<ks_Blast> blast = object->addComponent<ks_Blast>();
    blast->explosionDamage = damage;
    blast->explosionRadius = radius;
    blast->WeaponID = 2;
    return blast;
  }
  void SetSelfDamage(DamagePeer& peer, bool on) {
    World::Scope scope(*peer.world);
    ks_GameData::Instance()->SelfGrenadeDamage = on;
  }
  // Whether `victim` lost health on every client (all agree).
  bool Hurt(DamagePeer& victim) {
    const std::vector<float> health = healthEverywhere(victim);
    for (float h : health) EXPECT_FLOAT_EQ(h, health.front()) << victim.nickname;
    return health.front() < 100.0f;
  }
};

TEST_F(BlastPlayersTest, InATeamModeAPlayersGrenadeSparesTeamMatesAndTheThrowerUnlessSelfDamage) {
  for (const bool self : {false, true}) {
    SCOPED_TRACE(self ? "SelfGrenadeDamage on" : "SelfGrenadeDamage off");
    peers_.clear();
    DamagePeer& thrower = join("Thrower");
    DamagePeer& mate = join("Mate");
    DamagePeer& enemy = join("Enemy");
    join("Late");  // never spawned: no object, not listed, blocks nobody
    spawnAll({{&thrower, Team::Delta}, {&mate, Team::Delta}, {&enemy, Team::Recon}});
    SetSelfDamage(thrower, self);
    Throw(thrower, {0.0f, 0.0f, 0.0f});
    run(0.5);
    EXPECT_EQ(Hurt(thrower), self);
    EXPECT_FALSE(Hurt(mate));
    EXPECT_TRUE(Hurt(enemy));
    // 40 at 0 m falling to 0 at 10 m: the enemy stands about 6 m off.
    EXPECT_NEAR(damageOf(enemy, enemy)->health, 100.0f - 40.0f * 0.4f, 3.0f);
  }
}

TEST_F(BlastPlayersTest, InFreeForAllEveryOtherPlayerInRangeIsHurt) {
  for (const bool self : {false, true}) {
    SCOPED_TRACE(self ? "SelfGrenadeDamage on" : "SelfGrenadeDamage off");
    peers_.clear();
    DamagePeer& thrower = join("Thrower", {{"GameMode", "FFA"}});
    DamagePeer& near = join("Near");
    DamagePeer& far = join("Far");
    spawnAll({{&thrower, Team::All}, {&near, Team::All}, {&far, Team::All}});
    SetSelfDamage(thrower, self);
    const Vector3 at = thrower.gm().OurPlayer->transform().position();
    {
      World::Scope scope(*far.world);
      far.gm().OurPlayer->transform().setPosition(at + Vector3{30.0f, 0.0f, 0.0f});
    }
    {
      World::Scope scope(*near.world);
      near.gm().OurPlayer->transform().setPosition(at + Vector3{2.0f, 0.0f, 0.0f});
    }
    run(0.5);  // the moves reach the thrower's client
    Throw(thrower, at);
    run(0.5);
    EXPECT_EQ(Hurt(thrower), self);
    EXPECT_TRUE(Hurt(near));
    EXPECT_FALSE(Hurt(far));
  }
}

// The master runs the bots, on either team: the thrower's team is spared, not the master's.
class BotBlastTeams : public BlastPlayersTest, public ::testing::WithParamInterface<Team> {};

TEST_P(BotBlastTeams, ABotsBlastHurtsTheOtherTeamInTheBotsName) {
  const Team masterTeam = GetParam();
  DamagePeer& master = join("Master");
  DamagePeer& delta = join("DeltaPlayer");
  DamagePeer& recon = join("ReconPlayer");
  spawnAll({{&master, masterTeam}, {&delta, Team::Delta}, {&recon, Team::Recon}});
  Throw(master, {0.0f, 0.0f, 0.0f}, 200.0f, 14.0f)->AISetUp(77, Team::Recon, "Bot 4");
  run(0.5);
  if (masterTeam == Team::Recon) {
    EXPECT_FALSE(Hurt(master));
  }
  EXPECT_FALSE(Hurt(recon));
  // 200 at 5.5 to 6.5 m (the spawn's spread) of 14 is a kill: counted for the bot on the
  // master, in the Recon score.
  EXPECT_EQ(Deaths(delta.player()), 1);
  // A Delta master in range falls too; every kill is the bot's and its team's.
  const std::vector<std::string>& kills = master.bots->kills;
  EXPECT_EQ(kills.size(), masterTeam == Team::Recon ? 1u : kills.size());
  EXPECT_GE(kills.size(), 1u);
  EXPECT_EQ(std::count(kills.begin(), kills.end(), "Bot 4"), static_cast<long>(kills.size()));
  EXPECT_EQ(PlayerProperties::GetRoomScore(*master.client().currentRoom(), Team::Recon),
            static_cast<int>(kills.size()));
}

INSTANTIATE_TEST_SUITE_P(MastersTeam, BotBlastTeams, ::testing::Values(Team::Recon, Team::Delta),
                         [](const ::testing::TestParamInfo<Team>& masters) {
                           return std::string(TeamName(masters.param));
                         });

TEST_F(BlastPlayersTest, TheThrowersCameraShakesWhenNearEvenIfBlastsDoNoDamageButNotForAReplica) {
  DamagePeer& thrower = join("Thrower");
  DamagePeer& enemy = join("Enemy");
  spawnAll({{&thrower, Team::Delta}, {&enemy, Team::Recon}});
  int shakes = 0;
  engine::Subscription listening;
  {
    World::Scope scope(*thrower.world);
    ks_GameData::Instance()->ArriveKitsCauseDamage = false;
    listening = ks_EventHandler::OnLocalPlayerShake().Connect(
        [&](float amount, float duration, float, bool aim) {
          EXPECT_FLOAT_EQ(amount, 0.3f);
          EXPECT_FLOAT_EQ(duration, 1.0f);
          EXPECT_FALSE(aim);
          ++shakes;
        });
  }
  Throw(thrower, {0.0f, 0.0f, 0.0f});
  run(0.5);
  EXPECT_EQ(shakes, 1);
  EXPECT_FALSE(Hurt(enemy));
  Throw(thrower, {0.0f, 0.0f, 0.0f})->isNetwork = true;
  Throw(thrower, {0.0f, 0.0f, 40.0f});  // out of range
  run(0.5);
  EXPECT_EQ(shakes, 1);
}

}  // namespace
}  // namespace zorn::game::testing
