#include "app/commands.h"

#include <cstdio>

namespace zorn::app {

void addMatchCommand(CLI::App& app) {
  CLI::App* command = app.add_subcommand("match", "not available yet");
  command->callback([] { std::puts("zorn match: not available yet"); });
}

}  // namespace zorn::app
