/*
 * Shares kill lines and notices with the room, hands accepted ones to the display, and paces the
 * local player's own kill pop-ups. A line sent by OnKillFeed reaches RpcAddNewKillFeed on the
 * receiving clients, which checks it before AddNewKillFeed picks names and colours. Leave notices
 * go straight to AddNewKillFeed, without a remote call. In Individual mode the kill on screen
 * stays at the head of localKillsQueque, and LocalDisplayDone removes it and shows the one behind
 * it.
 */
#include "game/hud/ks_KillFeed.h"

#include <algorithm>
#include <array>

#include "game/config/LocalizedTextIds.h"
#include "game/config/ks_GameData.h"
#include "game/config/ks_Localization.h"
#include "game/core/ks_EventHandler.h"
#include "game/match/ks_NexoCallbacks.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/net/network_view_component.h"

namespace zorn::game {

using engine::Log;

namespace {

// Compares names exactly and returns the first match. MaySend takes null as the sign that a
// killer's name belongs to no player in the room, so it may be a bot's.
const net::Player* PlayerNamed(const net::NetworkClient& client, const std::string& name) {
  for (const net::Player* player : client.players())
    if (player->nickName == name) return player;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

void ks_KillFeed::awake() {
  // The handler is bound in awake, ahead of start, which already makes a call on the same view.
  if (engine::Ref<net::NetworkViewComponent> view = nexoView())
    view->addCall(this, &ks_KillFeed::RpcAddNewKillFeed);
  else
    Log::error("Kill feed on {} has no network view", name());
}

void ks_KillFeed::start() {
  if (!isRoomReady()) return;
  // Has to run before OnJoined, which takes its notice text from LocaleStrings[1]. When start
  // returns early because the room is not ready, AddNewKillFeed fetches the texts on first use
  // instead.
  FetchTexts();
  OnJoined();
}

void ks_KillFeed::onEnable() {
  ks_EventHandler::Slots& events = ks_EventHandler::Of(world());
  ks_NexoCallbacks::Slots& callbacks = ks_NexoCallbacks::Of(world());
  // The old subscriptions go first, so the list holds a single set however often the feed is
  // enabled.
  subscriptions_->clear();
  subscriptions_->push_back(events.OnKillFeed.Connect(this, &ks_KillFeed::OnKillFeed));
  subscriptions_->push_back(events.OnKill.Connect(this, &ks_KillFeed::NewLocalKill));
  subscriptions_->push_back(
      callbacks.PlayerLeftRoom.Connect(this, &ks_KillFeed::OnNexoPlayerDisconnected));
}

void ks_KillFeed::onDisable() {
  subscriptions_->clear();
}

void ks_KillFeed::FetchTexts() {
  const ks_Localization* texts = ks_Localization::Instance();
  LocaleStrings.clear();
  // Adds one string per id in the same order, an empty one if there is no localization, so that
  // the fixed positions 0 and 1 keep their meaning.
  for (int id : LocaleTextIDs) LocaleStrings.push_back(texts ? texts->GetText(id) : std::string());
}

// ---------------------------------------------------------------- sending

void ks_KillFeed::OnKillFeed(const std::string& t_Killer, const std::string& t_Killed,
                             const std::string& t_HowKill, const std::string& t_team, int t_GunID,
                             int isHeatShot) {
  engine::Ref<net::NetworkViewComponent> view = nexoView();
  if (!view || !isRoomReady()) return;
  // The local client gets its own line back through this call as well. Adding it here directly
  // would show it twice.
  view->rpc(KillFeedCall{t_Killer, t_Killed, t_HowKill, t_team, t_GunID, isHeatShot},
            net::RpcTarget::All);
}

void ks_KillFeed::OnJoined() {
  engine::Ref<net::NetworkViewComponent> view = nexoView();
  if (!view || !isRoomReady()) return;
  // The notice travels as finished text, not as an id, so the others read it in the sender's
  // language. The size check covers a LocaleTextIDs list with fewer than two entries.
  const std::string joined = LocaleStrings.size() > 1 ? LocaleStrings[1] : std::string();
  view->rpc(
      KillFeedCall{LocalName(), joined, std::string(), std::string(), kNoticeGunId, kNoticeMarker},
      net::RpcTarget::Others);
}

void ks_KillFeed::OnNexoPlayerDisconnected(const net::Player& otherPlayer) {
  if (otherPlayer.isLocal) return;
  // Unlike the join notice, this text is looked up on the client that shows it, so it appears in
  // the reader's own language.
  const ks_Localization* texts = ks_Localization::Instance();
  AddNewKillFeed(otherPlayer.nickName, "", texts ? texts->GetText(TextId::LeftMatch) : "", "",
                 kNoticeGunId, kNoticeMarker);
}

// ---------------------------------------------------------------- receiving

bool ks_KillFeed::MaySend(const Line& line, const net::MessageInfo& info) const {
  if (info.sender == nullptr) return false;
  // This covers a player's own kills and also join notices, since OnJoined puts the local player's
  // name in the killer's place.
  if (info.sender->nickName == line.Killer) return true;
  // Past that, only bots may be named as killers: the master client tells of
  // kills by the bots it runs, and a player killed by a bot tells of it himself.
  const net::NetworkClient* client = Client();
  // For example, a line naming "Bot 3" as the killer, sent by somebody else, gets past this only
  // if no player in the room has that name. The sender must then be the master client or the one
  // killed.
  if (client == nullptr || PlayerNamed(*client, line.Killer) != nullptr) return false;
  return info.sender->isMasterClient || info.sender->nickName == line.Killed;
}

void ks_KillFeed::RpcAddNewKillFeed(const KillFeedCall& line, const net::MessageInfo& info) {
  engine::World::Scope scope(world());
  const ks_GameData* data = ks_GameData::Instance();
  const int weapons = data != nullptr ? static_cast<int>(data->AllWeapons.size()) : 0;
  // With 30 weapons, ids up to 29 pass, 30 is dropped, and the notices' 777 passes as the one
  // exception. Without game data the count is 0, so notices alone get through.
  if (line.GunID != kNoticeGunId && line.GunID >= weapons)
    return net::logDroppedCall(KillFeedCall::name, info.senderActor,
                               fmt::format("t_GunID {} names no weapon", line.GunID));
  if (!MaySend(line, info))
    return net::logDroppedCall(KillFeedCall::name, info.senderActor,
                               "the sender may not speak for " + line.Killer);
  AddNewKillFeed(line.Killer, line.Killed, line.HowKill, line.Team, line.GunID, line.Marker);
}

void ks_KillFeed::AddNewKillFeed(const std::string& t_Killer, const std::string& t_Killed,
                                 const std::string& t_HowKill, const std::string& m_team,
                                 int t_GunID, int isHeatShot) {
  engine::World::Scope scope(world());
  KillFeed feed;
  // In FFA both names keep the default white of KillFeed. In other modes m_team is read as the
  // killer's side and the victim gets the opposite colour: for Recon the killer takes team2 and
  // the killed team1. The local player's name takes SelfColor instead. A team text that matches
  // neither side, such as the empty one of a notice, also leaves both names white.
  if (GetGameMode() != GameMode::FFA) {
    const ks_GameData* data = ks_GameData::Instance();
    const Color team1 = data ? data->Team1Color : Color::blue();
    const Color team2 = data ? data->Team2Color : Color::green();
    const std::string local = LocalName();
    auto pick = [&](const std::string& who, const Color& teamColor) {
      return who == local ? SelfColor : teamColor;
    };
    if (m_team == TeamName(Team::Delta)) {
      feed.KillerColor = pick(t_Killer, team1);
      feed.KilledColor = pick(t_Killed, team2);
    } else if (m_team == TeamName(Team::Recon)) {
      feed.KillerColor = pick(t_Killer, team2);
      feed.KilledColor = pick(t_Killed, team1);
    }
  }
  if (LocaleStrings.empty()) FetchTexts();
  feed.Killer = t_Killer.empty() && !LocaleStrings.empty() ? LocaleStrings[0] : t_Killer;
  feed.Killed = t_Killed;
  feed.HowKill = t_HowKill;
  feed.HeatShot = isHeatShot == kHeadshotMarker;
  feed.GunID = t_GunID;
  if (auto* display = world().findInterface<IKillFeedDisplay>()) display->SetKillFeed(feed);
}

// ---------------------------------------------------------------- local kills

void ks_KillFeed::ShowLocalKill(const LocalKillInfo& info) {
  engine::World::Scope scope(world());
  // NewLocalKill measures how long the head has been up from this time, so it is set at each show.
  headShownAt_ = world().time().time();
  if (auto* display = world().findInterface<IKillFeedDisplay>())
    display->SetLocalKillFeed(info, m_LocalKillDisplay, *this);
}

void ks_KillFeed::NewLocalKill(const LocalKillInfo& localKill) {
  // Multiple pop-ups stand side by side and never wait for each other.
  if (m_LocalKillDisplay == LocalKillDisplay::Multiple) {
    ShowLocalKill(localKill);
    return;
  }
  const double shownFor = world().time().time() - headShownAt_;
  if (!localKillsQueque.empty() && shownFor > IndividualShowTime + kStallSlack) {
    // The pop-up never reported back; without this every later kill would wait forever.
    Log::debug("Local kill pop-up for {} taken as gone after {:.1f} s",
               localKillsQueque.front().Killed, shownFor);
    localKillsQueque.erase(localKillsQueque.begin());
  }
  // Read before the push, because afterwards the queue is never empty. A kill that finds others
  // queued is not shown here but waits its turn.
  const bool idle = localKillsQueque.empty();
  localKillsQueque.push_back(localKill);
  if (idle) ShowLocalKill(localKill);
}

void ks_KillFeed::LocalDisplayDone() {
  // Erasing from an empty vector is undefined, so a report that comes when nothing is queued is
  // ignored.
  if (localKillsQueque.empty()) return;
  localKillsQueque.erase(localKillsQueque.begin());
  // The next kill is shown but not removed. With A and B queued, the end of A leaves B both on
  // screen and at the head until its own report.
  if (!localKillsQueque.empty()) ShowLocalKill(localKillsQueque.front());
}

}  // namespace zorn::game
