#include "app/commands.h"

#include <cstdio>

namespace zorn::app {

void addStaffHashCommand(CLI::App& app) {
  CLI::App* command = app.add_subcommand("staff-hash", "not available yet");
  command->callback([] { std::puts("zorn staff-hash: not available yet"); });
}

}  // namespace zorn::app
