#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/commands.h"

int main(int argc, char** argv) {
  // Piped or redirected, each line is written as it is printed, so a file or
  // a pager follows a real-time run as it happens.
  if (isatty(fileno(stdout)) == 0) std::setvbuf(stdout, nullptr, _IOLBF, 0);
  CLI::App app{"zorn: an online multiplayer first-person shooter"};
  app.require_subcommand(1);
  zorn::app::addMatchCommand(app);
  zorn::app::addReplayCommand(app);
  zorn::app::addServerCommand(app, std::vector<std::string>(argv + 1, argv + argc));
  zorn::app::addStaffHashCommand(app);
  zorn::app::addLobbyCommand(app);
  zorn::app::addFeedbackCommand(app, std::vector<std::string>(argv + 1, argv + argc));
#if defined(ZORN_WINDOW)
  zorn::app::addPlayCommand(app);
#endif
  CLI11_PARSE(app, argc, argv);
  return 0;
}
