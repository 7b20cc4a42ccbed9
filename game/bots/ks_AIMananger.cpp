/*
 * Reads the room's bot settings, fills the match with bots, and keeps the team seats shared
 * between humans and bots. On awake the room's size and skill are read; on start the master sizes
 * the seat lists, spawns the bots and sends the list to the other players. From then on events
 * drive the seats: a player whose team changes takes a seat and its bot is deleted, and a player
 * who leaves or switches sides hands the seat to a new bot. One-team modes use no seats. The
 * remaining queries read the bot records and the list of live bots.
 */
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
#include "game/core/SceneInstance.h"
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

struct ManagerStatics {
  Event<ks_AIMananger::EEvent> MaterStatsReceived;
  Event<ks_AIMananger::StatEvent> BotStatUpdate;
};

ManagerStatics& Statics() {
  return WorldStatics<ManagerStatics>("bot manager");
}

}  // namespace

bool ks_AIMananger::Dead(const ks_AIShooterAgent& agent) {
  // Either sign is enough: the agent's flag, or the mark anywhere in the object's name.
  return agent.death || agent.gameObject().name().find(kDeadMark) != std::string::npos;
}

std::int32_t ks_AIMananger::ViewOf(const ks_AIShooterAgent& agent) {
  const Ref<net::NetworkViewComponent> view = agent.getComponent<net::NetworkViewComponent>();
  // 0 stands for an agent without a network view.
  return view ? view->viewId() : 0;
}

// --- statics ---

std::uint32_t ks_AIMananger::BotSeed(std::int32_t viewId, std::uint32_t stream) {
  Ref<ks_AIMananger> manager = Instance();
  // Without a manager the match seed falls back to 1, the same as RandomSeed's default.
  const std::uint32_t match = manager ? manager->RandomSeed : 1u;
  // The standard fixes seed_seq's algorithm, so the same three numbers give the same seed on every
  // client. A plain sum would not keep streams apart: view 3 with stream 1 would equal view 2 with
  // stream 2.
  std::seed_seq mixed{static_cast<std::uint32_t>(viewId), match, stream};
  std::uint32_t seed = 0;
  mixed.generate(&seed, &seed + 1);
  return seed;
}

Ref<ks_AIMananger> ks_AIMananger::Instance() {
  return SceneInstance<ks_AIMananger>::Get();
}

Event<ks_AIMananger::EEvent>& ks_AIMananger::OnMaterStatsReceived() {
  return Statics().MaterStatsReceived;
}

Event<ks_AIMananger::StatEvent>& ks_AIMananger::OnBotStatUpdate() {
  return Statics().BotStatUpdate;
}

// --- lifecycle ---

void ks_AIMananger::awake() {
  // Instance lookups and the per-world events take no world argument, so this object's world has
  // to be the current one while they run.
  engine::World::Scope scope(world());
  SceneInstance<ks_AIMananger>::Claim(*this);
  gameManager_ = ks_GameManager::Instance();
  // A pool authored on the object replaces the game texts' names.
  if (BotsNames.empty())
    BotsNames.assign(ks_GameTexts::RandomNames.begin(), ks_GameTexts::RandomNames.end());
  if (Ref<net::NetworkViewComponent> view = getComponent<net::NetworkViewComponent>()) {
    view->addCall(this, &ks_AIMananger::SyncBotStat);
    view->addCall(this, &ks_AIMananger::SyncAllBotsStats);
  } else {
    Log::error("Bot manager on {} has no network view", name());
  }
  ReadRoom();
}

void ks_AIMananger::ReadRoom() {
  const net::NetworkClient* client = Client();
  const net::Room* room = client != nullptr ? client->currentRoom() : nullptr;
  // Outside a room the authored values stay as they are.
  if (room == nullptr) return;
  BotsActive = PlayerProperties::ReadBool(room->customProperties, PropertiesKeys::WithBotsKey);
  NumberOfBots = room->maxPlayers;
  const std::string key(kBotSkillKey);
  // A property that is absent or not a string is passed over silently; only text that names no
  // known level is logged.
  if (const std::string* skill = room->customProperties.get(key).as<std::string>()) {
    if (const std::optional<BotSkill> level = ParseBotSkill(*skill))
      Skill = *level;
    else
      Log::warning("Room property {}: unknown level \"{}\", the bots play normal", key, *skill);
  }
}

void ks_AIMananger::onEnable() {
  engine::World::Scope scope(world());
  if (net::NetworkClient* client = Client()) *listening_ = client->addListener(*this);
  // The flag pairs each subscribe with one unsubscribe, so enabling twice cannot make a handler
  // run twice per event.
  if (!subscribed_) {
    ks_NexoCallbacks::PlayerPropertiesUpdate().Subscribe(
        this, &ks_AIMananger::OnNexoPlayerPropertiesChanged);
    ks_NexoCallbacks::PlayerEnteredRoom().Subscribe(this, &ks_AIMananger::OnPlayerEnter);
    subscribed_ = true;
  }
}

void ks_AIMananger::onDisable() {
  // The handlers must be taken off the same world's events that onEnable put them on; left there,
  // they would call into this object after it is gone.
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
  SceneInstance<ks_AIMananger>::Release(*this);
}

void ks_AIMananger::start() {
  engine::World::Scope scope(world());
  started_ = true;
  if (!isMaster()) return;
  // Seats come before bots: CheckPlayerSlot can only claim a seat in lists that are already sized.
  SetupSlots();
  if (!BotsActive) return;
  if (isOneTeamMode()) {
    for (int i = 0; i < NumberOfBots; ++i) SpawnBot(nullptr, Team::None);
    SendListToOthers();
    return;
  }
  // Integer division, matching SetupSlots, so bots and seats agree: 5 gives 2 per team and 4 bots
  // in all, while 1 gives none.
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
  // Cleared before the checks, so a repeated call forgets who sat where, and one-team modes end up
  // with empty lists.
  Team1PlayersSlots.clear();
  Team2PlayersSlots.clear();
  if (!BotsActive || isOneTeamMode() || NumberOfBots < 2) return;
  Team1PlayersSlots.resize(static_cast<std::size_t>(NumberOfBots / 2));
  Team2PlayersSlots.resize(static_cast<std::size_t>(NumberOfBots / 2));
}

std::vector<ks_AIMananger::PlayersSlots>* ks_AIMananger::SlotsOf(Team team) {
  if (team == Team::Delta) return &Team1PlayersSlots;
  if (team == Team::Recon) return &Team2PlayersSlots;
  // Teams without seats give null. The space queries read that as no room, CheckPlayerSlot as no
  // restriction.
  return nullptr;
}

const std::vector<ks_AIMananger::PlayersSlots>* ks_AIMananger::SlotsOf(Team team) const {
  // The cast only reuses the lookup above, which changes nothing, and the result is const again.
  return const_cast<ks_AIMananger*>(this)->SlotsOf(team);
}

bool ks_AIMananger::hasSpaceInTeam(Team team) const {
  const std::vector<PlayersSlots>* slots = SlotsOf(team);
  // A seat held by a bot counts as free here, because a joining player displaces the bot.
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
  // Looks for the bot's own seat before claiming a new one. With the seats {empty, "BOT 1"}, a
  // single pass would give "BOT 1" the first seat as well and leave it holding two.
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
  // Only a change that carries the team matters; other property updates leave the seats alone.
  const Value* value = changed.find("Team");
  if (value == nullptr) return;
  const std::string* team = value->as<std::string>();
  if (team == nullptr) return;
  std::vector<PlayersSlots>* slots = *team == TeamName(Team::Recon)   ? &Team2PlayersSlots
                                     : *team == TeamName(Team::Delta) ? &Team1PlayersSlots
                                                                      : nullptr;
  if (slots == nullptr) return;
  // The same team may be announced again; without this check the player would take a second seat
  // and push out another bot.
  for (const PlayersSlots& slot : *slots)
    if (slot.Player == player.nickName) return;
  for (PlayersSlots& slot : *slots) {
    if (!slot.Player.empty()) continue;
    // Copied because the seat's own string is cleared before DeleteBot needs the name. If a seat
    // holds "BOT 1" and a player joins, the seat first becomes the player's, then "BOT 1" is
    // deleted.
    const std::string bot = slot.Bot;
    slot.Player = player.nickName;
    slot.Bot.clear();
    if (!bot.empty()) DeleteBot(bot);
    // A player who changed sides leaves his old seat to a bot.
    GiveSeatsBack(player.nickName, slots == &Team1PlayersSlots ? Team::Recon : Team::Delta);
    return;
  }
}

void ks_AIMananger::onPlayerLeftRoom(const net::Player& player) {
  engine::World::Scope scope(world());
  // The player's team is not looked up: both sides are tried, and the one where the name holds no
  // seat is left unchanged.
  GiveSeatsBack(player.nickName, Team::Delta);
  GiveSeatsBack(player.nickName, Team::Recon);
}

void ks_AIMananger::GiveSeatsBack(const std::string& nickname, Team team) {
  // The room keeps the size its creator asked for: a seat a player left is a bot's again.
  if (!isMaster() || !BotsActive || isOneTeamMode()) return;
  std::vector<PlayersSlots>* slots = SlotsOf(team);
  if (slots == nullptr) return;
  bool freed = false;
  for (PlayersSlots& slot : *slots) {
    if (slot.Player != nickname) continue;
    // Emptied before the spawn, so that the seat counts as free for the new bot.
    slot.Player.clear();
    // SpawnBot stands left of the || on purpose: the other way round, a first success would
    // short-circuit the call and leave later seats without a bot.
    freed = SpawnBot(nullptr, team) != nullptr || freed;
  }
  // The others need a new list only if a bot was really made.
  if (freed) SendListToOthers();
}

// --- queries ---

std::vector<Ref<engine::GameObject>> ks_AIMananger::GetOtherBots(const engine::GameObject* bot,
                                                                 Team team) const {
  std::vector<Ref<engine::GameObject>> result;
  // List entries are aim points that may sit below the bot's root object, so the bot itself is
  // recognised by comparing roots.
  const engine::GameObject* botRoot =
      bot != nullptr ? &bot->transform().root().gameObject() : nullptr;
  const bool oneTeam = const_cast<ks_AIMananger*>(this)->isOneTeamMode();
  for (const Ref<engine::GameObject>& entry : AllBotsTransforms) {
    if (!entry || entry.get() == bot) continue;
    engine::GameObject& root = entry->transform().root().gameObject();
    if (&root == botRoot || root.name().find(kDeadMark) != std::string::npos) continue;
    if (!oneTeam) {
      const Ref<ks_AIShooterAgent> agent = root.getComponent<ks_AIShooterAgent>();
      // In team modes a bot without a team is nobody's enemy and is left out, as are teammates. In
      // one-team modes every other living bot is returned.
      if (!agent || agent->AITeam == team || agent->AITeam == Team::None) continue;
    }
    result.push_back(entry);
  }
  return result;
}

const BotsStats* ks_AIMananger::GetBotWithMoreKills() const {
  if (records_.empty()) return nullptr;
  const BotsStats* best = &records_.front();
  // Starting at 0 with a strict comparison keeps the earliest record on ties: kills of 0, 3, 3
  // give the second record, and all zeros the first. The pointer refers into records_, so it must
  // not be kept across changes to that list.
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

int ks_AIMananger::TeamBotCount(Team team) const {
  // Reports none while bots are off, even if records are still held.
  if (!BotsActive) return 0;
  return static_cast<int>(
      std::count_if(records_.begin(), records_.end(),
                    [&](const BotsStats& record) { return record.Team == team; }));
}

int ks_AIMananger::TopBotKills() const {
  const BotsStats* best = GetBotWithMoreKills();
  return best != nullptr ? best->Kills : 0;
}

ks_AIShooterAgent* ks_AIMananger::GetBot(int viewID) const {
  // A linear search over the bots this client drives; destroyed ones are skipped, and an id that
  // matches none gives null.
  for (const Ref<ks_AIShooterAgent>& bot : AllBots)
    if (bot && ViewOf(*bot) == viewID) return bot.get();
  return nullptr;
}

}  // namespace zorn::game
