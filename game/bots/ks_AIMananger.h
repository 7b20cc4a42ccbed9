#pragma once

// The match's owner of the bots, on the scene's "AIManager" object beside its
// scene network view and the cover registry. On the master client it decides
// how many bots play and on which team, names them, creates them as room
// objects at spawn points, respawns them, and gives a bot's place to a human
// who joins its team. Every client keeps the bot records (kills, deaths,
// score); only the master changes them and tells the others. A client that
// becomes master takes the bots over: it adopts the live bot objects,
// rebuilds the places from the records and the players' teams, and respawns
// the bots whose objects died.
//
// Wire, on the manager's scene view (none buffered; all count only from the
// master client):
//   SyncBotStat(string botName, int value, byte cmd)   master -> others
//     cmd 0 kill, 1 death, 2 remove, 3 re-bind to view `value`
//   SyncAllBotsStats(string stats)                    master -> one joiner
//     "Name,Kills,Deaths,Score,Team,ViewID|" per record

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/bots/BotCalls.h"
#include "game/bots/BotSkill.h"
#include "game/bots/BotTemplate.h"
#include "game/core/Event.h"
#include "game/core/ks_NexoHelper.h"
#include "game/match/BotStatistics.h"
#include "game/match/MatchParts.h"
#include "platform/engine/random.h"
#include "platform/engine/transient.h"
#include "platform/net/client.h"
#include "platform/net/network_view.h"

namespace zorn::game {

class ks_AIShooterAgent;
class ks_GameManager;

class ks_AIMananger : public ks_NexoHelper,
                      public IBotScores,
                      public IBotStatistics,
                      public IBotKills,
                      public net::ClientListener {
 public:
  // A place in a team: free for a player when Player is empty, for a bot
  // when both are.
  struct PlayersSlots {
    std::string Player;
    std::string Bot;
  };
  using EEvent = void(const std::vector<BotsStats>& stats);
  using StatEvent = void(const BotsStats& stat);

  enum class StatCommand : std::uint8_t { Kill = 0, Death = 1, Remove = 2, Rebind = 3 };
  // The scene view id of the "AIManager" object.
  static constexpr std::int32_t kSceneViewId = 2;

  std::string Team1AIPrefab = kBotDeltaTemplate;
  std::string Team2AIPrefab = kBotReconTemplate;
  // Replaced by the room's maximum number of players when connected.
  int NumberOfBots = 5;
  // Live bots this client drives (master only) and their aim points, same order.
  std::vector<engine::Ref<ks_AIShooterAgent>> AllBots;
  std::vector<engine::Ref<engine::GameObject>> AllBotsTransforms;
  std::vector<PlayersSlots> Team1PlayersSlots, Team2PlayersSlots;
  // The room's "withbots".
  bool BotsActive = false;
  // The room's "BotSkill".
  BotSkill Skill = BotSkill::Normal;
  // First names not yet given to a bot; the game texts' names unless authored.
  // Once empty, bots are named "BOT 1", "BOT 2", ... skipping names in use.
  std::vector<std::string> BotsNames;
  // A bot waiting for its respawn: its name, team and dead object (none
  // when the object is already gone, as after a master switch).
  struct PendingBot {
    std::string Name;
    Team AITeam = Team::None;
    engine::Ref<ks_AIShooterAgent> Agent;
  };
  // Dead bots waiting for their respawn, oldest first (master only).
  std::vector<PendingBot> SpawningBots;
  bool hasMasterInfo = false;
  // [Units: s] respawn delay; below 0 takes the game data's PlayerRespawnTime.
  float RespawnTime = -1.0f;
  // Seeds the name draws. Set before the scene starts.
  std::uint32_t RandomSeed = 1;

  // The current world's manager, found by type and cached.
  static engine::Ref<ks_AIMananger> Instance();
  // Seed of one random stream of the bot with this view: the match's seed
  // mixed in, so another match seed plays another match.
  static std::uint32_t BotSeed(std::int32_t viewId, std::uint32_t stream);
  // Raised when the master's full list arrived (per current world).
  static Event<EEvent>& OnMaterStatsReceived();
  // Raised when one record was re-bound to a new bot object (per current world).
  static Event<StatEvent>& OnBotStatUpdate();

  // --- counting (changes only on the master, which tells the others) ---
  void SetBotKill(const std::string& killer) override;
  std::optional<Team> BotTeam(const std::string& botName) override;
  void SetBotDeath(const std::string& killed);
  // Schedules the respawn (master only).
  void OnBotDeath(ks_AIShooterAgent& agent, ks_AIShooterAgent* killer = nullptr);
  // Takes the bot's record and scoreboard row out (master only).
  void DeleteBot(const std::string& name);

  // --- queries ---
  std::vector<engine::Ref<engine::GameObject>> GetOtherBots(const engine::GameObject* bot,
                                                            Team team) const;
  // The record with the most kills; the first when none has a kill; none without records.
  const BotsStats* GetBotWithMoreKills() const;
  ks_AIShooterAgent* GetBot(int viewID) const;
  bool hasSpaceInTeam(Team team) const;
  bool hasSpaceInTeamForBot(Team team) const;
  const BotsStats* FindRecord(std::string_view name) const;

  // IBotStatistics, IBotScores
  bool isBotsActive() const override { return BotsActive; }
  const std::vector<BotsStats>& BotsStatistics() const override { return records_; }
  bool HasActiveBots() const override { return BotsActive && !records_.empty(); }
  std::string TopBotName() const override;
  int TopBotKills() const override;
  int TeamBotKills(Team team) const override;
  int TeamBotCount(Team team) const override;
  void StartNewRound() override;

  // --- master side ---
  void SetupSlots();
  // agent: none for a new bot, else the dead bot being respawned.
  ks_AIShooterAgent* SpawnBot(ks_AIShooterAgent* agent, Team team);
  bool CheckPlayerSlot(const ks_AIShooterAgent& agent, Team team);
  bool CheckPlayerSlot(const std::string& botName, Team team);
  void SpawnPendingBot();
  // Takes the bots over after this client became master.
  void TakeOverBots();

  // --- callbacks ---
  void OnNexoPlayerPropertiesChanged(const net::Player& player, const net::Hashtable& changed);
  void OnPlayerEnter(const net::Player& player);
  void onMasterClientSwitched(const net::Player& newMaster) override;
  // Its seats go back to bots (master only).
  void onPlayerLeftRoom(const net::Player& player) override;

  // --- remote calls ---
  void SyncBotStat(const BotStatCall& call, const net::MessageInfo& info);
  void SyncAllBotsStats(const BotStatsCall& call, const net::MessageInfo& info);
  // "Name,Kills,Deaths,Score,Team,ViewID|" per record.
  static std::string FormatStats(const std::vector<BotsStats>& stats);
  // Records of a stats text; none (and `why`) when a piece is malformed.
  static std::optional<std::vector<BotsStats>> ParseStats(std::string_view text,
                                                          std::string* why = nullptr);

  void awake() override;
  void start() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  // A dead bot's object name carries this.
  static constexpr std::string_view kDeadMark = "die";
  static bool Dead(const ks_AIShooterAgent& agent);
  static std::int32_t ViewOf(const ks_AIShooterAgent& agent);
  BotsStats* Record(std::string_view name);
  void ApplyStat(BotsStats& record, StatCommand cmd, std::int32_t value);
  void SendStat(const std::string& name, std::int32_t value, StatCommand cmd);
  bool isMaster() const;
  std::string DrawName();
  // Puts back the name DrawName() last gave, for a bot that could not be made.
  void ReturnName(const std::string& name);
  float RespawnDelay() const;
  int KillReward() const;
  void RemoveScoreboardRow(const std::string& name);
  void CheckScore();
  void Register(ks_AIShooterAgent& agent);
  void Adopt(ks_AIShooterAgent& agent);
  ks_AIShooterAgent* Respawn(const std::string& name, Team team);
  void QueueRespawn(PendingBot pending);
  std::vector<PlayersSlots>* SlotsOf(Team team);
  const std::vector<PlayersSlots>* SlotsOf(Team team) const;
  void ReadRoom();
  void SendListToOthers();
  // Frees the player's seats of that team and puts a new bot in each.
  void GiveSeatsBack(const std::string& nickname, Team team);

  std::vector<BotsStats> records_;
  engine::Ref<ks_GameManager> gameManager_;
  engine::Ref<engine::Component> roomSettings_;
  engine::Transient<engine::Random> random_;
  engine::Transient<net::ListenerSubscription> listening_;
  bool seeded_ = false;
  bool subscribed_ = false;
  bool started_ = false;
  // Number names handed out once the pool ran dry.
  int extraNames_ = 0;
  // Where in the pool the last drawn name was; none for a number name.
  std::optional<std::size_t> drawnFrom_;
};

}  // namespace zorn::game
