#pragma once

#include "platform/engine/clock.h"
#include "platform/net/method_ids.h"
#include "platform/net/network_view.h"
#include "platform/net/protocol.h"
#include "platform/net/reconnect.h"
#include "platform/net/stream_baselines.h"
#include "platform/net/traffic_stats.h"
#include "platform/net/transport.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorn::net {

// Makes a transport to a server address ("host:port" for UDP; ignored by loopback).
using TransportFactory =
    std::function<std::unique_ptr<ClientTransport>(const std::string& address)>;

struct Region {
  std::string name;     // region code, e.g. "eu"
  std::string address;  // server of that region
};

struct ClientSettings {
  std::string serverAddress;       // used by connect()
  std::vector<Region> regions;     // used by connectToRegion()
  std::string appVersion = "1.0";  // only clients with the same version meet
  std::string nickname;
  std::string userId;
  // The key the server gave this device for its session (kept by the game);
  // empty: a new device.
  std::string deviceKey;
  int sendRate = 20;           // [Units: 1/s] [Limit: >= 1] most stream packets per view per second
  int serializationRate = 10;  // [Units: 1/s] [Limit: >= 1] stream writes per second
  double pingInterval = 1.0;   // [Units: s] round-trip samples for the service time
  std::size_t maxMessageBytes =
      16 * 1024;  // [Units: bytes] larger messages are not sent (the server would drop us)
  // Room custom properties that count only from the master client: a change
  // of one from anyone else is dropped (the relay should refuse it first).
  std::vector<std::string> masterOnlyRoomKeys;
  // Coming back into the room after a lost connection; off: a lost
  // connection leaves the room.
  ReconnectSettings reconnect;
};

enum class ClientState : std::uint8_t {
  Disconnected,
  Connecting,         // transport or handshake under way
  ConnectedToMaster,  // connected, neither in the lobby nor in a room
  JoiningLobby,
  InLobby,
  Joining,  // create or join under way
  InRoom,
  Leaving,
};

enum class DisconnectCause : std::uint8_t {
  None,
  ClientRequest,      // disconnect() was called
  ServerUnreachable,  // never connected
  ConnectionLost,     // the transport closed
  ServerClosed,       // the server said goodbye (kicked, limits, protocol)
  MalformedMessage,   // the server sent something we could not read
};

std::string_view toString(ClientState state);
std::string_view toString(DisconnectCause cause);

struct Player {
  std::int32_t actorNumber = 0;
  std::string nickName;
  std::string userId;
  bool isLocal = false;
  bool isMasterClient = false;
  Hashtable customProperties;
};

struct RoomInfo {
  std::string name;
  int playerCount = 0;
  int maxPlayers = 0;
  bool isOpen = true;
  bool hasPassword = false;
  Hashtable customProperties;  // only the keys the creator listed for the lobby
};

struct Room {
  std::string name;
  int maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  bool hasPassword = false;
  Hashtable customProperties;
  std::vector<std::string> lobbyProperties;
};

struct EventData {
  std::uint8_t code = 0;
  Value content;
  std::int32_t senderActor = 0;
};

struct InstantiateInfo {
  std::string templateName;
  Vector3 position{0.0f};
  Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
  std::uint8_t group = 0;
  std::vector<Value> data;
  MessageInfo info;
};

struct EventOptions {
  EventReceivers receivers = EventReceivers::Others;
  std::vector<std::int32_t> targetActors;  // when not empty, exactly these
};

// The service's callbacks. Override what you need; every method has an
// empty default. Register with NetworkClient::addListener.
class ClientListener {
 public:
  virtual ~ClientListener() = default;
  virtual void onConnected() {}
  virtual void onConnectedToMaster() {}
  virtual void onDisconnected(DisconnectCause /*cause*/, const std::string& /*reason*/) {}
  virtual void onJoinedLobby() {}
  virtual void onRoomListUpdate(const std::vector<RoomInfo>& /*rooms*/) {}
  virtual void onLobbyStatisticsUpdate() {}
  // The server's answer to staffLogin: the role it will show, or why not
  // (a wrong password also ends the connection).
  virtual void onStaffLogin(bool /*accepted*/, const std::string& /*role*/,
                            const std::string& /*reason*/) {}
  // The server's identity of this device; deviceKey is set when a new key
  // was issued (keep it to come back as the same user).
  virtual void onSessionOpened(const std::string& /*identity*/, const std::string& /*deviceKey*/,
                               bool /*restored*/) {}
  // A chat or friends message of the server (social_messages.h).
  virtual void onSocialMessage(const Message& /*message*/) {}
  virtual void onCreatedRoom() {}
  virtual void onCreateRoomFailed(ErrorCode /*code*/, const std::string& /*message*/) {}
  virtual void onJoinedRoom() {}
  virtual void onJoinRoomFailed(ErrorCode /*code*/, const std::string& /*message*/) {}
  virtual void onJoinRandomFailed(ErrorCode /*code*/, const std::string& /*message*/) {}
  virtual void onLeftRoom() {}
  virtual void onPlayerEnteredRoom(const Player& /*player*/) {}
  virtual void onPlayerLeftRoom(const Player& /*player*/) {}
  virtual void onMasterClientSwitched(const Player& /*newMaster*/) {}
  virtual void onRoomPropertiesUpdate(const Hashtable& /*changed*/) {}
  virtual void onPlayerPropertiesUpdate(const Player& /*target*/, const Hashtable& /*changed*/) {}
  virtual void onEvent(const EventData& /*event*/) {}
  virtual void onOperationFailed(Operation /*operation*/, ErrorCode /*code*/,
                                 const std::string& /*message*/) {}
  // The connection was lost in a room and the client is coming back (the
  // room stays as it was meanwhile; what is sent is dropped, property writes
  // are kept and sent again).
  virtual void onReconnecting(const std::string& /*reason*/) {}
  // Back in the room under the same actor number, the room's and the others'
  // state brought up to date. When the client gives up instead it leaves the
  // room: onLeftRoom, then onDisconnected (no server in time) or
  // onJoinRoomFailed (the room would not take it back).
  virtual void onReconnected() {}
};

// Removes its listener when it goes out of scope.
class ListenerSubscription {
 public:
  ListenerSubscription() = default;
  ListenerSubscription(NetworkClient* client, ClientListener* listener)
      : client_(client), listener_(listener) {}
  ListenerSubscription(ListenerSubscription&& other) noexcept { *this = std::move(other); }
  ListenerSubscription& operator=(ListenerSubscription&& other) noexcept;
  ~ListenerSubscription() { reset(); }
  void reset();

 private:
  NetworkClient* client_ = nullptr;
  ClientListener* listener_ = nullptr;
};

// The client of the relay service, driven from the main loop: call service()
// once per frame. Every callback runs inside service() or inside the call
// that caused it (write-through properties, "All" remote calls).
class NetworkClient {
 public:
  NetworkClient(const engine::Clock& clock, TransportFactory factory, ClientSettings settings = {});
  ~NetworkClient();
  NetworkClient(const NetworkClient&) = delete;
  NetworkClient& operator=(const NetworkClient&) = delete;

  // ---- connection
  bool connect();                                   // to settings.serverAddress
  bool connectToRegion(const std::string& region);  // a named region of settings.regions
  void disconnect();
  void service();
  ClientState state() const { return state_; }
  bool isConnected() const {
    return state_ != ClientState::Disconnected && state_ != ClientState::Connecting;
  }
  bool isConnectedAndReady() const {
    return isConnected() && state_ != ClientState::Joining && state_ != ClientState::Leaving;
  }
  bool inLobby() const { return state_ == ClientState::InLobby; }
  bool inRoom() const { return state_ == ClientState::InRoom; }
  // In a room whose connection was lost, on the way back (inRoom() holds).
  bool isReconnecting() const { return rejoin_.active; }
  DisconnectCause disconnectCause() const { return cause_; }
  const std::string& region() const { return region_; }
  ClientSettings& settings() { return settings_; }
  // How this client reaches a server (for side connections such as region probes).
  const TransportFactory& transportFactory() const { return factory_; }
  const engine::Clock& clock() const { return clock_; }
  const ClientSettings& settings() const { return settings_; }
  void setNickname(std::string nickname);
  const std::string& nickname() const { return settings_.nickname; }

  [[nodiscard]] ListenerSubscription addListener(ClientListener& listener);
  void removeListener(ClientListener& listener);

  // ---- lobby and matchmaking
  // A reserved nickname's password, checked by the server; nothing else is
  // taken from a reserved name until it is accepted.
  bool staffLogin(const std::string& password);
  // Asks the server for this device's session (settings.deviceKey), now or
  // once connected, and again on every later connection.
  bool openSession();
  // The identity the server gave this device; empty until its session opens.
  const std::string& identity() const { return identity_; }
  // A chat or friends request (social_messages.h); false when not connected
  // or the session is not open yet.
  bool sendSocial(const Message& request);
  bool joinLobby();
  const std::vector<RoomInfo>& roomList() const { return roomList_; }
  // Who is online, as the last room list came with it.
  const LobbyStats& lobbyStats() const { return lobbyStats_; }
  bool createRoom(RoomOptions options);
  bool joinRoom(const std::string& name, const std::string& password = {});
  bool joinRandomRoom(Hashtable filter = {}, std::uint8_t maxPlayers = 0);
  bool joinRandomOrCreateRoom(Hashtable filter, std::uint8_t maxPlayers, RoomOptions options);
  bool leaveRoom();

  // ---- the room
  const Room* currentRoom() const { return inRoom() ? &room_ : nullptr; }
  const Player* localPlayer() const;
  const Player* player(std::int32_t actor) const;
  const Player* masterClient() const { return player(masterActor_); }
  bool isMasterClient() const { return inRoom() && masterActor_ == localActor_; }
  std::vector<const Player*> players() const;  // by actor number
  int playerCount() const { return static_cast<int>(players_.size()); }
  bool setMasterClient(std::int32_t actor);
  bool setRoomOpen(bool open);
  bool setRoomVisible(bool visible);
  // Write-through: visible here at once (callbacks run now), then relayed.
  bool setRoomProperties(const Hashtable& properties);
  bool setLocalPlayerProperties(const Hashtable& properties);
  // Only the local player may be written; any other actor is refused here
  // (and would be refused by the server).
  bool setPlayerProperties(std::int32_t actor, const Hashtable& properties);

  // ---- events
  bool raiseEvent(std::uint8_t code, Value content, const EventOptions& options = {});

  // ---- views, instantiation, remote calls, streams
  // Scene views exist in every copy of a map (ids 1..999) and belong to the room.
  NetworkView* addSceneView(std::int32_t viewId);
  void removeSceneView(std::int32_t viewId);  // when its map unloads
  NetworkView* view(std::int32_t viewId);
  const NetworkView* view(std::int32_t viewId) const;
  std::size_t viewCount() const { return views_.size(); }
  // Called for every instantiation, local and remote, before any call on the view.
  void setInstantiateHandler(
      std::function<void(NetworkView& view, const InstantiateInfo& info)> handler) {
    onInstantiate_ = std::move(handler);
  }
  // Called for every view that goes away (destroy, owner left, room left).
  void setDestroyHandler(std::function<void(NetworkView& view)> handler) {
    onDestroy_ = std::move(handler);
  }
  // Where an own object is now, for its instantiation sent again on a
  // rejoin; false keeps the pose it was made with.
  void setPoseHandler(
      std::function<bool(const NetworkView& view, Vector3& position, Quaternion& rotation)>
          handler) {
    poseOf_ = std::move(handler);
  }
  // Returns the new view id, or 0 when not in a room or out of ids.
  std::int32_t instantiate(const std::string& templateName, Vector3 position, Quaternion rotation,
                           std::uint8_t group = 0, std::vector<Value> data = {});
  std::int32_t instantiateRoomObject(const std::string& templateName, Vector3 position,
                                     Quaternion rotation, std::uint8_t group = 0,
                                     std::vector<Value> data = {});
  bool destroy(std::int32_t viewId);
  bool rpc(std::int32_t viewId, const std::string& method, RpcTarget target,
           std::vector<Value> args = {});
  bool rpc(std::int32_t viewId, const std::string& method, std::int32_t targetActor,
           std::vector<Value> args = {});

  // ---- message queue and time
  // While paused, incoming messages queue up in order (never dropped).
  void setMessageQueueRunning(bool running) { queueRunning_ = running; }
  bool isMessageQueueRunning() const { return queueRunning_; }
  std::size_t queuedMessages() const { return pending_.size(); }
  // Estimated server time in milliseconds, wrapping as an int32.
  std::int32_t serverTime() const;
  double serverTimestamp() const { return static_cast<std::uint32_t>(serverTime()) / 1000.0; }
  int roundTripTime() const { return static_cast<int>(rtt_ + 0.5); }
  // Bytes, messages and calls each way (always counted), the round trip and
  // the link's loss.
  TrafficStats trafficStats() const;

 private:
  friend class ListenerSubscription;
  bool startConnection(const std::string& address, const std::string& region);
  void closeConnection(DisconnectCause cause, const std::string& reason);
  // Rejoining after a lost connection (client_rejoin.cpp).
  void loseConnection(const std::string& reason);
  void serviceRejoin();
  void sendRejoin();
  void onRejoinFailed(const OperationFailed& failed);
  void onRejoined(JoinedRoom& joined);
  void reconcilePlayers(JoinedRoom& joined);
  void resendOwnState();
  bool send(const Message& message, Channel channel = Channel::Reliable);
  // A remote call under this connection's id of its method.
  bool sendCall(std::int32_t viewId, const std::string& method, RpcTarget target,
                std::int32_t targetActor, std::vector<Value> args);
  // A new connection starts both method id tables afresh.
  void openTransport(const std::string& address);
  void dispatch(Message& message);
  void onJoinedRoom(JoinedRoom& joined);
  void onPlayerLeft(const PlayerLeft& left);
  // Takes out of a room change the master-only keys a non-master sent.
  void dropNonMasterRoomKeys(PropertiesChanged& changed) const;
  void onMethodCalled(MethodCalled& call);
  void onInstantiated(Instantiated& created);
  void onStreamData(StreamData& data);
  void onPong(const Pong& pong);
  // A join answered with another relay (client_redirect.cpp).
  void onRedirect(const JoinRedirect& redirect);
  void followRedirect();
  // On the redirected relay's welcome: the join asked again, with the ticket.
  bool sendRedirectedJoin();
  void clearRoom();
  void removeView(std::int32_t viewId);
  void writeStreams();
  std::int32_t allocateViewId();
  std::int32_t instantiateView(const std::string& templateName, Vector3 position,
                               Quaternion rotation, std::uint8_t group, std::vector<Value> data,
                               bool roomObject);
  bool checkInRoom(Operation operation) const;
  MessageInfo infoFor(std::int32_t sender, std::int32_t serverTime, std::int32_t viewId) const;
  double nowMs() const { return clock_.now() * 1000.0; }
  template <typename F>
  void notify(F&& call);

  const engine::Clock& clock_;
  TransportFactory factory_;
  ClientSettings settings_;
  std::unique_ptr<ClientTransport> transport_;
  ClientState state_ = ClientState::Disconnected;
  DisconnectCause cause_ = DisconnectCause::None;
  std::string region_;
  std::vector<ClientListener*> listeners_;
  int notifyDepth_ = 0;

  std::vector<RoomInfo> roomList_;
  LobbyStats lobbyStats_;
  std::string identity_;
  bool sessionWanted_ = false;
  bool sessionAsked_ = false;
  bool creating_ = false;
  ClientState stateBeforeJoin_ = ClientState::ConnectedToMaster;
  Room room_;
  std::map<std::int32_t, Player> players_;
  std::int32_t localActor_ = 0;
  std::int32_t masterActor_ = 0;

  std::map<std::int32_t, std::unique_ptr<NetworkView>> views_;
  std::int32_t nextViewSlot_ = 1;
  std::function<void(NetworkView&, const InstantiateInfo&)> onInstantiate_;
  std::function<void(NetworkView&)> onDestroy_;
  std::function<bool(const NetworkView&, Vector3&, Quaternion&)> poseOf_;
  double nextStreamWrite_ = 0.0;
  double nextStreamAck_ = 0.0;
  StreamBaselines streamBaselines_;

  // What a rejoin needs: where, with which password and options.
  std::string address_;
  std::string roomPassword_;
  std::optional<RoomOptions> createdWith_;
  std::optional<JoinRandom> lastRandom_;  // asked again on the relay a redirect names
  struct Redirect {
    std::string address;
    Message request;
    bool connecting = false;  // the transport to it is open
  };
  std::optional<Redirect> redirect_;
  struct Rejoin {
    bool active = false;
    std::string reason;
    double lostAt = 0.0;
    double nextAttempt = 0.0;
    bool welcomed = false;
    double welcomedAt = 0.0;
    bool joinSent = false;
    double nextJoin = 0.0;
    bool creating = false;
    bool roomExists = false;  // a create found the room back already
    // Others' views kept over the outage; their instantiation sent again is
    // no new object.
    std::vector<std::int32_t> keptViews;
  };
  Rejoin rejoin_;
  ReconnectBackoff backoff_{settings_.reconnect,
                            ReconnectBackoff::seedOf(settings_.userId + settings_.nickname)};

  bool queueRunning_ = true;
  TrafficCounts traffic_;
  TrafficMeter trafficMeter_;
  std::deque<Message> pending_;
  std::vector<TransportEvent> events_;
  std::vector<std::uint8_t> scratch_;
  MethodIdsOut methodsOut_;
  MethodIdsIn methodsIn_;

  double helloSentMs_ = 0.0;
  double nextPing_ = 0.0;
  double rtt_ = 0.0;
  bool haveTime_ = false;
  double timeOffsetMs_ = 0.0;  // server ms minus local ms
};

// Shared by client.cpp and client_rejoin.cpp.
template <typename F>
void NetworkClient::notify(F&& call) {
  ++notifyDepth_;
  for (std::size_t i = 0; i < listeners_.size(); ++i) {
    if (ClientListener* listener = listeners_[i]) call(*listener);
  }
  if (--notifyDepth_ == 0) std::erase(listeners_, nullptr);
}

}  // namespace zorn::net
