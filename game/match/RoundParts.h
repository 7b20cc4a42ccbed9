#pragma once

// What the round timer and the results screen ask of the HUD. The HUD
// implements these on its own component; the timer finds it in the scene by
// type and skips the step when it is absent. The room menu, the room
// settings and the bot scores are reached through MatchParts.h and the
// room's own classes.

#include <string>

#include "game/match/MatchParts.h"

namespace zorn::game {

class ks_GameFinish;

// The HUD's round clock and its final panel.
class IRoundHud {
 public:
  virtual ~IRoundHud() = default;
  // The clock of the player panel: "mm:ss".
  virtual void SetRoundTime(const std::string& text) = 0;
  // Seconds left before the next round or the results screen.
  virtual void SetCountDown(int count) = 0;
  // Shows the final panel: the round's title by style and the winner's name.
  virtual void SetFinalText(RoundStyle style, const std::string& winner) = 0;
  // Hides the final panel and goes back to the team choice.
  virtual void ResetRound() = 0;
};

// Draws the results screen: called when ks_GameFinish shows (its texts are
// filled in by then).
class IGameFinishView {
 public:
  virtual ~IGameFinishView() = default;
  virtual void ShowResults(const ks_GameFinish& results) = 0;
};

}  // namespace zorn::game
