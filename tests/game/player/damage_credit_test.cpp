// Who is credited: bot kills of players counted once, on the master; fire
// left by a player's fire bomb hurting in the thrower's name.

#include "tests/game/player/damage_fixture.h"

namespace zorn::game::testing {
namespace {

class DamageCreditTest : public DamageFixture {
 protected:
  // A bot's hit dealt on the master's client on its copy of `victim`.
  void BotHit(DamagePeer& master, DamagePeer& victim, float damage, const std::string& bot) {
    World::Scope scope(*master.world);
    // Actor and Direction stay at their defaults, unlike in the fixture's hit(): the bot is known
    // by its name and cause alone.
    ks_OnDamageInfo info;
    info.Damage = damage;
    info.From = bot;
    info.Cause = DamageCause::Bot;
    info.GunID = 0;
    damageOf(victim, master)->GetDamage(info);
  }
  // Reads the score as this peer's client holds it, so comparing peers also checks that the score
  // has reached them.
  int TeamScore(DamagePeer& peer, Team team) {
    return PlayerProperties::GetRoomScore(*peer.client().currentRoom(), team);
  }
  int FireWeapon(DamagePeer& peer) {
    World::Scope scope(*peer.world);
    return ks_PlayerDamageManager::FireAreaWeaponID(*ks_GameData::Instance());
  }
};

// One row per position of the victim: on another client in either team, or the master's own
// player, where the client that deals the hit also owns the victim.
struct BotKillCase {
  const char* name;
  int victim;  // index among master, a, b
  Team victimTeam;
  Team scoring;
};

TEST_F(DamageCreditTest, ABotsKillIsCountedOnceOnTheMasterWithAPointForTheBotsTeam) {
  for (const BotKillCase& c :
       {BotKillCase{"Recon victim", 1, Team::Recon, Team::Delta},
        BotKillCase{"Delta victim", 2, Team::Delta, Team::Recon},
        BotKillCase{"the master's own player", 0, Team::Delta, Team::Recon}}) {
    SCOPED_TRACE(c.name);
    peers_.clear();
    DamagePeer& master = join("Master");
    DamagePeer& a = join("A");
    DamagePeer& b = join("B");
    DamagePeer* all[] = {&master, &a, &b};
    std::vector<std::pair<DamagePeer*, Team>> teams = {
        {&master, Team::Delta}, {&a, Team::Recon}, {&b, Team::Delta}};
    teams[c.victim].second = c.victimTeam;
    spawnAll(teams);
    DamagePeer& victim = *all[c.victim];
    std::vector<std::string> lines;
    // Declared after lines and so destroyed before it, since the handler writes to lines by
    // reference. Both end with the table row, ahead of the next peers_.clear().
    engine::Subscription listening;
    {
      World::Scope scope(*victim.world);
      listening = ks_EventHandler::OnKillFeed().Connect(
          [&](const std::string& killer, const std::string& killed, const std::string&,
              const std::string&, int, int) { lines.push_back(killer + " > " + killed); });
    }
    // Four hits of 26 make 104: three leave 22 health, the fourth kills. "Bot 2" has no entry in
    // the stub's teams, so BotTeam() returns nothing for it, and the kill must still count.
    for (int i = 0; i < 4; ++i) BotHit(master, victim, 26.0f, "Bot 2");
    run(0.6);
    EXPECT_EQ(Deaths(victim.player()), 1);
    // Comparing the whole list also catches a kill that was counted twice.
    EXPECT_EQ(master.bots->kills, (std::vector<std::string>{"Bot 2"}));
    EXPECT_TRUE(a.bots->kills.empty());
    EXPECT_TRUE(b.bots->kills.empty());
    for (DamagePeer* peer : all) {
      EXPECT_EQ(TeamScore(*peer, c.scoring), 1) << peer->nickname;
      // The other team's score must stay 0, so a point booked to the victim's own side fails here.
      EXPECT_EQ(TeamScore(*peer, c.scoring == Team::Delta ? Team::Recon : Team::Delta), 0)
          << peer->nickname;
    }
    EXPECT_EQ(lines.size(), 1u);  // the victim's own notice stays
  }
}

// With teams a bot that fells its own side's player (its blast) earns no kill.
struct BotSideCase {
  const char* name;
  const char* mode;
  Team botTeam;
  bool credited;
};

TEST_F(DamageCreditTest, ABotIsCreditedOnlyForAnEnemysDeath) {
  for (const BotSideCase& c : {BotSideCase{"DM enemy", "DM", Team::Delta, true},
                               BotSideCase{"DM team mate", "DM", Team::Recon, false},
                               BotSideCase{"CTF team mate", "CTF", Team::Recon, false},
                               BotSideCase{"TDM team mate", "TDM", Team::Recon, false},
                               BotSideCase{"FFA", "FFA", Team::None, true}}) {
    SCOPED_TRACE(c.name);
    peers_.clear();
    // The first join makes the room, so the mode is given here; A enters the room that already
    // exists.
    DamagePeer& master = join("Master", {{"GameMode", c.mode}});
    DamagePeer& a = join("A");
    const bool ffa = std::string(c.mode) == "FFA";
    spawnAll({{&master, ffa ? Team::All : Team::Delta}, {&a, ffa ? Team::All : Team::Recon}});
    // Recorded before the first hit, because the bot's side is looked up by name when its kill is
    // judged.
    master.bots->teams["Bot 4"] = c.botTeam;
    for (int i = 0; i < 4; ++i) BotHit(master, a, 26.0f, "Bot 4");
    run(0.6);
    // The death counts in all five rows; only the credit to the bot depends on the sides.
    EXPECT_EQ(Deaths(a.player()), 1);
    EXPECT_EQ(master.bots->kills,
              c.credited ? std::vector<std::string>{"Bot 4"} : std::vector<std::string>{});
    // No row gives a team point: four are not team deathmatch, and in the TDM row the bot fells
    // its own side's player.
    EXPECT_EQ(TeamScore(master, Team::Delta) + TeamScore(master, Team::Recon), 0);
  }
}

TEST_F(DamageCreditTest, OutsideTeamDeathmatchABotKillScoresNoTeamPoint) {
  DamagePeer& master = join("Master", {{"GameMode", "FFA"}});
  DamagePeer& a = join("A");
  spawnAll({{&master, Team::All}, {&a, Team::All}});
  for (int i = 0; i < 4; ++i) BotHit(master, a, 26.0f, "Bot 5");
  run(0.6);
  EXPECT_EQ(master.bots->kills, (std::vector<std::string>{"Bot 5"}));
  EXPECT_EQ(TeamScore(master, Team::Delta) + TeamScore(master, Team::Recon), 0);
}

struct FireCase {
  const char* name;
  bool fireWeapon;
  float damage;
  bool taken;
};

TEST_F(DamageCreditTest, TheVictimsClientMayBurnItsPlayerInTheThrowersNameWithinTheFireWeapon) {
  DamagePeer& thrower = join("Thrower");
  DamagePeer& victim = join("Victim");
  spawnAll({{&thrower, Team::Delta}, {&victim, Team::Recon}});
  // Regeneration is switched off on both clients' copies, or health would creep up between rows
  // and miss the exact values compared below.
  for (auto& p : peers_) damageOf(victim, *p)->HealthRegeneration = false;
  const int fire = FireWeapon(victim);
  ASSERT_GE(fire, 0);
  // Goes from 100 to 70 in the first row and stays there, since the other two rows must be
  // refused.
  float expected = 100.0f;
  for (const FireCase& c : {FireCase{"fire within its damage", true, 30.0f, true},
                            FireCase{"another weapon", false, 10.0f, false},
                            FireCase{"above the fire weapon's damage", true, 41.0f, false}}) {
    SCOPED_TRACE(c.name);
    {
      World::Scope scope(*victim.world);
      ks_OnDamageInfo info;
      info.From = "Thrower";
      info.Cause = DamageCause::Player;
      info.GunID = c.fireWeapon ? fire : 0;
      ks_PlayerDamageManager* own = damageOf(victim, victim);
      // The first hit lands at once and the next would come 100 s later; cancelling straight away
      // leaves exactly one hit per row.
      own->DoRepetingDamage(static_cast<int>(c.damage), 100.0f, &info);
      own->CancelRepetingDamage();
    }
    run(0.4);
    if (c.taken) expected -= c.damage;
    // The values come in join order, thrower then victim. Both must match, so a refused hit may
    // not lower health on either client.
    EXPECT_EQ(healthEverywhere(victim), (std::vector<float>{expected, expected}));
  }
}

TEST_F(DamageCreditTest, ABotsFireKillIsTheBotsAndCountedOnTheMaster) {
  DamagePeer& master = join("Master");
  DamagePeer& victim = join("Victim");
  spawnAll({{&master, Team::Recon}, {&victim, Team::Delta}});
  {
    World::Scope scope(*victim.world);
    ks_OnDamageInfo info;
    info.From = "Bot 8";
    info.Cause = DamageCause::Bot;
    info.GunID = ks_PlayerDamageManager::FireAreaWeaponID(*ks_GameData::Instance());
    // Hits of 40 every half second take health from 100 to 60, to 20 and to death with the third,
    // about one second in; the 2 s run leaves time for the news to reach the master.
    damageOf(victim, victim)->DoRepetingDamage(40, 0.5f, &info);
  }
  run(2.0);
  EXPECT_EQ(Deaths(victim.player()), 1);
  // The fatal tick happened on the victim's client, yet the kill is recorded by the master's
  // statistics.
  EXPECT_EQ(master.bots->kills, (std::vector<std::string>{"Bot 8"}));
  EXPECT_EQ(TeamScore(master, Team::Recon), 1);
}

TEST_F(DamageCreditTest, AKillCountsForTheShootersActorAndATeamKillEarnsNothing) {
  const net::Hashtable room{{"GameMode", "TDM"}, {"RoomFrienlyFire", true}};
  DamagePeer& master = join("Master", room);
  DamagePeer& a = join("A", room);
  DamagePeer& b = join("B", room);
  spawnAll({{&master, Team::Recon}, {&a, Team::Delta}, {&b, Team::Delta}});
  auto shoot = [&](DamagePeer& shooter, DamagePeer& victim) {
    World::Scope scope(*shooter.world);
    ks_OnDamageInfo info;
    // Five hits of 24 make 120. Four would add up to only 96 and leave the victim alive with 4.
    info.Damage = 24.0f;  // the weapon's own, as the clients check
    // Actor is not filled in here, unlike in the fixture's hit(); within the info only the
    // nickname names the shooter.
    info.From = shooter.client().localPlayer()->nickName;
    info.Cause = DamageCause::Player;
    info.GunID = 0;
    for (int hit = 0; hit < 5; ++hit) damageOf(victim, shooter)->GetDamage(info);
  };
  // With friendly fire on a team mate dies, but the killer gains nothing.
  shoot(a, b);
  run(1.0);
  EXPECT_EQ(Deaths(b.player()), 1);
  // The death above is counted all the same: friendly fire withholds the killer's kill and the
  // team's point, not the victim's death.
  EXPECT_EQ(Kills(a.player()), 0);
  EXPECT_EQ(TeamScore(master, Team::Delta), 0);
  // An enemy's kill counts once, for the actor that sent it.
  shoot(master, a);
  run(1.0);
  EXPECT_EQ(Deaths(a.player()), 1);
  EXPECT_EQ(Kills(master.player()), 1);
  EXPECT_EQ(TeamScore(master, Team::Recon), 1);
}

}  // namespace
}  // namespace zorn::game::testing
