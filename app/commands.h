#pragma once

#include <CLI/CLI.hpp>

namespace zorn::app {

// Each command adds its own subcommand with its options and callback.
void addMatchCommand(CLI::App& app);
void addServerCommand(CLI::App& app);
void addStaffHashCommand(CLI::App& app);

}  // namespace zorn::app
