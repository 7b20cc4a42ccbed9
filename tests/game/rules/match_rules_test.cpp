// The match rules judge what a modified client could send: each forged hit
// or pose is refused with the rule that catches it, and the same action sent
// honestly passes. The rules see exactly what the relay shows them.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/config/ks_GameData.h"
#include "game/core/DamageCause.h"
#include "game/match/FlagState.h"
#include "game/player/PlayerCalls.h"
#include "game/player/PoseStream.h"
#include "game/rules/MatchRules.h"
#include "platform/engine/resources.h"
#include "platform/map/map_loader.h"

namespace zorn::game {
namespace {

using engine::Vector3;
using net::Value;

// Weapons of the shipped game data.
constexpr int kCarbine = 0;
// These ids travel both as the gun held in a pose and as the weapon in a hit, and a hit is refused
// when the two disagree.
constexpr int kPistol = 1;
constexpr int kFrag = 2;
constexpr int kKnife = 3;
constexpr int kShotgun = 5;
constexpr int kSniper = 6;
constexpr int kFireBomb = 10;

// Actors: 1 the master (Delta), 2 a Delta player, 3 a Recon player, 4 joined
// but never spawned (Recon).
constexpr std::int32_t kMaster = 1;
constexpr std::int32_t kShooter = 2;
constexpr std::int32_t kVictim = 3;
constexpr std::int32_t kGhost = 4;
// The team spawns lie 64 m apart along z at ground level; player positions in these tests are 1 m
// above the ground.
const Vector3 kSpawnDelta{0.0f, 0.0f, -32.0f};
const Vector3 kSpawnRecon{0.0f, 0.0f, 32.0f};

// Gives 2001 for the shooter and 3001 for the victim, clear of the small ids the cases use for
// bots (7 and 8) and for the match's own view (1).
std::int32_t ViewOf(std::int32_t actor) {
  return actor * 1000 + 1;
}

// One room's rules and the players' streams, stepped by hand on the service clock.
struct RulesRoom {
  RulesRoom() {
    engine::Resources resources(engine::Resources::defaultRoot());
    data_ = ks_GameData::Load(resources);
  }

  // The shooter starts `distance` metres in front of the victim (0: at its
  // team's spawn) holding `gun`.
  void Start(bool friendlyFire = false, float distance = 0.0f, int gun = kCarbine) {
    // A distance of 12 puts the shooter at z 20, facing the victim at z 32. With 0 it stands at z
    // -32, 2 m beside the master.
    const Vector3 victimAt = kSpawnRecon + Vector3{0, 1, 0};
    const Vector3 shooterAt =
        distance > 0.0f ? victimAt - Vector3{0.0f, 0.0f, distance} : kSpawnDelta + Vector3{2, 1, 0};
    StartAt(shooterAt, victimAt, gun, friendlyFire, nullptr);
  }

  // The shooter and the victim where given, on the map `walls` (none: an open field).
  void StartAt(Vector3 shooterAt, Vector3 victimAt, int gun, bool friendlyFire,
               std::unique_ptr<StaticGeometry> walls) {
    // The staged positions are passed as spawn points too. Without them the first pose of a
    // shooter placed in mid-field would be refused as outside every spawn. Each call makes new
    // rules, so no health, credit or pose carries over from an earlier start.
    rules_ = std::make_unique<MatchRules>(
        data_,
        net::Hashtable{{"GameMode", Value(std::string("TDM"))},
                       {"RoomFrienlyFire", Value(friendlyFire)}},
        std::vector<Vector3>{kSpawnDelta, kSpawnRecon, shooterAt, victimAt}, MatchRulesSettings{},
        std::move(walls));
    const char* teams[] = {"Delta", "Delta", "Recon", "Delta"};
    // Actor 4 joins and gets a team here like the others but is never given a pose below, which
    // leaves it without a player object.
    for (std::int32_t actor = 1; actor <= 4; ++actor) {
      rules_->onJoined(actor, "Player " + std::to_string(actor), false);
      net::Hashtable team{{"Team", Value(std::string(teams[actor - 1]))}};
      // The second field says whose properties are written: the actor's own here, 0 for the room's
      // in later cases.
      rules_->onProperties({actor, actor, &team});
    }
    // Puts the match in play before anyone poses or shoots; cases that need an ended round send
    // state 3 later.
    Call(kMaster, 1, 0, "RPCMatchState", {Value(std::int32_t{1})});
    // Spawn protection is over once the players have streamed a while.
    Pose(kMaster, kSpawnDelta + Vector3{0, 1, 0}, kCarbine);
    Pose(kShooter, shooterAt, gun);
    Pose(kVictim, victimAt, kCarbine);
    // Forty updates of 100 ms for each of the three players, which takes the clock of a new room
    // from 5000 to 9000 ms.
    StandStill(4.0);
  }

  // The player object's stream, as ks_PlayerSync writes it.
  net::RuleVerdict Pose(std::int32_t actor, Vector3 at, int gun, std::int32_t sendMs = -1) {
    // The eye sits 0.6 m above the position, and it moves with it, so a test need only give one
    // point. A negative sendMs stands for 50 ms before arrival.
    const Vector3 eye = at + Vector3{0.0f, 0.6f, 0.0f};
    std::vector<Value> values{Value(at),
                              Value(engine::Quaternion{1, 0, 0, 0}),
                              Value(eye),
                              Value(engine::Quaternion{1, 0, 0, 0}),
                              Value(std::int32_t{0}),
                              Value(true),
                              Value(std::int32_t{gun}),
                              Value(std::int32_t{0}),
                              Value(Vector3{0.0f}),
                              Value(sendMs < 0 ? nowMs_ - 50 : sendMs)};
    // Recorded before the verdict is known, so a refused pose is stored here as well. A test that
    // goes on after a refusal must keep or restore the last valid position itself.
    positions_[actor] = at;
    guns_[actor] = gun;
    return Stream(actor, ViewOf(actor), values);
  }

  // A stream update as the relay shows it.
  net::RuleVerdict Stream(std::int32_t actor, std::int32_t viewId,
                          const std::vector<Value>& values) {
    // The values go through the wire encoding, so the rules read them from bytes as they would on
    // the relay and not from the test's own objects.
    bytes_ = net::encodeRelayedValues(values);
    return rules_->onStream(
        {actor, nowMs_, viewId, actor, actor == kMaster, net::RelayedValues(bytes_)});
  }

  // Every player streams ten times a second where it stands.
  void StandStill(double seconds) {
    // Counts whole tenths of a second; any remainder is cut off.
    for (int i = 0; i < static_cast<int>(seconds * 10); ++i) {
      // The clock moves before the poses, so each arrives 100 ms after the player's previous one.
      // Every player keeps the gun it last posed with.
      nowMs_ += 100;
      for (std::int32_t actor : {kMaster, kShooter, kVictim})
        Pose(actor, positions_[actor], guns_[actor]);
    }
  }

  // An owner of 0 marks an object of the room, such as a bot or the match's view, and not a
  // player's.
  net::RuleVerdict Call(std::int32_t sender, std::int32_t viewId, std::int32_t owner,
                        std::string_view method, std::vector<Value> args) {
    bytes_ = net::encodeRelayedValues(args);
    return rules_->onCall({sender, nowMs_, viewId, owner, sender == kMaster, method,
                           net::RpcTarget::AllViaServer, net::RelayedValues(bytes_)});
  }

  net::RuleVerdict Hit(std::int32_t sender, std::int32_t victim, int weapon, float damage = 20.0f,
                       DamageCause cause = DamageCause::Player, std::string killer = {}) {
    // Without a name given, the hit is in the sender's own: "Player 2" for the shooter, matching
    // the name it joined with. The forged cases pass another name to break that match.
    if (killer.empty()) killer = "Player " + std::to_string(sender);
    // The hit goes to the victim's view, and its origin is the sender's last recorded position, so
    // distance is set by where the players were posed.
    return Call(sender, ViewOf(victim), victim, "SyncDamage",
                {Value(damage), Value(killer), Value(static_cast<std::int32_t>(cause)),
                 Value(positions_[sender]), Value(false), Value(std::int32_t{weapon}),
                 Value(net::PlayerRef{sender})});
  }

  // A bot the master made from a team's template.
  void MakeBot(std::int32_t viewId, std::string_view templateName) {
    // The template name is all that tells the rules the bot's team: "BotDelta" is a team mate of
    // the shooter, "BotRecon" an enemy.
    rules_->onInstantiated({kMaster, viewId, 0, templateName});
  }

  // A player's own hit on a bot (RpcDoDamage on the bot's view).
  net::RuleVerdict HitBot(std::int32_t sender, std::int32_t botView, std::int32_t damage = 20) {
    // The attacker is named by view id here, not by player name. The fifth value is false for a
    // player's hit and true for a bot's.
    return Call(sender, botView, 0, "RpcDoDamage",
                {Value(damage), Value(std::string("Kestrel Carbine")), Value(Vector3{0.0f}),
                 Value(ViewOf(sender)), Value(false), Value(false)});
  }

  // A player's write of its own properties.
  net::RuleVerdict Write(std::int32_t actor, net::Hashtable properties) {
    // Writer and target are the same actor, as a client reports its own kills and score.
    return rules_->onProperties({actor, actor, &properties});
  }

  // Dereferences the rules' view of the victim, so a start must have come first.
  float VictimHealth() { return rules_->playerView(kVictim)->health; }

  // Handed to every new MatchRules, so a test that changes a setting does it here before calling
  // Start.
  std::shared_ptr<ks_GameData> data_;
  std::unique_ptr<MatchRules> rules_;
  // Must stay well above zero: Pose takes a negative send time as a request for the default, so a
  // back-dated one may not fall below 0.
  std::int32_t nowMs_ = 5000;
  // Last position posed by each actor, accepted or not; the gun map below follows the same rule.
  std::map<std::int32_t, Vector3> positions_;
  std::map<std::int32_t, int> guns_;
  std::vector<std::uint8_t> bytes_;  // the last call or update, as it travelled
};

// One room for a whole test. The table-driven tests make a RulesRoom per case instead, so that no
// case inherits another's damage or throws.
class MatchRulesTest : public ::testing::Test, public RulesRoom {};

// What each case stages before its action, and the rule that must refuse
// the forged action (none: the honest one passes).
struct RulesCase {
  const char* name;
  bool friendlyFire;
  float distance;  // the shooter's from the victim; 0: at its spawn
  int gun;
  // May be empty, which leaves the room as Start made it.
  std::function<void(RulesRoom&)> stage;
  std::function<net::RuleVerdict(RulesRoom&)> act;
  const char* refusedBy;  // nullptr: accepted
};

// A case starts its room, runs its stage, then has the verdict of its one action compared. Many
// forged actions stand beside an honest twin that differs in a single respect, so a rule that
// refused everything would fail as surely as one that refused nothing.
TEST(MatchRulesForged, EachForgedActionIsRefusedByItsRuleAndTheHonestOnePasses) {
  const RulesCase cases[] = {
      {"a sniper headshot from a client with no player object",
       false,
       0.0f,
       kCarbine,
       {},
       [](RulesRoom& t) { return t.Hit(kGhost, kVictim, kSniper, 100.0f); },
       rule::kDeadShooter},
      {"the same shot from a spawned sniper",
       false,
       60.0f,
       kSniper,
       {},
       [](RulesRoom& t) { return t.Hit(kShooter, kVictim, kSniper, 95.0f); },
       nullptr},
      {"a knife hit from 12 m",
       false,
       12.0f,
       kKnife,
       {},
       [](RulesRoom& t) { return t.Hit(kShooter, kVictim, kKnife, 55.0f); },
       rule::kRange},
      {"a knife hit from 1 m",
       false,
       1.0f,
       kKnife,
       {},
       [](RulesRoom& t) { return t.Hit(kShooter, kVictim, kKnife, 55.0f); },
       nullptr},
      {"a hit from beyond the weapon's range",
       false,
       90.0f,
       kPistol,
       {},
       [](RulesRoom& t) { return t.Hit(kShooter, kVictim, kPistol); },
       rule::kRange},
      {"a team mate hit with friendly fire off",
       false,
       0.0f,
       kCarbine,
       {},
       [](RulesRoom& t) { return t.Hit(kShooter, kMaster, kCarbine); },
       rule::kTeamMate},
      {"a team mate hit with friendly fire on",
       true,
       0.0f,
       kCarbine,
       {},
       [](RulesRoom& t) { return t.Hit(kShooter, kMaster, kCarbine); },
       nullptr},
      {"a hit after the round ended", false, 0.0f, kCarbine,
       [](RulesRoom& t) { t.Call(kMaster, 1, 0, "RPCMatchState", {Value(std::int32_t{3})}); },
       [](RulesRoom& t) { return t.Hit(kShooter, kVictim, kCarbine); }, rule::kRoundOver},
      {"a hit once the next round runs", false, 0.0f, kCarbine,
       [](RulesRoom& t) {
         // The same ending as in the case before. The master's write of the room clock is what
         // opens the next round, and the hit passes again.
         t.Call(kMaster, 1, 0, "RPCMatchState", {Value(std::int32_t{3})});
         net::Hashtable clock{{"RoomTime", Value(12.0f)}};
         t.rules_->onProperties({kMaster, 0, &clock});
       },
       [](RulesRoom& t) { return t.Hit(kShooter, kVictim, kCarbine); }, nullptr},
      {"a hit by a dead shooter", false, 0.0f, kCarbine,
       [](RulesRoom& t) {
         // 200 damage is more than the 100 health of a fresh player, so one hit kills. A second
         // then passes before the dead shooter's own hit arrives.
         t.Hit(kVictim, kShooter, kCarbine, 200.0f);
         t.nowMs_ += 1000;
       },
       [](RulesRoom& t) { return t.Hit(kShooter, kVictim, kCarbine); }, rule::kDeadShooter},
      {"a hit with a weapon the shooter does not hold",
       false,
       0.0f,
       kCarbine,
       {},
       [](RulesRoom& t) { return t.Hit(kShooter, kVictim, kSniper, 95.0f); },
       rule::kWeaponNotHeld},
      {"a hit in another player's name",
       false,
       0.0f,
       kCarbine,
       {},
       [](RulesRoom& t) {
         // Sent by actor 2 but credited to actor 1; the mismatch between sender and named killer
         // is what gives it away.
         return t.Hit(kShooter, kVictim, kCarbine, 20.0f, DamageCause::Player, "Player 1");
       },
       rule::kNotShooter},
      {"a bot hit on a player from a non-master",
       false,
       0.0f,
       kCarbine,
       {},
       [](RulesRoom& t) {
         // The next case sends this same bot hit from the master and passes, so only the sender
         // decides.
         return t.Hit(kShooter, kVictim, kCarbine, 20.0f, DamageCause::Bot, "BOT Ada");
       },
       rule::kBotHitNotMaster},
      {"a bot hit on a player from the master",
       false,
       0.0f,
       kCarbine,
       {},
       [](RulesRoom& t) {
         return t.Hit(kMaster, kVictim, kCarbine, 20.0f, DamageCause::Bot, "BOT Ada");
       },
       nullptr},
      {"a bot's hit on a bot from a non-master",
       false,
       0.0f,
       kCarbine,
       {},
       [](RulesRoom& t) {
         // View 8 is the attacking bot and the fifth value marks the hit as a bot's. The next case
         // clears that mark and names the shooter's own view instead.
         return t.Call(kShooter, 7, 0, "RpcDoDamage",
                       {Value(std::int32_t{20}), Value(std::string("Kestrel Carbine")),
                        Value(Vector3{0.0f}), Value(std::int32_t{8}), Value(true), Value(false)});
       },
       rule::kBotHitNotMaster},
      {"a player's hit on a bot",
       false,
       0.0f,
       kCarbine,
       {},
       [](RulesRoom& t) {
         return t.Call(kShooter, 7, 0, "RpcDoDamage",
                       {Value(std::int32_t{20}), Value(std::string("Kestrel Carbine")),
                        Value(Vector3{0.0f}), Value(ViewOf(kShooter)), Value(false), Value(false)});
       },
       nullptr},
      {"a hit on a team-mate bot with friendly fire off", false, 0.0f, kCarbine,
       [](RulesRoom& t) { t.MakeBot(7, "BotDelta"); },
       [](RulesRoom& t) { return t.HitBot(kShooter, 7); }, rule::kTeamMate},
      {"a hit on a team-mate bot with friendly fire on", true, 0.0f, kCarbine,
       [](RulesRoom& t) { t.MakeBot(7, "BotDelta"); },
       [](RulesRoom& t) { return t.HitBot(kShooter, 7); }, nullptr},
      {"a hit on an enemy bot", false, 0.0f, kCarbine,
       [](RulesRoom& t) { t.MakeBot(7, "BotRecon"); },
       [](RulesRoom& t) { return t.HitBot(kShooter, 7); }, nullptr},
      {"a fire area owned by another player",
       false,
       0.0f,
       kCarbine,
       {},
       [](RulesRoom& t) { return t.Hit(kShooter, kVictim, kFireBomb, 5.0f, DamageCause::Fire); },
       rule::kNotThrown},
      {"a fire area of a thrown fire bomb", false, 0.0f, kCarbine,
       [](RulesRoom& t) {
         // The order matters: the bomb must be in hand when the throw call arrives, and the throw
         // must come before the damage. Two seconds of streaming lie between them.
         t.Pose(kShooter, t.positions_[kShooter], kFireBomb);
         t.Call(kShooter, ViewOf(kShooter), kShooter, "FireGrenadeRpc", {});
         t.StandStill(2.0);
       },
       [](RulesRoom& t) {
         // The burning victim reports its own damage and names the thrower. Sender and killer
         // differ, as in the refused hit in another's name, but here Player 2's earlier throw
         // backs it.
         return t.Hit(kVictim, kVictim, kFireBomb, 5.0f, DamageCause::Player, "Player 2");
       },
       nullptr},
      {"a grenade blast never thrown",
       false,
       0.0f,
       kCarbine,
       {},
       [](RulesRoom& t) { return t.Hit(kShooter, kVictim, kFrag, 60.0f, DamageCause::Explosion); },
       rule::kNotThrown},
      {"a fall dealt by another client",
       false,
       0.0f,
       kCarbine,
       {},
       [](RulesRoom& t) {
         // The name given is the victim's, as for a real fall, but the call comes from the
         // shooter. Only the one who fell may report it.
         return t.Hit(kShooter, kVictim, 103, 30.0f, DamageCause::FallDamage, "Player 3");
       },
       rule::kNotOwnDamage},
      {"a pose 5 m from the last one after 0.1 s",
       false,
       0.0f,
       kCarbine,
       {},
       [](RulesRoom& t) {
         // 5 m in 100 ms would be 50 m/s, while the next case covers 0.8 m in the same time, which
         // is 8 m/s.
         t.nowMs_ += 100;
         return t.Pose(kShooter, t.positions_[kShooter] + Vector3{5.0f, 0.0f, 0.0f}, kCarbine);
       },
       rule::kTooFast},
      {"a pose run at 8 m/s",
       false,
       0.0f,
       kCarbine,
       {},
       [](RulesRoom& t) {
         t.nowMs_ += 100;
         return t.Pose(kShooter, t.positions_[kShooter] + Vector3{0.8f, 0.0f, 0.0f}, kCarbine);
       },
       nullptr},
      {"a new player object away from every spawn", false, 0.0f, kCarbine,
       [](RulesRoom& t) { t.Hit(kVictim, kShooter, kCarbine, 200.0f); },
       [](RulesRoom& t) {
         // Goes through Stream because Pose always uses the actor's first view id, and this object
         // needs a new one, 2002. Its first position, the middle of the field, is 32 m from either
         // team's spawn.
         return t.Stream(kShooter, ViewOf(kShooter) + 1,
                         std::vector<Value>{
                             Value(Vector3{0, 1, 0}), Value(engine::Quaternion{1, 0, 0, 0}),
                             Value(Vector3{0, 1.6f, 0}), Value(engine::Quaternion{1, 0, 0, 0}),
                             Value(std::int32_t{0}), Value(true), Value(std::int32_t{0}),
                             Value(std::int32_t{0}), Value(Vector3{0.0f}), Value(t.nowMs_ - 50)});
       },
       rule::kOutsideSpawn},
  };
  for (const RulesCase& c : cases) {
    SCOPED_TRACE(c.name);
    RulesRoom t;
    t.Start(c.friendlyFire, c.distance, c.gun);
    if (c.stage) c.stage(t);
    const net::RuleVerdict verdict = c.act(t);
    if (c.refusedBy == nullptr) {
      // On failure the message names the rule that refused the honest action.
      EXPECT_TRUE(verdict.accepted) << verdict.rule;
    } else {
      EXPECT_FALSE(verdict.accepted);
      // Being refused is not enough: a forged action stopped by some other rule means its own rule
      // was never reached.
      EXPECT_EQ(verdict.rule, c.refusedBy);
    }
  }
}

TEST_F(MatchRulesTest, TenPistolHitsInOneFrameCountOnlyTheRateBudget) {
  Start(false, 20.0f, kPistol);
  int accepted = 0;
  for (int i = 0; i < 10; ++i) accepted += Hit(kShooter, kVictim, kPistol, 5.0f).accepted;
  // All ten arrive in the same millisecond, so no time passes to allow more shots. Three count,
  // leaving 100 - 15 = 85 health; refused hits take nothing.
  EXPECT_EQ(accepted, 3);
  EXPECT_FLOAT_EQ(VictimHealth(), 100.0f - 3 * 5.0f);
  // A shotgun's nine pellets of one shot are one shot.
  Pose(kShooter, positions_[kShooter], kShotgun);
  // The shotgun has been in hand for two seconds of updates before it fires, well clear of the
  // pistol burst.
  StandStill(2.0);
  accepted = 0;
  for (int shot = 0; shot < 2; ++shot) {
    for (int pellet = 0; pellet < 9; ++pellet)
      accepted += Hit(kShooter, kVictim, kShotgun, 1.0f).accepted;
    // 850 ms between the shots keeps the second within the weapon's rate. Inside a shot the clock
    // stands still, yet all nine pellets count, where the pistol was stopped after three hits.
    nowMs_ += 850;
  }
  EXPECT_EQ(accepted, 18);
}

// Who is far is the relay's reason to send a pose less often: only players
// who streamed a pose, beyond the game data's distance.
TEST_F(MatchRulesTest, PlayersFartherApartThanTheGameDataSaysAreFar) {
  struct Case {
    const char* what;
    float apart;  // 0: each at its team's spawn, 64 m apart
    float farDistance;
    bool far;
  };
  for (const Case& c :
       {Case{"face to face", 10.0f, 40.0f, false}, Case{"across the map", 0.0f, 40.0f, true},
        Case{"relevance off", 0.0f, 0.0f, false}}) {
    SCOPED_TRACE(c.what);
    // Set before Start, which builds the rules from this data. A distance of 0 switches the check
    // off: the players are 64 m apart in the last case and still not far.
    data_->FarPlayerDistance = c.farDistance;
    Start(false, c.apart);
    EXPECT_EQ(rules_->isFar(kShooter, kVictim), c.far);
    // Being far holds both ways, whichever of the two is the receiver.
    EXPECT_EQ(rules_->isFar(kVictim, kShooter), c.far);
    EXPECT_FALSE(rules_->isFar(kShooter, 4)) << "actor 4 never streamed a pose";
  }
}

TEST_F(MatchRulesTest, ARefusedPoseIsCorrectedToTheLastValidOneUntilTheOwnerIsBack) {
  Start();
  // Kept as a copy, because Pose overwrites the stored position even when it refuses.
  const Vector3 valid = positions_[kShooter];
  // The claims move on to 5, 10 and 15 m, but each correction must name the same valid point, so a
  // refused pose never becomes the base for the next.
  for (int i = 1; i <= 3; ++i) {
    nowMs_ += 100;
    const net::RuleVerdict verdict =
        Pose(kShooter, valid + Vector3{5.0f * i, 0.0f, 0.0f}, kCarbine);
    // Asserted, not expected, since the lines below read the correction and its argument.
    ASSERT_FALSE(verdict.accepted);
    ASSERT_TRUE(verdict.correction.has_value());
    EXPECT_EQ(verdict.correction->viewId, ViewOf(kShooter));
    EXPECT_EQ(verdict.correction->method, CorrectPoseCall::name);
    ASSERT_EQ(verdict.correction->args.size(), 1u);
    EXPECT_EQ(*verdict.correction->args[0].as<Vector3>(), valid);
  }
  // Back where the server put it, the owner moves on.
  nowMs_ += 100;
  // 0.5 m from the last valid pose, not from the refused one 15 m away. Measured from there it
  // would be a jump back of 14.5 m.
  EXPECT_TRUE(Pose(kShooter, valid + Vector3{0.5f, 0.0f, 0.0f}, kCarbine).accepted);
  EXPECT_EQ(rules_->playerView(kShooter)->position, (valid + Vector3{0.5f, 0.0f, 0.0f}));
}

TEST_F(MatchRulesTest, FallsAndJumpPadsMoveFasterThanRunningButNotWithoutLimit) {
  Start();
  struct Step {
    Vector3 by;
    bool accepted;
  };
  // Each step takes 0.1 s, so these are about 18 m/s up and 40 m/s down, which pass, then 35 up
  // and 120 down, which do not.
  const Step steps[] = {
      {{0.0f, 1.8f, 0.5f}, true},     // a jump pad's launch
      {{0.0f, -4.0f, 0.0f}, true},    // a fast fall
      {{0.0f, 3.5f, 0.0f}, false},    // no pad throws that high in 0.1 s
      {{0.0f, -12.0f, 0.0f}, false},  // nor does anything fall that fast
  };
  for (const Step& step : steps) {
    nowMs_ += 100;
    EXPECT_EQ(Pose(kShooter, positions_[kShooter] + step.by, kCarbine).accepted, step.accepted);
    // Brings the test back to the position the rules still hold. Otherwise the next step would be
    // added to a refused one and measure the wrong distance.
    if (!step.accepted) positions_[kShooter] = rules_->playerView(kShooter)->position;
  }
}

// The arena's static collision, as the relay loads it.
std::unique_ptr<StaticGeometry> ArenaWalls() {
  map::MapLoadResult arena = map::loadMap(engine::Resources::defaultRoot() / "maps" / "arena.json");
  // A map that fails to load gives null, which MatchRules takes as an open field; callers must
  // check for it.
  return arena.ok() ? StaticGeometry::FromMap(*arena.map) : nullptr;
}

// On the arena: a cover wall 2.5 m high spans x -27..-21 at z -12.
struct SightCase {
  const char* name;
  Vector3 shooterAt;
  Vector3 victimFrom;  // the victim runs from here ...
  Vector3 victimTo;    // ... to here at 7 m/s, then the shot arrives
  // Gives the rules time to see the victim at its final place, so that no earlier position can
  // justify the shot.
  double waitAfter;    // seconds the victim then stands there first
  // How old the shooter's updates are on arrival, which is how far behind it sees the others.
  std::int32_t latencyMs;
  bool accepted;
};

// Take the runner, seen from x -24, z -16. At its end, x -19, the line to it crosses z -12 at x
// -21.5, inside the wall. Two steps earlier, at x -17.6, it crosses at -20.8, past the wall's end.
// A shot just after the run counts; after a second's wait every recent position is hidden.
TEST(MatchRulesSight, AShotCountsWhereTheShooterSawItsVictimAndNeverThroughAWall) {
  const SightCase cases[] = {
      {"in the open", {-14, 1, -18}, {-14, 1, -6}, {-14, 1, -6}, 1.0, 50, true},
      {"over a crate at the victim's head",
       {-17, 1, -11},
       {-17, 1, -6.5f},
       {-17, 1, -6.5f},
       1.0,
       50,
       true},
      {"through the cover wall", {-24, 1, -15}, {-24, 1, -9}, {-24, 1, -9}, 1.0, 50, false},
      {"through the wall at a far latency",
       {-24, 1, -15},
       {-24, 1, -9},
       {-24, 1, -9},
       1.0,
       900,
       false},
      // Seen in the open when the shot left, behind the wall when it arrives.
      {"at a runner just gone behind the wall",
       {-24, 1, -16},
       {-12, 1, -8},
       {-19, 1, -8},
       0.0,
       100,
       true},
      {"at the runner once it stood there a while",
       {-24, 1, -16},
       {-12, 1, -8},
       {-19, 1, -8},
       1.0,
       100,
       false},
  };
  for (const SightCase& c : cases) {
    SCOPED_TRACE(c.name);
    RulesRoom t;
    std::unique_ptr<StaticGeometry> walls = ArenaWalls();
    // Without this check a missing map would leave an open field, and the wall cases would fail
    // for the wrong reason.
    ASSERT_TRUE(walls);
    t.StartAt(c.shooterAt, c.victimFrom, kCarbine, false, std::move(walls));
    auto step = [&](Vector3 victimAt) {
      t.nowMs_ += 100;
      t.Pose(kMaster, t.positions_[kMaster], kCarbine);
      // Only the shooter's updates are back-dated by the latency; this is the one place where the
      // rules learn of it.
      t.Pose(kShooter, c.shooterAt, kCarbine, t.nowMs_ - c.latencyMs);
      t.Pose(kVictim, victimAt, kCarbine);
    };
    const float run = engine::distance(c.victimFrom, c.victimTo);
    // 0.7 m each 100 ms is 7 m/s. The runner's 7 m take about ten steps. A victim that stays put
    // gives 0 steps, so the loop is skipped and its division by steps never happens.
    const int steps = static_cast<int>(std::ceil(run / 0.7f));
    for (int i = 1; i <= steps; ++i)
      step(engine::lerp(c.victimFrom, c.victimTo, static_cast<float>(i) / steps));
    for (double waited = 0.0; waited < c.waitAfter; waited += 0.1) step(c.victimTo);
    // Sent with no further clock step, so the shot arrives at the same moment as the last poses.
    const net::RuleVerdict verdict = t.Hit(kShooter, kVictim, kCarbine);
    EXPECT_EQ(verdict.accepted, c.accepted) << verdict.rule;
    if (!c.accepted) {
      EXPECT_EQ(verdict.rule, rule::kNoSight);
      EXPECT_FLOAT_EQ(t.VictimHealth(), 100.0f);
    }
  }
}

// Kills and score: each client writes its own, so the rules count what each
// earned. Every case: what happens first, then the writes in order, each
// accepted or refused.
struct CreditWrite {
  const char* key;
  std::int32_t value;
  // Writes build on each other: an accepted one becomes the client's standing count for those
  // after it.
  bool accepted;
};
struct CreditCase {
  const char* name;
  std::function<void(RulesRoom&)> stage;
  std::vector<CreditWrite> writes;
};

// The stage earns credit through hits, flags or a rejoin, then the shooter writes its totals one
// by one. What passes depends on what the rules counted themselves, not on how small the raise is.
TEST(MatchRulesCredit, AClientWritesNoMoreKillsOrScoreThanTheServerCredited) {
  // Builds the call by hand because Hit always sends the headshot value as false. The returned
  // function holds its own copy of the flag, as it runs after this one has returned.
  const auto kill = [](bool headshot) {
    return [headshot](RulesRoom& t) {
      t.Call(kShooter, ViewOf(kVictim), kVictim, "SyncDamage",
             {Value(200.0f), Value(std::string("Player 2")), Value(std::int32_t{0}),
              Value(t.positions_[kShooter]), Value(headshot), Value(std::int32_t{kCarbine}),
              Value(net::PlayerRef{kShooter})});
    };
  };
  // After one plain kill, 1 kill and a score of 75 pass, while 2 kills or 80 do not. The reset
  // case writes 0 and then 1 again: the kill was already claimed, so it cannot be used for a
  // second count.
  const CreditCase cases[] = {
      {"a client raising its own score", {}, {{"Score", 500, false}, {"Kills", 3, false}}},
      {"a kill",
       kill(false),
       // A hit life may be claimed with a headshot's bonus (copies disagree
       // on which hit killed), never more.
       {{"Kills", 1, true}, {"Score", 75, true}, {"Kills", 2, false}, {"Score", 80, false}}},
      {"a headshot kill", kill(true), {{"Score", 75, true}}},
      {"a new round's reset restarts the count",
       kill(false),
       {{"Kills", 1, true}, {"Kills", 0, true}, {"Kills", 1, false}}},
      {"a kill of an enemy bot",
       [](RulesRoom& t) {
         // Neither hit alone is the kill; the two of 60 together are, 200 ms apart to stay within
         // the weapon's rate.
         t.MakeBot(7, "BotRecon");
         t.HitBot(kShooter, 7, 60);
         t.nowMs_ += 200;
         t.HitBot(kShooter, 7, 60);
       },
       {{"Kills", 1, true}, {"Score", 50, true}}},
      {"a kill of a team-mate bot",
       [](RulesRoom& t) {
         // Friendly fire is off in these rooms, so the hit is refused and there is no kill to
         // claim, however large the damage.
         t.MakeBot(7, "BotDelta");
         t.HitBot(kShooter, 7, 200);
       },
       {{"Kills", 1, false}}},
      {"a capture announced by the master",
       [](RulesRoom& t) {
         // The two score writes show that the repeated news counts once. One capture covers 180;
         // if it were credited twice, the 250 tried first would pass as well.
         FlagState flag;
         flag.News = FlagNews::Captured;
         flag.NewsActor = kShooter;
         flag.Sequence = 4;
         // The news is stored under the Recon flag, since the shooter who took it plays for Delta.
         net::Hashtable room{{FlagRoomKey(Team::Recon), EncodeFlag(flag)}};
         t.rules_->onProperties({kMaster, 0, &room});
         t.rules_->onProperties({kMaster, 0, &room});  // the same news again earns nothing
       },
       {{"Score", 250, false}, {"Score", 180, true}}},
      {"a player back after a restart brings its own",
       [](RulesRoom& t) { t.rules_->onJoined(kShooter, "Player 2", true); },
       {{"Kills", 7, true}, {"Kills", 8, false}}},
  };
  for (const CreditCase& c : cases) {
    SCOPED_TRACE(c.name);
    RulesRoom t;
    // The players stand 10 m apart on an open field, so range and sight do not get in the way of
    // the staged kills.
    t.Start(false, 10.0f);
    if (c.stage) c.stage(t);
    for (const CreditWrite& w : c.writes) {
      SCOPED_TRACE(std::string(w.key) + " " + std::to_string(w.value));
      const net::RuleVerdict verdict = t.Write(kShooter, {{w.key, Value(w.value)}});
      EXPECT_EQ(verdict.accepted, w.accepted);
      if (!w.accepted) {
        // A refused write must fail for lack of credit and not for some other rule.
        EXPECT_EQ(verdict.rule, rule::kCredit);
      }
    }
  }
}

// 7 m within 100 ms would be 70 m/s, far past any running speed, whatever send time comes with it.
TEST_F(MatchRulesTest, ASendTimeClaimedOldBuysNoExtraDistance) {
  Start();
  // The update claims it was written a second before it arrived, 0.1 s
  // after the last: the time between arrivals bounds it.
  nowMs_ += 100;
  EXPECT_FALSE(
      Pose(kShooter, positions_[kShooter] + Vector3{7.0f, 0, 0}, kCarbine, nowMs_ - 1000 + 1100)
          .accepted);
  nowMs_ += 100;
  // Spread over the five seconds this send time claims, the move would look like a walk. Only the
  // 100 ms since the last arrival counts, so it is refused too.
  EXPECT_FALSE(
      Pose(kShooter, positions_[kShooter] + Vector3{7.0f, 0, 0}, kCarbine, nowMs_ + 5000).accepted);
}

}  // namespace
}  // namespace zorn::game
