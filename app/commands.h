#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace zorn::app {

// Each command adds its own subcommand with its options and callback.
void addMatchCommand(CLI::App& app);
// Plays a recorded match again and checks it against the record.
void addReplayCommand(CLI::App& app);
// The server reads its config file with its own arguments over it, at the
// start and again on SIGHUP, so it keeps the program's arguments.
void addServerCommand(CLI::App& app, const std::vector<std::string>& arguments);
void addStaffHashCommand(CLI::App& app);
void addLobbyCommand(CLI::App& app);
// Reads its config file with its own arguments over it, as the server does.
void addFeedbackCommand(CLI::App& app, const std::vector<std::string>& arguments);
// Only in a build with the window (ZORN_WINDOW).
void addPlayCommand(CLI::App& app);

}  // namespace zorn::app
