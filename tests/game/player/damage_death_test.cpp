// What a hit and a death do beside health: the victim's screen (indicator,
// shake, health read-out), the hit reaction shooters see, the kill camera,
// the weapon drop, the marker over a fallen team mate, bot kills and
// repeating damage.

#include "tests/game/player/damage_fixture.h"

namespace zorn::game::testing {
namespace {

class DamageDeathTest : public DamageFixture {};

TEST_F(DamageDeathTest, AHitShowsOnTheVictimsScreenAndAsAReactionOnCopies) {
  const TwoPlayers two = twoPlayersSpawned();
  DamagePeer& alice = two.alice;
  DamagePeer& bob = two.bob;
  int shakes = 0;
  engine::Subscription shaking;
  {
    World::Scope scope(*bob.world);
    shaking = ks_EventHandler::OnLocalPlayerShake().Connect(
        [&](float amount, float duration, float, bool) {
          EXPECT_FLOAT_EQ(amount, 2.5f);
          EXPECT_FLOAT_EQ(duration, 0.07f);
          ++shakes;
        });
  }
  const Vector3 shooter = alice.gm().OurPlayer->transform().position();
  hit(alice, bob, 30.0f);
  run(0.3);

  Ref<GameObject> own = copyOf(bob, bob);
  EXPECT_EQ(shakes, 1);
  ASSERT_EQ(own->getComponent<IndicatorStub>()->from.size(), 1u);
  EXPECT_EQ(own->getComponent<IndicatorStub>()->from[0], shooter);
  EXPECT_GT(damageOf(bob, bob)->m_alpha, 0.0f);
  EXPECT_EQ(bob.hud->healthTexts.back(), "70<size=12>/100</size>");
  // The shooter's copy reacts; the victim's own body is not shown and does not.
  auto reactions = [&](DamagePeer& viewer) {
    return copyOf(bob, viewer)->getComponentInChildren<AnimationStub>(true)->hits;
  };
  EXPECT_EQ(reactions(alice), 1);
  EXPECT_EQ(reactions(bob), 0);
  EXPECT_TRUE(copyOf(bob, alice)->getComponent<IndicatorStub>()->from.empty());

  // A blocked hit (a team mate with friendly fire off) still shows the reaction.
  damageOf(bob, alice)->DamageEnabled = false;
  hit(alice, bob, 30.0f);
  run(0.3);
  EXPECT_EQ(reactions(alice), 2);
  EXPECT_FLOAT_EQ(damageOf(bob, bob)->health, 70.0f);
}

TEST_F(DamageDeathTest, TheVictimsClientStartsTheKillCameraAndDropsItsGun) {
  const TwoPlayers two = twoPlayersSpawned();
  DamagePeer& alice = two.alice;
  DamagePeer& bob = two.bob;
  Ref<GunManagerStub> guns = copyOf(bob, bob)->getComponentInChildren<GunManagerStub>(true);
  hit(alice, bob, 110.0f, 6);
  run(0.1);

  ASSERT_TRUE(guns);
  EXPECT_EQ(guns->thrown, (std::vector<bool>{true}));
  Ref<KillCamStub> cam = bob.world->findObjectOfType<KillCamStub>();
  ASSERT_TRUE(cam);
  EXPECT_EQ(cam->killer, "Alice");
  EXPECT_EQ(cam->sender, alice.actor());
  EXPECT_EQ(cam->cause, DamageCause::Player);
  ASSERT_NE(cam->pelvis, nullptr);
  EXPECT_EQ(cam->pelvis->gameObject().name(), "Pelvis");
  EXPECT_FALSE(alice.world->findObjectOfType<KillCamStub>());
  // The shooter's client drops nothing of the victim's.
  run(6.0);
  EXPECT_FALSE(cam);  // gone with the respawn
}

TEST_F(DamageDeathTest, AFallenTeamMateGetsAMarkerOnItsTeamsClientsOnly) {
  DamagePeer& alice = join("Alice");
  DamagePeer& bob = join("Bob");
  DamagePeer& carol = join("Carol");
  spawnAll({{&alice, Team::Delta}, {&bob, Team::Recon}, {&carol, Team::Recon}});
  hit(alice, bob, 110.0f, 6);
  run(0.3);
  auto shown = [](DamagePeer& peer) {
    for (const Ref<ClampIconStub>& icon : peer.world->findObjectsOfType<ClampIconStub>())
      if (!icon->icon.empty()) return icon;
    return Ref<ClampIconStub>();
  };
  Ref<ClampIconStub> icon = shown(carol);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->icon, "icon_death");
  EXPECT_FLOAT_EQ(icon->seconds, 5.0f);
  EXPECT_FLOAT_EQ(icon->size, 20.0f);
  EXPECT_FALSE(shown(alice));
  EXPECT_FALSE(shown(bob));
}

TEST_F(DamageDeathTest, ABotKillIsAnnouncedOnTheVictimsClientAndCountedOnTheMaster) {
  DamagePeer& master = join("Master");
  DamagePeer& bob = join("Bob");
  spawnAll({{&master, Team::Delta}, {&bob, Team::Recon}});
  std::vector<std::string> notices;
  engine::Subscription listening;
  {
    World::Scope scope(*bob.world);
    listening = ks_EventHandler::OnKillFeed().Connect(
        [&](const std::string& kl, const std::string& kd, const std::string& hw, const std::string&,
            int, int) { notices.push_back(kl + " [" + hw + "] " + kd); });
  }
  // The master runs the bots: its client deals their hits.
  for (int i = 0; i < 3; ++i) hit(master, bob, 28.0f, 0, DamageCause::Bot);
  {
    World::Scope scope(*master.world);
    ks_OnDamageInfo info;
    info.Damage = 28.0f;
    info.From = "Bot 3";
    info.Cause = DamageCause::Bot;
    damageOf(bob, master)->GetDamage(info);
  }
  run(0.3);
  // hit() names the master as the source; the bot's own name comes last.
  // The master runs the bots and counts their kills; the victim's client only announces it.
  EXPECT_EQ(master.bots->kills, (std::vector<std::string>{"Bot 3"}));
  EXPECT_TRUE(bob.bots->kills.empty());
  EXPECT_EQ(notices, (std::vector<std::string>{"Bot 3 [Kestrel Carbine] Bob"}));
  EXPECT_TRUE(master.hud->kills.empty());  // no player earned it
  EXPECT_EQ(Kills(master.player()), 0);
  run(0.3);
  EXPECT_EQ(Deaths(*master.client().player(bob.actor())), 1);
}

TEST_F(DamageDeathTest, RepeatingDamageTicksUntilCancelled) {
  const TwoPlayers two = twoPlayersSpawned();
  DamagePeer& alice = two.alice;
  DamagePeer& bob = two.bob;
  ks_PlayerDamageManager& own = *damageOf(bob, bob);
  own.HealthRegeneration = false;
  {
    World::Scope scope(*bob.world);
    own.DoRepetingDamage(5, 1.0f, nullptr);
  }
  run(0.2);
  EXPECT_FLOAT_EQ(own.health, 95.0f);  // the first at once
  run(2.0);
  EXPECT_FLOAT_EQ(own.health, 85.0f);
  own.CancelRepetingDamage();
  run(2.0);
  EXPECT_FLOAT_EQ(own.health, 85.0f);
  for (float health : healthEverywhere(bob)) EXPECT_FLOAT_EQ(health, 85.0f);
  EXPECT_EQ(own.m_LastShot, "");  // map damage has no dealer

  // With a template: its cause and dealer, the damage given.
  ks_OnDamageInfo fire;
  fire.From = "Alice";
  fire.Cause = DamageCause::Fire;
  {
    World::Scope scope(*bob.world);
    own.DoRepetingDamage(40, 1.0f, &fire);
  }
  // The third hit kills; the dead player's object goes 0.15 s later.
  const Ref<ks_PlayerDamageManager> dying(&own);
  run(2.1);
  ASSERT_TRUE(dying);
  EXPECT_TRUE(dying->dead);
  run(0.5);
  EXPECT_FALSE(dying);
  EXPECT_EQ(Kills(*bob.client().player(alice.actor())), 1);
}

}  // namespace
}  // namespace zorn::game::testing
