#pragma once

// The rules of a round's end, apart from the components that run them: who
// leads, who won, whether the kill limit is reached, what the local player
// earned. The round timer, the room settings and the results screen share
// them, so every screen names the same winner.

#include <cstdint>
#include <string>
#include <vector>

#include "game/config/ks_GameData.h"
#include "game/core/ks_NexoHelper.h"
#include "game/match/RoundParts.h"
#include "platform/engine/world.h"

namespace zorn::net {
class NetworkClient;
struct Player;
struct Room;
}  // namespace zorn::net

namespace zorn::game {

// The winner of a round. Actor is the winning player's actor number; 0 for a
// team, a bot or no one.
struct RoundWinner {
  std::string Name;
  std::int32_t Actor = 0;
};

// What the local player earned in a match, as the results screen shows it.
struct MatchResults {
  int Kills = 0;
  int Deaths = 0;
  int Score = 0;
  // Kill/death ratio, whole: -deaths without kills, kills without deaths.
  int KDR = 0;
  // [Units: s] played time rounded to the nearest second.
  int SecondsPlayed = 0;
  int TimeBonus = 0;
  int Headshots = 0;
  int HeadshotBonus = 0;
  int WinBonus = 0;
  // Time bonus + score + win bonus (the score holds the kill and headshot rewards).
  int Total = 0;
  int Coins = 0;
};

// Everything the rules read about a room: its kill limit ("RoomMaxKills",
// below 1: none), the two team scores (the room's, or what the room
// settings measure teams by), its players, its mode and the bot scores
// (none: no bot manager).
struct RoundStanding {
  int MaxKills = 0;
  int DeltaScore = 0;
  int ReconScore = 0;
  std::vector<const net::Player*> Players;
  GameMode Mode = GameMode::FFA;
  const IBotScores* Bots = nullptr;
};

struct MatchEnd {
  // The first component of the world that implements T (an interface beside
  // Component), inactive ones included; none when the scene has no such piece.
  template <class T>
  static T* FindPart(const engine::World& world) {
    return world.findInterface<T>(true);
  }

  // The leading human player: most kills (a missing "Kills" counts 0), ties
  // to the lower actor number so every client picks the same one. None
  // without players.
  static const net::Player* GetPlayerStar(const std::vector<const net::Player*>& players);

  // One-team mode: the leading player, unless active bots lead with more
  // kills; "No One" when the top is level (two players, or a player and the
  // top bot). Team modes: the team with the higher score, "No One" on a tie.
  static RoundWinner GetWinner(const RoundStanding& state, const ks_GameData& data);

  // The kill limit reached by a team's score, or in the one-team mode by the
  // leading player's or the top active bot's kills.
  static bool ScoreLimitReached(const RoundStanding& state);

  // The local player's win bonus: one-team mode when it is the winner; team
  // modes when its team's score is the higher one (nothing on a tie).
  static bool LocalPlayerWon(const RoundStanding& state, const RoundWinner& winner,
                             const net::Player& local);

  static int KillDeathRatio(int kills, int deaths);
  // total / coinScoreValue, only when total >= 1, coinScoreValue >= 1 and
  // total > coinScoreValue; else 0.
  static int CoinsFor(int total, int coinScoreValue);

  // The local player's results. Sums saturate at the int limits.
  // [playedSeconds: s]
  static MatchResults CollectResults(const net::Player& local, float playedSeconds, int headshots,
                                     bool won, const ks_GameData& data);

  // The room's state as the client sees it now, team scores from the room.
  static RoundStanding StateOf(const net::NetworkClient& client, GameMode mode,
                               const IBotScores* bots);

  // A new round's reset: the master client zeroes both team scores; every
  // client resets its own "Team", "Kills", "Deaths", "Score" and "UserRole".
  static void ResetRoom(net::NetworkClient& client, const std::string& rolePrefix);
};

}  // namespace zorn::game
