/*
 * Checks spawning at a larger scale: first on the arena map, where the expected points are read
 * from the map data itself, then with eight clients that must all register each other. The second
 * test leaves map_ unset and so uses the fixture's three hand-placed points. Both spawn through
 * each peer's manager inside that peer's world scope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/engine/resources.h"
#include "platform/map/map_loader.h"
#include "tests/game/match/match_fixture.h"

namespace zorn::game::testing {
namespace {

// The function-local static loads the map once per process; the data is const, so the worlds can
// share it.
std::shared_ptr<const map::MapData> Arena() {
  static const std::shared_ptr<const map::MapData> loaded = [] {
    map::MapLoadResult result =
        map::loadMap(zorn::engine::Resources::defaultRoot() / "maps" / "arena.json");
    EXPECT_TRUE(result.ok()) << result.error.message();
    return std::make_shared<const map::MapData>(std::move(*result.map));
  }();
  return loaded;
}

// Leaves out y, because a spawn is raised above its point by kSpawnHeight and that is compared
// separately.
float HorizontalDistance(const Vector3& a, const Vector3& b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

class MapMatchTest : public MatchFixture {};

TEST_F(MapMatchTest, TheArenasSpawnPointsServeTheirTeams) {
  // Must be set before join, which copies the pointer into the scene it registers.
  map_ = Arena();
  Peer& a = join("a");
  std::size_t delta = 0, recon = 0;
  for (const map::MapObject* placed : map_->objectsOf("SpawnPoint")) {
    // Adds 1 for a match and 0 otherwise. Points of neither team count only towards the total
    // compared below.
    delta += placed->text("m_Team") == "Delta";
    recon += placed->text("m_Team") == "Recon";
  }
  ASSERT_GT(delta, 0u);
  EXPECT_EQ(a.gm().DeltaSpawnPoint.size(), delta);
  EXPECT_EQ(a.gm().ReconSpawnPoint.size(), recon);
  EXPECT_EQ(a.gm().AllSpawnPoints.size(), map_->objectsOf("SpawnPoint").size());

  for (Team team : {Team::Delta, Team::Recon, Team::Delta}) {
    {
      World::Scope scope(*a.world);
      a.gm().SpawnPlayer(team);
    }
    ASSERT_TRUE(a.gm().OurPlayer);
    const Vector3 at = a.gm().OurPlayer->transform().position();
    bool nearOne = false;
    for (const map::MapObject* placed : map_->objectsOf("SpawnPoint")) {
      if (placed->text("m_Team") != TeamName(team)) continue;
      // The manager may pick any of the team's points, so one match is enough. Each point is held
      // to its own SpawnSpace.
      nearOne |= HorizontalDistance(at, placed->position) <= placed->number("SpawnSpace") + 1e-4 &&
                 std::abs(at.y - (placed->position.y + ks_GameManager::kSpawnHeight)) < 1e-4f;
    }
    EXPECT_TRUE(nearOne) << TeamName(team);
    run(0.1);
  }
}

TEST_F(MapMatchTest, EightPlayersSpawnAndEveryoneRegistersEveryOtherCopyWhereItsOwnerPutIt) {
  std::vector<Peer*> peers;
  for (int i = 0; i < 8; ++i) peers.push_back(&join("p" + std::to_string(i)));
  for (std::size_t i = 0; i < peers.size(); ++i) {
    World::Scope scope(*peers[i]->world);
    peers[i]->gm().SpawnPlayer(i % 2 == 0 ? Team::Delta : Team::Recon);
  }
  run(0.5);
  for (Peer* watcher : peers) {
    SCOPED_TRACE(watcher->nickname);
    ASSERT_EQ(watcher->gm().OthersActorsInScene.size(), peers.size() - 1);
    std::set<std::int32_t> actors;
    for (const SceneActors& entry : watcher->gm().OthersActorsInScene) {
      EXPECT_TRUE(entry.isAlive && entry.isRealPlayer);
      actors.insert(entry.ActorNumber);
    }
    // A set drops duplicates, so seven entries with a repeated actor would give fewer than seven
    // numbers here.
    EXPECT_EQ(actors.size(), peers.size() - 1);
    for (Peer* owner : peers) {
      if (owner == watcher) continue;
      const net::Player* player = watcher->client().player(owner->actor());
      ASSERT_NE(player, nullptr);
      Ref<GameObject> copy = watcher->gm().FindActor(*player);
      ASSERT_TRUE(copy);
      // The owner picks the offset within the spread, so a copy that chose its own would land
      // elsewhere.
      EXPECT_LT(engine::distance(copy->transform().position(),
                                 owner->gm().OurPlayer->transform().position()),
                1e-4f);
    }
  }
}

}  // namespace
}  // namespace zorn::game::testing
