// zorn-load: N relay clients in rooms of 16 against one `zorn server` on
// 127.0.0.1, each playing at the game's rates, for a bounded time; prints the
// stream latency, the loss and what the server costs.

#include <cstdio>
#include <filesystem>

#include <CLI/CLI.hpp>

#include "platform/engine/log.h"
#include "tools/load/load_run.h"

// Turns the command line into load settings, runs the load and prints its report. The settings
// object holds the defaults, and each option writes straight into its field, so an option left out
// keeps its default. Options for a server started here and options for one already running are
// kept apart by the parser. The exit code is 0 when the run could be made and 1 when it could not;
// loss or latency figures do not change it by themselves.
int main(int argc, char** argv) {
  zorn::load::LoadSettings settings;
  settings.zornBinary = ZORN_SERVER_BINARY;
  settings.serverLog = (std::filesystem::temp_directory_path() / "zorn-load-server.log").string();
  CLI::App app{"Drives relay clients in rooms against one zorn server on 127.0.0.1"};
  app.add_option("--clients", settings.clients, "relay clients in all")->check(CLI::Range(1, 4000));
  app.add_option("--room-size", settings.roomSize, "members of each room")
      ->check(CLI::Range(2, 32));
  app.add_option("--seconds", settings.seconds, "measured time once everyone is in a room")
      ->check(CLI::Range(1.0, 600.0));
  app.add_option("--processes", settings.processes, "client processes (each drives whole rooms)")
      ->check(CLI::Range(1, 64));
  app.add_option("--calls-per-second", settings.callsPerSecond, "fire calls per client")
      ->check(CLI::Range(0.0, 20.0));
  app.add_option("--serialization-rate", settings.serializationRate,
                 "stream writes per client per second")
      ->check(CLI::Range(1, 60));
  app.add_option("--send-rate", settings.sendRate, "most stream packets per client per second")
      ->check(CLI::Range(1, 60));
  app.add_option("--connects-per-second", settings.connectsPerSecond,
                 "new connections while setting up")
      ->check(CLI::Range(10.0, 4000.0));
  app.add_option("--map", settings.map, "the rooms' map (poses start at its spawn points)");
  auto* server = app.add_option("--server", settings.server,
                                "127.0.0.1:PORT of a running server (default: start one)");
  server->check([](const std::string& address) {
    return address.rfind("127.", 0) == 0 && address.find(':') != std::string::npos
               ? std::string()
               : std::string("a numeric 127.x.x.x:PORT");
  });
  // A pid is accepted only together with --server.
  app.add_option("--server-pid", settings.serverPid,
                 "process id of that server, for its CPU and memory")
      ->needs(server);
  app.add_option("--zorn", settings.zornBinary, "the program started as `zorn server`")
      ->excludes(server);
  app.add_option("--server-log", settings.serverLog, "where the started server logs");
  // Each use takes exactly one value, so the option is repeated for every word and cannot swallow
  // the arguments after it.
  app.add_option("--server-arg", settings.serverArgs,
                 "an option for the started server, one word each (--server-arg=--stream-tick-ms "
                 "--server-arg=50)")
      ->excludes(server)
      ->allow_extra_args(false);
  // Returns from main on a parse error or --help, before anything is started.
  CLI11_PARSE(app, argc, argv);

  zorn::engine::Log::setLevel(zorn::engine::LogLevel::Error);
  std::printf("zorn-load: %d clients, rooms of %d, %.0f s measured after %.0f s to set up\n",
              settings.clients, settings.roomSize, settings.seconds,
              zorn::load::setupSeconds(settings));
  // Shows the line before the long wait, and leaves nothing in the buffer that a forked client
  // process could print a second time.
  std::fflush(stdout);
  const zorn::load::LoadReport report = zorn::load::runLoad(settings);
  zorn::load::printReport(stdout, report);
  return report.ok ? 0 : 1;
}
