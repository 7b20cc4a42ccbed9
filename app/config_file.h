#pragma once

// A command that reads its options from a TOML file as well as from its
// command line (CLI11 reads a config only on a top-level app, so such a
// command parses its own arguments again with this).

#include <CLI/CLI.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace zorn::app {

// Parses `arguments` into `parser` with the file its --config names: the
// command line wins over the file, the file over the defaults. Empty when
// they parse; else what is wrong, a key that names no option told as such
// with `keys` (which keys there are).
std::string ParseWithConfigFile(CLI::App& parser, const std::vector<std::string>& arguments,
                                std::string_view keys);

}  // namespace zorn::app
