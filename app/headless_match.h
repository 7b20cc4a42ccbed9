#pragma once

// A match of headless clients in one process: each client is a world of its
// own with a relay client, stepped side by side on one fake clock. The relay
// server runs in-process on the loopback network, or the clients reach a
// running server over UDP. The first client creates the room with the
// lobby's room properties, the others join; each loads the map the room
// names with the whole match flow (round timer, room menu and settings, idle
// watch, results screen, HUD with kill feed and scoreboard, touch controls),
// joins its team through the room menu, picks a character card, spawns at a
// spawn point of its team as the armed player of its class, and its pilot
// walks and fights through the touch controls. A room with bots has them
// made by its master client's bot manager and streamed to every other
// client; a host client may watch without playing. Kills come out as lines
// of the account (kills()), round ends as rounds(), and the players' own
// properties with the bots' records make the scoreboard and the results.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/headless_kill_feed.h"
#include "game/core/ks_NexoHelper.h"
#include "game/match/MatchTypes.h"
#include "game/rules/MatchRulesSettings.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/net/loopback.h"

namespace zorn::engine {
class GameObject;
class InputState;
class World;
}  // namespace zorn::engine
namespace zorn::net {
class NetworkClient;
struct ServerCounters;
}  // namespace zorn::net
namespace zorn::game {
class ks_GameData;
class ks_GameManager;
}  // namespace zorn::game

namespace zorn::app {

class HeadlessPlayer;

// The content that the clients read only once they play (localization with
// every listed language, weapon models, bots' guns), checked against `data`
// before a match so a broken file ends the run with its error rather than a
// match without it. Empty when all of it under `root` is usable; else what
// did not load, the file's own problem having been logged.
std::string UnusableMatchContent(const std::filesystem::path& root, const game::ks_GameData& data);

struct HeadlessMatchOptions {
  std::string map = "arena";  // a scene of the game data's maps
  std::string mode = "TDM";
  int roundSeconds = 600;  // written to the room; the run length is the caller's
  // The room's kill limit ("RoomMaxKills"); below 1 there is none.
  int maxKills = 0;
  // One match that ends on the results screen, or rounds that restart.
  bool oneMatch = true;
  // The room hands out teams itself ("AutoTeam"); otherwise each client joins
  // its team through the room menu.
  bool autoTeam = false;
  std::uint32_t seed = 1;
  // Empty: the in-process relay on the loopback network with these conditions.
  std::string server;
  // The room the first client makes through the lobby and the others join.
  std::string roomName = "zorn-match";
  // Set: every client joins a room that exists already, this one by name
  // (empty: an automatic match); none makes a room.
  std::optional<std::string> joinRoom;
  net::LinkConditions link{0.03, 0.0, 0.0};
  // Bots in the room ("withbots", and the room's seats: the bot manager makes
  // as many bots as the room has seats, half per team in team modes); 0: none.
  int bots = 0;
  // The room's "BotSkill" (easy, normal, hard); empty: not written, normal.
  std::string botSkill;
  // [Units: s] of match time when the first player asks for a vote to kick
  // the last one to join; the others vote yes. Below 0: no vote.
  double kickVoteAt = -1.0;
  // Players the match manager waits for in a mode that waits (CTF).
  int waitForPlayers = 2;
  // The classes the clients play, handed out in turn (client i plays
  // classes[i % size]); the class picks the weapon loadout.
  std::vector<game::PlayerClass> classes{game::PlayerClass::Assault, game::PlayerClass::Recon,
                                         game::PlayerClass::Support, game::PlayerClass::Engineer};
  // Adjusts each client world's game data before the scene loads (tests
  // shorten the idle limit or the coin value); none when empty.
  std::function<void(game::ks_GameData&)> gameData;
  // Receives every line of the match's account; none when empty.
  std::function<void(const std::string&)> print;
  // The in-process relay's match rules (tests that stage players by moving
  // them turn the movement check off).
  game::MatchRulesSettings rules;
  // Where navigation meshes are kept between runs, one file per map content
  // and build settings; empty: built afresh every run.
  std::filesystem::path navigationCache;
  // Each client's input as its pilot fed it, just before its world steps;
  // and the end of every frame. None when empty.
  std::function<void(int client, const engine::InputState&)> inputTap;
  std::function<void()> frameTap;
  // A person's lobby: the clients connect once the lobby's name window has a
  // name, wait there for its own controls to create or join a room, and stay
  // in the lobby after a match (a region change or a lost connection there
  // only shows in the lobby). Every region the lobby offers reaches the
  // match's relay.
  bool lobbyByHand = false;
};

class HeadlessMatch {
 public:
  static constexpr double kFrame = 1.0 / 60.0;  // [s]

  // Checks the options: an unknown map or mode, or a server address off this
  // machine, is an error in the result and nothing is started.
  struct Made {
    std::unique_ptr<HeadlessMatch> match;
    std::string error;
  };
  static Made make(HeadlessMatchOptions options);
  ~HeadlessMatch();
  HeadlessMatch(const HeadlessMatch&) = delete;
  HeadlessMatch& operator=(const HeadlessMatch&) = delete;

  // A player plays (joins its team and spawns); a host only watches: it
  // makes or joins the room, loads the map and turns to the spectator view,
  // so the round runs and the bots fight without it on the field.
  enum class Role { Player, Host };
  // A new client that connects, creates or joins the room, loads and spawns
  // over the next frames. Returns its index.
  int addClient(Role role = Role::Player);
  // The next client added keeps its settings in this store file (the
  // window's player) instead of in memory.
  void setNextClientStore(std::filesystem::path file) { nextStore_ = std::move(file); }
  // Steps every client world (and the in-process relay) by frames of kFrame.
  void run(double seconds);
  // Steps until every client is spawned or the limit passes; false on the limit.
  bool runUntilSpawned(double limitSeconds);
  // The client leaves the match by dropping its connection.
  void disconnect(int index);
  // The in-process relay stops as a killed server would (every connection
  // closes; the clients try to get back) and starts again, empty; nothing
  // with a relay over UDP.
  void stopRelay();
  void startRelay();
  // Stops or resumes every owner's scripted input.
  void setScripted(bool scripted);
  // The same for one client (unscripted and not aiming, its fingers are off
  // the screen: an idle player).
  void setScripted(int index, bool scripted);
  // The master ends the round (reported as forced, never as the clock).
  void finish();
  // Why the match cannot go on: a client that could not get into the room
  // (in time, or refused), could not spawn, or lost its connection without
  // being told to leave and could not get back into the room in time. None
  // while every client can play or is on its way back.
  std::optional<std::string> failure() const;
  int clientCount() const;
  bool isActive(int index) const;
  bool isSpawned(int index) const;
  // Out of the room and back on the main menu.
  bool isInLobby(int index) const;
  // The notices the main menu showed the client on its way back, in order.
  const std::vector<std::string>& lobbyNotices(int index) const;
  engine::World& world(int index);
  net::NetworkClient& client(int index);
  game::ks_GameManager* manager(int index);
  // Where the client's player was spawned; none before.
  std::optional<engine::Vector3> spawnPosition(int index) const;
  // The client's own player position.
  std::optional<engine::Vector3> ownPosition(int index);
  // Where the watcher's copy of the owner's player is; none when it has none.
  std::optional<engine::Vector3> copyPosition(int watcher, int owner);
  // The watcher's copy of the owner's player (the owner's own player when
  // they are the same client); none when it has none.
  engine::Ref<engine::GameObject> playerOf(int watcher, int owner);
  // One line per active client: its position and how far each other client's
  // copy of it is from there; then the same for each live bot of the master.
  std::vector<std::string> finalLines();
  // Every kill line and death without a killer so far, in the order reported.
  const std::vector<HeadlessKill>& kills() const;

  // A bot as one client's world holds it.
  struct BotSeen {
    std::string name;
    game::Team team = game::Team::None;
    std::int32_t viewId = 0;
    engine::Vector3 position{0.0f};
    bool dead = false;
  };
  // The bots in the client's world, by view id.
  std::vector<BotSeen> bots(int index);
  // The bots' records (the client's bot manager statistics), in its order.
  struct BotRow {
    std::string name;
    game::Team team = game::Team::None;
    int kills = 0;
    int deaths = 0;
    int score = 0;
  };
  std::vector<BotRow> botRows(int index);
  // The same from the first active client.
  std::vector<BotRow> botRows();

  // A round's end as the master client saw it.
  struct RoundResult {
    int round = 0;           // from 1
    double at = 0.0;         // [s] match time
    bool killLimit = false;  // the kill limit ended it, not the clock
    bool forced = false;     // finish() ended it, neither the clock nor the limit
    std::string winner;
    int delta = 0;  // team scores (team modes)
    int recon = 0;
    int leaderKills = 0;  // kills of the leading player or bot
  };
  const std::vector<RoundResult>& rounds() const;
  // The master client's match state; none before a client is in the scene.
  std::optional<game::MatchState> masterState();

  // One row per active client, from its own player properties.
  struct ScoreRow {
    std::string name;
    std::string team;
    int kills = 0;
    int deaths = 0;
    int score = 0;
  };
  std::vector<ScoreRow> scoreboard();
  // The scoreboard as a table, best score first, with the totals under it.
  std::vector<std::string> scoreboardLines();

  // One row per active client for the results screen: its scoreboard row
  // and the coins its store gained since it joined (-1 on a bot's row).
  struct ResultRow {
    ScoreRow score;
    int coins = 0;
  };
  std::vector<ResultRow> results();
  // The room's team scores as the first active client sees them.
  std::pair<int, int> teamScores();
  // The results screen as a table: team scores (team modes), then per player
  // kills, deaths, score and coins earned, best score first.
  std::vector<std::string> resultsLines();
  double time() const;
  // The in-process relay's counters (refusals by rule); none when the
  // clients play on a server elsewhere.
  const net::ServerCounters* relayCounters() const;

  struct Client;

 private:
  explicit HeadlessMatch(HeadlessMatchOptions options);
  void say(const std::string& line) const;
  void stepClient(Client& client);
  void watchState(Client& client);
  void recordRound(Client& master);

  struct Shared;
  HeadlessMatchOptions options_;
  std::unique_ptr<Shared> shared_;
  std::vector<std::unique_ptr<Client>> clients_;
  std::filesystem::path nextStore_;
};

}  // namespace zorn::app
