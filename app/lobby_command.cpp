// `zorn lobby`: what a player's lobby sees of a running server: its region
// with the ping, the room list and who is online.

#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/commands.h"
#include "game/lobby/LobbyRegions.h"
#include "game/lobby/LobbyRooms.h"
#include "platform/engine/clock.h"
#include "platform/engine/resources.h"
#include "platform/net/client.h"
#include "platform/net/enet_client_transport.h"
#include "platform/net/enet_settings.h"
#include "platform/net/region_pinger.h"

namespace zorn::app {
namespace {

// Connecting, the lobby's first list and a few pings. [Units: s]
constexpr double kLobbyWait = 5.0;
// Serves twice: runLobby keeps its connection open this long after the listing so its own ping can
// gather samples, and MeasurePings samples each other region for as long.
constexpr double kPingSamples = 1.0;

// Turns the client's callbacks into flags that runLobby polls between its service() calls. The
// flags are set and never cleared, so a second room list changes nothing. `client` must be set
// before connect(), because onConnectedToMaster goes through it to join the lobby.
class LobbyWatch : public net::ClientListener {
 public:
  bool listed = false;
  bool counted = false;
  bool failed = false;
  std::string why;
  bool connected = false;
  void onConnectedToMaster() override {
    connected = true;
    client->joinLobby();
  }
  void onRoomListUpdate(const std::vector<net::RoomInfo>&) override { listed = true; }
  void onLobbyStatisticsUpdate() override { counted = true; }
  void onDisconnected(net::DisconnectCause cause, const std::string& reason) override {
    failed = true;
    why = fmt::format("{} {}", net::toString(cause), reason);
  }
  net::NetworkClient* client = nullptr;
};

// Each flag brings its own leading space, so a private, full room ends in " private full" and an
// open one without flags adds nothing after the ping. {:?} quotes and escapes the names, which
// keeps a name with a line break on one line. A maxPingMs of zero or less prints as "none".
std::string RoomLine(const net::RoomInfo& room) {
  const game::ListedRoom listed = game::ReadListedRoom(room);
  std::string flags;
  if (listed.isPrivate) flags += " private";
  if (listed.isFull) flags += " full";
  if (!listed.isOpen) flags += " closed";
  return fmt::format("{:?}  map {:?}  mode {:?}  players {}  {}  max ping {}{}", listed.name,
                     listed.mapName, listed.gameMode, listed.players, listed.maxKills,
                     listed.maxPingMs > 0 ? listed.maxPing : std::string("none"), flags);
}

// The parser's error text is dropped, so a malformed address and one on another machine both come
// back false.
bool IsLoopbackServer(const std::string& address) {
  net::Endpoint endpoint;
  std::string error;
  return net::parseEndpoint(address, endpoint, error) && net::isLoopbackIpv4(endpoint.host);
}

// The round trips to these regions' servers, measured side by side.
std::vector<net::RegionPing> MeasurePings(const std::vector<net::Region>& regions,
                                          const std::string& nickname) {
  engine::SystemClock clock;
  net::RegionPinger pinger(
      clock, net::enetTransportFactory(),
      {.nickname = nickname, .sampleSeconds = kPingSamples, .timeoutSeconds = kLobbyWait});
  pinger.start(regions);
  // Blocks the caller until the pinger reports done; the 10 ms sleep keeps the wait from spinning
  // a core.
  while (!pinger.done()) {
    pinger.service();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pinger.results();
}

// Returns 2 for an address it refuses before any connection is made, 1 when no room list came, and
// 0 once everything is printed.
int runLobby(const std::string& server, const std::string& nickname) {
  if (!IsLoopbackServer(server)) {
    fmt::print(stderr,
               "zorn lobby: server \"{}\" is not a numeric loopback address and port "
               "(127.0.0.1:PORT)\n",
               server);
    return 2;
  }
  engine::SystemClock clock;
  net::ClientSettings settings;
  settings.serverAddress = server;
  settings.nickname = nickname;
  settings.userId = nickname;
  settings.pingInterval = 0.2;
  net::NetworkClient client(clock, net::enetTransportFactory(), settings);
  LobbyWatch watch;
  // Set before connect(), as the first callback uses it. The subscription is declared after the
  // watch and the client, so it is destroyed before both.
  watch.client = &client;
  net::ListenerSubscription subscription = client.addListener(watch);
  client.connect();
  const double start = clock.now();
  double listedAt = 0.0;
  // listedAt stays 0.0 until both the rooms and the statistics are in, then is set once. If they
  // are complete 1.2 s after the start, the loop ends at 2.2 s; if only at 4.6 s, kLobbyWait still
  // ends it at 5.0 s, with 0.4 s left for pings.
  while (clock.now() - start < kLobbyWait && !watch.failed) {
    client.service();
    if (watch.listed && watch.counted && listedAt == 0.0) listedAt = clock.now();
    if (listedAt > 0.0 && clock.now() - listedAt >= kPingSamples) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Missing statistics alone do not fail the command; a missing room list does. A disconnect's own
  // reason is printed ahead of the two timeout messages.
  if (watch.failed || !watch.listed) {
    fmt::print(stderr, "zorn lobby: failed: {}\n",
               watch.failed      ? watch.why
               : watch.connected ? "no room list from the server in time"
                                 : "no answer from the server");
    return 1;
  }
  fmt::print("regions:\n  {}  {}  ping {} ms (this server)\n", client.region(), server,
             client.roundTripTime());
  engine::Resources resources(engine::Resources::defaultRoot());
  std::vector<net::Region> measured;
  for (const net::Region& region : game::LoadRegions(resources)) {
    // This server already has its line above, with the ping of the client's own connection.
    if (region.address == server) continue;
    // Traffic of this tool stays on this machine.
    if (!IsLoopbackServer(region.address)) {
      fmt::print("  {}  {}  not measured (not on this machine)\n", region.name, region.address);
      continue;
    }
    measured.push_back(region);
  }
  for (const net::RegionPing& ping : MeasurePings(measured, nickname)) {
    fmt::print("  {}  {}  {}\n", ping.region.name, ping.region.address,
               ping.state == net::RegionPing::State::Measured
                   ? fmt::format("ping {} ms", ping.pingMs)
                   : std::string("no answer"));
  }
  fmt::print("rooms: {}\n", client.roomList().size());
  for (const net::RoomInfo& room : client.roomList()) fmt::print("  {}\n", RoomLine(room));
  const net::LobbyStats& stats = client.lobbyStats();
  fmt::print("online: {} players, {} in rooms, {} in the lobby; {} rooms\n", stats.players,
             stats.playersInRooms, stats.playersInLobby, stats.rooms);
  client.disconnect();
  return 0;
}

}  // namespace

// Parsing happens in main after this function has returned, so the strings the options write into
// are shared with the callback, which keeps them alive. A nonzero code travels as a
// CLI::RuntimeError, which CLI11_PARSE turns into the process's exit code.
void addLobbyCommand(CLI::App& app) {
  auto server = std::make_shared<std::string>();
  auto nickname = std::make_shared<std::string>("Lobby");
  CLI::App* command =
      app.add_subcommand("lobby", "show a server's region with its ping, rooms and players online");
  command->add_option("--server", *server, "the zorn server (127.0.0.1:PORT)")->required();
  command->add_option("--name", *nickname, "the nickname to look in with")->capture_default_str();
  command->callback([server, nickname] {
    if (const int code = runLobby(*server, *nickname); code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace zorn::app
