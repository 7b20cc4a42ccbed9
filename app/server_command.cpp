#include "app/commands.h"

#include <cstdio>

namespace zorn::app {

void addServerCommand(CLI::App& app) {
  CLI::App* command = app.add_subcommand("server", "not available yet");
  command->callback([] { std::puts("zorn server: not available yet"); });
}

}  // namespace zorn::app
