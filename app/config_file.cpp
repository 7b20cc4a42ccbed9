/*
 * Runs a CLI11 parser over a command's own arguments plus its TOML file and turns a thrown parse
 * error into text for the caller to print.
 */
#include "app/config_file.h"

#include <fmt/format.h>

namespace zorn::app {

std::string ParseWithConfigFile(CLI::App& parser, const std::vector<std::string>& arguments,
                                std::string_view keys) {
  parser.set_config("--config", "", "read options from this TOML file");
  parser.allow_config_extras(CLI::config_extras_mode::error);
  // CLI11 takes argv[0] as the program name, so the parser's name fills that slot; the string must
  // outlive the pointers in argv.
  const std::string name = parser.get_name();
  std::vector<const char*> argv{name.c_str()};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  try {
    parser.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& error) {
    const std::string what = error.what();
    // CLI11 reports a key that names no option as a parse failure of its own format.
    constexpr std::string_view kUnknown = "INI was not able to parse ";
    if (what.starts_with(kUnknown))
      return fmt::format("unknown key '{}' ({})", what.substr(kUnknown.size()), keys);
    return what;
  }
  return {};
}

}  // namespace zorn::app
