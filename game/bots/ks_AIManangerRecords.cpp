// ks_AIMananger: the bots' records, counted on the master and kept in step
// on every client through SyncBotStat and SyncAllBotsStats.

#include "game/bots/ks_AIMananger.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include <fmt/format.h>

#include "game/bots/ks_AIShooterAgent.h"
#include "game/bots/ks_AIShooterHealth.h"
#include "game/bots/ks_AIShooterWeapon.h"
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

namespace {

// True only when the whole text is one number that fits T: from_chars stops at the first character
// it can't use, so "12x" leaves end short, and an out-of-range value sets error. A failed call may
// already have put 12 in out.
template <class T>
bool ParseInt(std::string_view text, T& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

// --- counting ---

BotsStats* ks_AIMananger::Record(std::string_view name) {
  // Names are the key, compared exactly. The pointer goes into records_, so the next push_back,
  // erase or table swap can leave it dangling: use it at once and don't store it.
  for (BotsStats& record : records_)
    if (record.Name == name) return &record;
  return nullptr;
}

const BotsStats* ks_AIMananger::FindRecord(std::string_view name) const {
  return const_cast<ks_AIMananger*>(this)->Record(name);
}

// The stat call carries no points, so each client adds the reward from its own game data, or the
// struct's built-in default while no instance exists.
int ks_AIMananger::KillReward() const {
  const ks_GameData* data = ks_GameData::Instance();
  return data != nullptr ? data->ScoreReward.ScorePerKill : ks_GameData{}.ScoreReward.ScorePerKill;
}

// Run by the master for what it counts and by the receivers for what arrives, so both sides change
// a record alike. After Remove the reference is dead and the caller must not touch it.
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
      // A copy, since record.Name sits in the vector that erase_if reshuffles while it is still
      // comparing names.
      const std::string name = record.Name;
      RemoveScoreboardRow(name);
      std::erase_if(records_, [&name](const BotsStats& r) { return r.Name == name; });
      Log::info("bot remove");
      return;
    }
    case StatCommand::Rebind:
      // The new id goes in before the event: agents compare it with their own view, so the old id
      // would not match the new object.
      record.ViewID = value;
      OnBotStatUpdate().Raise(record);
      return;
  }
}

// Goes to the others only, so the caller changes the local records itself. value matters only for
// Rebind, as the new view id; the other commands send 0. Without a network view nothing is sent.
void ks_AIMananger::SendStat(const std::string& name, std::int32_t value, StatCommand cmd) {
  if (Ref<net::NetworkViewComponent> view = getComponent<net::NetworkViewComponent>())
    view->rpc(BotStatCall{name, value, static_cast<std::uint8_t>(cmd)}, net::RpcTarget::Others);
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

std::optional<Team> ks_AIMananger::BotTeam(const std::string& botName) {
  const BotsStats* record = Record(botName);
  return record != nullptr ? std::optional<Team>(record->Team) : std::nullopt;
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
  // An unknown name sends nothing. name must not refer to a string inside records_, because
  // erase_if moves those while comparing and SendStat still reads it.
  if (Record(name) == nullptr) return;
  RemoveScoreboardRow(name);
  std::erase_if(records_, [&name](const BotsStats& r) { return r.Name == name; });
  SendStat(name, 0, StatCommand::Remove);
}

// Every client resets its own copy at its round start, as each player resets
// its own properties: the counts are not sent again.
void ks_AIMananger::StartNewRound() {
  for (BotsStats& record : records_) {
    record.Kills = 0;
    record.Deaths = 0;
    record.Score = 0;
  }
  for (const Ref<ks_AIShooterAgent>& agent : world().findObjectsOfType<ks_AIShooterAgent>(true)) {
    agent->BotStat.Kills = 0;
    agent->BotStat.Deaths = 0;
    agent->BotStat.Score = 0;
  }
  for (const Ref<ks_AIShooterWeapon>& weapon : world().findObjectsOfType<ks_AIShooterWeapon>(true))
    weapon->Finish = false;
  for (const Ref<ks_AIShooterHealth>& health : world().findObjectsOfType<ks_AIShooterHealth>(true))
    health->DamageEnabled = true;
}

void ks_AIMananger::RemoveScoreboardRow(const std::string& name) {
  if (BotScoreboardRows* board = world().findInterface<BotScoreboardRows>(true))
    board->RemoveUIBot(name);
}

void ks_AIMananger::CheckScore() {
  if (Ref<ks_RoomSettings> settings = ks_RoomSettings::Instance()) settings->CheckScore();
}

// --- remote calls ---

bool ks_AIMananger::isMaster() const {
  // No client counts as not master here, so nothing is counted then; the agent's isAuthority
  // answers the opposite way.
  const net::NetworkClient* client = Client();
  return client != nullptr && client->isMasterClient();
}

void ks_AIMananger::SyncBotStat(const BotStatCall& call, const net::MessageInfo& info) {
  engine::World::Scope scope(world());
  // A rebind needs a positive id, since TakeOverBots treats a view of 0 as no live network object.
  if (call.cmd == static_cast<int>(StatCommand::Rebind) && call.value <= 0)
    return net::logDroppedCall(BotStatCall::name, info.senderActor,
                               fmt::format("view id {} out of range", call.value));
  BotsStats* record = Record(call.botName);
  if (record == nullptr) return;
  const auto command = static_cast<StatCommand>(call.cmd);
  ApplyStat(*record, command, call.value);
  // Every client finishes its own round: a bot reaching the kill limit ends it here too.
  if (command == StatCommand::Kill) CheckScore();
}

// Name A with 3 kills, 1 death, 300 points, team 1 and view 7 gives "A,3,1,300,1,7|". Nothing is
// escaped, so a name must hold neither a comma nor a bar. ParseStats reads the same field order;
// change both together.
std::string ks_AIMananger::FormatStats(const std::vector<BotsStats>& stats) {
  std::string text;
  for (const BotsStats& s : stats)
    text += fmt::format("{},{},{},{},{},{}|", s.Name, s.Kills, s.Deaths, s.Score,
                        static_cast<int>(s.Team), s.ViewID);
  return text;
}

// All or nothing: one bad record refuses the whole text, with the reason put in why unless that is
// null. An empty text is valid and gives an empty list.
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
    // With no further bar the piece is all that remains and text becomes empty, which ends the
    // loop, so the final bar is optional.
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
    if (s.Name.empty() || s.Name.size() > kMaxBotNameLength)
      return fail(fmt::format("record {}: name", index));
    if (!ParseInt(fields[1], s.Kills) || !ParseInt(fields[2], s.Deaths) ||
        !ParseInt(fields[3], s.Score) || !ParseInt(fields[4], team) ||
        !ParseInt(fields[5], s.ViewID))
      return fail(fmt::format("record {}: not a whole number", index));
    if (team < 0 || team > 3) return fail(fmt::format("record {}: team {}", index, team));
    // Score may be below zero; these three may not.
    if (s.Kills < 0 || s.Deaths < 0 || s.ViewID < 0)
      return fail(fmt::format("record {}: negative count", index));
    s.Team = static_cast<Team>(team);
    stats.push_back(std::move(s));
    ++index;
  }
  return stats;
}

void ks_AIMananger::SyncAllBotsStats(const BotStatsCall& call, const net::MessageInfo& info) {
  engine::World::Scope scope(world());
  std::string why;
  std::optional<std::vector<BotsStats>> stats = ParseStats(call.stats, &why);
  if (!stats) return net::logDroppedCall(BotStatsCall::name, info.senderActor, why);
  // Swapped in only after a full parse, so a refused text leaves the old records standing. Agents
  // take their name and team from the event, and the flag turns true after it has been raised.
  records_ = std::move(*stats);
  Log::info("Received bot info count: {}", records_.size());
  OnMaterStatsReceived().Raise(records_);
  hasMasterInfo = true;
}

void ks_AIMananger::OnPlayerEnter(const net::Player& player) {
  engine::World::Scope scope(world());
  if (!isMaster() || player.isLocal) return;
  // Stat calls sent before the join never reached this player, so it alone gets the full table,
  // which SyncAllBotsStats puts in place of its own.
  if (Ref<net::NetworkViewComponent> view = getComponent<net::NetworkViewComponent>())
    view->rpc(BotStatsCall{FormatStats(records_)}, player.actorNumber);
}

}  // namespace zorn::game
