// ks_AIMananger: names, creating and respawning bots, and taking them over
// after a master switch.

#include "game/bots/ks_AIMananger.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include <fmt/format.h>

#include "game/bots/ks_AIShooterAgent.h"
#include "game/config/PropertiesKeys.h"
#include "game/config/ks_GameData.h"
#include "game/config/ks_GameTexts.h"
#include "game/core/ks_EventHandler.h"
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

// Creates the room's bots through the network, puts them back some time after they die and
// rebuilds the bookkeeping when this client becomes master. A new bot passes through SpawnBot,
// Register and Adopt; a death goes from OnBotDeath to a queue and a timer, then through
// SpawnPendingBot to Respawn. The records outlive the bot objects and tie a name and team to the
// current view id. AllBots, AllBotsTransforms and the queue are working state of the master: they
// are emptied when another client takes over, and TakeOverBots derives them again from the records
// and the objects in the world.
constexpr const char* kNamePrefix = "BOT ";

}  // namespace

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
    drawnFrom_ = index;
    if (!FindRecord(name)) return name;
  }
  // The pool ran dry: numbered names, skipping any already taken.
  drawnFrom_.reset();
  for (;;) {
    std::string name = fmt::format("{}{}", kNamePrefix, ++extraNames_);
    if (!FindRecord(name)) return name;
  }
}

void ks_AIMananger::ReturnName(const std::string& name) {
  if (!drawnFrom_) {
    --extraNames_;
    return;
  }
  const std::size_t index = std::min(*drawnFrom_, BotsNames.size());
  BotsNames.insert(BotsNames.begin() + static_cast<std::ptrdiff_t>(index),
                   name.substr(std::string_view(kNamePrefix).size()));
  drawnFrom_.reset();
}

ks_AIShooterAgent* ks_AIMananger::SpawnBot(ks_AIShooterAgent* agent, Team team) {
  if (agent != nullptr) return Respawn(agent->AIName(), agent->AITeam);
  engine::World::Scope scope(world());
  const Team t = isOneTeamMode() ? Team::None : team;
  // A failed creation takes no name or slot.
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
  // Named before it is made: its name and team travel with the object.
  const std::string botName = DrawName();
  const Ref<engine::GameObject> object = network->instantiateRoomObject(
      prefab, at, facing, 0, ks_AIShooterAgent::IdentityData(botName, t));
  const Ref<ks_AIShooterAgent> created =
      object ? object->getComponent<ks_AIShooterAgent>() : Ref<ks_AIShooterAgent>();
  if (!created) {
    Log::error("Bot template {} gave no bot agent", prefab);
    if (object) network->destroy(object);
    ReturnName(botName);
    return nullptr;
  }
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
  // Bots are players of their team for a match that waits for both teams.
  if (Ref<ks_GameManager> manager = ks_GameManager::Instance()) manager->CheckPlayersInMatch();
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
  const Ref<engine::GameObject> object = network->instantiateRoomObject(
      prefab, at, facing, 0, ks_AIShooterAgent::IdentityData(name, team));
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

// For newly created objects; TakeOverBots calls Adopt directly for bots that are already in the
// room.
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
  // AllBots and AllBotsTransforms are parallel: the same index means the same bot in both, so they
  // must grow and shrink together.
  AllBots.emplace_back(&agent);
  // Without an aim point the other bots aim at the bot's root.
  AllBotsTransforms.push_back(agent.AimTarget ? agent.AimTarget
                                              : Ref<engine::GameObject>(&agent.gameObject()));
}

// A RespawnTime of zero or more wins, so 0 means no delay. A negative one, such as -1, selects the
// game data's player respawn time, or that field's built-in default when no game data is loaded.
float ks_AIMananger::RespawnDelay() const {
  if (RespawnTime >= 0.0f) return RespawnTime;
  const ks_GameData* data = ks_GameData::Instance();
  return data != nullptr ? data->PlayerRespawnTime : ks_GameData{}.PlayerRespawnTime;
}

// Takes the bot out of play at once and schedules its replacement. An agent found neither in the
// list nor in the queue is still queued.
void ks_AIMananger::OnBotDeath(ks_AIShooterAgent& agent, ks_AIShooterAgent* /*killer*/) {
  engine::World::Scope scope(world());
  if (!isMaster()) return;
  const auto at = std::find_if(AllBots.begin(), AllBots.end(),
                               [&agent](const auto& bot) { return bot.get() == &agent; });
  if (at != AllBots.end()) {
    // The parallel entry goes first: its index is computed from the iterator into AllBots, which
    // the erase of that list invalidates.
    AllBotsTransforms.erase(AllBotsTransforms.begin() + (at - AllBots.begin()));
    AllBots.erase(at);
  } else {
    // A second report of the same death schedules nothing more.
    for (const PendingBot& pending : SpawningBots)
      if (pending.Agent.get() == &agent) return;
  }
  // Runs after the removal, so only the remaining bots are asked to drop a target that died.
  for (const Ref<ks_AIShooterAgent>& bot : AllBots)
    if (bot) bot->CheckTargets();
  // Name and team are copied because the body may be gone by the time the respawn is due.
  QueueRespawn(PendingBot{agent.AIName(), agent.AITeam, Ref<ks_AIShooterAgent>(&agent)});
}

// Every entry asks for one delayed call, and each call takes the front entry, so two deaths lead
// to two respawns in the order they were queued.
void ks_AIMananger::QueueRespawn(PendingBot pending) {
  SpawningBots.push_back(std::move(pending));
  invoke("SpawnPendingBot", RespawnDelay(), [this] { SpawnPendingBot(); });
}

void ks_AIMananger::SpawnPendingBot() {
  if (SpawningBots.empty()) return;
  engine::World::Scope scope(world());
  // The entry leaves the queue before the master check, so a call uses up its entry even if this
  // client no longer does the respawning.
  PendingBot pending = std::move(SpawningBots.front());
  SpawningBots.erase(SpawningBots.begin());
  // A master switch between the death and now leaves the respawn to the new master.
  if (!isMaster()) return;
  Respawn(pending.Name, pending.AITeam);
  // The old body is removed whether or not Respawn produced a bot. The reference can be empty,
  // since TakeOverBots also queues records for which it found no body.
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
  // records_ is left alone: if this client becomes master later, TakeOverBots needs it to know
  // which bots belong to the match.
  AllBotsTransforms.clear();
  SpawningBots.clear();
  Team1PlayersSlots.clear();
  Team2PlayersSlots.clear();
  cancelInvoke("SpawnPendingBot");
}

// Starts from empty lists, so running it again does not adopt a bot twice. With BotsActive off it
// ends right after the clearing.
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
  // Dead agents are kept out of this list but stay in agents, where the loop over the records can
  // still find them as bodies to remove.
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
  // Records without a live agent are queued. With records for views 11, 12 and 13 and live agents
  // 11 and 13, only 12 is queued, together with its dead body if that is still in the world.
  for (const BotsStats& record : records_) {
    const bool live = std::any_of(alive.begin(), alive.end(), [&record](ks_AIShooterAgent* a) {
      return ViewOf(*a) == record.ViewID;
    });
    if (live) continue;
    Ref<ks_AIShooterAgent> body;
    for (const Ref<ks_AIShooterAgent>& agent : agents)
      if (ViewOf(*agent) == record.ViewID) body = agent;
    // The full delay starts again here, because the previous master's timer ran on that client.
    QueueRespawn(PendingBot{record.Name, record.Team, body});
    ++respawns;
  }
  Log::info("Took over {} bots, {} to respawn", AllBots.size(), respawns);
}

}  // namespace zorn::game
