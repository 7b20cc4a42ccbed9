// `zorn server`: the relay service on UDP, its config file (every option is
// a key), the periodic status line, the live status query and the reload on
// SIGHUP. `zorn server status` asks a running server for its status.

#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/config_file.h"
#include "app/headless_match.h"
#include "app/staff_file.h"
#include "app/status_endpoint.h"
#include "app/status_report.h"
#include "game/config/ks_GameData.h"
#include "game/rules/MatchAuthority.h"
#include "game/rules/MatchRules.h"
#include "platform/engine/clock.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/net/enet_server_transport.h"
#include "platform/net/redis_directory.h"
#include "platform/net/room_server.h"

namespace zorn::app {
namespace {

using engine::Log;

constexpr std::uint32_t kWaitMilliseconds = 5;
// How often the status query's sample is refreshed. [s]
constexpr double kSampleInterval = 1.0;

struct ServerOptions {
  std::uint16_t port = 7000;
  std::string bind = "127.0.0.1";
  std::size_t maxClients = 256;
  // Stream updates wait up to this for their client's one datagram a tick. [Units: ms]
  double streamTickMs = net::ServerSettings{}.streamTick * 1000.0;
  std::string region = "local";
  std::string logLevel = std::string(engine::logLevelName(Log::levelFromEnvironment()));
  std::string logFile;
  double statusInterval = 60.0;
  bool statusQuery = true;
  std::uint16_t statusPort = 0;
  std::string config;
  net::ServerLimits limits;
  net::ChatLimits chat;
  std::size_t maxPeersPerAddress = net::EnetServerSettings{}.maxPeersPerAddress;
  std::uint32_t handshakeTimeoutMilliseconds =
      net::EnetServerSettings{}.handshakeTimeoutMilliseconds;
  std::size_t socketBufferBytes = 0;
  // The staff file: reserved names, roles and verifiers; none: no name reserved.
  std::string staff;
  // The room directory shared with other relays: "redis://IP:PORT"; none: this relay's own.
  std::string directory;
  // Where clients of other relays reach this one, "IP:PORT"; none: --bind and the port.
  std::string advertise;
  double directoryTtl = 10.0;  // [Units: s]
};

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
  net::ChatLimits& chat = options.chat;
  add("--chat-history", chat.historyPerChannel, "lobby chat lines kept per channel for subscribers")
      ->check(CLI::Range(std::size_t{0}, net::maxChatHistory));
  add("--chat-max-characters", chat.maxCharacters, "longest lobby chat line, in characters")
      ->check(CLI::Range(std::size_t{1}, net::maxChatCharacters));
  add("--chat-line-burst", chat.lineBurst, "lobby chat lines a user may send at once")
      ->check(CLI::Range(1.0, 1000.0));
  add("--chat-lines-per-second", chat.linesPerSecond,
      "lobby chat lines a user may send per second after the burst")
      ->check(CLI::Range(0.001, 1000.0));
}

// Relays that share one room directory on Redis.
void addDirectoryOptions(CLI::App& command, ServerOptions& options) {
  command
      .add_option("--directory", options.directory,
                  "share the room list, matchmaking, join tickets and chat with the relays of "
                  "this Redis (redis://IP:PORT; no host names)")
      ->group("Directory")
      ->check(CLI::Validator(
          [](const std::string& text) { return net::parseRedisUrl(text).problem; }, "REDIS_URL"));
  command
      .add_option("--advertise", options.advertise,
                  "IP:PORT where clients of the other relays reach this one (default: --bind and "
                  "the UDP port; required with --bind 0.0.0.0)")
      ->group("Directory")
      ->check(CLI::Validator(
          [](const std::string& text) {
            // The same form as the store's address: an IPv4 literal and a port.
            const auto endpoint = net::parseIpv4Endpoint(text).endpoint;
            const bool ok = endpoint && endpoint->host != "0.0.0.0";
            return ok ? std::string() : "'" + text + "' is not a numeric IPv4 address and port";
          },
          "IP:PORT"));
  command
      .add_option("--directory-ttl", options.directoryTtl,
                  "seconds after which a relay that stopped refreshing drops out of the directory")
      ->group("Directory")
      ->check(CLI::Range(1.0, 300.0))
      ->capture_default_str();
}

// Every option of the server. The same list parses the command line and,
// key for key, the config file, so an option added here is a key at once.
void addServerOptions(CLI::App* command, ServerOptions* options) {
  command->add_option("--port", options->port, "UDP port to listen on (0: any free port)")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  command
      ->add_option("--bind", options->bind,
                   "numeric IPv4 address to listen on (0.0.0.0: every interface)")
      ->check(CLI::Validator(
          [](const std::string& text) {
            return net::isNumericIpv4(text)
                       ? std::string()
                       : "'" + text + "' is not a numeric IPv4 address (like 127.0.0.1 or 0.0.0.0)";
          },
          "IPV4"))
      ->capture_default_str();
  command->add_option("--max-clients", options->maxClients, "most clients connected at once")
      ->check(CLI::Range(1, 4000))
      ->capture_default_str();
  command
      ->add_option("--stream-tick-ms", options->streamTickMs,
                   "stream updates go to each client once a tick, in one datagram (0: each at "
                   "once); longer ticks send fewer datagrams and add latency")
      ->check(CLI::Range(0.0, 100.0))
      ->capture_default_str();
  command->add_option("--region", options->region, "region name told to clients")
      ->capture_default_str();
  command->add_option("--log-level", options->logLevel, "lowest level of log lines written")
      ->check(CLI::IsMember({"debug", "info", "warning", "error"}))
      ->capture_default_str();
  command->add_option("--log-file", options->logFile,
                      "append the log to this file instead of stderr (reopened on SIGHUP)");
  command
      ->add_option("--status-interval", options->statusInterval,
                   "seconds between status lines in the log (0: none)")
      ->check(CLI::Range(0.0, 86400.0))
      ->capture_default_str();
  command
      ->add_option("--status-query", options->statusQuery,
                   "answer `zorn server status` on TCP 127.0.0.1 (true or false)")
      ->default_str("true");
  command
      ->add_option("--status-port", options->statusPort,
                   "TCP port of the status query on 127.0.0.1 (0: the UDP port's number)")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  command->add_option("--staff", options->staff,
                      "staff file: the reserved names with their roles and password verifiers "
                      "(from `zorn staff-hash`); the server checks every staff login");
  addDirectoryOptions(*command, *options);
  addLimitOptions(*command, *options);
}

struct LoadedOptions {
  ServerOptions options;
  std::string error;
};

// Parses the server's own arguments with the config file they name: the
// command line wins over the file, the file over the defaults; a key that
// names no option is an error.
LoadedOptions loadServerOptions(const std::vector<std::string>& arguments) {
  LoadedOptions loaded;
  CLI::App parser{"zorn server", "zorn server"};
  addServerOptions(&parser, &loaded.options);
  loaded.error = ParseWithConfigFile(
      parser, arguments, "the keys are the long options of `zorn server --help` without --");
  const std::string file = parser.get_config_ptr()->as<std::string>();
  if (loaded.error.empty()) {
    loaded.options.config = file;
  } else if (!file.empty() && parser.get_config_ptr()->count() > 0) {
    loaded.error = fmt::format("config {}: {}", file, loaded.error);
  }
  return loaded;
}

// The game's match rules for every room, from the content's game data; none
// (and the error logged) when it does not load.
net::RoomRulesFactory matchRoomRules() {
  engine::Resources resources(engine::Resources::defaultRoot());
  std::shared_ptr<game::ks_GameData> data = game::ks_GameData::Load(resources);
  if (!data) {
    Log::error("Match rules: the game data did not load from {}", resources.root().string());
    return {};
  }
  return game::MatchRulesFactory(std::move(data), resources.root());
}

net::ServerSettings relaySettingsOf(const ServerOptions& options) {
  net::ServerSettings settings;
  settings.roomRules = matchRoomRules();
  settings.region = options.region;
  settings.masterOnlyMethods = game::MatchMasterOnlyMethods();
  settings.masterOnlyRoomKeys = game::MatchMasterOnlyRoomKeys();
  settings.roomWideMethods = game::MatchRoomWideMethods();
  settings.limits = options.limits;
  settings.streamTick = options.streamTickMs / 1000.0;
  settings.chat = options.chat;
  if (!options.staff.empty()) {
    std::string error;
    if (std::optional<net::StaffCheck> staff = LoadStaffCheck(options.staff, error))
      settings.staff = std::move(*staff);
    else
      Log::error("Staff file not loaded: {}", error);
  }
  return settings;
}

// Sets the log's level and file; the problem, or an empty text.
std::string applyLogOptions(const ServerOptions& options) {
  Log::setLevel(engine::parseLogLevel(options.logLevel).value_or(engine::LogLevel::Info));
  return Log::setFile(options.logFile);
}

// SIGINT, SIGTERM and SIGHUP are blocked and then collected by polling, so
// the loop acts on them between steps and no handler or global flag is needed.
class ServerSignals {
 public:
  ServerSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    sigaddset(&set_, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set_, &previous_);
  }
  ~ServerSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  ServerSignals(const ServerSignals&) = delete;
  ServerSignals& operator=(const ServerSignals&) = delete;

  // The signal that arrived, or 0.
  int poll() const {
    const timespec now{0, 0};
    // With a zero timeout this returns at once: the signal's number if one was pending, which also
    // consumes it, or -1, which becomes 0 so that the loop goes on.
    const int signal = sigtimedwait(&set_, nullptr, &now);
    return signal > 0 ? signal : 0;
  }

 private:
  sigset_t set_{};
  sigset_t previous_{};
};

class RunningServer {
 public:
  RunningServer(std::vector<std::string> arguments, ServerOptions options)
      : arguments_(std::move(arguments)), options_(std::move(options)) {}

  int run() {
    // Blocked before the status thread starts, so it inherits the mask and
    // every signal reaches this loop.
    ServerSignals signals;
    if (std::string problem = applyLogOptions(options_); !problem.empty()) {
      Log::error("Relay server failed to start: {}", problem);
      return 1;
    }
    net::EnetServerSettings settings;
    settings.bindAddress = options_.bind;
    settings.port = options_.port;
    settings.maxClients = options_.maxClients;
    settings.logConnections = true;
    settings.maxPeersPerAddress = options_.maxPeersPerAddress;
    settings.handshakeTimeoutMilliseconds = options_.handshakeTimeoutMilliseconds;
    settings.socketBufferBytes = options_.socketBufferBytes;
    auto opened = net::EnetServerTransport::open(settings);
    if (!opened.transport) {
      Log::error("Relay server failed to start: {}", opened.error);
      return 1;
    }
    net::EnetServerTransport& transport = *opened.transport;
    std::unique_ptr<StatusEndpoint> status;
    if (options_.statusQuery) {
      StatusEndpoint::Opened endpoint =
          StatusEndpoint::open(options_.statusPort != 0 ? options_.statusPort : transport.port());
      if (!endpoint.endpoint) {
        Log::error(
            "Relay server failed to start: {} (choose another --status-port, or "
            "--status-query false)",
            endpoint.error);
        return 1;
      }
      status = std::move(endpoint.endpoint);
    }
    net::ServerSettings relaySettings = relaySettingsOf(options_);
    if (!options_.directory.empty()) {
      std::string problem = shareDirectory(relaySettings, transport.port());
      if (!problem.empty()) {
        Log::error("Relay server failed to start: {}", problem);
        return 1;
      }
    }
    if (!options_.staff.empty() && !relaySettings.staff.login) {
      Log::error("Relay server failed to start: the staff file {} did not load", options_.staff);
      return 1;
    }
    if (!relaySettings.roomRules) {
      // A relay without them would trust every client's hits and poses.
      Log::error("Relay server failed to start: the match rules need the game data");
      return 1;
    }
    {
      net::RoomServer relay(transport, clock_, std::move(relaySettings));
      Log::info("Relay server for region {} listening on UDP {}:{} for up to {} clients",
                options_.region, options_.bind, transport.port(), options_.maxClients);
      if (status)
        Log::info("Status query on TCP 127.0.0.1:{} (zorn server status --server 127.0.0.1:{})",
                  status->port(), status->port());
      int signal = 0;
      StatusSample lastLine = StatusSample::of(relay, 0.0);
      double lastSample = -kSampleInterval;
      while ((signal = signals.poll()) != SIGINT && signal != SIGTERM) {
        if (signal == SIGHUP) reload(relay);
        // Wakes at once for traffic; the timeout only bounds how late a signal is seen.
        transport.wait(kWaitMilliseconds);
        relay.service();
        const double now = clock_.now();
        if (status && now - lastSample >= kSampleInterval) {
          status->publish(StatusSample::of(relay, now));
          lastSample = now;
        }
        if (options_.statusInterval > 0.0 && now - lastLine.uptime >= options_.statusInterval) {
          StatusSample sample = StatusSample::of(relay, now);
          Log::info("{}", statusLine(sample, lastLine));
          lastLine = std::move(sample);
        }
      }
      Log::info("Relay server stopping on {}: {}", strsignal(signal),
                statusLine(StatusSample::of(relay, clock_.now()), StatusSample{}));
    }
    status.reset();
    // Closing the transport tells every client "server shutting down".
    opened.transport.reset();
    Log::info("Relay server stopped");
    return 0;
  }

 private:
  // The shared directory for the relay; the problem, or an empty text.
  std::string shareDirectory(net::ServerSettings& settings, std::uint16_t port) const {
    net::RedisDirectorySettings shared;
    shared.endpoint = *net::parseRedisUrl(options_.directory).endpoint;
    const net::RedisEndpoint store = shared.endpoint;
    if (!options_.advertise.empty()) {
      shared.address = options_.advertise;
    } else if (options_.bind == "0.0.0.0") {
      return "--directory with --bind 0.0.0.0 needs --advertise IP:PORT";
    } else {
      shared.address = fmt::format("{}:{}", options_.bind, port);
    }
    // The address is what clients use, so it tells the relays apart.
    shared.relay = shared.address;
    shared.region = options_.region;
    shared.timeToLive = options_.directoryTtl;
    settings.relayId = shared.relay;
    settings.directory = std::make_shared<net::RedisRoomDirectory>(std::move(shared));
    Log::info("Room directory shared on redis://{}:{} as relay {} (region {})", store.host,
              store.port, settings.relayId, options_.region);
    return {};
  }

  // Reads the config file again with the same command line over it. The log
  // and the relay's rules change at once; the sockets keep what they opened.
  void reload(net::RoomServer& relay) {
    LoadedOptions loaded = loadServerOptions(arguments_);
    if (!loaded.error.empty()) {
      Log::error("Config reload failed, the running settings stay: {}", loaded.error);
      return;
    }
    const ServerOptions& next = loaded.options;
    if (std::string problem = applyLogOptions(next); !problem.empty())
      Log::error("Config reload: {}; the log stays where it was", problem);
    if (next.port != options_.port || next.bind != options_.bind ||
        next.maxClients != options_.maxClients || next.statusQuery != options_.statusQuery ||
        next.statusPort != options_.statusPort ||
        next.maxPeersPerAddress != options_.maxPeersPerAddress ||
        next.handshakeTimeoutMilliseconds != options_.handshakeTimeoutMilliseconds ||
        next.socketBufferBytes != options_.socketBufferBytes ||
        next.directory != options_.directory || next.advertise != options_.advertise ||
        next.directoryTtl != options_.directoryTtl) {
      Log::warning(
          "Config reload: port, bind, max-clients, the UDP socket limits, the status query and "
          "the directory change only on a restart");
    }
    net::ServerSettings relaySettings = relaySettingsOf(next);
    // Rooms made from now on keep the rules they had when the content breaks.
    if (!relaySettings.roomRules) relaySettings.roomRules = relay.settings().roomRules;
    if (!next.staff.empty() && !relaySettings.staff.login)
      relaySettings.staff = relay.settings().staff;
    relay.setSettings(std::move(relaySettings));
    ServerOptions kept = next;
    kept.port = options_.port;
    kept.bind = options_.bind;
    kept.maxClients = options_.maxClients;
    kept.statusQuery = options_.statusQuery;
    kept.statusPort = options_.statusPort;
    kept.maxPeersPerAddress = options_.maxPeersPerAddress;
    kept.handshakeTimeoutMilliseconds = options_.handshakeTimeoutMilliseconds;
    kept.socketBufferBytes = options_.socketBufferBytes;
    kept.directory = options_.directory;
    kept.advertise = options_.advertise;
    kept.directoryTtl = options_.directoryTtl;
    options_ = std::move(kept);
    Log::info("Config reloaded{}", options_.config.empty() ? "" : " from " + options_.config);
  }

  std::vector<std::string> arguments_;
  ServerOptions options_;
  engine::SystemClock clock_;
};

void addStatusCommand(CLI::App& server) {
  struct StatusOptions {
    std::string server = "127.0.0.1:7000";
    bool metrics = false;
  };
  auto options = std::make_shared<StatusOptions>();
  CLI::App* command =
      server.add_subcommand("status", "ask a running server on this machine for its status");
  command->add_option("--server", options->server, "127.x.x.x:PORT of its status query")
      ->capture_default_str();
  command->add_flag("--metrics", options->metrics, "every counter, in the Prometheus text format");
  command->callback([options] {
    StatusFetch fetch = fetchStatus(options->server, options->metrics ? "/metrics" : "/status");
    if (!fetch.error.empty()) {
      fmt::print(stderr, "zorn server status: {}\n", fetch.error);
      throw CLI::RuntimeError(1);
    }
    fmt::print("{}", fetch.text);
  });
}

}  // namespace

void addServerCommand(CLI::App& app, const std::vector<std::string>& arguments) {
  // Only so --help lists every option; loadServerOptions parses them for the
  // run. Held by the callback: CLI11 writes into these fields while it parses.
  auto options = std::make_shared<ServerOptions>();
  CLI::App* command = app.add_subcommand("server", "run the relay service on UDP");
  addServerOptions(command, options.get());
  // Read by loadServerOptions; declared here too so --help lists it.
  command->add_option("--config", options->config,
                      "read options from this TOML file (keys: the long option names without "
                      "--; the command line wins)");
  addStatusCommand(*command);
  command->callback([command, arguments, options] {
    if (command->got_subcommand("status")) return;
    // The server's own arguments: everything after the command's name.
    const auto name = std::find(arguments.begin(), arguments.end(), "server");
    std::vector<std::string> own(name == arguments.end() ? name : name + 1, arguments.end());
    LoadedOptions loaded = loadServerOptions(own);
    if (!loaded.error.empty()) {
      fmt::print(stderr, "zorn server: {}\n", loaded.error);
      throw CLI::RuntimeError(2);
    }
    const int status = RunningServer(std::move(own), std::move(loaded.options)).run();
    if (status != 0) throw CLI::RuntimeError(status);
  });
}

}  // namespace zorn::app
