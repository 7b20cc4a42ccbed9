// Hits on a player travel as one damage call to every client's copy: the
// same health everywhere, one death, one kill credit, and forged calls refused.

#include <cmath>
#include <limits>

#include "tests/game/player/damage_fixture.h"

namespace zorn::game::testing {
namespace {

class DamageSyncTest : public DamageFixture {};

TEST_F(DamageSyncTest, BodyShotAndHeadshotLeaveTheSameHealthOnEveryCopy) {
  struct Case {
    const char* part;
    float expected;  // 24 (weapon 0) plus the part's added value
    bool head;
  };
  // Weapon 0's 24 grows by 5 for the chest and 30 for the head and stays 24 for the leg, so 100
  // drops to 71, 46 and 76.
  for (const Case& c : {Case{"Chest", 100.0f - 29.0f, false}, Case{"Head", 100.0f - 54.0f, true},
                        Case{"LeftLeg", 100.0f - 24.0f, false}}) {
    SCOPED_TRACE(c.part);
    // Each case joins new peers, so health and the hit marker counts do not carry over from the
    // case before.
    peers_.clear();
    DamagePeer& alice = join("Alice");
    DamagePeer& bob = join("Bob");
    DamagePeer& carol = join("Carol");
    spawnAll({{&alice, Team::Delta}, {&bob, Team::Recon}, {&carol, Team::Delta}});

    // The shot lands on Alice's copy of Bob, not on Bob's own object. What the other clients show
    // can only have come from the call her copy sends.
    Ref<GameObject> copy = copyOf(bob, alice);
    ASSERT_TRUE(copy);
    engine::Transform* part = copy->transform().findDeep(c.part);
    ASSERT_NE(part, nullptr);
    Ref<ks_BodyPart> box = part->gameObject().getComponent<ks_BodyPart>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->TakeHeatShot, c.head);
    {
      World::Scope scope(*alice.world);
      // Only the weapon's base damage goes in. The body part adds its own share before the hit is
      // sent, so passing 29 for the chest would count the 5 twice.
      box->GetDamage(24.0f, "Alice", DamageCause::Player, Vector3{6.0f, 1.0f, 0.0f}, 0);
    }
    run(0.3);
    for (float health : healthEverywhere(bob)) EXPECT_FLOAT_EQ(health, c.expected);
    // Carol neither shot nor was hit, so the name on her copy shows that the call carries its
    // shooter.
    EXPECT_EQ(damageOf(bob, carol)->m_LastShot, "Alice");
    EXPECT_EQ(alice.hud->hitMarkers, 1);
    EXPECT_EQ(carol.hud->hitMarkers, 0);
  }
}

TEST_F(DamageSyncTest, TwoLethalHitsInOneFrameKillOnceAndCreditOnce) {
  DamagePeer& alice = join("Alice");
  DamagePeer& bob = join("Bob");
  DamagePeer& carol = join("Carol");
  spawnAll({{&alice, Team::Delta}, {&bob, Team::Recon}, {&carol, Team::Delta}});

  // Two shooters each see their hit kill; the server's order decides one.
  hit(alice, bob, 110.0f, 6);  // Longbow Sniper: 95 and the head's 30 at most
  // 110 is more than the full 100 health, so any one of the three hits kills, and less than the
  // 125 this weapon can reach, so it is not out of range. All three are dealt before the network
  // runs again, while no shooter knows of another's hit.
  hit(carol, bob, 110.0f, 6);
  hit(alice, bob, 110.0f, 6);
  run(0.5);

  for (auto& p : peers_) {
    ks_PlayerDamageManager* dm = damageOf(bob, *p);
    if (dm == nullptr) continue;  // already removed on that client
    EXPECT_TRUE(dm->dead);
    EXPECT_FLOAT_EQ(dm->health, 0.0f);
  }
  run(0.5);
  // Kills are read on the victim's client and deaths on a shooter's, so the test sees the values
  // as they travelled, not just as they were set locally.
  const int aliceKills = Kills(*bob.client().player(alice.actor()));
  const int carolKills = Kills(*bob.client().player(carol.actor()));
  // Which shooter wins depends on the order of arrival, so only the sum is fixed.
  EXPECT_EQ(aliceKills + carolKills, 1);
  EXPECT_EQ(Deaths(*alice.client().player(bob.actor())), 1);
  EXPECT_EQ(alice.hud->kills.size() + carol.hud->kills.size(), 1u);
  // The player object is gone everywhere; the local body counts down to respawn.
  for (auto& p : peers_) EXPECT_FALSE(copyOf(bob, *p)) << p->nickname;
}

// The feed shows its headshot icon for marker 1 only: a headshot line must
// carry it, a body shot must not.
TEST_F(DamageSyncTest, AHeadshotKillLineCarriesTheHeadshotMarker) {
  struct Case {
    bool head;
    int marker;
  };
  for (const Case& c : {Case{false, 30}, Case{true, kKillFeedHeadshotMarker}}) {
    SCOPED_TRACE(c.head);
    peers_.clear();
    DamagePeer& alice = join("Alice", {{"GameMode", "TDM"}});
    DamagePeer& bob = join("Bob");
    spawnAll({{&alice, Team::Delta}, {&bob, Team::Recon}});
    {
      World::Scope scope(*alice.world);
      ks_PlayerDamageManager* dm = damageOf(bob, alice);
      ASSERT_NE(dm, nullptr);
      // Filled in by hand because the headshot flag varies here, while hit() is given only
      // shooter, victim, damage and weapon.
      ks_OnDamageInfo info;
      info.Damage = 110.0f;
      info.From = alice.nickname;
      info.Cause = DamageCause::Player;
      info.isHeadShot = c.head;
      info.GunID = 6;
      // Direction holds the shooter's position in the world, not a unit vector.
      info.Direction = alice.gm().OurPlayer->transform().position();
      info.Actor = alice.actor();
      dm->GetDamage(info);
    }
    run(0.6);
    EXPECT_EQ(Kills(*bob.client().player(alice.actor())), 1);
    ASSERT_EQ(alice.hud->kills.size(), 1u);
    EXPECT_EQ(alice.hud->kills[0].marker, c.marker);
  }
}

TEST_F(DamageSyncTest, AHitLargerThanTheHealthLeftStopsAtZeroAndNamesItsShooter) {
  DamagePeer& alice = join("Alice");
  DamagePeer& bob = join("Bob");
  DamagePeer& carol = join("Carol");
  spawnAll({{&alice, Team::Delta}, {&bob, Team::Recon}, {&carol, Team::Delta}});

  // Carol deals 80 of the 100, yet the kill goes to Alice: credit follows the hit that brings
  // health to zero, not the larger share. Her 30 against the 20 left would give -10, which must
  // stop at 0.
  hit(carol, bob, 80.0f, 6);
  run(0.3);
  for (float health : healthEverywhere(bob)) EXPECT_FLOAT_EQ(health, 20.0f);
  hit(alice, bob, 30.0f, 0);
  // Kept short on purpose: a dead player's object is removed 0.15 s after the death, and the
  // checks below need every copy still there.
  run(0.1);
  for (auto& p : peers_) {
    ks_PlayerDamageManager* dm = damageOf(bob, *p);
    ASSERT_NE(dm, nullptr);
    EXPECT_FLOAT_EQ(dm->health, 0.0f);
    EXPECT_TRUE(dm->dead);
    EXPECT_EQ(dm->m_LastShot, "Alice");
  }
  // Gives the death time to be counted and the kill credited before the scores and the feed are
  // read.
  run(0.5);
  EXPECT_EQ(Kills(*bob.client().player(alice.actor())), 1);
  EXPECT_EQ(Kills(*bob.client().player(carol.actor())), 0);
  ASSERT_EQ(alice.hud->kills.size(), 1u);
  const DamageHud::KillLine& line = alice.hud->kills[0];
  EXPECT_EQ(line.killer, "Alice");
  EXPECT_EQ(line.victim, "Bob");
  EXPECT_EQ(line.team, "Delta");
  EXPECT_EQ(line.gunId, 0);
  EXPECT_EQ(line.marker, 30);
  EXPECT_NE(line.how.find("[Kestrel Carbine]"), std::string::npos) << line.how;
  // Score: the game data's reward for one kill.
  int reward = 0;
  {
    // The game data is looked up through the current world, so Alice's has to be in scope.
    World::Scope scope(*alice.world);
    reward = ks_GameData::Instance()->ScoreReward.ScorePerKill;
  }
  // Without this, a reward of 0 would let the score check below pass even if no score had been
  // given.
  EXPECT_GT(reward, 0);
  EXPECT_EQ(PlayerProperties::GetPlayerScore(*bob.client().player(alice.actor())), reward);
}

TEST_F(DamageSyncTest, SpawnProtectionBlocksBulletsFallsAndSuicideWhileTheHudCountsDown) {
  DamagePeer& alice = join("Alice");
  DamagePeer& bob = join("Bob");
  // The false leaves spawn protection running. Tests that omit it can hurt a player straight after
  // the spawn.
  spawnAll({{&alice, Team::Delta}, {&bob, Team::Recon}}, false);

  ks_PlayerDamageManager* own = damageOf(bob, bob);
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->isProtectionEnable());
  hit(alice, bob, 20.0f);
  {
    // Falls and suicide start on the player's own object, so they run in Bob's world, unlike the
    // bullet, which starts on Alice's copy.
    World::Scope scope(*bob.world);
    own->GetFallDamage(40);
    own->Suicide();
  }
  run(0.5);
  for (float health : healthEverywhere(bob)) EXPECT_FLOAT_EQ(health, 100.0f);
  // Full health alone could hide a hit that was counted and then ignored. Zero calls shows that
  // the blocked ones never entered the owner's count.
  EXPECT_EQ(own->DamageCalls(), 0);

  run(3.0);
  // One entry per step. If copies reported as well, two players would put six entries on each HUD
  // instead of three.
  EXPECT_EQ(bob.hud->spawnCounts, (std::vector<int>{2, 1, 0}));
  // Only the own player's countdown reaches a client's HUD.
  EXPECT_EQ(alice.hud->spawnCounts, (std::vector<int>{2, 1, 0}));
  EXPECT_FALSE(own->isProtectionEnable());
  hit(alice, bob, 20.0f);
  run(0.3);
  for (float health : healthEverywhere(bob)) EXPECT_FLOAT_EQ(health, 80.0f);
}

TEST_F(DamageSyncTest, WithFriendlyFireOffATeamMateHitSendsNothing) {
  DamagePeer& alice = join("Alice");
  DamagePeer& bob = join("Bob");
  spawnAll({{&alice, Team::Delta}, {&bob, Team::Delta}});

  // The player sync clears the flag on a team mate's copy when the room has no friendly fire.
  damageOf(bob, alice)->DamageEnabled = false;
  hit(alice, bob, 20.0f);
  run(0.3);
  for (float health : healthEverywhere(bob)) EXPECT_FLOAT_EQ(health, 100.0f);
  // The flag was cleared on Alice's copy only, and Bob's own object would still take the hit. A
  // count of zero therefore shows that the shooter's side stopped it before sending.
  EXPECT_EQ(damageOf(bob, bob)->DamageCalls(), 0);

  damageOf(bob, alice)->DamageEnabled = true;  // friendly fire on: an enemy hit
  hit(alice, bob, 20.0f);
  run(0.3);
  for (float health : healthEverywhere(bob)) EXPECT_FLOAT_EQ(health, 80.0f);
}

TEST_F(DamageSyncTest, ForgedDamageCallsAreRefusedOnEveryCopy) {
  DamagePeer& alice = join("Alice");
  DamagePeer& bob = join("Bob");
  DamagePeer& carol = join("Carol");
  spawnAll({{&alice, Team::Delta}, {&bob, Team::Recon}, {&carol, Team::Delta}});
  // Every ordered comparison with NaN is false, so a check that only asks whether damage is below
  // zero or above the limit would let it through.
  const float nan = std::numeric_limits<float>::quiet_NaN();

  struct Case {
    const char* what;
    float damage;
    const char* killer;
    std::int32_t cause;
    std::int32_t weapon;
  };
  // The values are bent one way or another from a plain 20 damage shot with weapon 0. For scale,
  // 200 is far above that weapon's 24 plus 30 for the head.
  const Case cases[] = {
      {"someone else's name", 20.0f, "Alice", 0, 0},  // Carol sends as Alice
      {"not a number", nan, "Carol", 0, 0},
      {"negative", -20.0f, "Carol", 0, 0},
      {"more than the weapon deals", 200.0f, "Carol", 0, 0},
      {"unknown weapon", 20.0f, "Carol", 0, 57},
      {"unknown cause", 20.0f, "Carol", 2, 0},
      {"bot damage from a client", 20.0f, "Bot 1", 1, 0},
      {"fall damage for another player", 20.0f, "Carol", 4, 103},
  };
  // Calling through the view skips GetDamage and whatever it checks on the sending side, so the
  // refusal has to come from the copies that receive the call.
  Ref<NetworkViewComponent> view = copyOf(bob, carol)->getComponent<NetworkViewComponent>();
  int expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      World::Scope scope(*carol.world);
      // Sent through the server to all clients, Carol included, so her own copy has to refuse it
      // as well.
      view->rpc(
          "SyncDamage", net::RpcTarget::AllBufferedViaServer,
          {Value(c.damage), Value(std::string(c.killer)), Value(c.cause), Value(Vector3{0.0f}),
           Value(false), Value(c.weapon), Value(net::PlayerRef{alice.actor()})});
    }
    run(0.3);
    // The peers stay joined for all rows, so the refusal counts add up: 1 after the first row, 8
    // after the last.
    ++expected;
    for (auto& p : peers_) {
      EXPECT_FLOAT_EQ(damageOf(bob, *p)->health, 100.0f) << p->nickname;
      EXPECT_EQ(damageOf(bob, *p)->RefusedCalls(), expected) << p->nickname;
    }
  }
  EXPECT_TRUE(h_.log.contains("Remote call SyncDamage from actor"));

  // A malformed call (too few arguments) is refused the same way.
  {
    World::Scope scope(*carol.world);
    // One argument where the call takes seven, so it cannot be decoded into a damage call at all.
    // It still has to raise the refusal count.
    view->rpc("SyncDamage", net::RpcTarget::AllViaServer, {Value(20.0f)});
  }
  run(0.3);
  EXPECT_EQ(damageOf(bob, alice)->RefusedCalls(), expected + 1);

  // Carol's own shot in range still counts.
  hit(carol, bob, 20.0f);
  run(0.3);
  // 100 - 20 = 80: the refused calls took nothing, and they do not shut out a later valid hit from
  // the same sender.
  for (float health : healthEverywhere(bob)) EXPECT_FLOAT_EQ(health, 80.0f);
}

TEST_F(DamageSyncTest, HealthCallsFromAnyoneButTheOwnerAreRefused) {
  DamagePeer& alice = join("Alice");
  DamagePeer& bob = join("Bob");
  spawnAll({{&alice, Team::Delta}, {&bob, Team::Recon}});
  hit(alice, bob, 50.0f, 6);
  run(0.3);

  Ref<NetworkViewComponent> view = copyOf(bob, alice)->getComponent<NetworkViewComponent>();
  {
    World::Scope scope(*alice.world);
    // Others leaves out the sender, so Bob's object gets this call, and the next one goes to him
    // alone. That makes the two refusals counted below.
    view->rpc("PickUpHealth", net::RpcTarget::Others, {Value(100.0f)});
    view->rpc("RpcSyncHealth", bob.actor(), {Value(100.0f)});
  }
  run(0.3);
  // Too little time has passed for regeneration, which waits about 3.5 s after a hit, so anything
  // above 50 would have come from the forged calls.
  EXPECT_FLOAT_EQ(damageOf(bob, bob)->health, 50.0f);
  EXPECT_EQ(damageOf(bob, bob)->RefusedCalls(), 2);
  EXPECT_TRUE(h_.log.contains("Remote call PickUpHealth from actor"));
}

class DamageSyncTeamScoreTest : public DamageFixture {};

TEST_F(DamageSyncTeamScoreTest, ATeamDeathmatchKillRaisesTheKillersTeamScoreByOne) {
  struct Case {
    const char* mode;
    int team1;
    int team2;
  };
  // Only TDM keeps a team score here. In the other two modes both teams stay at 0, while the
  // killer's own kill is still counted in all three.
  for (const Case& c : {Case{"TDM", 1, 0}, Case{"FFA", 0, 0}, Case{"DM", 0, 0}}) {
    SCOPED_TRACE(c.mode);
    peers_.clear();
    DamagePeer& alice = join("Alice", {{"GameMode", c.mode}});
    DamagePeer& bob = join("Bob");
    spawnAll({{&alice, Team::Delta}, {&bob, Team::Recon}});
    hit(alice, bob, 110.0f, 6);
    run(0.6);
    // The room is read on the victim's client, so the score must have reached a peer other than
    // the killer.
    const net::Room* room = bob.client().currentRoom();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(PlayerProperties::GetRoomScore(*room, Team::Delta), c.team1);
    EXPECT_EQ(PlayerProperties::GetRoomScore(*room, Team::Recon), c.team2);
    EXPECT_EQ(Kills(*bob.client().player(alice.actor())), 1);
  }
}

class DamageSyncLossTest : public DamageFixture {
 protected:
  DamageSyncLossTest() : DamageFixture(0.25) {}
};

TEST_F(DamageSyncLossTest, AKillIsCreditedOnceAndTheDeathCountedOnceWhenPacketsAreLost) {
  DamagePeer& alice = join("Alice");
  DamagePeer& bob = join("Bob");
  DamagePeer& carol = join("Carol");
  spawnAll({{&alice, Team::Delta}, {&bob, Team::Recon}, {&carol, Team::Delta}});

  // Six hits of 40 make 240 damage against 100 health. The third one to arrive kills (120), and
  // the rest, from either shooter, must not add a second kill or death.
  for (int i = 0; i < 3; ++i) {
    hit(alice, bob, 40.0f, 6);
    hit(carol, bob, 40.0f, 6);
    run(1.0 / 60.0);
  }
  // Longer than in the tests without loss, to leave time for lost packets to be sent again.
  run(1.5);
  // Each shooter's kills are read on the other shooter's client.
  const int aliceKills = Kills(*carol.client().player(alice.actor()));
  const int carolKills = Kills(*alice.client().player(carol.actor()));
  EXPECT_EQ(aliceKills + carolKills, 1);
  for (auto& p : peers_) EXPECT_EQ(Deaths(*p->client().player(bob.actor())), 1) << p->nickname;
  // Proves that packets really were lost and resent; otherwise the counts above would say nothing
  // about loss.
  EXPECT_GT(h_.network.stats().packetsResent, 0u);
}

}  // namespace
}  // namespace zorn::game::testing
