// Health over time on the owner and its copies: kits, regeneration, the
// owner's value winning over late hits, joiners, self-inflicted deaths and
// the respawn.

#include <cmath>

#include "game/config/LocalizedTextIds.h"
#include "game/config/ks_Localization.h"
#include "tests/game/player/damage_fixture.h"

namespace zorn::game::testing {
namespace {

class DamageHealthTest : public DamageFixture {};

TEST_F(DamageHealthTest, AMedicalKitFillsTheOwnerAndCopiesClampWhatTheyReceive) {
  DamagePeer& alice = join("Alice");
  DamagePeer& bob = join("Bob");
  spawnAll({{&alice, Team::Delta}, {&bob, Team::Recon}});
  for (auto& p : peers_) damageOf(bob, *p)->HealthRegeneration = false;
  hit(alice, bob, 20.0f);
  run(0.3);

  std::vector<float> received;
  Ref<NetworkViewComponent> view = copyOf(bob, alice)->getComponent<NetworkViewComponent>();
  view->addMethod("PickUpHealth", [&, dm = damageOf(bob, alice)](std::span<const Value> args,
                                                                 const net::MessageInfo& info) {
    received.push_back(args[0].valueOr(0.0f));
    dm->PickUpHealth(*net::decodeCall<PickUpHealthCall>(args), info);
  });
  {
    World::Scope scope(*bob.world);
    ks_EventHandler::PickUpEvent(50);
  }
  EXPECT_FLOAT_EQ(damageOf(bob, bob)->health, 100.0f);
  run(0.3);
  EXPECT_EQ(received, (std::vector<float>{130.0f}));
  for (float health : healthEverywhere(bob)) EXPECT_FLOAT_EQ(health, 100.0f);
}

TEST_F(DamageHealthTest, RegenerationStartsAboutThreeAndAHalfSecondsAfterTheLastHit) {
  DamagePeer& alice = join("Alice");
  DamagePeer& bob = join("Bob");
  spawnAll({{&alice, Team::Delta}, {&bob, Team::Recon}});
  ks_PlayerDamageManager& own = *damageOf(bob, bob);
  ASSERT_TRUE(own.HealthRegeneration);
  hit(alice, bob, 30.0f);
  ASSERT_TRUE(runUntil(0.5, [&] { return own.health < 100.0f; }));
  EXPECT_FLOAT_EQ(own.health, 70.0f);

  // 4 / 1.15 = 3.48 s of delay; regenerated health is counted once a second.
  run(3.4);
  EXPECT_FLOAT_EQ(own.health, 70.0f);
  ASSERT_TRUE(runUntil(1.1, [&] { return own.health > 70.0f; }));
  const float first = own.health;
  EXPECT_LE(first, 73.1f);
  run(5.0);
  EXPECT_NEAR(own.health - first, 15.0f, 0.1f);  // 3 per second

  // Between the owner's sends every copy holds the owner's value.
  int settled = 0;
  for (int i = 0; i < 20; ++i) {
    run(0.1);
    const std::vector<float> values = healthEverywhere(bob);
    settled += values[0] == values[1] ? 1 : 0;  // else a value is in flight
  }
  EXPECT_GE(settled, 15);

  // Full: the last step stops at the maximum on the owner and every copy.
  ASSERT_TRUE(runUntil(12.0, [&] { return own.health >= 100.0f; }));
  run(0.5);
  for (float health : healthEverywhere(bob)) EXPECT_FLOAT_EQ(health, 100.0f);
}

TEST_F(DamageHealthTest, AHitForExactlyTheHealthSeenKillsARegeneratingPlayerEverywhere) {
  DamagePeer& alice = join("Alice");
  DamagePeer& bob = join("Bob");
  spawnAll({{&alice, Team::Delta}, {&bob, Team::Recon}});
  hit(alice, bob, 95.0f, 6);
  run(5.3);  // regenerating for about two seconds
  ks_PlayerDamageManager& own = *damageOf(bob, bob);
  ASSERT_GT(own.health, 5.0f);
  run(0.45);  // between two sends
  hit(alice, bob, damageOf(bob, alice)->health, 6);
  // The dead player's object goes 0.15 s after the death: look at it before.
  const Ref<ks_PlayerDamageManager> victim(&own);
  ASSERT_TRUE(runUntil(0.3, [&] { return !victim || victim->dead; }));
  ASSERT_TRUE(victim);
  EXPECT_FLOAT_EQ(victim->health, 0.0f);
  run(0.6);
  EXPECT_EQ(Kills(*bob.client().player(alice.actor())), 1);
  EXPECT_EQ(Deaths(*alice.client().player(bob.actor())), 1);
}

TEST_F(DamageHealthTest, TheOwnersHealthWinsWhenItsValueAndLateHitsCrossOnTheWay) {
  DamagePeer& alice = join("Alice");
  DamagePeer& bob = join("Bob");
  DamagePeer& carol = join("Carol");
  spawnAll({{&alice, Team::Delta}, {&bob, Team::Recon}, {&carol, Team::Delta}});
  hit(alice, bob, 40.0f, 6);
  run(4.0);  // regenerating now

  // Hits from two shooters keep crossing the owner's regenerated values.
  for (int i = 0; i < 6; ++i) {
    hit(i % 2 == 0 ? alice : carol, bob, 3.0f);
    run(0.37);
  }
  // A quiet stretch: the next values sent settle every copy on the owner's.
  ks_PlayerDamageManager& own = *damageOf(bob, bob);
  own.HealthRegeneration = false;
  {
    World::Scope scope(*bob.world);
    ks_EventHandler::PickUpEvent(0);
  }
  run(0.5);
  for (float health : healthEverywhere(bob)) EXPECT_NEAR(health, own.health, 1e-4f);
}

TEST_F(DamageHealthTest, ACopyLinesUpTheOwnersValueWithHitsInEitherOrder) {
  DamagePeer& alice = join("Alice");
  DamagePeer& bob = join("Bob");
  spawnAll({{&alice, Team::Delta}, {&bob, Team::Recon}});
  ks_PlayerDamageManager& copy = *damageOf(bob, alice);
  World::Scope scope(*alice.world);
  const net::MessageInfo fromBob{bob.actor(), alice.client().player(bob.actor()), 0,
                                 copy.nexoView()->viewId()};
  const net::MessageInfo fromAlice{alice.actor(), alice.client().localPlayer(), 0,
                                   copy.nexoView()->viewId()};
  auto damage = [&](float amount) {
    copy.SyncDamage(
        SyncDamageCall{amount, "Alice", 0, Vector3{0.0f}, false, 0, net::PlayerRef{alice.actor()}},
        fromAlice);
  };
  auto owner = [&](float value, std::int32_t calls) {
    copy.PickUpHealth(PickUpHealthCall{value, calls}, fromBob);
  };

  // The owner sent 90 having taken one hit; a second hit reached this copy first.
  damage(10.0f);
  damage(5.0f);
  EXPECT_FLOAT_EQ(copy.health, 85.0f);
  owner(90.0f, 1);
  EXPECT_FLOAT_EQ(copy.health, 85.0f);  // 90 with the later 5 on top

  // The owner's value counts a hit not here yet: it waits for that hit.
  owner(97.0f, 3);
  EXPECT_FLOAT_EQ(copy.health, 85.0f);
  damage(4.0f);
  EXPECT_FLOAT_EQ(copy.health, 97.0f);

  // A peer that sends no count: the value is taken as it is.
  const Value plain[] = {Value(60.0f)};
  copy.PickUpHealth(*net::decodeCall<PickUpHealthCall>(plain), fromBob);
  EXPECT_FLOAT_EQ(copy.health, 60.0f);
}

TEST_F(DamageHealthTest, ALateJoinerGetsTheOwnersHealthAndWhatIsLeftOfItsProtection) {
  DamagePeer& alice = join("Alice");
  DamagePeer& bob = join("Bob");
  spawnAll({{&alice, Team::Delta}, {&bob, Team::Recon}});
  for (auto& p : peers_) damageOf(bob, *p)->HealthRegeneration = false;
  hit(alice, bob, 30.0f);
  run(0.3);

  DamagePeer& carol = join("Carol");
  run(0.5);
  ks_PlayerDamageManager* late = damageOf(bob, carol);
  ASSERT_NE(late, nullptr);
  EXPECT_FLOAT_EQ(late->health, 70.0f);
  EXPECT_EQ(late->DamageCalls(), 1);
  EXPECT_FALSE(late->isProtectionEnable());
  hit(alice, bob, 10.0f);
  run(0.3);
  for (float health : healthEverywhere(bob)) EXPECT_FLOAT_EQ(health, 60.0f);
}

TEST_F(DamageHealthTest, AJoinerLinesUpWithTheOwnerWhenTheShooterHasLeft) {
  DamagePeer& alice = join("Alice");
  DamagePeer& bob = join("Bob");
  DamagePeer& dave = join("Dave");
  spawnAll({{&alice, Team::Delta}, {&bob, Team::Recon}, {&dave, Team::Delta}});
  for (auto& p : peers_) damageOf(bob, *p)->HealthRegeneration = false;
  hit(dave, bob, 30.0f);
  run(0.3);
  dave.client().leaveRoom();
  run(0.5);

  // Dave's buffered hit reaches the joiner with no player behind it: refused,
  // yet counted, so the owner's value still lines up.
  DamagePeer& carol = join("Carol");
  run(0.5);
  ks_PlayerDamageManager* late = damageOf(bob, carol);
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->RefusedCalls(), 1);
  EXPECT_FLOAT_EQ(late->health, 70.0f);
  hit(alice, bob, 10.0f);
  run(0.3);
  EXPECT_FLOAT_EQ(late->health, 60.0f);
  EXPECT_FLOAT_EQ(damageOf(bob, bob)->health, 60.0f);
}

TEST_F(DamageHealthTest, AHitSentToOneClientAloneDoesNotLeaveItsCopyBehind) {
  DamagePeer& alice = join("Alice");
  DamagePeer& bob = join("Bob");
  DamagePeer& carol = join("Carol");
  spawnAll({{&alice, Team::Delta}, {&bob, Team::Recon}, {&carol, Team::Delta}});
  hit(alice, bob, 30.0f);
  run(0.3);
  {
    World::Scope scope(*carol.world);
    copyOf(bob, carol)
        ->getComponent<NetworkViewComponent>()
        ->rpc("SyncDamage", alice.actor(),
              {Value(20.0f), Value(std::string("Carol")), Value(std::int32_t{0}),
               Value(Vector3{0.0f}), Value(false), Value(std::int32_t{0}),
               Value(net::PlayerRef{carol.actor()})});
  }
  run(0.3);
  EXPECT_FLOAT_EQ(damageOf(bob, alice)->health, 50.0f);
  EXPECT_FLOAT_EQ(damageOf(bob, bob)->health, 70.0f);
  // The owner's next values win once that call is older than any call's way.
  run(2.5);
  for (float health : healthEverywhere(bob)) EXPECT_FLOAT_EQ(health, damageOf(bob, bob)->health);
  hit(carol, bob, 10.0f);
  run(0.3);
  for (float health : healthEverywhere(bob)) EXPECT_FLOAT_EQ(health, damageOf(bob, bob)->health);
}

TEST_F(DamageHealthTest, SelfInflictedDeathsRaiseTheirNoticeAndCountNoKill) {
  struct Case {
    const char* what;
    bool fall;
    int text;
  };
  for (const Case& c :
       {Case{"fall", true, TextId::FellToDeath}, Case{"suicide", false, TextId::Suicide}}) {
    SCOPED_TRACE(c.what);
    peers_.clear();
    DamagePeer& alice = join("Alice");
    DamagePeer& bob = join("Bob");
    spawnAll({{&alice, Team::Delta}, {&bob, Team::Recon}});
    std::vector<DamageHud::KillLine> notices;
    World::Scope scope(*bob.world);
    engine::Subscription listening = ks_EventHandler::OnKillFeed().Connect(
        [&](const std::string& kl, const std::string& kd, const std::string& hw,
            const std::string& team, int gid, int hs) {
          notices.push_back({kl, kd, hw, team, gid, hs});
        });
    ks_PlayerDamageManager& own = *damageOf(bob, bob);
    if (c.fall)
      own.GetFallDamage(150);
    else
      own.Suicide();
    run(0.3);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].killer, "Bob");
    EXPECT_EQ(notices[0].victim, "");
    EXPECT_EQ(notices[0].how, ks_Localization::Instance()->GetText(c.text));
    EXPECT_EQ(notices[0].gunId, 5);
    EXPECT_EQ(notices[0].marker, 20);
    EXPECT_FALSE(ks_GameManager::Static(*bob.world).isAlive);
    run(0.3);
    EXPECT_EQ(Deaths(*alice.client().player(bob.actor())), 1);
    EXPECT_EQ(Kills(*alice.client().player(bob.actor())), 0);
    EXPECT_TRUE(alice.hud->kills.empty());
  }
}

TEST_F(DamageHealthTest, TheVictimRespawnsAtItsTeamsPointAfterTheRespawnTime) {
  DamagePeer& alice = join("Alice");
  DamagePeer& bob = join("Bob");
  spawnAll({{&alice, Team::Delta}, {&bob, Team::Recon}});
  float respawnTime = 0.0f;
  {
    World::Scope scope(*bob.world);
    respawnTime = ks_GameData::Instance()->PlayerRespawnTime;
  }
  hit(alice, bob, 110.0f, 6);
  run(0.3);
  EXPECT_FALSE(bob.gm().OurPlayer);
  EXPECT_EQ(bob.hud->killCams, (std::vector<bool>{true}));
  // The detached body outlives the player object and carries the countdown.
  Ref<GameObject> body = bob.world->find("YOU");
  ASSERT_TRUE(body);

  run(respawnTime - 0.6);
  EXPECT_FALSE(bob.gm().OurPlayer);
  EXPECT_EQ(bob.hud->fades, 1);
  run(0.5);
  ASSERT_TRUE(bob.gm().OurPlayer);
  EXPECT_FALSE(body);
  EXPECT_EQ(bob.hud->killCams, (std::vector<bool>{true, false}));
  const Vector3 at = bob.gm().OurPlayer->transform().position();
  EXPECT_LT(std::hypot(at.x - kReconSpawn.x, at.z - kReconSpawn.z), 1.0f);
  ks_PlayerDamageManager& fresh = *damageOf(bob, bob);
  EXPECT_FLOAT_EQ(fresh.health, 100.0f);
  EXPECT_FALSE(fresh.dead);
  EXPECT_TRUE(fresh.isProtectionEnable());
  run(0.5);
  EXPECT_TRUE(copyOf(bob, alice));
}

}  // namespace
}  // namespace zorn::game::testing
