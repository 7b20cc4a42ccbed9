#pragma once

#include <string_view>

namespace zorn::game {

// The match as the master client last announced it.
enum class MatchState { Starting = 0, Playing = 1, Waiting = 2, Finishing = 3 };
// The character class, persisted as its number.
enum class PlayerClass { Assault = 0, Recon = 1, Support = 2, Engineer = 3 };

constexpr std::string_view MatchStateName(MatchState state) {
  switch (state) {
    case MatchState::Starting:
      return "Starting";
    case MatchState::Playing:
      return "Playing";
    case MatchState::Waiting:
      return "Waiting";
    case MatchState::Finishing:
      return "Finishing";
  }
  return "Starting";
}

}  // namespace zorn::game
