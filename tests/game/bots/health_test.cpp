// The bot's health over three clients: hits travel as one call every client
// applies, the team rule of the mode, kill credit to exactly the killer,
// refusal of forged calls, repeating fire damage, and what a joiner learns.

#include <gtest/gtest.h>

#include <map>

#include "game/bots/BotTemplate.h"
#include "game/bots/ks_AIHitBox.h"
#include "game/bots/ks_AIShooterHealth.h"
#include "game/core/LocalKillInfo.h"
#include "game/core/ks_ObjectPooling.h"
#include "game/match/MatchParts.h"
#include "game/match/PlayerProperties.h"
#include "game/weapons/ks_Bullet.h"
#include "platform/engine/subscription.h"
#include "platform/engine/transient.h"
#include "tests/game/bots/bot_fixture.h"

namespace zorn::game::testing {
namespace {

constexpr const char* kProbeBot = "ProbeBot";

// What one client credited: bot kills asked of the bot statistics, kill-feed
// lines and local kill pop-ups raised here.
struct Credits : engine::Component, IBotKills {
  // Names in the order they were reported. A bot credited twice appears twice, which is how the
  // tests notice double credit.
  std::vector<std::string> botKills;
  int feedLines = 0;
  // Killer and killed of each kill-feed line.
  std::vector<std::pair<std::string, std::string>> lines;
  int localKills = 0;
  // Both subscriptions are members because their handlers capture this and so belong to the
  // component's lifetime.
  engine::Transient<engine::Subscription> feed;
  engine::Transient<engine::Subscription> kill;
  // Connects to the handler of the component's own world, so each client's object counts what was
  // raised on that client and not elsewhere.
  void awake() override {
    *feed = ks_EventHandler::Of(world()).OnKillFeed.Connect(
        [this](const std::string& kl, const std::string& kd, const std::string&, const std::string&,
               int, int) {
          ++feedLines;
          lines.emplace_back(kl, kd);
        });
    *kill =
        ks_EventHandler::Of(world()).OnKill.Connect([this](const LocalKillInfo&) { ++localKills; });
  }
  void SetBotKill(const std::string& name) override { botKills.push_back(name); }
};

// Counts the death calls a bot copy receives (in place of the agent's handler).
struct DestroyProbe : engine::Component {
  int calls = 0;
  // Looks up the network view without a null check, so the probe can only be added to an object
  // that already has one.
  void awake() override {
    getComponent<NetworkViewComponent>()->addMethod(
        "DestroyRpc", [this](std::span<const net::Value>, const net::MessageInfo&) { ++calls; });
  }
};

class BotHealth : public BotFixture {
 protected:
  // Set in the constructor because join copies sceneExtras when it registers the scene; a later
  // change would not reach clients that have already joined.
  BotHealth() {
    sceneExtras = [this](World& world, BotPeer& peer) {
      // Keyed by the peer's address, so a test can ask what one particular client credited.
      credits[&peer] = world.createObject("Credits")->addComponent<Credits>();
      world.registerTemplate(kProbeBot, [](GameObject& root) {
        // The probe comes last: its awake needs the network view, and its DestroyRpc has to take
        // the place of the agent's.
        AssembleBot(root, Team::Recon, {BuiltInBotGun()});
        root.addComponent<DestroyProbe>();
      });
    };
  }

  // A (master, Delta), B (Delta) and C (Recon), each with a player; a Recon
  // victim and a Delta killer bot.
  void SetUpMatch(const std::string& mode = "TDM", bool friendlyFire = false) {
    // The first peer creates the room, so its properties, mode and friendly fire, hold for the two
    // that join after it.
    join("A", {{"GameMode", mode}, {"RoomFrienlyFire", friendlyFire}});
    join("B");
    join("C");
    spawnPlayer(peer(0), Team::Delta, Vector3{-6.0f, 1.0f, -6.0f});
    spawnPlayer(peer(1), Team::Delta, Vector3{-6.0f, 1.0f, 6.0f});
    spawnPlayer(peer(2), Team::Recon, Vector3{6.0f, 1.0f, 6.0f});
    // spawnBot returns the master's object, so victim and killer are peer 0's instances. Other
    // clients' copies have to be fetched with copyOf.
    victim = spawnBot(kProbeBot, Vector3{0.0f, 0.0f, 4.0f}, "Victim");
    killer = spawnBot(kBotDeltaTemplate, Vector3{4.0f, 0.0f, -6.0f}, "Killer");
    ASSERT_TRUE(victim && killer);
    // Each client has its own agent component, so it is switched off on each copy; otherwise the
    // bots could move or shoot during a test.
    for (auto& p : peers_) {
      // The agents' own decisions stay out of these tests.
      for (const Ref<GameObject>& bot : {copyOf(*p, victim), copyOf(*p, killer)})
        bot->getComponent<ks_AIShooterAgent>()->setEnabled(false);
    }
  }

  // Gives an empty reference when the client no longer has the bot. Callers that dereference the
  // result at once rely on the copy still being there.
  Ref<ks_AIShooterHealth> HealthOn(BotPeer& p, const Ref<GameObject>& bot) {
    Ref<GameObject> copy = copyOf(p, bot);
    return copy ? copy->getComponent<ks_AIShooterHealth>() : Ref<ks_AIShooterHealth>();
  }
  // The id is the same on each client, so it can be taken from any copy and sent in a call.
  std::int32_t ViewOf(const Ref<GameObject>& object) {
    return object->getComponent<NetworkViewComponent>()->viewId();
  }
  // Player `who`'s property as the master client sees it.
  int Kills(BotPeer& who) {
    // Read on the master and not on the player's own client, so a credit shows up here only after
    // it has travelled through the room.
    return PlayerProperties::GetKills(*peer(0).client().player(who.actor()));
  }
  int Score(BotPeer& who) {
    return PlayerProperties::GetPlayerScore(*peer(0).client().player(who.actor()));
  }
  int TeamScore(Team team) {
    return PlayerProperties::GetRoomScore(*peer(0).client().currentRoom(), team);
  }
  // The ASSERT leaves just this helper, not the calling test, so the checks after the call still
  // run.
  void ExpectDeadEverywhere() {
    for (auto& p : peers_) {
      SCOPED_TRACE(p->nickname);
      Ref<ks_AIShooterHealth> health = HealthOn(*p, victim);
      ASSERT_TRUE(health);
      EXPECT_TRUE(health->dead());
      // Below 1 and not equal to 0, because a last hit larger than the remaining health may take
      // the value under zero.
      EXPECT_LT(health->Health, 1);
      EXPECT_EQ(copyOf(*p, victim)->name(), "Victim (die)");
    }
  }

  std::map<BotPeer*, Ref<Credits>> credits;
  Ref<GameObject> victim;
  Ref<GameObject> killer;
};

TEST_F(BotHealth, APlayersHeadshotKillsTheBotEverywhereAndCreditsOnlyThatPlayer) {
  SetUpMatch();
  BotPeer& b = peer(1);
  {
    World::Scope scope(*b.world);
    Ref<ks_AIHitBox> head;
    for (const Ref<ks_AIHitBox>& box : copyOf(b, victim)->getComponentsInChildren<ks_AIHitBox>())
      if (box->isHead) head = box;
    // Stops here if no box is marked as the head, as the call below dereferences it.
    ASSERT_TRUE(head);
    // A head box turns any hit into 100: a kill at full health.
    head->DoDamage(5, "Kestrel Carbine", b.player->transform().position(),
                   ks_GameManager::Static(*b.world).m_view, false, Team::Delta);
  }
  run(0.5);
  ExpectDeadEverywhere();
  EXPECT_EQ(Kills(b), 1);
  // 50 for the kill and 25 for the headshot. The fire test further down earns the 50 alone.
  EXPECT_EQ(Score(b), 50 + 25);
  // The headshot count is kept by the killer's own match manager, so it is read from B's world and
  // not from the room.
  EXPECT_EQ(peer(1).manager->Headshots, 1);
  EXPECT_EQ(Kills(peer(0)), 0);
  EXPECT_EQ(Kills(peer(2)), 0);
  // The dead Recon bot is a point for Delta, counted once by the master.
  EXPECT_EQ(TeamScore(Team::Delta), 1);
  EXPECT_EQ(TeamScore(Team::Recon), 0);
  for (auto& p : peers_) {
    SCOPED_TRACE(p->nickname);
    const bool isKiller = p.get() == &b;
    EXPECT_TRUE(credits[p.get()]->botKills.empty());
    // The feed line is raised by the credited client alone; if each client that applied the hit
    // raised one, the others would show 1 here.
    EXPECT_EQ(credits[p.get()]->feedLines, isKiller ? 1 : 0);
    EXPECT_EQ(credits[p.get()]->localKills, isKiller ? 1 : 0);
    // One death call reaches every copy, and exactly once.
    EXPECT_EQ(copyOf(*p, victim)->getComponent<DestroyProbe>()->calls, 1);
  }
}

TEST_F(BotHealth, ABotsKillCreditsThatBotOnceAndNoPlayer) {
  SetUpMatch();
  {
    // Sent from the master because the clients refuse a bot's damage from anyone else, as the test
    // of refused calls shows.
    World::Scope scope(*peer(0).world);
    HealthOn(peer(0), victim)
        ->DoDamage(100, "Kestrel Carbine", killer->transform().position(), ViewOf(killer), true,
                   Team::Delta, false);
  }
  run(0.5);
  ExpectDeadEverywhere();
  for (auto& p : peers_) {
    SCOPED_TRACE(p->nickname);
    const bool master = p.get() == &peer(0);
    // The bot's kill is booked by the master, so the other clients' lists must stay empty.
    EXPECT_EQ(credits[p.get()]->botKills,
              master ? std::vector<std::string>{"Killer"} : std::vector<std::string>{});
    EXPECT_EQ(credits[p.get()]->feedLines, master ? 1 : 0);
    EXPECT_EQ(credits[p.get()]->localKills, 0);
    // No player gains anything, not even A, on whose client the bot runs and the hit was sent.
    EXPECT_EQ(Kills(*p), 0);
    EXPECT_EQ(Score(*p), 0);
    EXPECT_EQ(copyOf(*p, victim)->getComponent<DestroyProbe>()->calls, 1);
  }
  EXPECT_EQ(TeamScore(Team::Delta), 1);
  EXPECT_EQ(TeamScore(Team::Recon), 0);

  // Hits on the dead bot change nothing anywhere.
  {
    World::Scope scope(*peer(0).world);
    HealthOn(peer(0), victim)->ApplyDamage(50, "x", Vector3{0.0f}, ViewOf(killer), true, false);
  }
  run(0.5);
  // The records are never reset, so 1 means the first kill is still the sole entry and the later
  // hit added nothing.
  EXPECT_EQ(credits[&peer(0)]->botKills.size(), 1u);
  EXPECT_EQ(TeamScore(Team::Delta), 1);
  EXPECT_EQ(copyOf(peer(1), victim)->name(), "Victim (die)");
}

TEST_F(BotHealth, AfterTheRoundsEndHitsAreNoLongerSent) {
  SetUpMatch();
  BotPeer& b = peer(1);
  {
    World::Scope scope(*b.world);
    // Raised inside B's world, the world that sends next. The other clients are not told, so the
    // hit has to be stopped on the sender's side.
    ks_EventHandler::OnRoundEndEvent();
    HealthOn(b, victim)->DoDamage(50, "Kestrel Carbine", Vector3{0.0f},
                                  ks_GameManager::Static(*b.world).m_view, false, Team::Delta,
                                  false);
  }
  run(0.5);
  // 100 is full health: the hit of 50 reached nobody, B included.
  for (auto& p : peers_) EXPECT_EQ(HealthOn(*p, victim)->Health, 100);
}

TEST_F(BotHealth, AHitThatDoesNotKillTurnsTheBotOnANearerAttacker) {
  SetUpMatch();
  BotPeer& a = peer(0);
  // Sends from the given client's world and then runs 0.3 s, enough for the call to reach the
  // master and come back at 30 ms each way.
  auto hit = [&](BotPeer& from, std::int32_t view, bool fromBot) {
    World::Scope scope(*from.world);
    HealthOn(from, victim)
        ->DoDamage(10, "Kestrel Carbine", Vector3{0.0f}, view, fromBot, Team::Delta, false);
    run(0.3);
  };
  // The master's agent, which SetUpMatch disabled. With its own decisions off, changes to Target
  // and personal below come from the hits.
  Ref<ks_AIShooterAgent> brain = victim->getComponent<ks_AIShooterAgent>();
  brain->Target = {};
  // No target: the attacker becomes it.
  hit(peer(1), ks_GameManager::Static(*peer(1).world).m_view, false);
  // The target has to be the master's copy of B's player, since the deciding agent lives in the
  // master's world.
  EXPECT_EQ(brain->Target, copyOf(a, peer(1).player));
  EXPECT_TRUE(brain->personal);
  EXPECT_EQ(HealthOn(a, victim)->LastActorEnemy, ViewOf(peer(1).player));

  // The killer bot (farther than the target) only ends the personal chase.
  hit(a, ViewOf(killer), true);
  // The victim stands at (0, 0, 4), B's player about 6.4 m away and the killer about 10.8 m, so
  // the new hit does not win the target.
  EXPECT_EQ(brain->Target, copyOf(a, peer(1).player));
  EXPECT_FALSE(brain->personal);

  // Past the target by more than 7 m: the bot turns on the killer's aim point.
  {
    World::Scope scope(*a.world);
    Ref<GameObject> far = a.world->createObject("Far");
    // At 30 m this target is about 19 m farther than the killer, well past the 7 m margin.
    far->transform().setPosition(victim->transform().position() + Vector3{0.0f, 0.0f, 30.0f});
    brain->Target = far;
  }
  hit(a, ViewOf(killer), true);
  EXPECT_EQ(brain->Target, killer->getComponent<ks_AIShooterAgent>()->AimTarget);
  EXPECT_TRUE(brain->personal);
  // Three hits of 10 landed, whatever each did to the target: 100 - 30 = 70.
  EXPECT_EQ(HealthOn(a, victim)->Health, 70);
}

// A shot by a bot of `shooter` team at the Recon victim, in `mode`.
struct TeamRuleCase {
  const char* mode;
  Team shooter;
  bool damages;
};

// Adds the parameter to the shared fixture, so each mode gets a fresh room with its three clients.
class BotTeamRule : public BotHealth, public ::testing::WithParamInterface<TeamRuleCase> {};

TEST_P(BotTeamRule, ABotsBulletHurtsByTheModesTeamRule) {
  const TeamRuleCase& c = GetParam();
  // Friendly fire keeps its default of false, so it is the mode alone that decides whether a team
  // mate is hurt.
  SetUpMatch(c.mode);
  {
    World::Scope scope(*peer(0).world);
    const Vector3 body = victim->transform().position() + Vector3{0.0f, 0.8f, 0.0f};
    // Starts 3 m away on the -Z side and flies along +Z at 200 m/s, so it arrives after 0.015 s;
    // the rest of the half second is for the call to reach the clients.
    const Vector3 from = body + Vector3{0.0f, 0.0f, -3.0f};
    Ref<GameObject> shot =
        ks_ObjectPooling::Instance(*peer(0).world)
            ->Instantiate("bullet", from, engine::quat::lookRotation(engine::vec3::forward));
    // The pool may hand back nothing, and the lines below use the object unchecked.
    ASSERT_TRUE(shot);
    ks_BulletSettings settings;
    settings.WeaponName = "Kestrel Carbine";
    settings.Damage = 20.0f;
    settings.Position = from;
    settings.Speed = 200.0f;
    settings.WeaponID = 0;
    Ref<ks_Bullet> bullet = shot->getComponent<ks_Bullet>();
    bullet->SetUp(settings);
    // Passes what the settings do not hold: the shooting bot's name, view id and team.
    bullet->AISetUp("Killer", ViewOf(killer), c.shooter);
  }
  run(0.5);
  for (auto& p : peers_) {
    SCOPED_TRACE(p->nickname);
    // 20 off full health leaves 80. A hit on the head box would have killed, so this also shows
    // that the shot met the body.
    EXPECT_EQ(HealthOn(*p, victim)->Health, c.damages ? 80 : 100);
  }
}

// Of these modes TDM alone spares a team mate. In CTF and FFA a bot of the victim's own team does
// damage even with friendly fire off.
INSTANTIATE_TEST_SUITE_P(Modes, BotTeamRule,
                         ::testing::Values(TeamRuleCase{"TDM", Team::Recon, false},
                                           TeamRuleCase{"TDM", Team::Delta, true},
                                           TeamRuleCase{"CTF", Team::Recon, true},
                                           TeamRuleCase{"FFA", Team::Recon, true}),
                         [](const ::testing::TestParamInfo<TeamRuleCase>& param) {
                           // Builds names such as TDMTeamMate and TDMEnemy. They must be unique
                           // and free of spaces and punctuation, or the suite will not register.
                           return std::string(param.param.mode) +
                                  (param.param.shooter == Team::Recon ? "TeamMate" : "Enemy");
                         });

TEST_F(BotHealth, ForgedOrOutOfRangeDamageCallsAreRefusedEverywhere) {
  SetUpMatch();
  BotPeer& c = peer(2);
  const std::int32_t bView = ks_GameManager::Static(*peer(1).world).m_view;
  const std::int32_t cView = ks_GameManager::Static(*c.world).m_view;
  // Sends the raw call past DoDamage, so the receiving side's checks are what is tested. The
  // argument order has to match the handler: damage, weapon, direction, view id, whether a bot did
  // it, and a last flag left false.
  auto send = [&](BotPeer& from, std::int32_t damage, std::int32_t view, bool fromBot) {
    World::Scope scope(*from.world);
    copyOf(from, victim)
        ->getComponent<NetworkViewComponent>()
        ->rpc(
            "RpcDoDamage", net::RpcTarget::AllViaServer,
            {net::Value(damage), net::Value(std::string("Kestrel Carbine")),
             net::Value(Vector3{0.0f}), net::Value(view), net::Value(fromBot), net::Value(false)});
  };
  engine::LogCapture logs;
  send(c, 10, bView, false);          // another player's hit
  send(c, 10, ViewOf(killer), true);  // a bot's hit, not from the master
  // The sender is right this time, so these two calls can fail on the amount alone, one far too
  // high and one negative.
  send(peer(0), 5000, ViewOf(killer), true);
  send(peer(0), -1, ViewOf(killer), true);
  run(0.5);
  for (auto& p : peers_) {
    SCOPED_TRACE(p->nickname);
    EXPECT_EQ(HealthOn(*p, victim)->Health, 100);
    // Four calls were sent and each client counts four, so every copy judges the calls for itself
    // and does not wait for the master's verdict.
    EXPECT_EQ(HealthOn(*p, victim)->RefusedCalls(), 4);
  }
  // C joined third, which makes it actor 3.
  EXPECT_TRUE(logs.contains(
      "Remote call RpcDoDamage from actor 3 dropped: bot damage not from the master client"));

  // The same amount from the same client as the first refused call; just the view id differs. The
  // drop to 90 also shows that earlier refusals do not block a valid hit.
  send(c, 10, cView, false);  // its own player's hit counts
  run(0.5);
  for (auto& p : peers_) EXPECT_EQ(HealthOn(*p, victim)->Health, 90);
}

TEST_F(BotHealth, AFireAPlayerLeftBurnsEverySecondAndItsKillIsThatPlayers) {
  SetUpMatch();
  BotPeer& b = peer(1);
  ks_OnDamageInfo fire;
  fire.From = "B";
  fire.Cause = DamageCause::Player;
  fire.Direction = Vector3{0.0f, 0.0f, 4.0f};
  {
    World::Scope scope(*b.world);
    // The info is passed by address. The local lives until the end of the test, so it is valid for
    // both fires.
    HealthOn(b, victim)->DoRepetingDamage(10, 1, &fire);
  }
  // Three burns of 10 at 0, 1 and 2 s bring 100 to 70. Stopping at 2.5 s keeps clear of the
  // fourth, due at 3 s.
  run(2.5);  // now, after 1 s and after 2 s
  for (auto& p : peers_) EXPECT_EQ(HealthOn(*p, victim)->Health, 70);
  {
    World::Scope scope(*b.world);
    HealthOn(b, victim)->CancelRepetingDamage();
  }
  // Long enough for two more burns, so an unchanged 70 shows that the cancel took hold.
  run(2.0);
  for (auto& p : peers_) EXPECT_EQ(HealthOn(*p, victim)->Health, 70);

  {
    World::Scope scope(*b.world);
    // Starts from 70: 35 at once and 35 after a second reach exactly 0, inside the 1.5 s that
    // follow.
    HealthOn(b, victim)->DoRepetingDamage(35, 1, &fire);
  }
  run(1.5);
  ExpectDeadEverywhere();
  EXPECT_EQ(Kills(b), 1);
  // The kill's 50 without a headshot's 25.
  EXPECT_EQ(Score(b), 50);
  EXPECT_EQ(credits[&b]->localKills, 1);
  EXPECT_TRUE(credits[&peer(0)]->botKills.empty());
}

TEST_F(BotHealth, ABotsFireBombCreditsTheBotAndOnlyTheMasterSendsIt) {
  SetUpMatch();
  ks_OnDamageInfo fire;
  // Cause is the same as for a player's fire. The name is the bot's, and the kill is expected
  // under that name.
  fire.From = "Killer";
  fire.Cause = DamageCause::Player;
  {
    World::Scope scope(*peer(1).world);
    // Two burns of 60 would kill within the 1.5 s run, so health still at 100 shows that B's
    // client sent none.
    HealthOn(peer(1), victim)->DoRepetingDamage(60, 1, &fire);  // a replica's area: nothing
  }
  run(1.5);
  for (auto& p : peers_) EXPECT_EQ(HealthOn(*p, victim)->Health, 100);
  {
    World::Scope scope(*peer(0).world);
    // The same fire from the master: 60 at once leaves 40, and the second after 1 s kills.
    HealthOn(peer(0), victim)->DoRepetingDamage(60, 1, &fire);
  }
  run(1.5);
  ExpectDeadEverywhere();
  EXPECT_EQ(credits[&peer(0)]->botKills, std::vector<std::string>{"Killer"});
  for (auto& p : peers_) EXPECT_EQ(Kills(*p), 0);
}

TEST_F(BotHealth, AJoinerTakesTheMastersHealthAndTheBufferedDeath) {
  // Joins by hand instead of calling SetUpMatch, because C and D have to enter later, after the
  // damage and after the death.
  join("A");
  join("B");
  spawnPlayer(peer(1), Team::Delta, Vector3{-6.0f, 1.0f, 6.0f});
  victim = spawnBot(kProbeBot, Vector3{0.0f, 0.0f, 4.0f}, "Victim");
  {
    World::Scope scope(*peer(1).world);
    HealthOn(peer(1), victim)
        ->DoDamage(40, "Kestrel Carbine", Vector3{0.0f},
                   ks_GameManager::Static(*peer(1).world).m_view, false, Team::Delta, false);
  }
  run(0.5);
  // The master's agent answers a player entering with the health it holds.
  BotPeer& c = join("C");
  // A newly made copy would start at 100, so 60 must have come from the master's answer, not from
  // the bot's creation.
  EXPECT_EQ(HealthOn(c, victim)->Health, 60);
  {
    engine::LogCapture logs;
    World::Scope scope(*peer(1).world);
    // B, who is not the master, tells C alone that the bot is at full health. C must keep 60 and
    // count one refusal.
    copyOf(peer(1), victim)
        ->getComponent<NetworkViewComponent>()
        ->rpc("RpcSync", c.actor(), {net::Value(std::int32_t{100})});
    run(0.5);
  }
  EXPECT_EQ(HealthOn(c, victim)->Health, 60);
  EXPECT_EQ(HealthOn(c, victim)->RefusedCalls(), 1);

  {
    World::Scope scope(*peer(0).world);
    // View id 0 names nobody, so the death itself is tested without anyone to credit.
    HealthOn(peer(0), victim)
        ->DoDamage(100, "Kestrel Carbine", Vector3{0.0f}, 0, false, Team::Delta, false);
  }
  run(0.5);
  for (auto& p : peers_) EXPECT_TRUE(HealthOn(*p, victim)->dead());
  BotPeer& late = join("D");
  Ref<GameObject> lateCopy = copyOf(late, victim);
  ASSERT_TRUE(lateCopy);
  // D was not there when the bot died, so its single call is the one the room kept for later
  // joiners.
  EXPECT_EQ(lateCopy->getComponent<DestroyProbe>()->calls, 1);
  // The kept call is replayed to the newcomer alone; a resend to the whole room would make this 2.
  EXPECT_EQ(copyOf(peer(0), victim)->getComponent<DestroyProbe>()->calls, 1);
}

// Who gets a kill: with teams only an enemy's death counts, and a bot's own
// grenade is a suicide in every mode.
struct CreditCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  const char* mode;
  Team victimTeam;
  // EnemyBot stands for the Delta killer bot even in rows where the victim is on Delta too; the
  // victim's team decides whether it really is an enemy.
  enum Attacker { EnemyBot, Itself, PlayerA } attacker;
  bool botKill;     // "Killer" is credited
  int playerKills;  // A's kills
  bool suicideLine;
};

class BotKillCredit : public BotHealth, public ::testing::WithParamInterface<CreditCase> {};

TEST_P(BotKillCredit, OnlyAnEnemysDeathIsAKill) {
  // The hit, the amount and the sending client are the same in each row. What varies is the mode,
  // the victim's team and whose view id is named.
  const CreditCase& c = GetParam();
  // Every hit lands (a team mate's too); what the death earns is the question.
  SetUpMatch(c.mode, true);
  // The template makes the victim Recon, and AITeam is set here on each client's copy, so no
  // client judges the kill by the old team.
  for (auto& p : peers_)
    copyOf(*p, victim)->getComponent<ks_AIShooterAgent>()->AITeam = c.victimTeam;
  const Ref<GameObject> attacker = c.attacker == CreditCase::EnemyBot ? killer
                                   : c.attacker == CreditCase::Itself ? victim
                                                                      : peer(0).player;
  // The killer bot and A's player are both Delta. Just the bot's own grenade carries the victim's
  // team.
  const Team team = c.attacker == CreditCase::Itself ? c.victimTeam : Team::Delta;
  {
    World::Scope scope(*peer(0).world);
    // The master may send for any of the three: it runs both bots, and A is its own player.
    HealthOn(peer(0), victim)
        ->DoDamage(100, "[Explode]", attacker->transform().position(), ViewOf(attacker),
                   c.attacker != CreditCase::PlayerA, team, false);
  }
  run(0.5);
  ExpectDeadEverywhere();
  EXPECT_EQ(credits[&peer(0)]->botKills,
            c.botKill ? std::vector<std::string>{"Killer"} : std::vector<std::string>{});
  EXPECT_EQ(Kills(peer(0)), c.playerKills);
  // A death without credit still raises one line. The ASSERT also protects the indexing below.
  ASSERT_EQ(credits[&peer(0)]->lines.size(), 1u);
  // A suicide names the bot as the killer and leaves the killed name empty; otherwise the victim
  // stands second.
  if (c.suicideLine)
    EXPECT_EQ(credits[&peer(0)]->lines[0], (std::pair<std::string, std::string>{"Victim", ""}));
  else
    EXPECT_EQ(credits[&peer(0)]->lines[0].second, "Victim");
}

// The rows work in pairs: DmEnemyBot and DmTeamMateBot differ in the victim's team alone, as do
// the two player rows. In FFA the victim has no team, so another bot's hit counts as a kill while
// its own grenade still does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, BotKillCredit,
    ::testing::Values(
        CreditCase{"DmEnemyBot", "DM", Team::Recon, CreditCase::EnemyBot, true, 0, false},
        CreditCase{"DmTeamMateBot", "DM", Team::Delta, CreditCase::EnemyBot, false, 0, false},
        CreditCase{"CtfTeamMateBot", "CTF", Team::Delta, CreditCase::EnemyBot, false, 0, false},
        CreditCase{"FfaOtherBot", "FFA", Team::None, CreditCase::EnemyBot, true, 0, false},
        CreditCase{"DmOwnGrenade", "DM", Team::Recon, CreditCase::Itself, false, 0, true},
        CreditCase{"FfaOwnGrenade", "FFA", Team::None, CreditCase::Itself, false, 0, true},
        CreditCase{"DmEnemyPlayer", "DM", Team::Recon, CreditCase::PlayerA, false, 1, false},
        CreditCase{"DmTeamMatePlayer", "DM", Team::Delta, CreditCase::PlayerA, false, 0, false}),
    [](const ::testing::TestParamInfo<CreditCase>& creditCase) {
      return std::string(creditCase.param.name);
    });

}  // namespace
}  // namespace zorn::game::testing
