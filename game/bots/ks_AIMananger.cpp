#include "game/bots/ks_AIMananger.h"

#include <algorithm>
#include <charconv>
#include <random>
#include <stdexcept>

#include <fmt/format.h>

#include "game/bots/ks_AIShooterAgent.h"
#include "game/config/PropertiesKeys.h"
#include "game/config/ks_GameData.h"
#include "game/config/ks_GameTexts.h"
#include "game/core/ks_EventHandler.h"
#include "game/hud/ks_Scoreboard.h"
#include "game/match/PlayerProperties.h"
#include "game/match/ks_GameManager.h"
#include "game/match/ks_NexoCallbacks.h"
#include "game/match/ks_RoomSettings.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/network_system.h"
#include "platform/net/network_view_component.h"

namespace zorn::game {

using engine::Log;
using engine::Ref;
using net::Value;

namespace {

struct ManagerStatics {
  ks_Event<ks_AIMananger::EEvent> MaterStatsReceived;
  ks_Event<ks_AIMananger::StatEvent> BotStatUpdate;
  Ref<ks_AIMananger> instance;
};

engine::World& CurrentWorld() {
  engine::World* world = engine::World::current();
  if (world == nullptr) throw std::logic_error("bot manager used outside a world");
  return *world;
}

ManagerStatics& Statics(engine::World& world) {
  return world.local<ManagerStatics>();
}

constexpr const char* kNamePrefix = "BOT ";
// A dead bot's object name carries this.
constexpr std::string_view kDeadMark = "die";
// Longest bot name a remote call may carry.
constexpr std::size_t kMaxNameLength = 64;

bool Dead(const ks_AIShooterAgent& agent) {
  return agent.death || agent.gameObject().name().find(kDeadMark) != std::string::npos;
}

std::int32_t ViewOf(const ks_AIShooterAgent& agent) {
  const Ref<net::NetworkViewComponent> view = agent.getComponent<net::NetworkViewComponent>();
  return view ? view->viewId() : 0;
}

template <class T>
bool ParseInt(std::string_view text, T& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// A whole-number argument sent as a byte or an int.
std::optional<std::int32_t> WholeNumber(const Value& value) {
  if (const auto* b = value.as<std::uint8_t>()) return *b;
  if (const auto* i = value.as<std::int32_t>()) return *i;
  return std::nullopt;
}

}  // namespace

// --- statics ---

std::uint32_t ks_AIMananger::BotSeed(std::int32_t viewId, std::uint32_t stream) {
  Ref<ks_AIMananger> manager = Instance();
  const std::uint32_t match = manager ? manager->RandomSeed : 1u;
  std::seed_seq mixed{static_cast<std::uint32_t>(viewId), match, stream};
  std::uint32_t seed = 0;
  mixed.generate(&seed, &seed + 1);
  return seed;
}

Ref<ks_AIMananger> ks_AIMananger::Instance() {
  engine::World* world = engine::World::current();
  if (world == nullptr) return {};
  ManagerStatics& statics = Statics(*world);
  if (!statics.instance) statics.instance = world->findObjectOfType<ks_AIMananger>(true);
  return statics.instance;
}

ks_Event<ks_AIMananger::EEvent>& ks_AIMananger::OnMaterStatsReceived() {
  return Statics(CurrentWorld()).MaterStatsReceived;
}

ks_Event<ks_AIMananger::StatEvent>& ks_AIMananger::OnBotStatUpdate() {
  return Statics(CurrentWorld()).BotStatUpdate;
}

// --- lifecycle ---

void ks_AIMananger::awake() {
  engine::World::Scope scope(world());
  ManagerStatics& statics = Statics(world());
  if (!statics.instance) statics.instance = Ref<ks_AIMananger>(this);
  gameManager_ = ks_GameManager::Instance();
  // A pool authored on the object replaces the game texts' names.
  if (BotsNames.empty())
    BotsNames.assign(ks_GameTexts::RandomNames.begin(), ks_GameTexts::RandomNames.end());
  if (Ref<net::NetworkViewComponent> view = getComponent<net::NetworkViewComponent>()) {
    view->addMethod("SyncBotStat", this, &ks_AIMananger::SyncBotStat);
    view->addMethod("SyncAllBotsStats", this, &ks_AIMananger::SyncAllBotsStats);
  } else {
    Log::error("Bot manager on {} has no network view", name());
  }
  ReadRoom();
}

void ks_AIMananger::ReadRoom() {
  const net::NetworkClient* client = Client();
  const net::Room* room = client != nullptr ? client->currentRoom() : nullptr;
  if (room == nullptr) return;
  BotsActive = PlayerProperties::ReadBool(room->customProperties, PropertiesKeys::WithBotsKey);
  NumberOfBots = room->maxPlayers;
}

void ks_AIMananger::onEnable() {
  engine::World::Scope scope(world());
  if (net::NetworkClient* client = Client()) *listening_ = client->addListener(*this);
  if (!subscribed_) {
    ks_NexoCallbacks::PlayerPropertiesUpdate().Subscribe(
        this, &ks_AIMananger::OnNexoPlayerPropertiesChanged);
    ks_NexoCallbacks::PlayerEnteredRoom().Subscribe(this, &ks_AIMananger::OnPlayerEnter);
    subscribed_ = true;
  }
}

void ks_AIMananger::onDisable() {
  engine::World::Scope scope(world());
  *listening_ = {};
  if (subscribed_) {
    ks_NexoCallbacks::PlayerPropertiesUpdate().Unsubscribe(
        this, &ks_AIMananger::OnNexoPlayerPropertiesChanged);
    ks_NexoCallbacks::PlayerEnteredRoom().Unsubscribe(this, &ks_AIMananger::OnPlayerEnter);
    subscribed_ = false;
  }
}

void ks_AIMananger::onDestroy() {
  ManagerStatics& statics = Statics(world());
  if (statics.instance.get() == this) statics.instance = {};
}

void ks_AIMananger::start() {
  engine::World::Scope scope(world());
  started_ = true;
  if (!isMaster()) return;
  SetupSlots();
  if (!BotsActive) return;
  if (isOneTeamMode()) {
    for (int i = 0; i < NumberOfBots; ++i) SpawnBot(nullptr, Team::None);
    SendListToOthers();
    return;
  }
  const int perTeam = NumberOfBots >= 2 ? NumberOfBots / 2 : 0;
  for (int i = 0; i < perTeam; ++i) SpawnBot(nullptr, Team::Delta);
  for (int i = 0; i < perTeam; ++i) SpawnBot(nullptr, Team::Recon);
  SendListToOthers();
}

void ks_AIMananger::SendListToOthers() {
  // Players who entered while this client was still loading got the list
  // before there were bots in it.
  const net::NetworkClient* client = Client();
  if (client == nullptr || records_.empty()) return;
  for (const net::Player* player : client->players())
    if (!player->isLocal) OnPlayerEnter(*player);
}

// --- slots ---

void ks_AIMananger::SetupSlots() {
  Team1PlayersSlots.clear();
  Team2PlayersSlots.clear();
  if (!BotsActive || isOneTeamMode() || NumberOfBots < 2) return;
  Team1PlayersSlots.resize(static_cast<std::size_t>(NumberOfBots / 2));
  Team2PlayersSlots.resize(static_cast<std::size_t>(NumberOfBots / 2));
}

std::vector<ks_AIMananger::PlayersSlots>* ks_AIMananger::SlotsOf(Team team) {
  if (team == Team::Delta) return &Team1PlayersSlots;
  if (team == Team::Recon) return &Team2PlayersSlots;
  return nullptr;
}

const std::vector<ks_AIMananger::PlayersSlots>* ks_AIMananger::SlotsOf(Team team) const {
  return const_cast<ks_AIMananger*>(this)->SlotsOf(team);
}

bool ks_AIMananger::hasSpaceInTeam(Team team) const {
  const std::vector<PlayersSlots>* slots = SlotsOf(team);
  return slots != nullptr && std::any_of(slots->begin(), slots->end(),
                                         [](const PlayersSlots& s) { return s.Player.empty(); });
}

bool ks_AIMananger::hasSpaceInTeamForBot(Team team) const {
  const std::vector<PlayersSlots>* slots = SlotsOf(team);
  return slots != nullptr && std::any_of(slots->begin(), slots->end(), [](const PlayersSlots& s) {
           return s.Player.empty() && s.Bot.empty();
         });
}

bool ks_AIMananger::CheckPlayerSlot(const ks_AIShooterAgent& agent, Team team) {
  return CheckPlayerSlot(agent.AIName(), team);
}

bool ks_AIMananger::CheckPlayerSlot(const std::string& botName, Team team) {
  if (isOneTeamMode()) return true;
  std::vector<PlayersSlots>* slots = SlotsOf(team);
  if (slots == nullptr) return true;
  for (const PlayersSlots& slot : *slots)
    if (slot.Bot == botName) return true;
  for (PlayersSlots& slot : *slots) {
    if (slot.Player.empty() && slot.Bot.empty()) {
      slot.Bot = botName;
      return true;
    }
  }
  return false;
}

void ks_AIMananger::OnNexoPlayerPropertiesChanged(const net::Player& player,
                                                  const net::Hashtable& changed) {
  engine::World::Scope scope(world());
  if (!BotsActive || isOneTeamMode()) return;
  const Value* value = changed.find("Team");
  if (value == nullptr) return;
  const std::string* team = value->as<std::string>();
  if (team == nullptr) return;
  std::vector<PlayersSlots>* slots = *team == TeamName(Team::Recon)   ? &Team2PlayersSlots
                                     : *team == TeamName(Team::Delta) ? &Team1PlayersSlots
                                                                      : nullptr;
  if (slots == nullptr) return;
  for (const PlayersSlots& slot : *slots)
    if (slot.Player == player.nickName) return;
  for (PlayersSlots& slot : *slots) {
    if (!slot.Player.empty()) continue;
    const std::string bot = slot.Bot;
    slot.Player = player.nickName;
    slot.Bot.clear();
    if (!bot.empty()) DeleteBot(bot);
    return;
  }
}

// --- spawning ---

std::string ks_AIMananger::DrawName() {
  if (!seeded_) {
    random_->seed(RandomSeed);
    seeded_ = true;
  }
  if (!BotsNames.empty()) {
    const auto index =
        static_cast<std::size_t>(random_->range(0, static_cast<int>(BotsNames.size())));
    std::string name = kNamePrefix + BotsNames[index];
    BotsNames.erase(BotsNames.begin() + static_cast<std::ptrdiff_t>(index));
    if (!FindRecord(name)) return name;
  }
  // The pool ran dry: numbered names, skipping any already taken.
  for (;;) {
    std::string name = fmt::format("{}{}", kNamePrefix, ++extraNames_);
    if (!FindRecord(name)) return name;
  }
}

ks_AIShooterAgent* ks_AIMananger::SpawnBot(ks_AIShooterAgent* agent, Team team) {
  if (agent != nullptr) return Respawn(agent->AIName(), agent->AITeam);
  engine::World::Scope scope(world());
  const Team t = isOneTeamMode() ? Team::None : team;
  // Created before its slot is claimed so a failed creation takes no name or slot.
  const Ref<ks_SpawnPoint> point = !gameManager_ ? Ref<ks_SpawnPoint>()
                                   : t == Team::None || isOneTeamMode()
                                       ? gameManager_->GetAnSpawnPoint()
                                       : gameManager_->GetAnTeamSpawnPoint(t, true);
  net::NetworkSystem* network = net::NetworkSystem::of(world());
  if (network == nullptr) return nullptr;
  const std::string& prefab = t == Team::Recon ? Team2AIPrefab : Team1AIPrefab;
  const engine::Vector3 at = point ? point->transform().position() : engine::Vector3{0.0f};
  const engine::Quaternion facing =
      point ? point->transform().rotation() : engine::Quaternion{1.0f, 0.0f, 0.0f, 0.0f};
  if (!point) Log::warning("No spawn point for a bot of team {}", TeamName(t));
  const Ref<engine::GameObject> object = network->instantiateRoomObject(prefab, at, facing, 0, {});
  const Ref<ks_AIShooterAgent> created =
      object ? object->getComponent<ks_AIShooterAgent>() : Ref<ks_AIShooterAgent>();
  if (!created) {
    Log::error("Bot template {} gave no bot agent", prefab);
    if (object) network->destroy(object);
    return nullptr;
  }
  const std::string botName = DrawName();
  created->AIName(botName);
  created->AITeam = t;
  BotsStats record;
  record.Name = botName;
  record.Team = t;
  record.ViewID = ViewOf(*created);
  records_.push_back(record);
  created->BotStat = record;
  CheckPlayerSlot(*created, t);
  Register(*created);
  return created.get();
}

ks_AIShooterAgent* ks_AIMananger::Respawn(const std::string& name, Team team) {
  engine::World::Scope scope(world());
  const bool oneTeam = isOneTeamMode();
  if (!oneTeam) {
    if (team == Team::None) Log::error("This bot has not team");
    if (!CheckPlayerSlot(name, team)) {
      // Its place went to a player: the bot leaves the match.
      if (Record(name) != nullptr) DeleteBot(name);
      return nullptr;
    }
  }
  const Ref<ks_SpawnPoint> point = !gameManager_ ? Ref<ks_SpawnPoint>()
                                   : oneTeam     ? gameManager_->GetAnSpawnPoint()
                                                 : gameManager_->GetAnTeamSpawnPoint(team, true);
  net::NetworkSystem* network = net::NetworkSystem::of(world());
  if (network == nullptr) return nullptr;
  const std::string& prefab = team == Team::Recon ? Team2AIPrefab : Team1AIPrefab;
  const engine::Vector3 at = point ? point->transform().position() : engine::Vector3{0.0f};
  const engine::Quaternion facing =
      point ? point->transform().rotation() : engine::Quaternion{1.0f, 0.0f, 0.0f, 0.0f};
  const Ref<engine::GameObject> object = network->instantiateRoomObject(prefab, at, facing, 0, {});
  const Ref<ks_AIShooterAgent> created =
      object ? object->getComponent<ks_AIShooterAgent>() : Ref<ks_AIShooterAgent>();
  if (!created) {
    Log::error("Bot template {} gave no bot agent", prefab);
    if (object) network->destroy(object);
    return nullptr;
  }
  created->AIName(name);
  created->AITeam = team;
  const std::int32_t view = ViewOf(*created);
  SendStat(name, view, StatCommand::Rebind);
  // The master's own record follows the new object too, so GetBot, the
  // scoreboard and a later handover find it by its current view.
  if (BotsStats* record = Record(name)) ApplyStat(*record, StatCommand::Rebind, view);
  Register(*created);
  return created.get();
}

void ks_AIMananger::Register(ks_AIShooterAgent& agent) {
  agent.Init();
  ks_EventHandler::OnRemoteActorChange(&agent.transform(), true, false);
  Adopt(agent);
}

void ks_AIMananger::Adopt(ks_AIShooterAgent& agent) {
  if (!agent.AimTarget) {
    if (engine::Transform* aim = agent.transform().findDeep(kBotAimTargetName))
      agent.AimTarget = Ref<engine::GameObject>(&aim->gameObject());
  }
  AllBots.emplace_back(&agent);
  // Without an aim point the other bots aim at the bot's root.
  AllBotsTransforms.push_back(agent.AimTarget ? agent.AimTarget
                                              : Ref<engine::GameObject>(&agent.gameObject()));
}

float ks_AIMananger::RespawnDelay() const {
  if (RespawnTime >= 0.0f) return RespawnTime;
  const ks_GameData* data = ks_GameData::Instance();
  return data != nullptr ? data->PlayerRespawnTime : ks_GameData{}.PlayerRespawnTime;
}

void ks_AIMananger::OnBotDeath(ks_AIShooterAgent& agent, ks_AIShooterAgent* /*killer*/) {
  engine::World::Scope scope(world());
  if (!isMaster()) return;
  const auto at = std::find_if(AllBots.begin(), AllBots.end(),
                               [&agent](const auto& bot) { return bot.get() == &agent; });
  if (at != AllBots.end()) {
    AllBotsTransforms.erase(AllBotsTransforms.begin() + (at - AllBots.begin()));
    AllBots.erase(at);
  } else {
    // A second report of the same death schedules nothing more.
    for (const PendingBot& pending : SpawningBots)
      if (pending.Agent.get() == &agent) return;
  }
  for (const Ref<ks_AIShooterAgent>& bot : AllBots)
    if (bot) bot->CheckTargets();
  QueueRespawn(PendingBot{agent.AIName(), agent.AITeam, Ref<ks_AIShooterAgent>(&agent)});
}

void ks_AIMananger::QueueRespawn(PendingBot pending) {
  SpawningBots.push_back(std::move(pending));
  invoke("SpawnPendingBot", RespawnDelay(), [this] { SpawnPendingBot(); });
}

void ks_AIMananger::SpawnPendingBot() {
  if (SpawningBots.empty()) return;
  engine::World::Scope scope(world());
  PendingBot pending = std::move(SpawningBots.front());
  SpawningBots.erase(SpawningBots.begin());
  // A master switch between the death and now leaves the respawn to the new master.
  if (!isMaster()) return;
  Respawn(pending.Name, pending.AITeam);
  if (pending.Agent) {
    net::NetworkSystem* network = net::NetworkSystem::of(world());
    const Ref<engine::GameObject> object(&pending.Agent->gameObject());
    // A network destroy also takes the dead object out of what later joiners receive.
    if (network == nullptr || !network->destroy(object)) world().destroy(object);
  }
}

// --- master switch ---

void ks_AIMananger::onMasterClientSwitched(const net::Player& newMaster) {
  if (newMaster.isLocal) {
    TakeOverBots();
    return;
  }
  // Handed to another client that stays in the room: it drives and respawns them now.
  AllBots.clear();
  AllBotsTransforms.clear();
  SpawningBots.clear();
  Team1PlayersSlots.clear();
  Team2PlayersSlots.clear();
  cancelInvoke("SpawnPendingBot");
}

void ks_AIMananger::TakeOverBots() {
  engine::World::Scope scope(world());
  AllBots.clear();
  AllBotsTransforms.clear();
  SpawningBots.clear();
  cancelInvoke("SpawnPendingBot");
  if (!BotsActive) return;
  // The live bot objects of the room, in view order so every client would adopt alike.
  std::vector<Ref<ks_AIShooterAgent>> agents = world().findObjectsOfType<ks_AIShooterAgent>();
  std::sort(agents.begin(), agents.end(),
            [](const auto& a, const auto& b) { return ViewOf(*a) < ViewOf(*b); });
  std::vector<ks_AIShooterAgent*> alive;
  for (const Ref<ks_AIShooterAgent>& agent : agents)
    if (ViewOf(*agent) != 0 && !Dead(*agent)) alive.push_back(agent.get());

  // Slots: humans of each team first, then the bots that still have a record.
  SetupSlots();
  if (!isOneTeamMode()) {
    if (const net::NetworkClient* client = Client()) {
      for (const net::Player* player : client->players()) {
        std::vector<PlayersSlots>* slots = SlotsOf(PlayerProperties::GetPlayerTeam(*player));
        if (slots == nullptr) continue;
        for (PlayersSlots& slot : *slots) {
          if (slot.Player.empty()) {
            slot.Player = player->nickName;
            break;
          }
        }
      }
    }
    for (const BotsStats& record : records_) CheckPlayerSlot(record.Name, record.Team);
  }

  for (ks_AIShooterAgent* agent : alive) Adopt(*agent);
  int respawns = 0;
  for (const BotsStats& record : records_) {
    const bool live = std::any_of(alive.begin(), alive.end(), [&record](ks_AIShooterAgent* a) {
      return ViewOf(*a) == record.ViewID;
    });
    if (live) continue;
    Ref<ks_AIShooterAgent> body;
    for (const Ref<ks_AIShooterAgent>& agent : agents)
      if (ViewOf(*agent) == record.ViewID) body = agent;
    QueueRespawn(PendingBot{record.Name, record.Team, body});
    ++respawns;
  }
  Log::info("Took over {} bots, {} to respawn", AllBots.size(), respawns);
}

// --- counting ---

BotsStats* ks_AIMananger::Record(std::string_view name) {
  for (BotsStats& record : records_)
    if (record.Name == name) return &record;
  return nullptr;
}

const BotsStats* ks_AIMananger::FindRecord(std::string_view name) const {
  return const_cast<ks_AIMananger*>(this)->Record(name);
}

int ks_AIMananger::KillReward() const {
  const ks_GameData* data = ks_GameData::Instance();
  return data != nullptr ? data->ScoreReward.ScorePerKill : ks_GameData{}.ScoreReward.ScorePerKill;
}

void ks_AIMananger::ApplyStat(BotsStats& record, StatCommand cmd, std::int32_t value) {
  switch (cmd) {
    case StatCommand::Kill:
      ++record.Kills;
      record.Score += KillReward();
      return;
    case StatCommand::Death:
      ++record.Deaths;
      return;
    case StatCommand::Remove: {
      const std::string name = record.Name;
      RemoveScoreboardRow(name);
      std::erase_if(records_, [&name](const BotsStats& r) { return r.Name == name; });
      Log::info("bot remove");
      return;
    }
    case StatCommand::Rebind:
      record.ViewID = value;
      OnBotStatUpdate().Raise(record);
      return;
  }
}

void ks_AIMananger::SendStat(const std::string& name, std::int32_t value, StatCommand cmd) {
  if (Ref<net::NetworkViewComponent> view = getComponent<net::NetworkViewComponent>())
    view->rpc("SyncBotStat", net::RpcTarget::Others,
              {Value(name), Value(value), Value(static_cast<std::uint8_t>(cmd))});
}

void ks_AIMananger::SetBotKill(const std::string& killer) {
  engine::World::Scope scope(world());
  // Only the master counts; the others wait for its SyncBotStat.
  if (!isMaster()) return;
  BotsStats* record = Record(killer);
  if (record == nullptr) return;
  ApplyStat(*record, StatCommand::Kill, 0);
  SendStat(killer, 0, StatCommand::Kill);
  CheckScore();
}

void ks_AIMananger::SetBotDeath(const std::string& killed) {
  engine::World::Scope scope(world());
  if (!isMaster()) return;
  BotsStats* record = Record(killed);
  if (record == nullptr) return;
  ApplyStat(*record, StatCommand::Death, 0);
  SendStat(killed, 0, StatCommand::Death);
}

void ks_AIMananger::DeleteBot(const std::string& name) {
  engine::World::Scope scope(world());
  if (!isMaster()) return;
  if (Record(name) == nullptr) return;
  RemoveScoreboardRow(name);
  std::erase_if(records_, [&name](const BotsStats& r) { return r.Name == name; });
  SendStat(name, 0, StatCommand::Remove);
}

void ks_AIMananger::RemoveScoreboardRow(const std::string& name) {
  if (Ref<ks_Scoreboard> board = world().findObjectOfType<ks_Scoreboard>(true))
    board->RemoveUIBot(name);
}

void ks_AIMananger::CheckScore() {
  if (Ref<ks_RoomSettings> settings = ks_RoomSettings::Instance()) settings->CheckScore();
}

// --- remote calls ---

bool ks_AIMananger::isMaster() const {
  const net::NetworkClient* client = Client();
  return client != nullptr && client->isMasterClient();
}

bool ks_AIMananger::FromMaster(const char* call, const net::MessageInfo& info) const {
  const net::NetworkClient* client = Client();
  const net::Player* master = client != nullptr ? client->masterClient() : nullptr;
  if (master != nullptr && info.senderActor == master->actorNumber) return true;
  Log::warning("Bot call {} from actor {} dropped: not the master client", call, info.senderActor);
  return false;
}

void ks_AIMananger::SyncBotStat(std::span<const Value> args, const net::MessageInfo& info) {
  engine::World::Scope scope(world());
  if (!FromMaster("SyncBotStat", info)) return;
  const std::string* botName = args.size() == 3 ? args[0].as<std::string>() : nullptr;
  const std::optional<std::int32_t> value =
      args.size() == 3 ? WholeNumber(args[1]) : std::optional<std::int32_t>();
  const std::optional<std::int32_t> cmd =
      args.size() == 3 ? WholeNumber(args[2]) : std::optional<std::int32_t>();
  if (botName == nullptr || !value || !cmd || botName->size() > kMaxNameLength) {
    Log::warning("Bot call SyncBotStat from actor {} dropped: wrong arguments", info.senderActor);
    return;
  }
  if (*cmd < 0 || *cmd > 3) {
    Log::warning("Bot call SyncBotStat from actor {} dropped: cmd {} out of range",
                 info.senderActor, *cmd);
    return;
  }
  if (*cmd == static_cast<int>(StatCommand::Rebind) && *value <= 0) {
    Log::warning("Bot call SyncBotStat from actor {} dropped: view id {} out of range",
                 info.senderActor, *value);
    return;
  }
  BotsStats* record = Record(*botName);
  if (record == nullptr) return;
  const auto command = static_cast<StatCommand>(*cmd);
  ApplyStat(*record, command, *value);
  // Every client finishes its own round: a bot reaching the kill limit ends it here too.
  if (command == StatCommand::Kill) CheckScore();
}

std::string ks_AIMananger::FormatStats(const std::vector<BotsStats>& stats) {
  std::string text;
  for (const BotsStats& s : stats)
    text += fmt::format("{},{},{},{},{},{}|", s.Name, s.Kills, s.Deaths, s.Score,
                        static_cast<int>(s.Team), s.ViewID);
  return text;
}

std::optional<std::vector<BotsStats>> ks_AIMananger::ParseStats(std::string_view text,
                                                                std::string* why) {
  std::vector<BotsStats> stats;
  auto fail = [why](std::string reason) -> std::optional<std::vector<BotsStats>> {
    if (why != nullptr) *why = std::move(reason);
    return std::nullopt;
  };
  std::size_t index = 0;
  while (!text.empty()) {
    const std::size_t bar = text.find('|');
    const std::string_view piece = text.substr(0, bar);
    text = bar == std::string_view::npos ? std::string_view() : text.substr(bar + 1);
    if (piece.empty()) continue;
    std::vector<std::string_view> fields;
    std::string_view rest = piece;
    for (std::size_t comma; (comma = rest.find(',')) != std::string_view::npos;) {
      fields.push_back(rest.substr(0, comma));
      rest = rest.substr(comma + 1);
    }
    fields.push_back(rest);
    if (fields.size() != 6) return fail(fmt::format("record {}: {} fields", index, fields.size()));
    BotsStats s;
    s.Name = std::string(fields[0]);
    int team = 0;
    if (s.Name.empty() || s.Name.size() > kMaxNameLength)
      return fail(fmt::format("record {}: name", index));
    if (!ParseInt(fields[1], s.Kills) || !ParseInt(fields[2], s.Deaths) ||
        !ParseInt(fields[3], s.Score) || !ParseInt(fields[4], team) ||
        !ParseInt(fields[5], s.ViewID))
      return fail(fmt::format("record {}: not a whole number", index));
    if (team < 0 || team > 3) return fail(fmt::format("record {}: team {}", index, team));
    if (s.Kills < 0 || s.Deaths < 0 || s.ViewID < 0)
      return fail(fmt::format("record {}: negative count", index));
    s.Team = static_cast<Team>(team);
    stats.push_back(std::move(s));
    ++index;
  }
  return stats;
}

void ks_AIMananger::SyncAllBotsStats(std::span<const Value> args, const net::MessageInfo& info) {
  engine::World::Scope scope(world());
  if (!FromMaster("SyncAllBotsStats", info)) return;
  const std::string* text = args.size() == 1 ? args[0].as<std::string>() : nullptr;
  if (text == nullptr) {
    Log::warning("Bot call SyncAllBotsStats from actor {} dropped: wrong arguments",
                 info.senderActor);
    return;
  }
  std::string why;
  std::optional<std::vector<BotsStats>> stats = ParseStats(*text, &why);
  if (!stats) {
    Log::warning("Bot call SyncAllBotsStats from actor {} dropped: {}", info.senderActor, why);
    return;
  }
  records_ = std::move(*stats);
  Log::info("Received bot info count: {}", records_.size());
  OnMaterStatsReceived().Raise(records_);
  hasMasterInfo = true;
}

void ks_AIMananger::OnPlayerEnter(const net::Player& player) {
  engine::World::Scope scope(world());
  if (!isMaster() || player.isLocal) return;
  if (Ref<net::NetworkViewComponent> view = getComponent<net::NetworkViewComponent>())
    view->rpc("SyncAllBotsStats", player.actorNumber, {Value(FormatStats(records_))});
}

// --- queries ---

std::vector<Ref<engine::GameObject>> ks_AIMananger::GetOtherBots(const engine::GameObject* bot,
                                                                 Team team) const {
  std::vector<Ref<engine::GameObject>> result;
  const engine::GameObject* botRoot =
      bot != nullptr ? &bot->transform().root().gameObject() : nullptr;
  const bool oneTeam = const_cast<ks_AIMananger*>(this)->isOneTeamMode();
  for (const Ref<engine::GameObject>& entry : AllBotsTransforms) {
    if (!entry || entry.get() == bot) continue;
    engine::GameObject& root = entry->transform().root().gameObject();
    if (&root == botRoot || root.name().find(kDeadMark) != std::string::npos) continue;
    if (!oneTeam) {
      const Ref<ks_AIShooterAgent> agent = root.getComponent<ks_AIShooterAgent>();
      if (!agent || agent->AITeam == team || agent->AITeam == Team::None) continue;
    }
    result.push_back(entry);
  }
  return result;
}

const BotsStats* ks_AIMananger::GetBotWithMoreKills() const {
  if (records_.empty()) return nullptr;
  const BotsStats* best = &records_.front();
  int most = 0;
  for (const BotsStats& record : records_) {
    if (record.Kills > most) {
      most = record.Kills;
      best = &record;
    }
  }
  return best;
}

std::string ks_AIMananger::TopBotName() const {
  const BotsStats* best = GetBotWithMoreKills();
  return best != nullptr ? best->Name : std::string();
}

int ks_AIMananger::TeamBotKills(Team team) const {
  int kills = 0;
  for (const BotsStats& record : records_)
    if (record.Team == team) kills += record.Kills;
  return kills;
}

int ks_AIMananger::TopBotKills() const {
  const BotsStats* best = GetBotWithMoreKills();
  return best != nullptr ? best->Kills : 0;
}

ks_AIShooterAgent* ks_AIMananger::GetBot(int viewID) const {
  for (const Ref<ks_AIShooterAgent>& bot : AllBots)
    if (bot && ViewOf(*bot) == viewID) return bot.get();
  return nullptr;
}

}  // namespace zorn::game
