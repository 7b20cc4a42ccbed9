#pragma once

// The match rules a room carries on the relay: what no client may decide for
// itself. They follow, per room, what the relay sees anyway (each player's
// team, its player object's poses and held weapon from the stream, health
// from the accepted hits and pick-ups, the match state from the master) and
// judge every hit and pose with the sender the service stamped:
//   - a hit on a player (SyncDamage) or a bot (RpcDoDamage) counts only while
//     the round runs, from a shooter that is alive and holds the weapon, at
//     no more than the weapon's rate, within its range, on an enemy (or a
//     team mate with friendly fire on); grenades and fire areas only from who
//     threw one, bots' hits only from the master;
//     and the victim, where the shooter saw it, not behind the map's walls;
//   - a pose moves no faster than running, jump pads and falls allow, and a
//     new player object starts at a spawn point;
//   - a chat line keeps to the chat rules (ChatRules.h), and a team line
//     reaches the sender's team only.
// A refusal names its rule in one fixed text (the relay logs it).

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/bots/ks_AIShooterAgent.h"
#include "game/player/PoseStream.h"
#include "game/rules/ChatRules.h"
#include "game/rules/MatchRulesSettings.h"
#include "game/rules/StaticGeometry.h"
#include "platform/engine/math.h"
#include "platform/net/room_rules.h"
#include "platform/net/stream_layout.h"

namespace zorn::game {

class ks_GameData;
struct BotDamageCall;

// The fixed texts of the refusals, one per rule.
namespace rule {
inline constexpr const char* kRoundOver = "damage while the round is not running";
inline constexpr const char* kMalformed = "malformed damage";
inline constexpr const char* kDeadShooter = "shooter not alive in the round";
inline constexpr const char* kNotShooter = "hit in another player's name";
inline constexpr const char* kWeaponNotHeld = "weapon not held";
inline constexpr const char* kRate = "over the weapon's fire rate";
inline constexpr const char* kTeamMate = "team mate with friendly fire off";
inline constexpr const char* kRange = "beyond the weapon's range";
inline constexpr const char* kNoSight = "no line of sight past the map's walls";
inline constexpr const char* kNotThrown = "no grenade or fire bomb thrown";
inline constexpr const char* kBotHitNotMaster = "bot hit from a client that is not the master";
inline constexpr const char* kNotOwnDamage = "damage only the victim's own client deals";
inline constexpr const char* kTooFast = "pose moves faster than the movement rules allow";
inline constexpr const char* kOutsideSpawn = "player object starts outside a spawn";
inline constexpr const char* kCredit = "kills or score the server did not credit";
}  // namespace rule

class MatchRules : public net::RoomRules {
 public:
  // `spawns`: the map's spawn points; none turns the spawn check off.
  // `walls`: the map's static collision; none turns the line of sight off.
  MatchRules(std::shared_ptr<const ks_GameData> data, const net::Hashtable& roomProperties,
             std::vector<engine::Vector3> spawns, MatchRulesSettings settings = {},
             std::shared_ptr<const StaticGeometry> walls = nullptr);
  ~MatchRules() override;

  bool readsCall(std::string_view method) const override;
  bool readsStreams() const override { return true; }
  net::RuleVerdict onCall(const net::RuledCall& call) override;
  net::RuleVerdict onStream(const net::RuledStream& stream) override;
  net::RuleVerdict onProperties(const net::RuledProperties& write) override;
  void onJoined(std::int32_t actor, const std::string& nickname, bool returning) override;
  void onLeft(std::int32_t actor) override;
  void onInstantiated(const net::RuledInstantiate& created) override;
  void onDestroyed(std::int32_t viewId) override;
  // Both players have streamed a pose and stand farther apart than the game
  // data's FarPlayerDistance.
  bool isFar(std::int32_t owner, std::int32_t reader) const override;

  // What the rules believe, for tests and the relay's status.
  struct PlayerView {
    std::int32_t viewId = 0;
    float health = 0.0f;
    bool alive = false;
    int gun = -1;
    engine::Vector3 position{0.0f};
  };
  std::optional<PlayerView> playerView(std::int32_t actor) const;
  bool roundRunning() const;

  struct Pose;
  struct Player;
  struct Bot;

 private:
  net::RuleVerdict onPlayerDamage(const net::RuledCall& call);
  net::RuleVerdict onBotDamage(const net::RuledCall& call);
  net::RuleVerdict judgeBotDamage(const net::RuledCall& call, const BotDamageCall& hit);
  // `seen`: the victim's accepted poses (none: no line of sight to judge).
  net::RuleVerdict judgeShot(Player& shooter, int weaponId, engine::Vector3 target,
                             const Player* victim, const std::deque<Pose>* seen, double now);
  // Lag compensation: the victim where the shooter saw it (rewound by the
  // shooter's latency and the copies' interpolation delay, capped) is not
  // behind the map's static geometry from the shooter's eye (MatchRulesSight.cpp).
  bool inSight(const Player& shooter, const std::deque<Pose>& seen, double now) const;
  // The shortest distance from the shooter's eye to the target (or to the
  // victim's poses) over the rewind window; the first found within `within`.
  float nearest(const Player& shooter, engine::Vector3 target, const Player* victim, double now,
                float within) const;
  net::RuleVerdict onPlayerPose(Player& owner, const net::RuledStream& stream);
  void onPickUpHealth(const net::RuledCall& call);
  void onThrow(const net::RuledCall& call);
  // Held that grenade (any grenade: -1) or threw one within the throw window.
  bool threw(const Player& player, int weapon, double now) const;
  // Credit (MatchRulesCredit.cpp): a kill of an enemy earns its killer a
  // kill and the kill's score, a capture its capturer the bonus; a client
  // writes no more "Kills" or "Score" than it earned.
  void creditKill(Player& killer, bool enemy, bool headshot);
  void onPlayerHit(Player& victim, Player* shooter, bool headshot, bool killed, double now);
  void onBotHit(const net::RuledCall& call, const BotDamageCall& hit, Player* shooter);
  void onFlagNews(const net::Hashtable& room);
  net::RuleVerdict onCreditWrite(Player& player, const net::Hashtable& changes);
  bool enemies(const Player& a, const Player& b) const;
  Player* playerOf(std::int32_t actor);
  Player* playerNamed(const std::string& nickname);
  double seconds(std::int32_t serverTime);

  std::shared_ptr<const ks_GameData> data_;
  MatchRulesSettings settings_;
  std::vector<engine::Vector3> spawns_;
  std::shared_ptr<const StaticGeometry> walls_;  // shared by the rooms of one map
  bool oneTeam_ = false;
  bool teamDeathmatch_ = false;
  bool friendlyFire_ = false;
  int matchState_ = -1;                                // the master's last RPCMatchState; none yet
  std::map<std::string, std::int32_t> flagSequences_;  // the last flag news seen, by room key
  std::map<std::int32_t, std::unique_ptr<Player>> players_;
  std::map<std::int32_t, std::unique_ptr<Bot>> bots_;  // by view id
  // Bots' streams travel packed in this layout.
  net::StreamLayout botLayout_ = ks_AIShooterAgent::StreamLayout();
  PoseStreamReader poses_;
  ChatRules chat_{settings_};
  // The service clock in seconds, unwrapped from the first message.
  std::int32_t timeBase_ = 0;
  bool timeBaseSet_ = false;
};

// Rules for each new room of the match: the game data, and the spawn points
// of the map the room names ("LevelName"), read from the content folder.
net::RoomRulesFactory MatchRulesFactory(std::shared_ptr<const ks_GameData> data,
                                        std::filesystem::path contentRoot,
                                        MatchRulesSettings settings = {});

}  // namespace zorn::game
