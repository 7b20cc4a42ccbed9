#include <signal.h>

#include <cstdint>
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
    relaySettings.masterOnlyRoomKeys = MatchMasterOnlyRoomKeys();
    relaySettings.roomWideMethods = MatchRoomWideMethods();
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
  command->callback([options] {
    const int status = runServer(*options);
    if (status != 0) throw CLI::RuntimeError(status);
  });
}

}  // namespace zorn::app
