#pragma once

// The results screen of a one-match game: at the start of the finish it
// collects the local player's results and rewards and adds the coins earned
// to the user's balance; after the countdown it shows them, and leaves for
// the lobby after a minute (or earlier, from its button).
//
// The texts are kept here as written; the HUD draws them through
// IGameFinishView. Content is the screen's root object, hidden until shown.

#include <string>

#include "game/core/ks_NexoHelper.h"
#include "game/match/MatchEnd.h"

namespace zorn::game {

class ks_GameFinish : public ks_NexoHelper {
 public:
  // [Units: s] the screen leaves by itself after this long.
  static constexpr float kAutoLeave = 60.0f;

  std::string PlayerNameText;
  std::string KillsText;
  std::string DeathsText;
  std::string ScoreText;
  std::string KDRText;
  std::string TimePlayedText;
  std::string WinScoreText;
  std::string HeadshotsText;
  std::string TotalScoreText;
  // Not written by the match end.
  std::string CoinsText;
  engine::Ref<engine::GameObject> Content;

  // What CollectData found, for the screen and for tools.
  MatchResults Results;
  RoundWinner Winner;
  bool Collected = false;
  bool Shown = false;

  // The local player's results, the texts, and the coins stored.
  void CollectData();
  // Activates Content and leaves after kAutoLeave.
  void Show();
  // Leaves the room (the room menu then fades to the lobby), or loads the
  // main menu when offline.
  void GoToLobby();

  // "{0:00}:{1:00}" of whole minutes and seconds.
  static std::string FormatPlayed(int seconds);

  void awake() override;
};

}  // namespace zorn::game
