// What a match prints of itself at the end: where each player and bot is
// and how far the other clients' copies are, the scoreboard from the
// players' own properties and the bots' records, and the results screen's
// table with the coins each store gained.

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/headless_match_internals.h"
#include "game/match/PlayerProperties.h"
#include "game/match/ks_RoomSettings.h"

namespace zorn::app {

// Measures every distance from the owner's own position: each other active client's copy of that
// player is compared with it, so 0.000 m means the copy is exact. Clients come first, then the
// master's living bots. Inactive clients give no line and do not appear among the copies.
std::vector<std::string> HeadlessMatch::finalLines() {
  std::vector<std::string> lines;
  for (int owner = 0; owner < clientCount(); ++owner) {
    if (!isActive(owner)) continue;
    // A host is listed as watching before its position is asked for, so it gets neither a position
    // nor copy distances of its own.
    if (clients_[owner]->role == Role::Host) {
      lines.push_back(fmt::format("{}: watching", clients_[owner]->nickname));
      continue;
    }
    // An empty position is told apart by isSpawned: a spawned client without one is waiting to
    // respawn, any other has not spawned. Past this check `at` holds a value, which the
    // dereferences below rely on.
    const std::optional<Vector3> at = ownPosition(owner);
    if (!at) {
      lines.push_back(fmt::format("{}: {}", clients_[owner]->nickname,
                                  isSpawned(owner) ? "dead, waiting to respawn" : "not spawned"));
      continue;
    }
    std::string copies;
    for (int watcher = 0; watcher < clientCount(); ++watcher) {
      if (watcher == owner || !isActive(watcher)) continue;
      // A watcher without a copy prints "none", which keeps a missing copy distinct from one that
      // is 0.000 m off.
      const std::optional<Vector3> copy = copyPosition(watcher, owner);
      copies += fmt::format("{}{} {}", copies.empty() ? "" : ", ", clients_[watcher]->nickname,
                            copy ? fmt::format("{:.3f} m", engine::distance(*copy, *at)) : "none");
    }
    lines.push_back(fmt::format("{} ({}) at {}; copies off by: {}", clients_[owner]->nickname,
                                game::TeamName(clients_[owner]->team), describe(*at),
                                copies.empty() ? "no other client" : copies));
  }
  // The bots as the master drives them, and how far each other client's copy is.
  int master = -1;
  // The loop runs on after a match, so if several clients call themselves master the one with the
  // highest index is used. -1 means none was found.
  for (int i = 0; i < clientCount(); ++i)
    if (isActive(i) && !isInLobby(i) && client(i).isMasterClient()) master = i;
  // The bot lines need a master to measure from and at least two clients; otherwise only the
  // player lines are returned.
  if (master < 0 || clientCount() < 2) return lines;
  // Indexed by client, with each watcher's bots gathered once before the loop over the master's
  // bots. The master's own entry and those of inactive clients stay empty, and the inner loop
  // skips the same clients.
  std::vector<std::vector<BotSeen>> seen(static_cast<std::size_t>(clientCount()));
  for (int i = 0; i < clientCount(); ++i)
    if (i != master && isActive(i)) seen[static_cast<std::size_t>(i)] = bots(i);
  for (const BotSeen& bot : bots(master)) {
    if (bot.dead) continue;
    std::string copies;
    for (int watcher = 0; watcher < clientCount(); ++watcher) {
      if (watcher == master || !isActive(watcher)) continue;
      const std::vector<BotSeen>& theirs = seen[static_cast<std::size_t>(watcher)];
      // Bots are paired across clients by viewId, so the order of the lists does not matter.
      const auto copy = std::find_if(theirs.begin(), theirs.end(), [&](const BotSeen& other) {
        return other.viewId == bot.viewId;
      });
      copies +=
          fmt::format("{}{} {}", copies.empty() ? "" : ", ", clients_[watcher]->nickname,
                      copy != theirs.end()
                          ? fmt::format("{:.3f} m", engine::distance(copy->position, bot.position))
                          : "none");
    }
    lines.push_back(fmt::format("{} ({}) at {}; copies off by: {}", bot.name,
                                game::TeamName(bot.team), describe(bot.position),
                                copies.empty() ? "no other client" : copies));
  }
  return lines;
}

// Each row is read from the client's own local player, not from another client's copy. Clients
// that left, hosts and clients without a local player get no row, and results() relies on that to
// leave them out too.
std::vector<HeadlessMatch::ScoreRow> HeadlessMatch::scoreboard() {
  std::vector<ScoreRow> rows;
  for (const auto& c : clients_) {
    if (c->phase == Client::Phase::Left || c->role == Role::Host) continue;
    const net::Player* player = c->client->localPlayer();
    if (player == nullptr) continue;
    rows.push_back(ScoreRow{
        c->nickname, std::string(game::TeamName(game::PlayerProperties::GetPlayerTeam(*player))),
        game::PlayerProperties::GetKills(*player), game::PlayerProperties::GetDeaths(*player),
        game::PlayerProperties::GetPlayerScore(*player)});
  }
  return rows;
}

// Adds the bots to the players' rows, sorts them together and closes with totals to hold against
// the kill list.
std::vector<std::string> HeadlessMatch::scoreboardLines() {
  std::vector<ScoreRow> rows = scoreboard();
  // The bots' rows, as every scoreboard shows them beside the players'.
  for (const BotRow& bot : botRows())
    rows.push_back(ScoreRow{bot.name, std::string(game::TeamName(bot.team)), bot.kills, bot.deaths,
                            bot.score});
  // Higher score first, then more kills: 300 points with 2 kills stands above 200 with 5. Being
  // stable, the sort leaves full ties in the order added, players before bots.
  std::stable_sort(rows.begin(), rows.end(), [](const ScoreRow& a, const ScoreRow& b) {
    return a.score != b.score ? a.score > b.score : a.kills > b.kills;
  });
  std::vector<std::string> lines;
  // The widths must match those of the rows below. They are minimums, so a name longer than 16
  // characters is not cut but pushes its row's columns right.
  lines.push_back(
      fmt::format("{:<16} {:<6} {:>5} {:>6} {:>6}", "player", "team", "kills", "deaths", "score"));
  int kills = 0;
  int deaths = 0;
  for (const ScoreRow& row : rows) {
    lines.push_back(fmt::format("{:<16} {:<6} {:>5} {:>6} {:>6}", row.name, row.team, row.kills,
                                row.deaths, row.score));
    kills += row.kills;
    deaths += row.deaths;
  }
  const auto withoutKiller =
      static_cast<int>(std::count_if(shared_->kills.begin(), shared_->kills.end(),
                                     [](const HeadlessKill& kill) { return kill.victim.empty(); }));
  lines.push_back(fmt::format("total: {} kills, {} deaths ({} without a killer); kill lines {}",
                              kills, deaths, withoutKiller,
                              shared_->kills.size() - static_cast<std::size_t>(withoutKiller)));
  return lines;
}

// Joins each client to its scoreboard row by nickname and adds the coins gained since the start.
std::vector<HeadlessMatch::ResultRow> HeadlessMatch::results() {
  std::vector<ResultRow> rows;
  std::vector<ScoreRow> scores = scoreboard();
  for (const auto& c : clients_) {
    if (c->phase == Client::Phase::Left || c->client->localPlayer() == nullptr) continue;
    const auto row = std::find_if(scores.begin(), scores.end(),
                                  [&](const ScoreRow& s) { return s.name == c->nickname; });
    // A host ends here, because scoreboard() made no row for it.
    if (row == scores.end()) continue;
    World::Scope scope(*c->world);
    // The gain is the stored amount now less that at the start: 350 after 300 gives 50.
    rows.push_back(ResultRow{*row, StoredCoins(*c->world, c->nickname) - c->coinsAtStart});
  }
  return rows;
}

// Returns Delta first, then Recon, from the first client still in the match that can answer. Its
// room settings are preferred and the room's own scores are the fallback; a client with neither
// passes the question to the next, and 0 : 0 is left when none can answer.
std::pair<int, int> HeadlessMatch::teamScores() {
  for (const auto& c : clients_) {
    if (c->phase == Client::Phase::Left) continue;
    // The scores the round is decided by (a DM team's are its kills).
    World::Scope scope(*c->world);
    if (Ref<game::ks_RoomSettings> settings = game::ks_RoomSettings::Instance())
      return {settings->TeamScore(Team::Delta), settings->TeamScore(Team::Recon)};
    if (const net::Room* room = c->client->currentRoom())
      return {game::PlayerProperties::GetRoomScore(*room, Team::Delta),
              game::PlayerProperties::GetRoomScore(*room, Team::Recon)};
  }
  return {0, 0};
}

// Builds the table from results() plus the bots, under a team score line when the mode has teams.
std::vector<std::string> HeadlessMatch::resultsLines() {
  std::vector<ResultRow> rows = results();
  // Bots earn no coins: their column stays empty.
  for (const BotRow& bot : botRows()) {
    // -1 marks a row without coins.
    rows.push_back(ResultRow{
        ScoreRow{bot.name, std::string(game::TeamName(bot.team)), bot.kills, bot.deaths, bot.score},
        -1});
  }
  // The same order as in scoreboardLines(), so both tables rank alike.
  std::stable_sort(rows.begin(), rows.end(), [](const ResultRow& a, const ResultRow& b) {
    return a.score.score != b.score.score ? a.score.score > b.score.score
                                          : a.score.kills > b.score.kills;
  });
  std::vector<std::string> lines;
  // FFA prints no team line. In other modes the last entry of rounds() gives the scores, and
  // teamScores() is asked only when no round has been entered.
  if (options_.mode != "FFA") {
    // The scores the last round ended on: a kill in flight at the end may still
    // land on a copy, but it decided nothing.
    const auto [delta, recon] =
        rounds().empty() ? teamScores() : std::pair{rounds().back().delta, rounds().back().recon};
    lines.push_back(fmt::format("{} {} : {} {}", game::TeamName(Team::Delta), delta, recon,
                                game::TeamName(Team::Recon)));
  }
  lines.push_back(fmt::format("{:<16} {:<6} {:>5} {:>6} {:>6} {:>6}", "player", "team", "kills",
                              "deaths", "score", "coins"));
  // A value below zero prints as "-", while a gain of 0 prints as "0".
  for (const ResultRow& row : rows)
    lines.push_back(fmt::format("{:<16} {:<6} {:>5} {:>6} {:>6} {:>6}", row.score.name,
                                row.score.team, row.score.kills, row.score.deaths, row.score.score,
                                row.coins < 0 ? std::string("-") : std::to_string(row.coins)));
  return lines;
}

}  // namespace zorn::app
