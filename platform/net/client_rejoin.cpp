// The way back into a room after the connection to the relay was lost: the
// client keeps the room as it knew it, reconnects with a growing delay,
// rejoins under its own actor number (the master brings the room back with
// its properties) and sends again what is its own: its player's properties
// and the objects it instantiated.

#include "platform/net/client.h"

#include "platform/engine/log.h"

#include <algorithm>
#include <set>

namespace zorn::net {

using engine::Log;

void NetworkClient::loseConnection(const std::string& reason) {
  transport_.reset();
  // Messages of the lost connection: the rejoin brings the room up to date.
  pending_.clear();
  rejoin_ = Rejoin{};
  rejoin_.active = true;
  rejoin_.reason = reason;
  rejoin_.lostAt = clock_.now();
  backoff_.reset();
  rejoin_.nextAttempt = rejoin_.lostAt + backoff_.next();
  Log::warning("Lost the connection to the relay service in room {:?} ({}): reconnecting",
               room_.name, reason);
  notify([&](ClientListener& l) { l.onReconnecting(reason); });
}

void NetworkClient::serviceRejoin() {
  const double now = clock_.now();
  if (now - rejoin_.lostAt > settings_.reconnect.giveUpAfter) {
    closeConnection(DisconnectCause::ConnectionLost,
                    fmt::format("could not get back into room {:?} within {} s (lost: {})",
                                room_.name, settings_.reconnect.giveUpAfter, rejoin_.reason));
    return;
  }
  if (!transport_) {
    if (now < rejoin_.nextAttempt) return;
    openTransport(address_);
    rejoin_.welcomed = false;
    rejoin_.joinSent = false;
    if (!transport_) rejoin_.nextAttempt = now + backoff_.next();
    return;
  }
  if (rejoin_.welcomed && !rejoin_.joinSent && now >= rejoin_.nextJoin) sendRejoin();
}

void NetworkClient::sendRejoin() {
  const bool master = localActor_ == masterActor_;
  const bool graceOver = clock_.now() - rejoin_.welcomedAt >= settings_.reconnect.masterGrace;
  rejoin_.creating = !rejoin_.roomExists && (master || graceOver);
  rejoin_.joinSent = true;
  if (!rejoin_.creating) {
    send(JoinRoom{room_.name, roomPassword_, localActor_, {}});
    return;
  }
  // The room as this client knew it; what it cannot know keeps the defaults.
  RoomOptions options = createdWith_.value_or(RoomOptions{});
  options.name = room_.name;
  options.maxPlayers = static_cast<std::uint8_t>(std::clamp(room_.maxPlayers, 0, 255));
  options.isOpen = room_.isOpen;
  options.isVisible = room_.isVisible;
  options.properties = room_.customProperties;
  options.lobbyProperties = room_.lobbyProperties;
  options.password = roomPassword_;
  send(CreateRoom{std::move(options), localActor_});
}

void NetworkClient::onRejoinFailed(const OperationFailed& failed) {
  const bool joinReply =
      failed.operation == Operation::CreateRoom || failed.operation == Operation::JoinRoom;
  if (!joinReply || !rejoin_.joinSent) return;
  rejoin_.joinSent = false;
  if (rejoin_.creating && failed.code == ErrorCode::NameTaken) {
    // Someone brought the room back first: join it.
    rejoin_.roomExists = true;
    rejoin_.nextJoin = clock_.now();
    return;
  }
  if (!rejoin_.creating && failed.code == ErrorCode::RoomNotFound) {
    // Not back yet: the master brings it, or this client once the grace is over.
    rejoin_.roomExists = false;
    rejoin_.nextJoin = clock_.now() + settings_.reconnect.joinRetryDelay;
    return;
  }
  Log::warning("Could not get back into room {:?}: {} ({})", room_.name, toString(failed.code),
               failed.message);
  rejoin_ = Rejoin{};
  clearRoom();
  state_ = ClientState::ConnectedToMaster;
  notify([](ClientListener& l) { l.onLeftRoom(); });
  notify([&](ClientListener& l) { l.onJoinRoomFailed(failed.code, failed.message); });
}

void NetworkClient::onRejoined(JoinedRoom& joined) {
  const double away = clock_.now() - rejoin_.lostAt;
  rejoin_.active = false;
  backoff_.reset();
  if (joined.localActor != localActor_) {
    // Only a server that ignores the claim gets here: the objects' ids are
    // gone with the old number, so this is a fresh join.
    Log::warning("Rejoined room {:?} as actor {} instead of {}: the room starts afresh",
                 joined.name, joined.localActor, localActor_);
    clearRoom();
    notify([](ClientListener& l) { l.onLeftRoom(); });
    onJoinedRoom(joined);
    return;
  }
  room_.maxPlayers = joined.maxPlayers;
  room_.isOpen = joined.isOpen;
  room_.isVisible = joined.isVisible;
  room_.hasPassword = joined.hasPassword;
  room_.lobbyProperties = std::move(joined.lobbyProperties);
  std::vector<std::string> changed = room_.customProperties.merge(joined.properties);
  reconcilePlayers(joined);
  if (!changed.empty()) {
    Hashtable delta;
    for (const auto& key : changed) delta.set(key, room_.customProperties.get(key));
    notify([&](ClientListener& l) { l.onRoomPropertiesUpdate(delta); });
  }
  // Another server process counts its time from elsewhere: the order of
  // stream updates starts again.
  for (auto& [id, v] : views_) v->hasStreamTime_ = false;
  resendOwnState();
  nextStreamWrite_ = clock_.now();
  Log::info("Back in room {:?} as actor {} after {:.1f} s", room_.name, localActor_, away);
  notify([](ClientListener& l) { l.onReconnected(); });
}

// The others as the room has them now: who is not back is gone (with the
// objects it owns), who came back is kept with its properties brought up
// to date, and the master is whoever the room says.
void NetworkClient::reconcilePlayers(JoinedRoom& joined) {
  std::set<std::int32_t> present;
  for (const PlayerInfo& info : joined.players) present.insert(info.actor);
  std::vector<Player> gone;
  for (auto it = players_.begin(); it != players_.end();) {
    if (it->first != localActor_ && !present.contains(it->first)) {
      gone.push_back(std::move(it->second));
      it = players_.erase(it);
    } else {
      ++it;
    }
  }
  std::vector<std::int32_t> orphaned;
  for (const auto& [id, v] : views_) {
    const bool ownerGone = std::any_of(gone.begin(), gone.end(), [&](const Player& p) {
      return p.actorNumber == v->ownerActor();
    });
    if (ownerGone && !v->isSceneView()) orphaned.push_back(id);
  }
  for (std::int32_t id : orphaned) removeView(id);

  const std::int32_t oldMaster = masterActor_;
  masterActor_ = joined.masterActor;
  for (auto& [actor, p] : players_) p.isMasterClient = actor == masterActor_;
  for (const Player& p : gone) notify([&](ClientListener& l) { l.onPlayerLeftRoom(p); });

  // Others' objects stay; their owners (or the master) send them again.
  rejoin_.keptViews.clear();
  for (const auto& [id, v] : views_) {
    if (!v->isSceneView() && !v->isMine()) rejoin_.keptViews.push_back(id);
  }
  for (PlayerInfo& info : joined.players) {
    if (info.actor == localActor_) continue;
    auto it = players_.find(info.actor);
    if (it == players_.end()) {
      auto& stored = players_[info.actor] = Player{info.actor,
                                                   info.nickname,
                                                   info.userId,
                                                   false,
                                                   info.actor == masterActor_,
                                                   std::move(info.properties)};
      notify([&](ClientListener& l) { l.onPlayerEnteredRoom(stored); });
      continue;
    }
    std::vector<std::string> keys = it->second.customProperties.merge(info.properties);
    if (keys.empty()) continue;
    Hashtable delta;
    for (const auto& key : keys) delta.set(key, it->second.customProperties.get(key));
    notify([&](ClientListener& l) { l.onPlayerPropertiesUpdate(it->second, delta); });
  }
  if (masterActor_ != oldMaster && players_.contains(masterActor_))
    notify([&](ClientListener& l) { l.onMasterClientSwitched(players_[masterActor_]); });
}

// What the room holds of this client: its player's properties and the
// objects it made (and, as master, the room objects in its range), each at
// its pose of now.
void NetworkClient::resendOwnState() {
  if (const Player* local = localPlayer(); local && !local->customProperties.empty())
    send(SetProperties{localActor_, local->customProperties});
  std::vector<std::int32_t> ids;
  for (const auto& [id, v] : views_) {
    const bool own = v->ownerActor() == localActor_;
    const bool roomObject = v->isRoomView() && id / viewsPerActor == localActor_;
    if (!v->isSceneView() && (own || roomObject)) ids.push_back(id);
  }
  for (std::int32_t id : ids) {
    const NetworkView& v = *views_.at(id);
    Vector3 position = v.position_;
    Quaternion rotation = v.rotation_;
    if (poseOf_) poseOf_(v, position, rotation);
    send(Instantiate{id, v.template_, position, rotation, v.group_, v.isRoomView(), v.data_});
  }
}

}  // namespace zorn::net
