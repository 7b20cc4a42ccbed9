/*
 * Decides how a round ends from a RoundStanding snapshot and works out the local player's rewards.
 * StateOf fills the snapshot from the client; ScoreLimitReached and GetWinner judge it, and
 * LocalPlayerWon takes a winner and yields the kind of flag that CollectResults turns into a
 * bonus. In FFA the kills of players and bots count, in other modes the two team scores. ResetRoom
 * clears properties these rules read, so results have to be collected before it runs.
 */
#include "game/match/MatchEnd.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/config/PropertiesKeys.h"
#include "game/config/ks_GameTexts.h"
#include "game/match/PlayerProperties.h"
#include "platform/net/client.h"

namespace zorn::game {

using net::Hashtable;
using net::Value;

namespace {

// Takes a long long so that callers can multiply and add at full width first; in int the overflow
// would happen before the clamp could act.
int Saturate(long long value) {
  return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

// The top bot, when bots are on and there is at least one.
bool TopBot(const RoundStanding& state, std::string& name, int& kills) {
  // On false, name and kills keep the caller's values, so callers start them at empty and 0.
  if (state.Bots == nullptr || !state.Bots->HasActiveBots()) return false;
  name = state.Bots->TopBotName();
  kills = state.Bots->TopBotKills();
  return true;
}

}  // namespace

const net::Player* MatchEnd::GetPlayerStar(const std::vector<const net::Player*>& players) {
  const net::Player* star = nullptr;
  int starKills = 0;
  for (const net::Player* player : players) {
    if (player == nullptr) continue;
    const int kills = PlayerProperties::GetKills(*player);
    // The null test lets the first player in whatever the kills; the actor number then makes the
    // result independent of list order: with 7 kills each, actor 2 beats actor 5.
    if (star == nullptr || kills > starKills ||
        (kills == starKills && player->actorNumber < star->actorNumber)) {
      star = player;
      starKills = kills;
    }
  }
  return star;
}

RoundWinner MatchEnd::GetWinner(const RoundStanding& state, const ks_GameData& data) {
  if (state.Mode == GameMode::FFA) {
    const net::Player* star = GetPlayerStar(state.Players);
    const int starKills = star != nullptr ? PlayerProperties::GetKills(*star) : 0;
    // The top bot wins only with more kills than the leading player: a bot
    // that ends the round on the limit has them, and a bot at the limit must
    // not take the win from a player who has more.
    std::string bot;
    int botKills = 0;
    const bool bots = TopBot(state, bot, botKills);
    if (bots && (star == nullptr || botKills > starKills)) return RoundWinner{bot, 0};
    // Level at the top, between players or with a bot, is a tie: no winner,
    // no win bonus, as a team tie.
    const auto level = std::count_if(state.Players.begin(), state.Players.end(), [&](auto* p) {
      // The leader is counted too, so a tie among players starts at 2.
      return p != nullptr && PlayerProperties::GetKills(*p) == starKills;
    });
    if (star == nullptr || level > 1 || (bots && botKills == starKills))
      return RoundWinner{std::string(ks_GameTexts::NoOneWonName), 0};
    return RoundWinner{star->nickName, star->actorNumber};
  }
  const int delta = state.DeltaScore;
  const int recon = state.ReconScore;
  if (delta > recon) return RoundWinner{data.Team1Name, 0};
  if (delta < recon) return RoundWinner{data.Team2Name, 0};
  return RoundWinner{std::string(ks_GameTexts::NoOneWonName), 0};
}

bool MatchEnd::ScoreLimitReached(const RoundStanding& state) {
  const int limit = state.MaxKills;
  if (limit < 1) return false;
  if (state.Mode == GameMode::FFA) {
    const net::Player* star = GetPlayerStar(state.Players);
    if (star != nullptr && PlayerProperties::GetKills(*star) >= limit) return true;
    std::string bot;
    int botKills = 0;
    return TopBot(state, bot, botKills) && botKills >= limit;
  }
  return state.DeltaScore >= limit || state.ReconScore >= limit;
}

bool MatchEnd::LocalPlayerWon(const RoundStanding& state, const RoundWinner& winner,
                              const net::Player& local) {
  if (state.Mode == GameMode::FFA) {
    // By actor, not by name: two players may share a nickname.
    return winner.Actor != 0 && winner.Actor == local.actorNumber;
  }
  // Team modes ignore the winner argument and compare the scores again; level scores fail both
  // halves of the test below.
  const int delta = state.DeltaScore;
  const int recon = state.ReconScore;
  const Team team = PlayerProperties::GetPlayerTeam(local);
  return (delta > recon && team == Team::Delta) || (delta < recon && team == Team::Recon);
}

int MatchEnd::KillDeathRatio(int kills, int deaths) {
  // Without kills the deaths count against the player: 0 kills and 4 deaths give -4. The lowest
  // int has no positive counterpart, so it maps to the highest.
  if (kills <= 0)
    return deaths == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -deaths;
  if (deaths < 1) return kills;
  // Whole division drops the fraction: 7 kills and 2 deaths give 3.
  return kills / deaths;
}

int MatchEnd::CoinsFor(int total, int coinScoreValue) {
  // A total equal to the rate earns nothing: at 100 per coin, 100 gives 0, 101 gives 1 and 250
  // gives 2.
  if (total < 1 || coinScoreValue < 1 || total <= coinScoreValue) return 0;
  return total / coinScoreValue;
}

MatchResults MatchEnd::CollectResults(const net::Player& local, float playedSeconds, int headshots,
                                      bool won, const ks_GameData& data) {
  const ks_GameData::ScoreRewards& rewards = data.ScoreReward;
  MatchResults r;
  r.Kills = PlayerProperties::GetKills(local);
  r.Deaths = PlayerProperties::GetDeaths(local);
  r.Score = PlayerProperties::GetPlayerScore(local);
  r.KDR = KillDeathRatio(r.Kills, r.Deaths);
  // NaN and infinite times become 0 here, and the cap of 1e9 on the next line keeps the rounded
  // value within int.
  const double played = std::isfinite(playedSeconds) ? std::max(0.0f, playedSeconds) : 0.0;
  r.SecondsPlayed = Saturate(std::llround(std::min(played, 1e9)));
  r.TimeBonus = Saturate(static_cast<long long>(rewards.ScorePerTimePlayed) * r.SecondsPlayed);
  r.Headshots = headshots;
  r.HeadshotBonus = Saturate(static_cast<long long>(headshots) * rewards.ScorePerHeadShot);
  r.WinBonus = won ? rewards.ScoreForWinMatch : 0;
  // HeadshotBonus is reported but not added, since Score already holds the headshot rewards and
  // they would count twice.
  r.Total = Saturate(static_cast<long long>(r.TimeBonus) + r.Score + r.WinBonus);
  r.Coins = CoinsFor(r.Total, data.VirtualCoins.CoinScoreValue);
  return r;
}

RoundStanding MatchEnd::StateOf(const net::NetworkClient& client, GameMode mode,
                                const IBotScores* bots) {
  RoundStanding state;
  // Without a room the limit and both scores stay 0, and ScoreLimitReached treats that limit as
  // none.
  if (const net::Room* room = client.currentRoom()) {
    state.MaxKills =
        PlayerProperties::ReadInt(room->customProperties, PropertiesKeys::RoomMaxKills);
    state.DeltaScore = PlayerProperties::GetRoomScore(*room, Team::Delta);
    state.ReconScore = PlayerProperties::GetRoomScore(*room, Team::Recon);
  }
  state.Players = client.players();
  state.Mode = mode;
  state.Bots = bots;
  return state;
}

void MatchEnd::ResetRoom(net::NetworkClient& client, const std::string& rolePrefix) {
  if (client.isMasterClient()) {
    client.setRoomProperties(Hashtable{{std::string(PropertiesKeys::Team1Score), Value(0)},
                                       {std::string(PropertiesKeys::Team2Score), Value(0)}});
  }
  // With the team back at None, LocalPlayerWon is false in team modes until a team is set again.
  client.setLocalPlayerProperties(
      Hashtable{{std::string(PropertiesKeys::TeamKey), Value(std::string(TeamName(Team::None)))},
                {std::string(PropertiesKeys::KillsKey), Value(0)},
                {std::string(PropertiesKeys::DeathsKey), Value(0)},
                {std::string(PropertiesKeys::ScoreKey), Value(0)},
                {std::string(PropertiesKeys::UserRole), Value(rolePrefix)}});
}

}  // namespace zorn::game
