// Headless matches over the loopback relay with latency: joining, loading the
// map the room names, spawning by team, movement seen by every other client,
// a late joiner and the master leaving.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/headless_match.h"
#include "game/core/ks_NexoHelper.h"
#include "game/match/MatchTypes.h"
#include "game/match/ks_GameManager.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"
#include "platform/map/map_data.h"
#include "platform/map/map_loader.h"
#include "platform/net/client.h"

namespace zorn::app {
namespace {

using engine::Vector3;
using game::ks_GameManager;
using game::MatchState;
using game::SceneActors;
using game::Team;

// While players walk, a copy trails its owner by the link's latency and the
// stream's interval. [m]
constexpr float kMovingTolerance = 1.0f;
// Once everyone stands still the copies settle on their owners. [m]
constexpr float kStillTolerance = 0.02f;

// The fixed default seed makes a run repeatable. Tests that add a third client leave waitFor at 2,
// so the match can start without that client.
HeadlessMatchOptions Options(int waitFor = 2, std::uint32_t seed = 3) {
  HeadlessMatchOptions options;
  options.map = "arena";
  options.seed = seed;
  options.waitForPlayers = waitFor;
  return options;
}

// A refused match is recorded as a test failure with its reason, and the pointer returned is then
// null. The print callback keeps the raw pointer to lines, so the vector must outlive the match;
// tests declare it first for that reason.
std::unique_ptr<HeadlessMatch> Make(HeadlessMatchOptions options,
                                    std::vector<std::string>* lines = nullptr) {
  if (lines != nullptr)
    options.print = [lines](const std::string& line) { lines->push_back(line); };
  HeadlessMatch::Made made = HeadlessMatch::make(std::move(options));
  EXPECT_TRUE(made.match) << made.error;
  return std::move(made.match);
}

// Clients are expected to alternate between the teams in the order they were added: 0 and 2 are
// Delta, 1 and 3 Recon.
Team TeamOf(int index) {
  return index % 2 == 0 ? Team::Delta : Team::Recon;
}

// True when the position is within a spawn point of the team's area, at spawn height.
bool AtTeamSpawnPoint(const map::MapData& map, const Vector3& at, Team team) {
  for (const map::MapObject* point : map.objectsOf("SpawnPoint")) {
    if (point->text("m_Team") != game::TeamName(team)) continue;
    // Only the horizontal distance counts against SpawnSpace, since the height is checked on its
    // own. With a SpawnSpace of 3, a player 2 m off in x and 2 m in z is about 2.83 m away and
    // passes. The 1e-4 absorbs float rounding for a player placed right on the edge.
    const float across = std::hypot(at.x - point->position.x, at.z - point->position.z);
    if (across <= point->number("SpawnSpace") + 1e-4 &&
        std::abs(at.y - (point->position.y + ks_GameManager::kSpawnHeight)) < 1e-4f)
      return true;
  }
  return false;
}

// The map is read from its file again, apart from the match, so spawn positions are checked
// against the content and not against what a client made of it. It must be the same map that
// Options names.
std::shared_ptr<const map::MapData> Arena() {
  map::MapLoadResult result =
      map::loadMap(zorn::engine::Resources::defaultRoot() / "maps" / "arena.json");
  EXPECT_TRUE(result.ok());
  return std::make_shared<const map::MapData>(std::move(*result.map));
}

// Compares each ordered pair of active clients, so a copy that is right in one direction only
// still fails. The ASSERTs return from this helper alone: the calling test carries on, with the
// failure recorded.
void ExpectCopiesWithin(HeadlessMatch& match, float tolerance) {
  for (int owner = 0; owner < match.clientCount(); ++owner) {
    if (!match.isActive(owner)) continue;
    const std::optional<Vector3> at = match.ownPosition(owner);
    ASSERT_TRUE(at);
    for (int watcher = 0; watcher < match.clientCount(); ++watcher) {
      if (watcher == owner || !match.isActive(watcher)) continue;
      const std::optional<Vector3> copy = match.copyPosition(watcher, owner);
      ASSERT_TRUE(copy) << "client " << watcher << " has no copy of client " << owner;
      EXPECT_LT(engine::distance(*copy, *at), tolerance)
          << "client " << watcher << "'s copy of client " << owner;
    }
  }
}

// The parameter is the number of players. The log is captured for as long as the fixture lives,
// which covers the whole match.
class HeadlessMatchTest : public ::testing::TestWithParam<int> {
 protected:
  engine::LogCapture log_;
};

TEST_P(HeadlessMatchTest, EveryoneSpawnsForItsTeamMovesAndIsSeenWhereItIs) {
  const int players = GetParam();
  std::unique_ptr<HeadlessMatch> match = Make(Options(players));
  for (int i = 0; i < players; ++i) match->addClient();
  ASSERT_TRUE(match->runUntilSpawned(3.0));

  const std::shared_ptr<const map::MapData> arena = Arena();
  // Spawn positions are checked before the long run, against the team that the order of joining
  // gives.
  for (int i = 0; i < players; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(match->world(i).activeSceneName(), "arena");
    ASSERT_TRUE(match->spawnPosition(i));
    EXPECT_TRUE(AtTeamSpawnPoint(*arena, *match->spawnPosition(i), TeamOf(i)));
  }

  match->run(4.0);
  for (int i = 0; i < players; ++i) {
    // More than 2 m from the spawn point shows that the scripted input really moved the player.
    // Without this, the copies could agree merely because nobody had walked.
    EXPECT_GT(engine::distance(*match->ownPosition(i), *match->spawnPosition(i)), 2.0f) << i;
    EXPECT_EQ(match->manager(i)->GameMatchState, MatchState::Playing) << i;
  }
  ExpectCopiesWithin(*match, kMovingTolerance);

  // A jump under way still lands.
  match->setScripted(false);
  // With the script off, this time lets a jump end and the last positions cross the link. The
  // tolerance then drops from 1 m to 2 cm, which a copy still trailing its owner would miss.
  match->run(1.5);
  ExpectCopiesWithin(*match, kStillTolerance);
  // Standing on the map's floor: neither sunk through it nor left in the air.
  for (int i = 0; i < players; ++i) {
    // Height is taken relative to the player's own spawn, so the check does not depend on how high
    // the floor lies at that point.
    const float above = match->ownPosition(i)->y - match->spawnPosition(i)->y;
    EXPECT_GT(above, -1.0f) << i;
    EXPECT_LT(above, 1.0f) << i;
  }
}

// Two players put one on each team; eight put four on each and give 8 * 7 = 56 copies to compare.
INSTANTIATE_TEST_SUITE_P(Players, HeadlessMatchTest, ::testing::Values(2, 8));

TEST(HeadlessMatch, ALateJoinerGetsTheMatchStateAndSeesTheOthers) {
  engine::LogCapture log;
  std::unique_ptr<HeadlessMatch> match = Make(Options());
  match->addClient();
  match->addClient();
  match->run(4.0);
  ASSERT_EQ(match->manager(0)->GameMatchState, MatchState::Playing);

  // The third client joins a round already in play, so it can only learn the state from the
  // others; its manager must reach Playing without a start of its own.
  match->addClient();
  ASSERT_TRUE(match->runUntilSpawned(3.0));
  match->run(1.0);
  EXPECT_EQ(match->manager(2)->GameMatchState, MatchState::Playing);
  EXPECT_TRUE(log.contains("Game sync by master"));
  // The list leaves out the client's own player, so three clients in the room make two entries.
  EXPECT_EQ(match->manager(2)->OthersActorsInScene.size(), 2u);
  ExpectCopiesWithin(*match, kMovingTolerance);
}

TEST(HeadlessMatch, TheMasterLeavingHandsTheMatchToTheNextPlayer) {
  engine::LogCapture log;
  std::vector<std::string> lines;
  std::unique_ptr<HeadlessMatch> match = Make(Options(), &lines);
  for (int i = 0; i < 3; ++i) match->addClient();
  match->run(4.0);
  ASSERT_TRUE(match->client(0).isMasterClient());

  // Taken before the disconnect, while client 0 still has a local player; the number is what the
  // remaining clients are asked about afterwards.
  const std::int32_t leaver = match->client(0).localPlayer()->actorNumber;
  match->disconnect(0);
  match->run(1.0);
  ASSERT_TRUE(match->client(1).isMasterClient());
  // Client 2 must agree on the new master, since client 1 believing it is master would not show
  // that the room does.
  EXPECT_EQ(match->client(2).masterClient()->actorNumber,
            match->client(1).localPlayer()->actorNumber);
  for (int i : {1, 2}) {
    EXPECT_EQ(match->client(i).player(leaver), nullptr);
    // The leaver's copy went with it; its entry stays, marked gone.
    int alive = 0;
    for (const SceneActors& entry : match->manager(i)->OthersActorsInScene) {
      alive += entry.isAlive;
      if (entry.ActorNumber == leaver) {
        // Either sign is enough for an entry to count as gone: the flag cleared or the actor
        // reference empty.
        EXPECT_FALSE(entry.isAlive && entry.Actor) << i;
      }
    }
    // Each remaining client lists the other two players, of whom only one is still there.
    EXPECT_EQ(alive, 1) << i;
  }

  // The new master now decides the match for everyone.
  match->finish();
  // Client 2 does not decide the end itself, so the new master's finish needs time to reach it
  // over the relay.
  match->run(0.5);
  for (int i : {1, 2}) EXPECT_EQ(match->manager(i)->GameMatchState, MatchState::Finishing) << i;
  // Only the end of a line is compared, so whatever is printed before it does not matter. Player 2
  // is the client with index 1.
  bool announced = false;
  for (const std::string& line : lines)
    announced |= line.ends_with("Player 2 is now the master client");
  EXPECT_TRUE(announced);
}

TEST(HeadlessMatch, RunsAreTheSameForASeed) {
  engine::LogCapture log;
  // Each call builds and runs a match of its own, so nothing carries over from one run to the
  // next.
  auto positions = [](std::uint32_t seed) {
    std::unique_ptr<HeadlessMatch> match = Make(Options(2, seed));
    match->addClient();
    match->addClient();
    match->run(3.0);
    return std::vector<Vector3>{*match->ownPosition(0), *match->ownPosition(1)};
  };
  // Positions are compared exactly, without a tolerance. The second check shows that the seed
  // matters: if it were ignored, the first would pass all the same.
  EXPECT_EQ(positions(5), positions(5));
  EXPECT_NE(positions(5), positions(6));
}

TEST(HeadlessMatch, RefusesWhatItCannotPlay) {
  struct Case {
    const char* map;
    const char* mode;
    const char* server;
    const char* error;
  };
  // Each case spoils one field and leaves the others playable, so the error can only come from
  // that field. The second map name would lead back to the real arena file if it were joined to
  // the maps folder as a path, and must still be refused as a name.
  const Case cases[] = {
      {"nowhere", "TDM", "", "unknown map \"nowhere\""},
      {"../maps/arena", "TDM", "", "unknown map"},
      {"arena", "XYZ", "", "unknown mode"},
      {"arena", "TDM", "203.0.113.5:7000", "not a numeric loopback address and port"},
      {"arena", "TDM", "127.0.0.1", "not a numeric loopback address and port"},
      // Parsed, not matched by prefix: these are names a resolver would look up.
      {"arena", "TDM", "127.example.com:7000", "not a numeric loopback address and port"},
      {"arena", "TDM", "localhost:7000", "not a numeric loopback address and port"},
  };
  for (const Case& c : cases) {
    HeadlessMatchOptions options = Options();
    options.map = c.map;
    options.mode = c.mode;
    options.server = c.server;
    HeadlessMatch::Made made = HeadlessMatch::make(options);
    EXPECT_FALSE(made.match) << c.map << " " << c.server;
    EXPECT_NE(made.error.find(c.error), std::string::npos) << made.error;
  }
}

// A client other than the master rewriting the round's keys or a team score
// changes nobody's match: the relay refuses it.
TEST(HeadlessMatch, OnlyTheMasterWritesTheRoundsKeys) {
  engine::LogCapture log;
  std::unique_ptr<HeadlessMatch> match = Make(Options());
  match->addClient();
  match->addClient();
  ASSERT_TRUE(match->runUntilSpawned(20.0));
  // The room is a reference into the master's client and shows later changes, while before is a
  // copy made now; the comparison below relies on that difference.
  const net::Room& room = *match->client(0).currentRoom();
  const net::Hashtable before = room.customProperties;
  // The values are a time of zero, a string under a time key and an invented score, each of which
  // would show up in the master's properties if the relay let it through.
  match->client(1).setRoomProperties(
      net::Hashtable{{"RoomTime", 0.0f}, {"TimeRoom", std::string("x")}, {"Team1Score", 99}});
  match->run(1.0);
  for (const char* key : {"RoomTime", "TimeRoom", "Team1Score"})
    EXPECT_EQ(room.customProperties.get(key), before.get(key)) << key;
  // A round time of zero taken as real could have ended the round, so no round may have been
  // recorded.
  EXPECT_FALSE(match->rounds().size() > 0);
  EXPECT_TRUE(log.contains("is for the master client only"));
}

}  // namespace
}  // namespace zorn::app
