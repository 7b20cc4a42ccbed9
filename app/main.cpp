/*
 * Sets up the command line: one subcommand is required, its callback does the work, and
 * CLI11_PARSE turns a thrown error into the exit code.
 */
#include "app/commands.h"

int main(int argc, char** argv) {
  CLI::App app{"zorn: an online multiplayer first-person shooter"};
  app.require_subcommand(1);
  zorn::app::addMatchCommand(app);
  zorn::app::addServerCommand(app);
  zorn::app::addStaffHashCommand(app);
  CLI11_PARSE(app, argc, argv);
  return 0;
}
