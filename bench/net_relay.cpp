// Throughput of small reliable messages through our UDP relay against a bare
// ENet echo server, and the traffic one player of a full room costs. All of it
// on 127.0.0.1; each server runs on its own thread as it would in its own process.

#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "game/player/ks_PlayerSync.h"
#include "platform/engine/clock.h"
#include "platform/engine/log.h"
#include "platform/net/client.h"
#include "platform/net/enet_client_transport.h"
#include "platform/net/enet_server_transport.h"
#include "platform/net/room_server.h"
#include "platform/net/stream_layout.h"

namespace zorn::net {
namespace {

constexpr int kBatch = 1000;               // messages per timed iteration
constexpr std::size_t kMessageBytes = 24;  // a small remote call or event
constexpr std::uint32_t kWaitMilliseconds = 1;
constexpr int kMaxWaitRounds = 20000;  // bounds every loop to ~20 s

std::vector<std::uint8_t> smallMessage() {
  return std::vector<std::uint8_t>(kMessageBytes, 0x5A);
}

// Runs body(stop) on a thread until destroyed.
class ServerThread {
 public:
  template <typename Body>
  explicit ServerThread(Body body) : thread_([this, body]() mutable { body(stop_); }) {}
  ~ServerThread() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// --- raw ENet baseline -------------------------------------------------------

struct RawHost {
  ENetHost* host = nullptr;
  ~RawHost() {
    if (host != nullptr) enet_host_destroy(host);
  }
};

// Echoes each packet to its sender, or forwards it to every other peer.
void rawServer(ENetHost* host, bool toOthers, std::atomic<bool>& stop) {
  ENetEvent event;
  while (!stop) {
    if (enet_host_service(host, &event, kWaitMilliseconds) <= 0) continue;
    do {
      if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
      for (std::size_t i = 0; i < host->peerCount; ++i) {
        ENetPeer* peer = &host->peers[i];
        if (peer->state != ENET_PEER_STATE_CONNECTED || (peer == event.peer) == toOthers) continue;
        enet_peer_send(peer, event.channelID,
                       enet_packet_create(event.packet->data, event.packet->dataLength,
                                          ENET_PACKET_FLAG_RELIABLE));
      }
      enet_packet_destroy(event.packet);
    } while (enet_host_check_events(host, &event) > 0);
  }
}

// Sends batches from the first raw client and counts them at the last one.
void rawRelay(benchmark::State& state, int clientCount) {
  if (enet_initialize() != 0) {
    state.SkipWithError("ENet failed to initialise");
    return;
  }
  {
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    RawHost server{enet_host_create(&address, 4, 2, 0, 0)};
    std::vector<RawHost> clients(clientCount);
    std::vector<ENetPeer*> peers;
    for (RawHost& client : clients) client.host = enet_host_create(nullptr, 1, 2, 0, 0);
    if (server.host == nullptr || clients.back().host == nullptr) {
      state.SkipWithError("cannot open UDP on 127.0.0.1");
      return;
    }
    address.port = server.host->address.port;
    ServerThread thread([host = server.host, toOthers = clientCount > 1](std::atomic<bool>& stop) {
      rawServer(host, toOthers, stop);
    });
    ENetEvent event;
    for (RawHost& client : clients) {
      peers.push_back(enet_host_connect(client.host, &address, 2, 0));
      bool connected = false;
      for (int i = 0; i < kMaxWaitRounds && !connected; ++i) {
        connected = enet_host_service(client.host, &event, kWaitMilliseconds) > 0 &&
                    event.type == ENET_EVENT_TYPE_CONNECT;
      }
      if (!connected) {
        state.SkipWithError("raw client did not connect");
        return;
      }
    }
    // Lets the connection acknowledgements reach the server, so it counts
    // every client as connected before the first batch.
    for (int round = 0; round < 20; ++round) {
      for (RawHost& client : clients) enet_host_service(client.host, &event, 1);
    }
    ENetHost* sender = clients.front().host;
    ENetHost* receiver = clients.back().host;
    const std::vector<std::uint8_t> payload = smallMessage();
    for (auto _ : state) {
      for (int i = 0; i < kBatch; ++i) {
        enet_peer_send(
            peers.front(), 0,
            enet_packet_create(payload.data(), payload.size(), ENET_PACKET_FLAG_RELIABLE));
      }
      enet_host_flush(sender);
      int received = 0;
      for (int round = 0; round < kMaxWaitRounds && received < kBatch; ++round) {
        if (enet_host_service(receiver, &event, kWaitMilliseconds) > 0) {
          do {
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
              ++received;
              enet_packet_destroy(event.packet);
            }
          } while (enet_host_check_events(receiver, &event) > 0);
        }
        // Acknowledgements and resends of the sender, when it is not the receiver.
        while (sender != receiver && enet_host_service(sender, &event, 0) > 0) {
          if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        }
      }
      if (received < kBatch) state.SkipWithError("raw relay lost messages");
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    for (ENetPeer* peer : peers) enet_peer_disconnect_now(peer, 0);
  }
  enet_deinitialize();
}

void EchoRaw(benchmark::State& state) {
  rawRelay(state, 1);
}
void RelayRaw(benchmark::State& state) {
  rawRelay(state, 1);
}
void RelayToOtherRaw(benchmark::State& state) {
  rawRelay(state, 2);
}
BENCHMARK(EchoRaw)
    ->Name("Echo/raw")
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// --- our transports ------------------------------------------------------------

std::unique_ptr<EnetServerTransport> openServer(std::size_t maxClients) {
  EnetServerSettings settings;
  settings.maxClients = maxClients;
  return EnetServerTransport::open(settings).transport;
}

std::unique_ptr<EnetClientTransport> openClient(std::uint16_t port) {
  EnetClientSettings settings;
  settings.address = "127.0.0.1:" + std::to_string(port);
  return EnetClientTransport::open(settings).transport;
}

// Waits, bounded, until every client is connected.
bool connectAll(std::vector<std::unique_ptr<EnetClientTransport>>& clients,
                std::vector<TransportEvent>& scratch) {
  for (int round = 0; round < kMaxWaitRounds; ++round) {
    bool all = true;
    for (auto& client : clients) {
      scratch.clear();
      client->poll(scratch);
      all = all && client->isConnected();
    }
    if (all) return true;
    clients.front()->wait(kWaitMilliseconds);
  }
  return false;
}

void transportEchoServer(EnetServerTransport& server, std::atomic<bool>& stop) {
  std::vector<TransportEvent> events;
  while (!stop) {
    server.wait(kWaitMilliseconds);
    server.recycle(events);
    server.poll(events);
    for (const TransportEvent& event : events) {
      if (event.kind == TransportEvent::Kind::Received)
        server.send(event.peer, event.channel, event.data);
    }
  }
}

// Counts reliable messages a client receives until it has want of them.
int receive(EnetClientTransport& client, int want, std::vector<TransportEvent>& events) {
  int received = 0;
  for (int round = 0; round < kMaxWaitRounds && received < want; ++round) {
    client.wait(kWaitMilliseconds);
    client.recycle(events);
    client.poll(events);
    for (const TransportEvent& event : events) {
      received += event.kind == TransportEvent::Kind::Received ? 1 : 0;
    }
  }
  return received;
}

// Our transports with a bare echo on top: what the transport layer costs.
void EchoOurs(benchmark::State& state) {
  auto server = openServer(4);
  if (!server) {
    state.SkipWithError("cannot open UDP on 127.0.0.1");
    return;
  }
  std::vector<std::unique_ptr<EnetClientTransport>> clients;
  clients.push_back(openClient(server->port()));
  ServerThread thread([&server](std::atomic<bool>& stop) { transportEchoServer(*server, stop); });
  std::vector<TransportEvent> events;
  if (!clients[0] || !connectAll(clients, events)) {
    state.SkipWithError("client did not connect");
    return;
  }
  const std::vector<std::uint8_t> payload = smallMessage();
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) clients[0]->send(Channel::Reliable, payload);
    if (receive(*clients[0], kBatch, events) < kBatch) state.SkipWithError("echo lost messages");
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(EchoOurs)
    ->Name("Echo/ours")
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// --- our relay server ----------------------------------------------------------

// The relay on its own thread, as `zorn server` runs it, with no rate limit so
// the batch measures throughput rather than the flood guard.
void relayServer(EnetServerTransport& transport, std::atomic<bool>& stop) {
  engine::SystemClock clock;
  ServerSettings settings;
  settings.messagesPerSecond = 1e9;
  settings.messageBurst = 1e9;
  // Throughput is measured, not the limits on one client or room.
  settings.limits.bytesPerSecond = settings.limits.byteBurst = 1e12;
  settings.limits.roomBytesPerSecond = settings.limits.roomByteBurst = 1e12;
  RoomServer relay(transport, clock, settings);
  while (!stop) {
    transport.wait(kWaitMilliseconds);
    relay.service();
  }
}

// Relay clients in one room; records their UDP transports for the traffic counters.
struct BenchRoom {
  engine::SystemClock clock;
  std::vector<std::unique_ptr<NetworkClient>> clients;
  std::vector<EnetClientTransport*> transports;

  bool open(std::uint16_t port, int players) {
    for (int i = 0; i < players; ++i) {
      ClientSettings settings;
      settings.serverAddress = "127.0.0.1:" + std::to_string(port);
      settings.nickname = "bench" + std::to_string(i);
      auto factory = [this, make = enetTransportFactory()](const std::string& address) {
        std::unique_ptr<ClientTransport> transport = make(address);
        transports.push_back(static_cast<EnetClientTransport*>(transport.get()));
        return transport;
      };
      clients.push_back(std::make_unique<NetworkClient>(clock, factory, settings));
      clients.back()->connect();
    }
    if (!serviceUntil(
            [&] { return all([](NetworkClient& c) { return c.isConnectedAndReady(); }); })) {
      return false;
    }
    RoomOptions options;
    options.name = "bench";
    options.maxPlayers = static_cast<std::uint8_t>(players);
    clients.front()->createRoom(options);
    if (!serviceUntil([&] { return clients.front()->inRoom(); })) return false;
    for (std::size_t i = 1; i < clients.size(); ++i) clients[i]->joinRoom("bench");
    return serviceUntil([&] {
      return all([&](NetworkClient& c) { return c.inRoom() && c.playerCount() == players; });
    });
  }

  bool all(const std::function<bool(NetworkClient&)>& test) {
    return std::all_of(clients.begin(), clients.end(), [&](auto& c) { return test(*c); });
  }

  void service() {
    for (auto& client : clients) client->service();
  }

  // Waits on the socket of the client that expects traffic next.
  bool serviceUntil(const std::function<bool()>& done, std::size_t waitOn = 0) {
    for (int round = 0; round < kMaxWaitRounds; ++round) {
      service();
      if (done()) return true;
      transports[waitOn]->wait(kWaitMilliseconds);
    }
    return false;
  }
};

// Small events cross the relay once each, and there are read, checked,
// stamped with their sender and written again. The clients join through the
// client library, then speak through their UDP transports directly, as the
// raw clients do, so the figure is the server's. With one player the event
// goes to All and comes back, the topology of the raw echo; with two it goes
// to the other player.
void relayOurs(benchmark::State& state, int players) {
  engine::Log::setLevel(engine::LogLevel::Warning);
  auto server = openServer(4);
  if (!server) {
    state.SkipWithError("cannot open UDP on 127.0.0.1");
    return;
  }
  ServerThread thread([&server](std::atomic<bool>& stop) { relayServer(*server, stop); });
  BenchRoom room;
  if (!room.open(server->port(), players)) {
    state.SkipWithError("clients did not meet in a room");
    return;
  }
  const EventReceivers receivers = players == 1 ? EventReceivers::All : EventReceivers::Others;
  // Same size on the wire as the raw payload.
  const std::vector<std::uint8_t> event =
      encode(RaiseEvent{1, receivers, {}, Value(std::string(kMessageBytes - 6, 'x'))});
  EnetClientTransport& sender = *room.transports.front();
  EnetClientTransport& receiver = *room.transports.back();
  std::vector<TransportEvent> events;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) sender.send(Channel::Reliable, event);
    sender.flush();
    int received = 0;
    for (int round = 0; round < kMaxWaitRounds && received < kBatch; ++round) {
      receiver.wait(kWaitMilliseconds);
      receiver.recycle(events);
      receiver.poll(events);
      for (const TransportEvent& e : events) {
        received += e.kind == TransportEvent::Kind::Received ? 1 : 0;
      }
      if (&sender != &receiver) {
        sender.recycle(events);
        sender.poll(events);  // acknowledgements and resends
      }
    }
    if (received < kBatch) state.SkipWithError("relay lost events");
  }
  state.counters["message_bytes"] = static_cast<double>(event.size());
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void RelayOurs(benchmark::State& state) {
  relayOurs(state, 1);
}
void RelayToOtherOurs(benchmark::State& state) {
  relayOurs(state, 2);
}
BENCHMARK(RelayOurs)
    ->Name("Relay/ours")
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RelayRaw)
    ->Name("Relay/raw")
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RelayToOtherOurs)
    ->Name("RelayToOther/ours")
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RelayToOtherRaw)
    ->Name("RelayToOther/raw")
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// --- traffic of one player in a full room ---------------------------------------

constexpr int kRoomPlayers = 16;
constexpr double kMeasureSeconds = 2.0;

// IPv4 and UDP headers of each datagram, which a phone's data plan pays too.
constexpr double kIpUdpHeaderBytes = 28.0;

// The player object's stream: position, rotation, head target position and
// rotation, movement state, grounded, weapon id, weapon state, velocity, send time.
void writePlayerStream(NetworkStream& stream, int frame) {
  const float t = static_cast<float>(frame) * 0.1f;
  stream.sendNext(Value(Vector3{12.5f + t, 0.02f, -33.1f}));
  stream.sendNext(Value(Quaternion{0.92f, 0.0f, 0.38f, 0.0f}));
  stream.sendNext(Value(Vector3{12.6f + t, 1.7f, -32.2f}));
  stream.sendNext(Value(Quaternion{0.9f, 0.05f, 0.4f, 0.02f}));
  stream.sendNext(Value(std::int32_t{2}));
  stream.sendNext(Value(true));
  stream.sendNext(Value(std::int32_t{4}));
  stream.sendNext(Value(std::int32_t{1}));
  stream.sendNext(Value(Vector3{3.9f, 0.0f, 1.2f}));
  stream.sendNext(Value(std::int32_t{100 * frame}));
}

// UDP bytes per second one client sends and receives in a 16-player room at
// the default send and serialization rates, each player streaming its object.
// Packed: the player stream's declared layout; boxed: each value with its type tag.
void roomTraffic(benchmark::State& state, bool packed) {
  engine::Log::setLevel(engine::LogLevel::Warning);
  auto server = openServer(kRoomPlayers + 4);
  if (!server) {
    state.SkipWithError("cannot open UDP on 127.0.0.1");
    return;
  }
  ServerThread thread([&server](std::atomic<bool>& stop) { relayServer(*server, stop); });
  BenchRoom room;
  if (!room.open(server->port(), kRoomPlayers)) {
    state.SkipWithError("clients did not meet in a room");
    return;
  }
  // The player object's layout: position and rotation synchronised, no speed values.
  game::SyncPositionModel position;
  position.SynchronizeEnabled = true;
  game::SyncRotationModel rotation;
  rotation.SynchronizeEnabled = true;
  auto layout =
      std::make_shared<const StreamLayout>(game::ks_PlayerSync::StreamLayout(position, rotation));
  int frames = 0;
  for (auto& client : room.clients) {
    const std::int32_t id = client->instantiate("Player", {0, 0, 0}, {1, 0, 0, 0});
    if (packed) client->view(id)->setStreamLayout(layout);
    client->view(id)->setSerializer([&frames](NetworkStream& stream, const MessageInfo&) {
      writePlayerStream(stream, frames++);
    });
  }
  double up = 0.0;
  double down = 0.0;
  double datagramsUp = 0.0;
  double datagramsDown = 0.0;
  double seconds = 0.0;
  for (auto _ : state) {
    std::vector<TransportStats> before;
    for (EnetClientTransport* transport : room.transports) before.push_back(transport->stats());
    engine::SystemClock clock;
    while (clock.now() < kMeasureSeconds) {
      room.service();
      room.transports.front()->wait(kWaitMilliseconds);
    }
    seconds += clock.now();
    for (std::size_t i = 0; i < room.transports.size(); ++i) {
      const TransportStats after = room.transports[i]->stats();
      up += static_cast<double>(after.bytesSent - before[i].bytesSent);
      down += static_cast<double>(after.bytesReceived - before[i].bytesReceived);
      datagramsUp += static_cast<double>(after.datagramsSent - before[i].datagramsSent);
      datagramsDown += static_cast<double>(after.datagramsReceived - before[i].datagramsReceived);
    }
  }
  const double perClientSecond = 1.0 / (seconds * kRoomPlayers);
  state.counters["up_bytes_per_s_per_client"] = up * perClientSecond;
  state.counters["down_bytes_per_s_per_client"] = down * perClientSecond;
  state.counters["up_bytes_per_s_per_client_ip"] =
      (up + datagramsUp * kIpUdpHeaderBytes) * perClientSecond;
  state.counters["down_bytes_per_s_per_client_ip"] =
      (down + datagramsDown * kIpUdpHeaderBytes) * perClientSecond;
  state.counters["down_datagrams_per_s_per_client"] = datagramsDown * perClientSecond;
  state.counters["stream_writes_per_s_per_client"] = frames * perClientSecond;
}
void RoomTraffic(benchmark::State& state) {
  roomTraffic(state, true);
}
void RoomTrafficBoxed(benchmark::State& state) {
  roomTraffic(state, false);
}
BENCHMARK(RoomTraffic)
    ->Name("RoomTraffic16/ours")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RoomTrafficBoxed)
    ->Name("RoomTraffic16/boxed")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zorn::net

BENCHMARK_MAIN();
