/*
 * Runs a client's side of the relay protocol: it opens a transport, says hello and keeps local
 * copies of the lobby, the room, its players and its networked views. The owner calls service()
 * regularly; it polls the transport, decodes what came and passes it to dispatch(), which updates
 * the copies and tells the listeners. Operations test state_, send a request through send(), and
 * some apply their change locally without waiting for an answer. While rejoin_ is active, ordinary
 * sends are dropped yet reported as successful. Callbacks can call back into the client, which
 * shapes the order of many steps.
 */
#include "platform/net/client.h"

#include "platform/engine/log.h"

#include <algorithm>
#include <array>

namespace zorn::net {

using engine::Log;

std::string_view toString(ClientState state) {
  // The state's numeric value is the index, so the names must stand in the order of the enum's
  // values; a new state needs its name at the matching place and a larger array.
  static constexpr std::array<std::string_view, 8> names = {
      "Disconnected", "Connecting", "ConnectedToMaster", "JoiningLobby", "InLobby", "Joining",
      "InRoom",       "Leaving"};
  return names[static_cast<std::size_t>(state)];
}

std::string_view toString(DisconnectCause cause) {
  // Indexed by value like the states above, so the order matters here too.
  static constexpr std::array<std::string_view, 6> names = {
      "None",           "ClientRequest", "ServerUnreachable",
      "ConnectionLost", "ServerClosed",  "MalformedMessage"};
  return names[static_cast<std::size_t>(cause)];
}

ListenerSubscription& ListenerSubscription::operator=(ListenerSubscription&& other) noexcept {
  if (this != &other) {
    // The registration held so far is given up before the other one is taken over; otherwise its
    // listener would stay registered with nobody left to remove it. Without the self check,
    // reset() would drop the very registration being moved.
    reset();
    client_ = std::exchange(other.client_, nullptr);
    listener_ = std::exchange(other.listener_, nullptr);
  }
  return *this;
}

void ListenerSubscription::reset() {
  // Called through a plain pointer, so the client must still exist when a live subscription is
  // reset. Clearing both pointers afterwards makes a second reset() do nothing.
  if (client_ && listener_) client_->removeListener(*listener_);
  client_ = nullptr;
  listener_ = nullptr;
}

NetworkClient::NetworkClient(const engine::Clock& clock, TransportFactory factory,
                             ClientSettings settings)
    : clock_(clock), factory_(std::move(factory)), settings_(std::move(settings)) {
  // Rates of at least 1 keep the division in service() away from zero and the stream period at one
  // second or less.
  settings_.sendRate = std::max(settings_.sendRate, 1);
  settings_.serializationRate = std::max(settings_.serializationRate, 1);
}

NetworkClient::~NetworkClient() {
  // Closes the transport and nothing more: unlike disconnect(), this calls no listener.
  if (transport_) transport_->disconnect("client closed");
}

ListenerSubscription NetworkClient::addListener(ClientListener& listener) {
  // A listener added twice is stored once, so it does not hear the same event twice.
  if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end())
    listeners_.push_back(&listener);
  return ListenerSubscription(this, &listener);
}

void NetworkClient::removeListener(ClientListener& listener) {
  auto it = std::find(listeners_.begin(), listeners_.end(), &listener);
  if (it == listeners_.end()) return;
  // While callbacks run the list is being walked: leave a hole, compact later.
  if (notifyDepth_ > 0) {
    *it = nullptr;
  } else {
    listeners_.erase(it);
  }
}

// ---- connection ---------------------------------------------------------------

bool NetworkClient::connect() {
  return startConnection(settings_.serverAddress, "");
}

bool NetworkClient::connectToRegion(const std::string& region) {
  auto it = std::find_if(settings_.regions.begin(), settings_.regions.end(),
                         [&](const Region& r) { return r.name == region; });
  if (it == settings_.regions.end()) {
    Log::warning("Unknown region: {}", region);
    return false;
  }
  // startConnection() refuses while a transport exists, so the old one has to go first. Listeners
  // therefore see a complete disconnect before the new attempt begins.
  if (transport_) closeConnection(DisconnectCause::ClientRequest, "switching region");
  return startConnection(it->address, it->name);
}

bool NetworkClient::startConnection(const std::string& address, const std::string& region) {
  if (transport_) return false;
  openTransport(address);
  // There may be no factory, or the factory may give no transport. The caller then gets false and
  // the listeners get onDisconnected as well, while state_ stays as it was.
  if (!transport_) {
    cause_ = DisconnectCause::ServerUnreachable;
    notify([&](ClientListener& l) { l.onDisconnected(cause_, "no transport"); });
    return false;
  }
  region_ = region;
  address_ = address;
  // An open transport is not yet a connection: state_ stays Connecting through the transport's
  // Connected event and the Hello, until Welcome is dispatched.
  state_ = ClientState::Connecting;
  cause_ = DisconnectCause::None;
  // Times measured on an earlier connection say nothing about this server, so the first new sample
  // is taken as it is instead of being averaged in.
  haveTime_ = false;
  rtt_ = 0.0;
  return true;
}

void NetworkClient::disconnect() {
  // Between two rejoin attempts there is no transport, yet there is still something to stop, so
  // rejoin_ counts too.
  if (!transport_ && !rejoin_.active) return;
  closeConnection(DisconnectCause::ClientRequest, "disconnect requested");
}

void NetworkClient::closeConnection(DisconnectCause cause, const std::string& reason) {
  // A connection lost inside a room goes to loseConnection() when reconnecting is enabled, and
  // nothing below is torn down. Once a rejoin is under way this test fails, so a call made then
  // does end the room.
  if (cause == DisconnectCause::ConnectionLost && settings_.reconnect.enabled && inRoom() &&
      !rejoin_.active) {
    loseConnection(reason);
    return;
  }
  rejoin_ = Rejoin{};
  redirect_.reset();
  // Both are read before state_ is overwritten. Leaving counts as being in the room, because
  // LeftRoom has not been dispatched yet and the listeners still have to hear onLeftRoom.
  bool wasInRoom = state_ == ClientState::InRoom || state_ == ClientState::Leaving;
  bool everConnected = state_ != ClientState::Connecting;
  if (transport_) transport_->disconnect(reason);
  transport_.reset();
  pending_.clear();
  identity_.clear();
  sessionAsked_ = false;
  // A failed attempt also arrives as ConnectionLost. If Welcome was never dispatched there was
  // nothing to lose, so it is reported as ServerUnreachable.
  if (cause == DisconnectCause::ConnectionLost && !everConnected)
    cause = DisconnectCause::ServerUnreachable;
  state_ = ClientState::Disconnected;
  cause_ = cause;
  roomList_.clear();
  if (wasInRoom) {
    clearRoom();
    notify([](ClientListener& l) { l.onLeftRoom(); });
  } else {
    clearRoom();
  }
  Log::info("Disconnected from the relay service ({}): {}", toString(cause), reason);
  // Told last, when transport_ is empty and state_ is Disconnected, so a listener can call
  // connect() from inside the callback and startConnection() will accept it.
  notify([&](ClientListener& l) { l.onDisconnected(cause, reason); });
}

void NetworkClient::setNickname(std::string nickname) {
  // Takes effect with the next Hello; a server already connected is not told.
  settings_.nickname = std::move(nickname);
}

// True means handed to the transport, or dropped on purpose during a rejoin, but not delivered.
// False means that there is no transport or the message is too large.
bool NetworkClient::send(const Message& message, Channel channel) {
  // Room traffic waits for nothing while the room is being rejoined: the
  // state that matters is sent again once back.
  if (rejoin_.active && !std::holds_alternative<Hello>(message) &&
      !std::holds_alternative<CreateRoom>(message) && !std::holds_alternative<JoinRoom>(message))
    return true;
  if (!transport_) return false;
  scratch_.clear();
  encode(message, scratch_);
  // The size is known only after encoding, so the limit applies to the encoded bytes. The counters
  // below see just the messages that passed.
  if (scratch_.size() > settings_.maxMessageBytes) {
    Log::error("Message {} too large to send ({} bytes, limit {})", messageName(message),
               scratch_.size(), settings_.maxMessageBytes);
    return false;
  }
  transport_->send(channel, scratch_);
  traffic_.bytesOut += scratch_.size();
  ++traffic_.messagesOut;
  if (std::holds_alternative<CallMethod>(message)) ++traffic_.callsOut;
  return true;
}

TrafficStats NetworkClient::trafficStats() const {
  return {traffic_, trafficMeter_.rates(), roundTripTime(),
          transport_ ? transport_->packetLoss() : 0.0};
}

void NetworkClient::openTransport(const std::string& address) {
  transport_ = factory_ ? factory_(address) : nullptr;
  // Method ids are learned from the calls on one connection, so a new transport starts with both
  // tables empty. An id left over from the old connection would have no agreed meaning on the new
  // one.
  methodsOut_ = {};
  methodsIn_ = {};
}

bool NetworkClient::sendCall(std::int32_t viewId, const std::string& method, RpcTarget target,
                             std::int32_t targetActor, std::vector<Value> args) {
  // As send(): nothing goes out while the room is being rejoined, so nothing is defined.
  if (rejoin_.active) return true;
  if (!transport_) return false;
  // The call that defines an id carries the method's name along with it; later calls carry the id
  // and an empty name. When the id is 0 there is none to use, and the name goes along each time.
  const MethodIdsOut::Use use = methodsOut_.use(method);
  const bool named = use.id == 0 || use.define;
  if (send(CallMethod{viewId, named ? method : std::string(), target, targetActor, std::move(args),
                      use.id}))
    return true;
  // The name did not go out, so the definition is taken back; otherwise the next call would send
  // an id that the other side has not learned.
  if (use.define) methodsOut_.undefine(method);
  return false;
}

// One step of the client: rejoin and redirect first, then incoming events, then queued messages,
// and last the ping and the streams. Handling a message can close the connection, so transport_ is
// tested again between these stages.
void NetworkClient::service() {
  trafficMeter_.sample(traffic_, clock_.now());
  if (rejoin_.active) serviceRejoin();
  if (redirect_ && !redirect_->connecting) followRedirect();
  if (!transport_) return;
  transport_->recycle(events_);
  transport_->poll(events_);
  for (auto& event : events_) {
    // An earlier event of this batch may have closed the connection; the rest of the batch came
    // from it and is dropped.
    if (!transport_) break;
    switch (event.kind) {
      case TransportEvent::Kind::Connected:
        // Starting point for the first round-trip estimate, which is made when Welcome comes back.
        helloSentMs_ = nowMs();
        send(Hello{protocolVersion, settings_.appVersion, settings_.nickname, settings_.userId});
        break;
      case TransportEvent::Kind::Disconnected:
        if (rejoin_.active) {
          // An attempt that did not get through: the next one after a longer wait.
          transport_.reset();
          rejoin_.welcomed = false;
          rejoin_.nextAttempt = clock_.now() + backoff_.next();
          break;
        }
        closeConnection(DisconnectCause::ConnectionLost,
                        event.reason.empty() ? "connection closed" : event.reason);
        break;
      case TransportEvent::Kind::Received: {
        traffic_.bytesIn += event.data.size();
        ++traffic_.messagesIn;
        Decoded decoded = decode(event.data);
        if (!decoded.ok()) {
          logDropped("server", decoded.error);
          closeConnection(DisconnectCause::MalformedMessage, "malformed message from the server");
          break;
        }
        // Being well formed is not enough: a message of a kind that clients send ends the
        // connection too when it comes from the server.
        if (isClientMessage(decoded.message->index())) {
          closeConnection(
              DisconnectCause::MalformedMessage,
              fmt::format("unexpected message from the server: {}", messageName(*decoded.message)));
          break;
        }
        // Deltas are resolved as they arrive, against what was acknowledged.
        if (auto* batch = std::get_if<StreamBatch>(&*decoded.message)) {
          streamBaselines_.accept(*batch);
        } else if (std::holds_alternative<Welcome>(*decoded.message) ||
                   std::holds_alternative<JoinedRoom>(*decoded.message)) {
          // Baselines hold for one stay in a room on one connection. Welcome and JoinedRoom each
          // begin a new one, and a delta must not be resolved against values from before.
          streamBaselines_.clear();
        }
        // Ids are learned in the order calls arrive, before any waits in the queue.
        if (auto* call = std::get_if<MethodCalled>(&*decoded.message)) {
          ++traffic_.callsIn;
          std::string problem;
          std::string method(methodsIn_.resolve(call->methodId, call->method, problem));
          if (!problem.empty()) {
            logDropped("server", {"MethodCalled", "methodId", problem});
            closeConnection(DisconnectCause::MalformedMessage, "malformed message from the server");
            break;
          }
          // The call now carries its full name and no id, so it no longer depends on the id table,
          // however long it waits in pending_. onMethodCalled() looks at the name alone.
          call->method = std::move(method);
          call->methodId = 0;
        }
        // Time samples are not game traffic: they never wait in the queue.
        if (auto* pong = std::get_if<Pong>(&*decoded.message)) {
          onPong(*pong);
        } else if ((queueRunning_ && pending_.empty()) || rejoin_.active) {
          // The way back into the room is answered at once, paused queue or not.
          dispatch(*decoded.message);
        } else {
          // Messages also land here when the queue runs but still holds something, so a new
          // message cannot overtake those already waiting.
          pending_.push_back(std::move(*decoded.message));
        }
        break;
      }
    }
  }
  // The conditions are tested before each message, because a callback may stop the queue or
  // disconnect. The message is moved out and popped before dispatch, since closeConnection()
  // clears pending_ and would otherwise destroy it while in use.
  while (transport_ && queueRunning_ && !pending_.empty()) {
    Message message = std::move(pending_.front());
    pending_.pop_front();
    dispatch(message);
  }
  // No ping or stream goes out before Welcome or while a rejoin is under way.
  if (!transport_ || state_ == ClientState::Connecting || rejoin_.active) return;
  double now = clock_.now();
  if (now >= nextPing_) {
    nextPing_ = now + settings_.pingInterval;
    // The milliseconds are cut to 32 bits to fit the message; onPong() allows for the wrap.
    send(Ping{static_cast<std::int32_t>(static_cast<std::int64_t>(nowMs()))});
  }
  if (inRoom() && queueRunning_ && now >= nextStreamWrite_) {
    // The slower rate sets the pace: 10 and 20 a second give a period of 0.1 s. With a write due
    // at 5.00, a frame at 5.02 sets the next to 5.10, while a frame at 5.25 is too late and sets
    // it to 5.35.
    const double period = 1.0 / std::min(settings_.serializationRate, settings_.sendRate);
    // From the last due time, so frames that overshoot it do not stretch the
    // period; a client a whole period behind (a long frame) skips, not bursts.
    nextStreamWrite_ = now - nextStreamWrite_ < period ? nextStreamWrite_ + period : now + period;
    writeStreams();
    // With the streams, in their datagram; every other write is often enough.
    if (now >= nextStreamAck_) {
      // One and a half periods end between the next write and the one after it. As this is tested
      // only when a write is due, an acknowledgement is tried at every second write when frames
      // are steady.
      nextStreamAck_ = now + 1.5 * period;
      if (std::optional<StreamAck> ack = streamBaselines_.takeAck())
        send(*ack, Channel::Unreliable);
    }
  }
}

void NetworkClient::onPong(const Pong& pong) {
  double now = nowMs();
  // The client time travelled as a wrapped int32: the difference unwraps it.
  auto current = static_cast<std::uint32_t>(static_cast<std::int64_t>(now));
  // Subtracting as uint32 and reading the result as int32 gives the right difference across a
  // wrap: a ping stamped 0xFFFFFFF0 and answered at 0x00000010 took 32 ms. A negative result
  // cannot be a round trip and is ignored.
  auto sample = static_cast<double>(
      static_cast<std::int32_t>(current - static_cast<std::uint32_t>(pong.clientTime)));
  if (sample < 0) return;
  // Takes the way back as half the round trip. With a server time of 10000, a sample of 80 and a
  // local time of 5000, the server now stands at 10040, so the offset is 5040.
  double offset = static_cast<double>(pong.serverTime) + sample / 2.0 - now;
  if (!haveTime_) {
    rtt_ = sample;
    timeOffsetMs_ = offset;
    haveTime_ = true;
    return;
  }
  // Outliers (a resent packet, a stall) would skew the clock: only samples
  // near the usual round trip move it.
  if (sample <= rtt_ * 1.5 + 5.0) timeOffsetMs_ = offset;
  // Averaged in even when the sample was refused for the clock, so a lasting rise in latency lifts
  // the limit until samples pass again. With rtt_ at 40 the limit is 65: a sample of 80 leaves the
  // offset alone but moves rtt_ to 45, and the limit to 72.5.
  rtt_ = rtt_ * 0.875 + sample * 0.125;
}

std::int32_t NetworkClient::serverTime() const {
  double ms = nowMs() + timeOffsetMs_;
  // The result wraps at 32 bits, so two such times must be compared by their signed difference, as
  // onStreamData() does, and not with a plain less-than.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(ms)));
}

// ---- dispatch -----------------------------------------------------------------

void NetworkClient::dispatch(Message& message) {
  std::visit(
      [&](auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, Welcome>) {
          double now = nowMs();
          // Welcome doubles as the first time sample: it answers the Hello, so the time since then
          // is a round trip.
          rtt_ = now - helloSentMs_;
          timeOffsetMs_ = static_cast<double>(m.serverTime) + rtt_ / 2.0 - now;
          haveTime_ = true;
          // connect() leaves the region blank and takes the server's word for it; one chosen
          // through connectToRegion() is kept.
          if (region_.empty()) region_ = m.region;
          identity_.clear();
          sessionAsked_ = sessionWanted_;
          if (sessionWanted_) send(OpenSession{settings_.deviceKey});
          // The connection is back but the room is not. The rejoin carries on from here, and
          // listeners hear nothing of this Welcome.
          if (rejoin_.active) {
            rejoin_.welcomed = true;
            rejoin_.welcomedAt = clock_.now();
            sendRejoin();
            return;
          }
          // When this returns true, state_ stays as it is and neither connection callback runs.
          if (sendRedirectedJoin()) return;
          state_ = ClientState::ConnectedToMaster;
          Log::info("Connected to the relay service, region {}", region_);
          notify([](ClientListener& l) { l.onConnected(); });
          notify([](ClientListener& l) { l.onConnectedToMaster(); });
        } else if constexpr (std::is_same_v<T, JoinedLobby>) {
          state_ = ClientState::InLobby;
          notify([](ClientListener& l) { l.onJoinedLobby(); });
        } else if constexpr (std::is_same_v<T, RoomList>) {
          // The new list replaces the old one entirely; nothing is merged.
          roomList_.clear();
          for (auto& r : m.rooms) {
            roomList_.push_back(RoomInfo{r.name, r.playerCount, r.maxPlayers, r.isOpen,
                                         r.hasPassword, std::move(r.properties)});
          }
          notify([&](ClientListener& l) { l.onRoomListUpdate(roomList_); });
        } else if constexpr (std::is_same_v<T, OperationFailed>) {
          // During a rejoin send() lets through little besides the rejoin's own requests, so a
          // failure is treated as the rejoin's and not reported as one of the caller's operations.
          if (rejoin_.active) return onRejoinFailed(m);
          Log::warning("Operation {} failed: {} ({})", toString(m.operation), toString(m.code),
                       m.message);
          bool joinFailure = m.operation == Operation::CreateRoom ||
                             m.operation == Operation::JoinRoom ||
                             m.operation == Operation::JoinRandom;
          if (joinFailure && state_ == ClientState::Joining) {
            // The server leaves us where we were: still in the lobby if we were.
            state_ = stateBeforeJoin_;
          }
          if (m.operation == Operation::JoinLobby && state_ == ClientState::JoiningLobby)
            state_ = ClientState::ConnectedToMaster;
          creating_ = false;
          switch (m.operation) {
            case Operation::CreateRoom:
              notify([&](ClientListener& l) { l.onCreateRoomFailed(m.code, m.message); });
              break;
            case Operation::JoinRoom:
              notify([&](ClientListener& l) { l.onJoinRoomFailed(m.code, m.message); });
              break;
            case Operation::JoinRandom:
              notify([&](ClientListener& l) { l.onJoinRandomFailed(m.code, m.message); });
              break;
            default:
              notify(
                  [&](ClientListener& l) { l.onOperationFailed(m.operation, m.code, m.message); });
              break;
          }
        } else if constexpr (std::is_same_v<T, JoinRedirect>) {
          onRedirect(m);
        } else if constexpr (std::is_same_v<T, JoinedRoom>) {
          onJoinedRoom(m);
        } else if constexpr (std::is_same_v<T, PlayerJoined>) {
          // Until LeftRoom is dispatched the client still counts as part of the room, so arrivals
          // are recorded while Leaving too.
          if (!inRoom() && state_ != ClientState::Leaving) return;
          Player p{m.player.actor, m.player.nickname,  m.player.userId, false,
                   false,          m.player.properties};
          auto& stored = players_[p.actorNumber] = std::move(p);
          notify([&](ClientListener& l) { l.onPlayerEnteredRoom(stored); });
        } else if constexpr (std::is_same_v<T, PlayerLeft>) {
          onPlayerLeft(m);
        } else if constexpr (std::is_same_v<T, MasterChanged>) {
          // An actor that is not in players_ is ignored; indexing the map with it below would
          // create an empty player.
          if (!players_.contains(m.actor)) return;
          // player() returns a const pointer to an entry of players_, which this object owns and
          // may change. It is null when the old master has already left.
          if (auto* old = const_cast<Player*>(player(masterActor_))) old->isMasterClient = false;
          masterActor_ = m.actor;
          players_[m.actor].isMasterClient = true;
          notify([&](ClientListener& l) { l.onMasterClientSwitched(players_[m.actor]); });
        } else if constexpr (std::is_same_v<T, PropertiesChanged>) {
          // Actor 0 stands for the room itself. Restricted keys are taken out before the merge,
          // and if that leaves nothing, no callback runs.
          if (m.actor == 0) {
            dropNonMasterRoomKeys(m);
            if (m.properties.size() == 0) return;
            room_.customProperties.merge(m.properties);
            notify([&](ClientListener& l) { l.onRoomPropertiesUpdate(m.properties); });
          } else if (auto it = players_.find(m.actor); it != players_.end()) {
            it->second.customProperties.merge(m.properties);
            notify(
                [&](ClientListener& l) { l.onPlayerPropertiesUpdate(it->second, m.properties); });
          }
        } else if constexpr (std::is_same_v<T, RoomStateChanged>) {
          room_.isOpen = m.isOpen;
          room_.isVisible = m.isVisible;
        } else if constexpr (std::is_same_v<T, MethodCalled>) {
          onMethodCalled(m);
        } else if constexpr (std::is_same_v<T, Instantiated>) {
          onInstantiated(m);
        } else if constexpr (std::is_same_v<T, Destroyed>) {
          removeView(m.viewId);
        } else if constexpr (std::is_same_v<T, StreamData>) {
          onStreamData(m);
        } else if constexpr (std::is_same_v<T, StreamBatch>) {
          for (StreamData& update : m.updates) onStreamData(update);
        } else if constexpr (std::is_same_v<T, EventRaised>) {
          EventData event{m.code, std::move(m.content), m.sender};
          notify([&](ClientListener& l) { l.onEvent(event); });
        } else if constexpr (std::is_same_v<T, LeftRoom>) {
          // The room is emptied before state_ changes. Listeners then hear that the room is gone
          // and, separately, that the client is back where lobby and room operations are accepted.
          clearRoom();
          state_ = ClientState::ConnectedToMaster;
          notify([](ClientListener& l) { l.onLeftRoom(); });
          notify([](ClientListener& l) { l.onConnectedToMaster(); });
        } else if constexpr (std::is_same_v<T, Goodbye>) {
          if (rejoin_.active) {
            // Turned away while coming back (a full server, say): try again later.
            transport_.reset();
            rejoin_.welcomed = false;
            rejoin_.joinSent = false;
            rejoin_.nextAttempt = clock_.now() + backoff_.next();
            return;
          }
          closeConnection(DisconnectCause::ServerClosed, m.reason);
        } else if constexpr (std::is_same_v<T, LoginResult>) {
          notify([&](ClientListener& l) { l.onStaffLogin(m.accepted, m.role, m.reason); });
        } else if constexpr (std::is_same_v<T, LobbyStats>) {
          lobbyStats_ = m;
          notify([](ClientListener& l) { l.onLobbyStatisticsUpdate(); });
        } else if constexpr (std::is_same_v<T, SessionOpened>) {
          identity_ = m.identity;
          // A key sent by the server is used for the next OpenSession; an answer without one
          // leaves the current key in place.
          if (!m.deviceKey.empty()) settings_.deviceKey = m.deviceKey;
          notify(
              [&](ClientListener& l) { l.onSessionOpened(m.identity, m.deviceKey, m.restored); });
        } else if constexpr (std::is_same_v<T, ChatSubscribed> || std::is_same_v<T, ChatMessage> ||
                             std::is_same_v<T, ChatPrivateMessage> ||
                             std::is_same_v<T, ChatStatusUpdate> ||
                             std::is_same_v<T, ChatRefused> || std::is_same_v<T, FriendStates>) {
          // The listeners get the whole message as it came; nothing from it is stored here.
          notify([&](ClientListener& l) { l.onSocialMessage(message); });
        }
      },
      message);
}

void NetworkClient::onJoinedRoom(JoinedRoom& joined) {
  // Must come before clearRoom(), which would throw away what was kept for the rejoin.
  if (rejoin_.active) return onRejoined(joined);
  clearRoom();
  state_ = ClientState::InRoom;
  room_ = Room{joined.name,
               joined.maxPlayers,
               joined.isOpen,
               joined.isVisible,
               joined.hasPassword,
               std::move(joined.properties),
               std::move(joined.lobbyProperties)};
  localActor_ = joined.localActor;
  masterActor_ = joined.masterActor;
  for (auto& info : joined.players) {
    players_[info.actor] = Player{info.actor,
                                  info.nickname,
                                  info.userId,
                                  info.actor == localActor_,
                                  info.actor == masterActor_,
                                  std::move(info.properties)};
  }
  // Both start over with the room: view slots from 1, as clearRoom() has removed the views of the
  // previous stay, and stream writing from now, so the first write is due at once.
  nextViewSlot_ = 1;
  nextStreamWrite_ = clock_.now();
  // creating_ only says that a room was to be made, and joinRandomOrCreateRoom() may have found
  // one instead. Being master and alone settles it: entering a room with three others gives false,
  // and onCreatedRoom is not called. exchange() clears the flag either way.
  bool created =
      std::exchange(creating_, false) && masterActor_ == localActor_ && players_.size() == 1;
  // A random join that found a room took no password of ours.
  if (!created && !room_.hasPassword) roomPassword_.clear();
  Log::info("Joined room {} as actor {}", room_.name, localActor_);
  if (created) notify([](ClientListener& l) { l.onCreatedRoom(); });
  notify([](ClientListener& l) { l.onJoinedRoom(); });
}

void NetworkClient::dropNonMasterRoomKeys(PropertiesChanged& changed) const {
  // The sender is compared with the master known at this point in the message order. Keys are
  // removed one by one, so the rest of the same change still applies.
  if (changed.sender == masterActor_) return;
  for (const std::string& key : settings_.masterOnlyRoomKeys) {
    if (changed.properties.erase(key))
      Log::warning("Room property \"{}\" from actor {} ignored: only the master client writes it",
                   key, changed.sender);
  }
}

void NetworkClient::onPlayerLeft(const PlayerLeft& left) {
  auto it = players_.find(left.actor);
  if (it == players_.end()) return;
  // Moved out of the map before any callback, so the listeners get a whole Player although
  // player() no longer finds it.
  Player gone = std::move(it->second);
  players_.erase(it);
  // The message names the master after the departure. It counts as a switch only if it differs
  // from the known one and is a player in the room. The switch is made before onPlayerLeftRoom, so
  // that callback already sees the new master.
  bool masterSwitched = left.masterActor != masterActor_ && players_.contains(left.masterActor);
  if (masterSwitched) {
    masterActor_ = left.masterActor;
    players_[masterActor_].isMasterClient = true;
  }
  notify([&](ClientListener& l) { l.onPlayerLeftRoom(gone); });
  if (masterSwitched)
    notify([&](ClientListener& l) { l.onMasterClientSwitched(players_[masterActor_]); });
}

void NetworkClient::clearRoom() {
  // Scene views belong to the loaded map, not to the room: they stay.
  std::vector<std::int32_t> ids;
  // The ids are collected first because removeView() erases from views_, which would invalidate
  // the iterator of this loop.
  for (auto& [id, view] : views_) {
    if (!view->isSceneView()) ids.push_back(id);
  }
  for (std::int32_t id : ids) removeView(id);
  // Cleared after the views, so that onDestroy_ can still look up the players they belonged to.
  players_.clear();
  room_ = Room{};
  localActor_ = 0;
  masterActor_ = 0;
}

// ---- lobby and rooms ----------------------------------------------------------

bool NetworkClient::openSession() {
  // The wish is remembered: a call made before connecting returns false, but the handling of
  // Welcome acts on it later. Once a session is open or asked for, a further call sends nothing.
  sessionWanted_ = true;
  if (!isConnected()) return false;
  if (!identity_.empty() || sessionAsked_) return true;
  sessionAsked_ = true;
  return send(OpenSession{settings_.deviceKey});
}

bool NetworkClient::sendSocial(const Message& request) {
  // identity_ is set by SessionOpened and emptied by Welcome and on closing, so this refuses
  // requests until the session of the present connection is open.
  if (!isConnected() || identity_.empty() || !isClientMessage(request.index())) return false;
  return send(request);
}

bool NetworkClient::staffLogin(const std::string& password) {
  if (state_ != ClientState::ConnectedToMaster) return false;
  return send(StaffLogin{password});
}

bool NetworkClient::joinLobby() {
  if (state_ != ClientState::ConnectedToMaster) return false;
  // Set before the answer comes, so a second call is refused. JoinedLobby or a failed JoinLobby
  // ends the wait.
  state_ = ClientState::JoiningLobby;
  send(JoinLobby{});
  return true;
}

bool NetworkClient::createRoom(RoomOptions options) {
  if (state_ != ClientState::ConnectedToMaster && state_ != ClientState::InLobby) return false;
  // Recorded before state_ is overwritten, so a failed join can return to it. Joining in turn
  // keeps a second join from starting until the first is answered.
  stateBeforeJoin_ = state_;
  state_ = ClientState::Joining;
  creating_ = true;
  // The password and the options are copied here, before options is moved into the message.
  roomPassword_ = options.password;
  createdWith_ = options;
  send(CreateRoom{std::move(options)});
  return true;
}

bool NetworkClient::joinRoom(const std::string& name, const std::string& password) {
  if (state_ != ClientState::ConnectedToMaster && state_ != ClientState::InLobby) return false;
  stateBeforeJoin_ = state_;
  state_ = ClientState::Joining;
  roomPassword_ = password;
  createdWith_.reset();
  send(JoinRoom{name, password, 0, {}});
  return true;
}

bool NetworkClient::joinRandomRoom(Hashtable filter, std::uint8_t maxPlayers) {
  if (state_ != ClientState::ConnectedToMaster && state_ != ClientState::InLobby) return false;
  stateBeforeJoin_ = state_;
  state_ = ClientState::Joining;
  roomPassword_.clear();
  createdWith_.reset();
  lastRandom_ = JoinRandom{std::move(filter), maxPlayers, false, {}, {}};
  send(*lastRandom_);
  return true;
}

bool NetworkClient::joinRandomOrCreateRoom(Hashtable filter, std::uint8_t maxPlayers,
                                           RoomOptions options) {
  if (state_ != ClientState::ConnectedToMaster && state_ != ClientState::InLobby) return false;
  stateBeforeJoin_ = state_;
  state_ = ClientState::Joining;
  // Set although an existing room may be found instead; onJoinedRoom() works out which of the two
  // happened.
  creating_ = true;
  roomPassword_ = options.password;
  createdWith_ = options;
  lastRandom_ = JoinRandom{std::move(filter), maxPlayers, true, std::move(options), {}};
  send(*lastRandom_);
  return true;
}

bool NetworkClient::leaveRoom() {
  if (!inRoom()) return false;
  if (rejoin_.active) {
    // No server to tell: leaving ends the way back, and the connection with it.
    closeConnection(DisconnectCause::ClientRequest, "left the room while reconnecting");
    return true;
  }
  // The room, its players and views stay in place until LeftRoom is dispatched.
  state_ = ClientState::Leaving;
  send(LeaveRoom{});
  return true;
}

const Player* NetworkClient::localPlayer() const {
  return player(localActor_);
}

const Player* NetworkClient::player(std::int32_t actor) const {
  auto it = players_.find(actor);
  return it == players_.end() ? nullptr : &it->second;
}

std::vector<const Player*> NetworkClient::players() const {
  // The pointers lead into players_, so they must not be kept beyond the call that needs them: a
  // player who leaves, or the end of the room, makes them dangle.
  std::vector<const Player*> out;
  out.reserve(players_.size());
  for (const auto& [actor, p] : players_) out.push_back(&p);
  return out;
}

bool NetworkClient::checkInRoom(Operation operation) const {
  if (inRoom()) return true;
  Log::warning("Cannot {}: not in a room", toString(operation));
  return false;
}

bool NetworkClient::setMasterClient(std::int32_t actor) {
  if (!checkInRoom(Operation::SetMaster) || !isMasterClient() || !players_.contains(actor))
    return false;
  // Changes nothing locally. masterActor_ moves when MasterChanged is dispatched, and until then
  // this client goes on acting as master.
  send(SetMaster{actor});
  return true;
}

bool NetworkClient::setRoomOpen(bool open) {
  if (!checkInRoom(Operation::SetRoomState) || !isMasterClient()) return false;
  // Applied at once, without waiting for the server. The message carries both flags, so the one
  // that is not being changed goes along with its present value.
  room_.isOpen = open;
  send(SetRoomState{room_.isOpen, room_.isVisible});
  return true;
}

bool NetworkClient::setRoomVisible(bool visible) {
  if (!checkInRoom(Operation::SetRoomState) || !isMasterClient()) return false;
  room_.isVisible = visible;
  send(SetRoomState{room_.isOpen, room_.isVisible});
  return true;
}

bool NetworkClient::setRoomProperties(const Hashtable& properties) {
  if (!checkInRoom(Operation::SetProperties) || properties.empty()) return false;
  // Sent before the merge, so a failed send leaves the local copy as it was. During a rejoin
  // send() returns true, and the change is made locally all the same.
  if (!send(SetProperties{0, properties})) return false;
  std::vector<std::string> changed = room_.customProperties.merge(properties);
  // Listeners hear only of the keys that merge() reports. If a write of a and b changes b alone,
  // the delta holds just b; if it changes nothing, no callback runs.
  if (!changed.empty()) {
    Hashtable delta;
    for (const auto& key : changed) delta.set(key, properties.get(key));
    notify([&](ClientListener& l) { l.onRoomPropertiesUpdate(delta); });
  }
  return true;
}

bool NetworkClient::setLocalPlayerProperties(const Hashtable& properties) {
  return setPlayerProperties(localActor_, properties);
}

bool NetworkClient::setPlayerProperties(std::int32_t actor, const Hashtable& properties) {
  if (!checkInRoom(Operation::SetProperties) || properties.empty()) return false;
  if (actor != localActor_) {
    Log::warning("Refused property write for actor {}: a client writes only its own player", actor);
    return false;
  }
  // Same order as for room properties: send, merge, then tell the listeners of the keys that
  // changed.
  if (!send(SetProperties{actor, properties})) return false;
  Player& local = players_[localActor_];
  std::vector<std::string> changed = local.customProperties.merge(properties);
  if (!changed.empty()) {
    Hashtable delta;
    for (const auto& key : changed) delta.set(key, properties.get(key));
    notify([&](ClientListener& l) { l.onPlayerPropertiesUpdate(local, delta); });
  }
  return true;
}

bool NetworkClient::raiseEvent(std::uint8_t code, Value content, const EventOptions& options) {
  if (!checkInRoom(Operation::RaiseEvent)) return false;
  // Nothing runs locally; onEvent is called when an EventRaised is dispatched.
  return send(RaiseEvent{code, options.receivers, options.targetActors, std::move(content)});
}

// ---- views ----------------------------------------------------------------------

NetworkView* NetworkClient::addSceneView(std::int32_t viewId) {
  if (viewId < 1 || viewId >= viewsPerActor) {
    Log::warning("Scene view id {} outside 1..{}", viewId, viewsPerActor - 1);
    return nullptr;
  }
  // Indexing makes an empty slot for a new id. For an id already present the same view is returned
  // with its state kept, so registering it twice makes no second view.
  auto& slot = views_[viewId];
  if (!slot) slot = std::make_unique<NetworkView>(*this, viewId, 0);
  return slot.get();
}

void NetworkClient::removeSceneView(std::int32_t viewId) {
  auto it = views_.find(viewId);
  // Erases directly, so onDestroy_ is not called as it is in removeView(). A view that is not a
  // scene view is left alone.
  if (it != views_.end() && it->second->isSceneView()) views_.erase(it);
}

NetworkView* NetworkClient::view(std::int32_t viewId) {
  auto it = views_.find(viewId);
  return it == views_.end() ? nullptr : it->second.get();
}

const NetworkView* NetworkClient::view(std::int32_t viewId) const {
  auto it = views_.find(viewId);
  return it == views_.end() ? nullptr : it->second.get();
}

std::int32_t NetworkClient::allocateViewId() {
  // Cycle through the actor's range so a freed id is not handed out again soon.
  for (int tries = 0; tries < viewsPerActor - 1; ++tries) {
    std::int32_t slot = nextViewSlot_;
    // Slots run from 1 to viewsPerActor - 1 and then wrap. If viewsPerActor were 1000, slot 998
    // would lead to 999 and 999 back to 1, and actor 2 would get the ids 2001 to 2999. Actors thus
    // draw from separate ranges and need not ask the server for an id.
    nextViewSlot_ = nextViewSlot_ % (viewsPerActor - 1) + 1;
    std::int32_t id = localActor_ * viewsPerActor + slot;
    if (!views_.contains(id)) return id;
  }
  // All slots are taken. No view has the id 0, so callers can read it as failure.
  return 0;
}

std::int32_t NetworkClient::instantiate(const std::string& templateName, Vector3 position,
                                        Quaternion rotation, std::uint8_t group,
                                        std::vector<Value> data) {
  return instantiateView(templateName, position, rotation, group, std::move(data), false);
}

std::int32_t NetworkClient::instantiateRoomObject(const std::string& templateName, Vector3 position,
                                                  Quaternion rotation, std::uint8_t group,
                                                  std::vector<Value> data) {
  // Outside a room this falls through, so that checkInRoom() in instantiateView() logs the reason.
  if (inRoom() && !isMasterClient()) {
    Log::warning("Only the master client creates room objects: {}", templateName);
    return 0;
  }
  return instantiateView(templateName, position, rotation, group, std::move(data), true);
}

std::int32_t NetworkClient::instantiateView(const std::string& templateName, Vector3 position,
                                            Quaternion rotation, std::uint8_t group,
                                            std::vector<Value> data, bool roomObject) {
  if (!checkInRoom(Operation::Instantiate)) return 0;
  std::int32_t id = allocateViewId();
  if (id == 0) {
    Log::error("No free view id for {}", templateName);
    return 0;
  }
  // Sent first, so a failed send creates no view here either. data is copied into the message
  // because the local view still needs it.
  if (!send(Instantiate{id, templateName, position, rotation, group, roomObject, data})) return 0;
  // A room object gets owner 0 and so is not tied to this actor, while the sender remains the
  // local actor in both cases.
  Instantiated local{roomObject ? 0 : localActor_,
                     localActor_,
                     serverTime(),
                     id,
                     templateName,
                     position,
                     rotation,
                     group,
                     std::move(data)};
  // Takes the same path as a view announced by the server, so onInstantiate_ has already run when
  // the caller gets the id.
  onInstantiated(local);
  return id;
}

void NetworkClient::onInstantiated(Instantiated& created) {
  // A view kept over a rejoin may be announced again. The announcement uses up its entry in
  // keptViews and leaves the existing view alone; if the view has gone in the meantime, it is
  // created anew below.
  if (std::erase(rejoin_.keptViews, created.viewId) > 0 && views_.contains(created.viewId)) return;
  if (views_.contains(created.viewId)) {
    Log::warning("Instantiation of {} reuses view id {}", created.templateName, created.viewId);
    return;
  }
  auto& slot = views_[created.viewId];
  slot = std::make_unique<NetworkView>(*this, created.viewId, created.owner);
  slot->template_ = created.templateName;
  slot->data_ = created.data;
  slot->position_ = created.position;
  slot->rotation_ = created.rotation;
  slot->group_ = created.group;
  // Refers to the view on the heap and not to the map slot, so it stays valid when the callback
  // adds further views. The fields are filled in before the callback reads them.
  NetworkView& v = *slot;
  if (onInstantiate_) {
    InstantiateInfo info{
        created.templateName, created.position,
        created.rotation,     created.group,
        created.data,         infoFor(created.sender, created.serverTime, created.viewId)};
    onInstantiate_(v, info);
  }
}

bool NetworkClient::destroy(std::int32_t viewId) {
  if (!checkInRoom(Operation::Destroy)) return false;
  NetworkView* v = view(viewId);
  if (!v || v->isSceneView()) return false;
  if (!v->isMine() && !isMasterClient()) {
    Log::warning("Cannot destroy view {}: it belongs to actor {}", viewId, v->ownerActor());
    return false;
  }
  send(Destroy{viewId});
  // Removed at once, without waiting for the server. Should a Destroyed for the same id follow,
  // removeView() finds nothing and returns.
  removeView(viewId);
  return true;
}

void NetworkClient::removeView(std::int32_t viewId) {
  auto it = views_.find(viewId);
  if (it == views_.end()) return;
  // Out of the map before the callback, but alive until it returns: onDestroy_ gets a whole view,
  // while view() no longer finds it and a nested removal of the same id does nothing.
  std::unique_ptr<NetworkView> gone = std::move(it->second);
  views_.erase(it);
  if (onDestroy_) onDestroy_(*gone);
}

MessageInfo NetworkClient::infoFor(std::int32_t sender, std::int32_t time,
                                   std::int32_t viewId) const {
  // The player pointer is null when the sender is not in players_, for instance after leaving, so
  // receivers must test it.
  return MessageInfo{sender, player(sender), time, viewId};
}

bool NetworkClient::rpc(std::int32_t viewId, const std::string& method, RpcTarget target,
                        std::vector<Value> args) {
  if (!checkInRoom(Operation::CallMethod)) return false;
  NetworkView* v = view(viewId);
  if (!v) {
    Log::warning("Remote call {} on unknown view {}", method, viewId);
    return false;
  }
  // All and AllBuffered run here and are sent as well. MasterClient runs here and is not sent when
  // this client is the master; otherwise it is only sent. The remaining targets are only sent.
  bool runHere = target == RpcTarget::All || target == RpcTarget::AllBuffered ||
                 (target == RpcTarget::MasterClient && isMasterClient());
  bool sendIt = !(target == RpcTarget::MasterClient && isMasterClient());
  // Sent first, so a call that cannot go out does not run here either. args is copied because the
  // local run still needs it. A method missing on this side is only logged, and the result stays
  // true.
  if (sendIt && !sendCall(viewId, method, target, 0, args)) return false;
  if (runHere && !v->invoke(method, args, infoFor(localActor_, serverTime(), viewId))) {
    Log::warning("Remote call {} not found on view {}", method, viewId);
  }
  return true;
}

bool NetworkClient::rpc(std::int32_t viewId, const std::string& method, std::int32_t targetActor,
                        std::vector<Value> args) {
  if (!checkInRoom(Operation::CallMethod)) return false;
  NetworkView* v = view(viewId);
  if (!v) {
    Log::warning("Remote call {} on unknown view {}", method, viewId);
    return false;
  }
  // A call to oneself does not use the network; it has run by the time this returns.
  if (targetActor == localActor_) {
    if (!v->invoke(method, args, infoFor(localActor_, serverTime(), viewId))) {
      Log::warning("Remote call {} not found on view {}", method, viewId);
    }
    return true;
  }
  return sendCall(viewId, method, RpcTarget::Player, targetActor, std::move(args));
}

void NetworkClient::onMethodCalled(MethodCalled& call) {
  NetworkView* v = view(call.viewId);
  if (!v) {
    Log::warning("Remote call {} for unknown view {}", call.method, call.viewId);
    return;
  }
  if (!v->invoke(call.method, call.args, infoFor(call.sender, call.serverTime, call.viewId))) {
    Log::warning("Remote call {} not found on view {}", call.method, call.viewId);
  }
}

void NetworkClient::onStreamData(StreamData& data) {
  NetworkView* v = view(data.viewId);
  // The client that owns a view is the source of its stream, so data coming in for it is ignored.
  // Without a serializer there is nobody to read the values.
  if (!v || !v->serializer_ || v->isMine()) return;
  const std::int32_t time = streamTimeOf(data.time, serverTime());
  // Updates that arrive late (older than one already read) are stale.
  if (v->hasStreamTime_ &&
      static_cast<std::int32_t>(static_cast<std::uint32_t>(time) -
                                static_cast<std::uint32_t>(v->lastStreamTime_)) < 0) {
    return;
  }
  // Reached by updates that are not older than the last one read; an equal time gives a difference
  // of 0 and passes. The signed difference keeps the order right across a wrap of the clock.
  v->hasStreamTime_ = true;
  v->lastStreamTime_ = time;
  // The relay takes a view's stream from its owner only, the master's for room views.
  const std::int32_t sender = v->ownerActor() != 0 ? v->ownerActor() : masterActor_;
  // Unpacking needs a layout on this side. Values that did not arrive in packed form go to the
  // reader unchanged.
  if (const std::vector<std::uint8_t>* packed = v->layout_ ? packedStream(data.values) : nullptr) {
    // Bits that are not the layout's read as an empty update, which readers refuse.
    data.values = v->layout_->unpack(*packed).value_or(std::vector<Value>{});
  }
  NetworkStream stream(std::move(data.values));
  // A copy: the callback may destroy its own view.
  NetworkView::Serializer serializer = v->serializer_;
  serializer(stream, infoFor(sender, time, data.viewId));
}

void NetworkClient::writeStreams() {
  // By id, not by iterator: a callback may create or destroy views.
  std::vector<std::int32_t> ids;
  ids.reserve(views_.size());
  for (const auto& [id, v] : views_) {
    if (v->serializer_ && v->isMine()) ids.push_back(id);
  }
  for (std::int32_t id : ids) {
    NetworkView* v = view(id);
    if (!v || !v->serializer_) continue;
    NetworkView::Serializer serializer = v->serializer_;
    NetworkStream stream(true);
    serializer(stream, infoFor(localActor_, serverTime(), id));
    // The callback may have destroyed its own view: then nothing is sent for it.
    v = view(id);
    if (!v || stream.count() == 0) continue;
    // A reference into the stream, so packing replaces the contents in place: the list shrinks to
    // one value that holds the packed bytes.
    std::vector<Value>& values = stream.values();
    if (v->layout_) {
      // Values that do not fit are still sent, in their plain form. exchange() returns the flag's
      // old value, so the warning appears once per view and not at each write.
      if (std::optional<std::vector<std::uint8_t>> packed = v->layout_->pack(values)) {
        values.assign(1, Value(std::move(*packed)));
      } else if (!std::exchange(v->unpackableWarned_, true)) {
        Log::warning("Stream of view {} does not fit its layout; sent unpacked", id);
      }
    }
    // Unreliable is enough: a lost update is followed by newer ones, and onStreamData() drops
    // those that arrive out of order.
    send(StreamUpdate{id, std::move(values)}, Channel::Unreliable);
  }
}

}  // namespace zorn::net
