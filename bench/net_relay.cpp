// Throughput of small reliable messages through our UDP relay against a bare
// ENet echo server, and the traffic one player of a full room costs. All of it
// on 127.0.0.1; each server runs on its own thread as it would in its own process.

#include <enet/enet.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/engine/clock.h"
#include "platform/net/enet_client_transport.h"
#include "platform/net/enet_server_transport.h"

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

void rawEchoServer(ENetHost* host, std::atomic<bool>& stop) {
  ENetEvent event;
  while (!stop) {
    if (enet_host_service(host, &event, kWaitMilliseconds) <= 0) continue;
    do {
      if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        ENetPacket* echo = enet_packet_create(event.packet->data, event.packet->dataLength,
                                              event.packet->flags & ENET_PACKET_FLAG_RELIABLE);
        enet_peer_send(event.peer, event.channelID, echo);
        enet_packet_destroy(event.packet);
      }
    } while (enet_host_check_events(host, &event) > 0);
  }
}

void RelayRaw(benchmark::State& state) {
  if (enet_initialize() != 0) {
    state.SkipWithError("ENet failed to initialise");
    return;
  }
  {
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    RawHost server{enet_host_create(&address, 4, 2, 0, 0)};
    RawHost client{enet_host_create(nullptr, 1, 2, 0, 0)};
    if (server.host == nullptr || client.host == nullptr) {
      state.SkipWithError("cannot open UDP on 127.0.0.1");
      return;
    }
    address.port = server.host->address.port;
    ServerThread thread(
        [host = server.host](std::atomic<bool>& stop) { rawEchoServer(host, stop); });
    ENetPeer* peer = enet_host_connect(client.host, &address, 2, 0);
    ENetEvent event;
    bool connected = false;
    for (int i = 0; i < kMaxWaitRounds && !connected; ++i) {
      connected = enet_host_service(client.host, &event, kWaitMilliseconds) > 0 &&
                  event.type == ENET_EVENT_TYPE_CONNECT;
    }
    if (!connected) {
      state.SkipWithError("raw client did not connect");
      return;
    }
    const std::vector<std::uint8_t> payload = smallMessage();
    for (auto _ : state) {
      for (int i = 0; i < kBatch; ++i) {
        enet_peer_send(
            peer, 0, enet_packet_create(payload.data(), payload.size(), ENET_PACKET_FLAG_RELIABLE));
      }
      int received = 0;
      for (int round = 0; round < kMaxWaitRounds && received < kBatch; ++round) {
        if (enet_host_service(client.host, &event, kWaitMilliseconds) <= 0) continue;
        do {
          if (event.type == ENET_EVENT_TYPE_RECEIVE) {
            ++received;
            enet_packet_destroy(event.packet);
          }
        } while (enet_host_check_events(client.host, &event) > 0);
      }
      if (received < kBatch) state.SkipWithError("raw echo lost messages");
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    enet_peer_disconnect_now(peer, 0);
  }
  enet_deinitialize();
}
BENCHMARK(RelayRaw)
    ->Name("Relay/raw")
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
    events.clear();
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
    events.clear();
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
BENCHMARK(RelayRaw)
    ->Name("Echo/raw")
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// --- traffic of one player in a full room -------------------------------------

constexpr int kRoomPlayers = 16;
constexpr double kSendRate = 20.0;           // sends per second
constexpr double kSerializationRate = 10.0;  // stream writes per second
constexpr double kMeasureSeconds = 2.0;

void broadcastServer(EnetServerTransport& server, std::atomic<bool>& stop) {
  std::vector<TransportEvent> events;
  std::vector<PeerId> peers;
  while (!stop) {
    server.wait(kWaitMilliseconds);
    events.clear();
    server.poll(events);
    for (const TransportEvent& event : events) {
      if (event.kind == TransportEvent::Kind::Connected) peers.push_back(event.peer);
      if (event.kind != TransportEvent::Kind::Received) continue;
      for (PeerId peer : peers) {
        if (peer != event.peer) server.send(peer, event.channel, event.data);
      }
    }
  }
}

std::vector<std::uint8_t> playerStreamMessage() {
  // position, rotation, head position, head rotation, state, grounded, gun,
  // weapon state, velocity; each value with a one-byte type tag, after a
  // message header with the view id.
  constexpr std::size_t kValues = 12 + 16 + 12 + 16 + 4 + 1 + 4 + 4 + 12;
  constexpr std::size_t kTags = 9;
  constexpr std::size_t kHeader = 1 + 4;
  return std::vector<std::uint8_t>(kHeader + kTags + kValues, 0x33);
}

void RoomTraffic(benchmark::State& state) {
  auto server = openServer(kRoomPlayers + 4);
  if (!server) {
    state.SkipWithError("cannot open UDP on 127.0.0.1");
    return;
  }
  ServerThread thread([&server](std::atomic<bool>& stop) { broadcastServer(*server, stop); });
  std::vector<std::unique_ptr<EnetClientTransport>> clients;
  for (int i = 0; i < kRoomPlayers; ++i) clients.push_back(openClient(server->port()));
  std::vector<TransportEvent> events;
  if (!connectAll(clients, events)) {
    state.SkipWithError("clients did not connect");
    return;
  }
  const std::vector<std::uint8_t> stream = playerStreamMessage();
  double upBytes = 0.0;
  double downBytes = 0.0;
  double seconds = 0.0;
  for (auto _ : state) {
    std::vector<TransportStats> before;
    for (auto& client : clients) before.push_back(client->stats());
    engine::SystemClock clock;
    int sends = 0;
    while (clock.now() < kMeasureSeconds) {
      if (clock.now() * kSendRate >= sends) {
        const bool serialize = sends % static_cast<int>(kSendRate / kSerializationRate) == 0;
        for (auto& client : clients) {
          if (serialize) client->send(Channel::Unreliable, stream);
          client->flush();
        }
        ++sends;
      }
      for (auto& client : clients) {
        events.clear();
        client->poll(events);
      }
      clients.front()->wait(kWaitMilliseconds);
    }
    seconds += clock.now();
    for (std::size_t i = 0; i < clients.size(); ++i) {
      const TransportStats after = clients[i]->stats();
      upBytes += static_cast<double>(after.bytesSent - before[i].bytesSent);
      downBytes += static_cast<double>(after.bytesReceived - before[i].bytesReceived);
    }
  }
  const double perClientSecond = 1.0 / (seconds * kRoomPlayers);
  state.counters["stream_bytes"] = static_cast<double>(stream.size());
  state.counters["up_bytes_per_s_per_client"] = upBytes * perClientSecond;
  state.counters["down_bytes_per_s_per_client"] = downBytes * perClientSecond;
}
BENCHMARK(RoomTraffic)
    ->Name("RoomTraffic16/ours")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zorn::net

BENCHMARK_MAIN();
