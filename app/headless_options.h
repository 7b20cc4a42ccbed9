#pragma once

// Checks of `zorn match` options that the scenario tests share with the
// command.

#include <string>
#include <string_view>

namespace zorn::app {

// The longest round the room takes. [Units: s]
inline constexpr int kMaxRoundSeconds = 3600;

// Empty when `text` is a whole number of seconds from 1 to kMaxRoundSeconds
// (the room's "TimeRoom" is an int); otherwise what is wrong with it.
std::string CheckRoundSeconds(std::string_view text);

}  // namespace zorn::app
