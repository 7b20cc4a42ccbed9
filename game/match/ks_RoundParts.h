#pragma once

// What the round timer and the results screen ask of the pieces built beside
// them (HUD, room menu, room settings, bot manager). Each piece implements its
// interface on its own component; the timer finds it in the scene by type and
// skips the step when the piece is absent.

#include <optional>
#include <string>

namespace zorn::game {

// How a match goes on after a round: new rounds forever, or one round and the
// results screen. Travels as its number in the room property "GamePerRounds".
enum class RoundStyle { Rounds = 0, OneMacht = 1 };

class ks_GameFinish;

// The HUD's round clock and its final panel.
class ks_IRoundHud {
 public:
  virtual ~ks_IRoundHud() = default;
  // The clock of the player panel: "mm:ss".
  virtual void SetRoundTime(const std::string& text) = 0;
  // Seconds left before the next round or the results screen.
  virtual void SetCountDown(int count) = 0;
  // Shows the final panel: the round's title by style and the winner's name.
  virtual void SetFinalText(RoundStyle style, const std::string& winner) = 0;
  // Hides the final panel and goes back to the team choice.
  virtual void ResetRound() = 0;
};

// The room menu's part of the round: its isFinish and isPlaying flags.
class ks_IRoundMenu {
 public:
  virtual ~ks_IRoundMenu() = default;
  virtual void SetRoundFinish(bool isFinish) = 0;
  virtual void SetPlaying(bool isPlaying) = 0;
};

// The room settings' part of a new round: team scores back to 0 on the master
// client and the local player's "Team", "Kills", "Deaths", "Score" and
// "UserRole" reset. Without room settings the timer resets the same way
// (ks_MatchEnd::ResetRoom).
class ks_IRoundSettings {
 public:
  virtual ~ks_IRoundSettings() = default;
  virtual void ResetRoom() = 0;
};

// A bot's kill count, as the bot manager keeps it.
struct ks_BotKills {
  std::string Name;
  int Kills = 0;
};

// The bot manager's statistics as the match end reads them.
class ks_IBotStats {
 public:
  virtual ~ks_IBotStats() = default;
  // The bot with most kills (the first record when none has a kill); none
  // when bots are off or there is no bot record.
  virtual std::optional<ks_BotKills> GetBotWithMoreKills() const = 0;
};

// Draws the results screen: called when ks_GameFinish shows (its texts are
// filled in by then) and when it leaves.
class ks_IGameFinishView {
 public:
  virtual ~ks_IGameFinishView() = default;
  virtual void ShowResults(const ks_GameFinish& results) = 0;
};

}  // namespace zorn::game
