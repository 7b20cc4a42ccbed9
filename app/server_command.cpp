#include <signal.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/headless_match.h"
#include "platform/engine/clock.h"
#include "platform/engine/log.h"
#include "platform/net/enet_server_transport.h"
#include "platform/net/room_server.h"

namespace zorn::app {
namespace {

using engine::Log;

constexpr std::uint32_t kWaitMilliseconds = 5;

struct ServerOptions {
  std::uint16_t port = 7000;
  std::string bind = "127.0.0.1";
  std::size_t maxClients = 256;
  std::string region = "local";
  net::ServerLimits limits;
  std::size_t maxPeersPerAddress = net::EnetServerSettings{}.maxPeersPerAddress;
  std::uint32_t handshakeTimeoutMilliseconds =
      net::EnetServerSettings{}.handshakeTimeoutMilliseconds;
  std::size_t socketBufferBytes = 0;
};

// SIGINT and SIGTERM are blocked and then collected by polling, so the loop
// stops between steps and no handler or global flag is needed.
class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set_, &previous_);
  }
  ~StopSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The signal that arrived, or 0.
  int poll() const {
    const timespec now{0, 0};
    const int signal = sigtimedwait(&set_, nullptr, &now);
    return signal > 0 ? signal : 0;
  }

 private:
  sigset_t set_{};
  sigset_t previous_{};
};

int runServer(const ServerOptions& options) {
  StopSignals signals;
  net::EnetServerSettings settings;
  settings.bindAddress = options.bind;
  settings.port = options.port;
  settings.maxClients = options.maxClients;
  settings.logConnections = true;
  settings.maxPeersPerAddress = options.maxPeersPerAddress;
  settings.handshakeTimeoutMilliseconds = options.handshakeTimeoutMilliseconds;
  settings.socketBufferBytes = options.socketBufferBytes;
  auto opened = net::EnetServerTransport::open(settings);
  if (!opened.transport) {
    Log::error("Relay server failed to start: {}", opened.error);
    return 1;
  }
  net::EnetServerTransport& transport = *opened.transport;
  engine::SystemClock clock;
  {
    net::ServerSettings relaySettings;
    relaySettings.region = options.region;
    relaySettings.masterOnlyMethods = MatchMasterOnlyMethods();
    relaySettings.roomWideMethods = MatchRoomWideMethods();
    relaySettings.limits = options.limits;
    net::RoomServer relay(transport, clock, relaySettings);
    Log::info("Relay server for region {} listening on UDP {}:{} for up to {} clients",
              options.region, options.bind, transport.port(), options.maxClients);
    int signal = 0;
    while ((signal = signals.poll()) == 0) {
      // Wakes at once for traffic; the timeout only bounds how late a signal is seen.
      transport.wait(kWaitMilliseconds);
      relay.service();
    }
    const net::ServerCounters& counters = relay.counters();
    Log::info("Relay server stopping on {}: {} clients, {} rooms, {} messages received, {} relayed",
              strsignal(signal), relay.clientCount(), relay.roomCount(), counters.messagesReceived,
              counters.messagesRelayed);
  }
  // Closing the transport tells every client "server shutting down".
  opened.transport.reset();
  Log::info("Relay server stopped");
  return 0;
}

// Every limit of what one connection, client or room may cost, under its own
// option (and so its own config key), in the "Limits" group of --help.
void addLimitOptions(CLI::App& command, ServerOptions& options) {
  net::ServerLimits& l = options.limits;
  const CLI::Validator nonNegative(
      [](std::string& text) -> std::string {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || *end != '\0') return "expected a number, got '" + text + "'";
        return value < 0 ? "must not be negative" : std::string();
      },
      "NONNEGATIVE");
  auto add = [&](const char* name, auto& field, const char* help) {
    return command.add_option(name, field, help)
        ->group("Limits")
        ->capture_default_str()
        ->check(nonNegative);
  };
  add("--max-peers-per-address", options.maxPeersPerAddress,
      "connections from one IPv4 address, finished or not");
  add("--handshake-timeout-ms", options.handshakeTimeoutMilliseconds,
      "a UDP handshake not finished by then is dropped");
  add("--socket-buffer-bytes", options.socketBufferBytes,
      "UDP socket buffers; 0 sizes them for --max-clients");
  add("--idle-timeout", l.idleTimeout,
      "seconds a client outside a room may send nothing but pings");
  add("--max-pending-hellos", l.maxPendingHellos, "connected clients yet to say hello");
  add("--client-bytes-per-second", l.bytesPerSecond, "bytes a client may send per second");
  add("--client-byte-burst", l.byteBurst, "bytes a client may send at once");
  add("--room-bytes-per-second", l.roomBytesPerSecond,
      "bytes relayed out of one room per second, each copy counted");
  add("--room-byte-burst", l.roomByteBurst, "bytes relayed out of one room at once");
  add("--lobby-joins-per-second", l.lobbyJoinsPerSecond,
      "lobby joins a client may make per second");
  add("--lobby-join-burst", l.lobbyJoinBurst, "lobby joins a client may make at once");
  add("--stream-queue-bytes", l.streamQueueBytes,
      "bytes waiting for a client past which streams to it are dropped");
  add("--max-queued-bytes", l.maxQueuedBytes,
      "bytes waiting for a client past which it is disconnected");
  add("--max-buffered-bytes-per-room", l.maxBufferedBytesPerRoom,
      "buffered calls and instantiations kept for joiners of a room");
  add("--max-buffered-bytes-per-sender", l.maxBufferedBytesPerSender,
      "buffered calls and instantiations kept from one player");
  add("--max-key-bytes", l.maxKeyBytes, "longest property key");
  add("--max-property-bytes", l.maxPropertyBytes, "largest property, key and value");
  add("--max-player-property-bytes", l.maxPlayerPropertyBytes, "all properties of one player");
  add("--max-room-property-bytes", l.maxRoomPropertyBytes, "all properties of one room");
  add("--max-lobby-property-bytes", l.maxLobbyPropertyBytes,
      "the lobby-listed properties of one room");
  add("--max-lobby-property-keys", l.maxLobbyPropertyKeys, "lobby-listed keys of one room");
  add("--max-sent-message-bytes", l.maxSentMessageBytes,
      "largest message sent; keep it under the 64 KiB packet limit");
  add("--max-actor-number", l.maxActorNumber,
      "actor numbers count up to this in a room, then the lowest free one is reused")
      ->check(CLI::Range(1, 1'000'000));
  add("--refusal-lines-per-window", l.refusalLinesPerWindow,
      "refusal lines logged per client per window; the rest are counted");
  add("--refusal-log-window", l.refusalLogWindow, "seconds of that window");
}

}  // namespace

void addServerCommand(CLI::App& app) {
  auto options = std::make_shared<ServerOptions>();
  CLI::App* command = app.add_subcommand("server", "run the relay service on UDP");
  command->add_option("--port", options->port, "UDP port to listen on")
      ->check(CLI::Range(1, 65535))
      ->capture_default_str();
  command->add_option("--bind", options->bind, "IPv4 address to listen on")->capture_default_str();
  command->add_option("--max-clients", options->maxClients, "most clients connected at once")
      ->check(CLI::Range(1, 4000))
      ->capture_default_str();
  command->add_option("--region", options->region, "region name told to clients")
      ->capture_default_str();
  addLimitOptions(*command, *options);
  command->callback([options] {
    const int status = runServer(*options);
    if (status != 0) throw CLI::RuntimeError(status);
  });
}

}  // namespace zorn::app
