#pragma once

// A relay server and clients in one process over the loopback network,
// stepped by hand on a fake clock.

#include "platform/engine/clock.h"
#include "platform/engine/log.h"
#include "platform/net/client.h"
#include "platform/net/loopback.h"
#include "platform/net/room_server.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zorn::net::testing {

// Records every callback as a line, so tests can assert on order.
class Recorder : public ClientListener {
 public:
  std::vector<std::string> lines;
  // Replaced by each update, whereas events below grows.
  std::vector<RoomInfo> rooms;
  std::vector<EventData> events;
  ErrorCode lastError = ErrorCode::None;
  DisconnectCause cause = DisconnectCause::None;
  std::string reason;
  // Pauses incoming messages on joining, as the lobby does before loading the map.
  NetworkClient* pauseOnJoin = nullptr;

  // Matches whole lines, so a player named bob is found as "enter bob", not "bob".
  bool saw(const std::string& line) const {
    for (const auto& l : lines) {
      if (l == line) return true;
    }
    return false;
  }

  void onConnectedToMaster() override { lines.push_back("connected"); }
  void onDisconnected(DisconnectCause c, const std::string& r) override {
    cause = c;
    reason = r;
    lines.push_back("disconnected");
  }
  void onJoinedLobby() override { lines.push_back("lobby"); }
  void onRoomListUpdate(const std::vector<RoomInfo>& r) override {
    rooms = r;
    lines.push_back("rooms");
  }
  void onCreatedRoom() override { lines.push_back("created"); }
  void onCreateRoomFailed(ErrorCode code, const std::string&) override {
    lastError = code;
    lines.push_back("create failed");
  }
  void onJoinedRoom() override {
    lines.push_back("joined");
    if (pauseOnJoin) pauseOnJoin->setMessageQueueRunning(false);
  }
  void onJoinRoomFailed(ErrorCode code, const std::string&) override {
    lastError = code;
    lines.push_back("join failed");
  }
  void onJoinRandomFailed(ErrorCode code, const std::string&) override {
    lastError = code;
    lines.push_back("random failed");
  }
  void onLeftRoom() override { lines.push_back("left"); }
  void onPlayerEnteredRoom(const Player& p) override { lines.push_back("enter " + p.nickName); }
  void onPlayerLeftRoom(const Player& p) override { lines.push_back("leave " + p.nickName); }
  void onMasterClientSwitched(const Player& p) override { lines.push_back("master " + p.nickName); }
  void onRoomPropertiesUpdate(const Hashtable& changed) override {
    for (const auto& [key, value] : changed) lines.push_back("room " + key + "=" + toString(value));
  }
  void onPlayerPropertiesUpdate(const Player& p, const Hashtable& changed) override {
    for (const auto& [key, value] : changed)
      lines.push_back(p.nickName + " " + key + "=" + toString(value));
  }
  void onEvent(const EventData& e) override {
    events.push_back(e);
    lines.push_back("event " + std::to_string(e.code));
  }
  // The operation is not kept, so a test tells failures apart by lastError.
  void onOperationFailed(Operation, ErrorCode code, const std::string&) override {
    lastError = code;
    lines.push_back("failed");
  }
};

struct TestClient {
  std::unique_ptr<NetworkClient> client;
  Recorder recorder;
  // Last member, so it is destroyed first, while the recorder and the client it connects still
  // exist.
  ListenerSubscription subscription;
  NetworkClient* operator->() { return client.get(); }
};

// A client that speaks raw protocol messages: what a forged or broken
// client can send.
struct RawClient {
  std::unique_ptr<ClientTransport> transport;
  std::vector<Message> received;
  int batches = 0;  // StreamBatch datagrams among them
  std::string closedReason;
  bool closed = false;
  bool reading = true;  // false: a slow reader, its messages wait in the network

  void send(const Message& m, Channel channel = Channel::Reliable) {
    auto bytes = encode(m);
    transport->send(channel, bytes);
  }
  void sendBytes(const std::vector<std::uint8_t>& bytes) {
    transport->send(Channel::Reliable, bytes);
  }
  void poll() {
    if (!reading) return;
    std::vector<TransportEvent> events;
    transport->poll(events);
    for (auto& e : events) {
      if (e.kind == TransportEvent::Kind::Disconnected) {
        closed = true;
        closedReason = e.reason;
      } else if (e.kind == TransportEvent::Kind::Received) {
        Decoded d = decode(e.data);
        if (!d.ok()) continue;
        // A reader takes a batch's updates one by one, as the client does.
        if (auto* batch = std::get_if<StreamBatch>(&*d.message)) {
          ++batches;
          for (StreamData& update : batch->updates) received.emplace_back(std::move(update));
        } else {
          received.push_back(std::move(*d.message));
        }
      }
    }
  }
  template <typename T>
  const T* last() const {
    for (auto it = received.rbegin(); it != received.rend(); ++it) {
      if (auto* m = std::get_if<T>(&*it)) return m;
    }
    return nullptr;
  }
};

class Harness {
 public:
  explicit Harness(LinkConditions conditions = {}, std::uint64_t seed = 1,
                   ServerSettings settings = {})
      : network(clock, conditions, seed),
        serverTransport(network.listen()),
        server(*serverTransport, clock, settings) {}

  TestClient& addClient(const std::string& nickname, std::string appVersion = "1.0") {
    // Held by pointer so the returned reference stays valid when the vector grows.
    auto& c = clients.emplace_back(std::make_unique<TestClient>());
    ClientSettings settings;
    settings.nickname = nickname;
    settings.userId = nickname + "-id";
    settings.appVersion = std::move(appVersion);
    settings.regions = {{"eu", "eu.local"}, {"us", "us.local"}};
    // The string argument is ignored: each connection attempt gets a new loopback transport. The
    // lambda keeps this, so the harness has to stay in place while its clients live.
    c->client = std::make_unique<NetworkClient>(
        clock, [this](const std::string&) { return network.connect(); }, settings);
    c->subscription = c->client->addListener(c->recorder);
    return *c;
  }

  RawClient& addRaw() {
    auto& raw = raws.emplace_back(std::make_unique<RawClient>());
    raw->transport = network.connect();
    return *raw;
  }

  // Advances time in frames of dt, servicing the server and every client.
  void run(double seconds, double dt = 1.0 / 60.0) {
    // The 1e-9 stops rounding in t from adding a frame: 0.5 s at 1/60 s is 30 frames.
    for (double t = 0.0; t < seconds - 1e-9; t += dt) {
      clock.advance(dt);
      // The server goes first, so what a client sends while serviced in this frame is handled in
      // the next one at the earliest.
      server.service();
      for (auto& c : clients) c->client->service();
      for (auto& r : raws) r->poll();
    }
  }

  // Advances time in frames of dt, servicing the server, then stepping the
  // frame (client worlds whose network systems service their clients).
  template <typename StepFrame>
  void runFrames(double seconds, StepFrame&& stepFrame, double dt = 1.0 / 60.0) {
    // Clients and raw clients are not serviced here; stepFrame has to do that.
    for (double t = 0.0; t < seconds - 1e-9; t += dt) {
      clock.advance(dt);
      server.service();
      stepFrame(dt);
    }
  }

  // Connects a client and waits until it is ready.
  TestClient& connected(const std::string& nickname) {
    TestClient& c = addClient(nickname);
    c->connect();
    run(0.5);
    return c;
  }

  TestClient& inRoom(const std::string& nickname, const std::string& room,
                     RoomOptions options = {}) {
    TestClient& c = connected(nickname);
    // The first call for a room creates it and later calls join it, so of their options just the
    // password counts. inRoom("a", "r") and then inRoom("b", "r") asks for both to be in r.
    if (!creatorDone_.contains(room)) {
      options.name = room;
      c->createRoom(options);
      creatorDone_.insert(room);
    } else {
      c->joinRoom(room, options.password);
    }
    run(0.5);
    return c;
  }

  // Keeps the service's log lines off stderr; tests read them here.
  engine::LogCapture log;
  // Order matters: the network needs the clock, and the server needs the clock and its transport.
  // Destruction runs in reverse, so clients and raw clients go before the server and the network.
  engine::FakeClock clock;
  LoopbackNetwork network;
  std::unique_ptr<ServerTransport> serverTransport;
  RoomServer server;
  std::vector<std::unique_ptr<TestClient>> clients;
  std::vector<std::unique_ptr<RawClient>> raws;

 private:
  std::set<std::string> creatorDone_;
};

// A raw client that has said hello.
inline RawClient& rawHello(Harness& h, const std::string& nickname = "mallory",
                           const std::string& appVersion = "1.0") {
  RawClient& raw = h.addRaw();
  h.run(0.1);
  raw.send(Hello{protocolVersion, appVersion, nickname, "m-id"});
  h.run(0.1);
  return raw;
}

inline RawClient& rawInRoom(Harness& h, const std::string& room, const std::string& password = {}) {
  RawClient& raw = rawHello(h);
  raw.send(JoinRoom{room, password});
  h.run(0.1);
  return raw;
}

// Sends a remote call from one client and checks the other still gets it:
// the room works.
inline bool roomStillRelays(Harness& h, TestClient& from, TestClient& to) {
  int got = 0;
  to->view(1)->addMethod("Ping", [&](std::span<const Value>, const MessageInfo&) { ++got; });
  from->rpc(1, "Ping", RpcTarget::Others);
  h.run(0.2);
  return got == 1;
}

}  // namespace zorn::net::testing
