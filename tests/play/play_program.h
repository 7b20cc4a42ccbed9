#pragma once

// Runs the built program as a player would, on a virtual X server or with
// no display at all.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zorn {

// `zorn ARGUMENTS` with its output (both streams) in `output`, written
// through a file in `dir`; its exit status.
inline int RunZorn(const std::filesystem::path& dir, const std::string& arguments,
                   std::string& output, bool display) {
  const std::filesystem::path log = dir / "output.txt";
  // The GL driver, X and D-Bus keep allocations for the life of the window's
  // process (some in modules unloaded before the leak check runs), so the
  // sanitizer build checks this process for memory faults but not for leaks.
  const std::string command =
      std::string("ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" ") +
      (display ? "xvfb-run -a -s '-screen 0 1280x720x24' " : "DISPLAY= ") + ZORN_PLAY_BINARY + " " +
      arguments + " >" + log.string() + " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  output = text.str();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zorn
