// The cover registry: nearest-point queries, the random pick around a point,
// registration order and lifetime, and the map hook.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

#include "game/bots/ks_AICoverPoint.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"
#include "platform/map/map_loader.h"
#include "platform/map/map_scene.h"

namespace zorn::game::testing {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;

// Takes the world as a parameter because the seeding test fills a second one. The object in that
// world owns the component, so the returned pointer is valid only until the object is destroyed.
ks_AICoverPoint* AddCoverTo(engine::World& world, Vector3 at, bool crouch = false) {
  Ref<GameObject> object = world.createObject("Cover");
  object->transform().setPosition(at);
  Ref<ks_AICoverPoint> point = object->addComponent<ks_AICoverPoint>();
  point->Crouch = crouch;
  return point.get();
}

class CoverRegistry : public ::testing::Test {
 protected:
  CoverRegistry() : scope_(world) {
    registry = world.createObject("AIManager")->addComponent<ks_AICovertPointManager>();
    asker = world.createObject("Bot");
  }

  ks_AICoverPoint* Add(Vector3 at, bool crouch = false) { return AddCoverTo(world, at, crouch); }

  engine::World world;
  // Must stay declared after world, since members are built in order and the scope needs a live
  // world. It is entered before the constructor body creates the registry, and the static registry
  // calls, which name no world, run inside it.
  engine::World::Scope scope_;
  Ref<ks_AICovertPointManager> registry;
  Ref<GameObject> asker;
};

TEST_F(CoverRegistry, NearestQueriesByDistanceRegistrationAndExclusion) {
  ks_AICoverPoint* far = Add({60, 0, 0});
  // This point and tieB are both exactly 10 m from the origin, near is 12 m away and far 60 m.
  ks_AICoverPoint* tieA = Add({0, 0, 10});
  ks_AICoverPoint* tieB = Add({10, 0, 0});
  ks_AICoverPoint* near = Add({0, 0, -12});

  struct Case {
    const char* what;
    Vector3 from;
    const ks_AICoverPoint* except;
    ks_AICoverPoint* expected;
  };
  // From z = -3 the distances are 9 to near, about 10.4 to tieB and 13 to tieA. From z = 200 even
  // the closest point is 190 m off, and from x = 55 far is 5 m away against 45 m for tieB.
  const Case cases[] = {
      {"ties go to the first registered", {0, 0, 0}, nullptr, tieA},
      {"the excepted point gives the next", {0, 0, 0}, tieA, tieB},
      {"nearest wins over order", {0, 0, -3}, nullptr, near},
      {"beyond MaxDistance nothing", {0, 0, 200}, nullptr, nullptr},
      {"the far point from near it", {55, 0, 0}, nullptr, far},
  };
  // A case without an excepted point goes through the one-argument overload, so both forms are
  // covered.
  for (const Case& c : cases) {
    asker->transform().setPosition(c.from);
    EXPECT_EQ(
        c.except ? registry->GetCloseCover(*asker, c.except) : registry->GetCloseCover(*asker),
        c.expected)
        << c.what;
  }

  // Forced ignores MaxDistance; MaxDistance itself is excluded.
  asker->transform().setPosition({0, 0, 500});
  EXPECT_EQ(registry->GetCloseCover(*asker), nullptr);
  // From z = 500 tieA is 490 m away and the others at least 500 m, so the forced query still picks
  // by distance.
  EXPECT_EQ(registry->GetCloseCoverForced(*asker), tieA);
  asker->transform().setPosition({0, 0, 0});
  // The limit now equals the distance of the two nearest points, 10 m. The comparison is strict,
  // so neither counts until the limit is raised to 10.5.
  registry->MaxDistance = 10.0f;
  EXPECT_EQ(registry->GetCloseCover(*asker), nullptr);
  registry->MaxDistance = 10.5f;
  EXPECT_EQ(registry->GetCloseCover(*asker), tieA);
}

TEST_F(CoverRegistry, EmptyRegistryAnswersNone) {
  EXPECT_EQ(registry->GetCloseCover(*asker), nullptr);
  EXPECT_EQ(registry->GetCloseCoverForced(*asker), nullptr);
  // With no point inside the radius this query falls back to the whole list, which is empty here
  // too, so it must return null instead of drawing an index.
  EXPECT_EQ(registry->GetCoverOnRadius(*asker, 20.0f), nullptr);
}

TEST_F(CoverRegistry, RadiusPickIsUniformWithinRadiusElseAmongAllAndSeeded) {
  // Seen from the asker at the origin the distances are 5, 20 and 40 m: inside, exactly on and
  // outside the radius of 20.
  const std::vector<Vector3> places = {{5, 0, 0}, {0, 0, 20}, {40, 0, 0}};
  std::vector<ks_AICoverPoint*> points;
  for (const Vector3& at : places) points.push_back(Add(at));

  std::map<ks_AICoverPoint*, int> counts;
  std::vector<std::size_t> sequence;
  for (int i = 0; i < 400; ++i) {
    ks_AICoverPoint* pick = registry->GetCoverOnRadius(*asker, 20.0f);
    ++counts[pick];
    // Picks are kept as indices because the second world has different pointers. A pick that is
    // not in the list would give 3, one past the last valid index.
    sequence.push_back(
        static_cast<std::size_t>(std::find(points.begin(), points.end(), pick) - points.begin()));
  }
  EXPECT_EQ(counts[points[2]], 0) << "40 m is outside the radius";
  // Of 400 even picks about 200 fall on each point with a standard deviation of 10, so 150 is a
  // wide margin that still catches a lopsided choice.
  EXPECT_GT(counts[points[0]], 150);
  EXPECT_GT(counts[points[1]], 150) << "exactly on the radius counts";

  // Nothing inside the radius: any point, all of them in time.
  asker->transform().setPosition({0, 500, 0});
  std::map<ks_AICoverPoint*, int> anywhere;
  // From y = 500 each point is at least 500 m away, so the 1 m radius is empty. A null pick would
  // add a fourth key and break the count of three.
  for (int i = 0; i < 300; ++i) ++anywhere[registry->GetCoverOnRadius(*asker, 1.0f)];
  EXPECT_EQ(anywhere.size(), 3u);

  // The same seed in another world gives the same picks.
  engine::World other;
  // Makes the second world current for the rest of the test. The test seeds neither world, so
  // equal picks depend on both generators starting alike.
  engine::World::Scope scope(other);
  Ref<ks_AICovertPointManager> twin =
      other.createObject("AIManager")->addComponent<ks_AICovertPointManager>();
  std::vector<ks_AICoverPoint*> twins;
  // Added in the same order as before, since the comparison is by index.
  for (const Vector3& at : places) twins.push_back(AddCoverTo(other, at));
  Ref<GameObject> twinAsker = other.createObject("Bot");
  // Replays the first 50 picks, made while the first asker also stood where it was created.
  for (std::size_t i = 0; i < 50; ++i)
    EXPECT_EQ(twin->GetCoverOnRadius(*twinAsker, 20.0f), twins[sequence[i]]) << "pick " << i;
}

TEST_F(CoverRegistry, PointsLeaveWhenDestroyedAndTheRegistryClearsTheList) {
  ks_AICoverPoint* first = Add({1, 0, 0});
  ks_AICoverPoint* second = Add({2, 0, 0});
  ASSERT_EQ(ks_AICovertPointManager::AllCovers().size(), 2u);
  EXPECT_EQ(ks_AICovertPointManager::Instance(), registry.get());
  EXPECT_EQ(first->CoverManager.get(), registry.get());

  // The pointer first dangles from here on, so only second is used below.
  world.destroyImmediate(Ref<GameObject>(&first->gameObject()));
  ASSERT_EQ(ks_AICovertPointManager::AllCovers().size(), 1u);
  EXPECT_EQ(registry->GetCloseCover(*asker), second);

  // The second point's object still exists, so the empty list comes from the registry's own
  // removal.
  world.destroyImmediate(Ref<GameObject>(&registry->gameObject()));
  EXPECT_TRUE(ks_AICovertPointManager::AllCovers().empty());
  EXPECT_EQ(ks_AICovertPointManager::Instance(), nullptr);
}

TEST_F(CoverRegistry, MapHookBuildsCoverPointsWithTheirCrouchField) {
  map::MapData data;
  data.name = "covers";
  map::Shape ground;
  ground.size = {50, 1, 50};
  data.shapes = {ground};
  map::MapObject standing;
  standing.templateName = standing.name = "CoverPoint";
  standing.position = {3, 0, 0};
  standing.fields["Crouch"] = false;
  // A copy of the standing object, so the two differ only in position and in the Crouch field.
  map::MapObject crouching = standing;
  crouching.position = {0, 0, 3};
  crouching.fields["Crouch"] = true;
  data.objects = {standing, crouching};

  map::MapSceneOptions options;
  AddBotMapHooks(options);
  engine::LogCapture quiet;
  map::buildMapScene(world, data, options, nullptr);

  // The list follows the order of data.objects, which lets index 0 and 1 stand for the standing
  // and the crouching point.
  const auto& all = ks_AICovertPointManager::AllCovers();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_FALSE(all[0]->Crouch);
  EXPECT_TRUE(all[1]->Crouch);
  EXPECT_EQ(all[1]->transform().position(), (Vector3{0, 0, 3}));
}

}  // namespace
}  // namespace zorn::game::testing

namespace zorn::game::testing {
namespace {

TEST(CoverRegistryMap, TheArenaMapsCoverPointsAllRegisterWithTheirCrouch) {
  const map::MapLoadResult loaded =
      map::loadMap(zorn::engine::Resources::defaultRoot() / "maps" / "arena.json");
  ASSERT_TRUE(loaded.ok()) << loaded.error.message();
  // These pointers reach into loaded.map, so loaded has to live until the last comparison.
  const std::vector<const map::MapObject*> placed = loaded.map->objectsOf("CoverPoint");
  // Without this check a map with no cover points would pass, as 0 equals 0 and the loop would not
  // run.
  ASSERT_FALSE(placed.empty());

  engine::World world;
  engine::World::Scope scope(world);
  world.createObject("AIManager")->addComponent<ks_AICovertPointManager>();
  map::MapSceneOptions options;
  AddBotMapHooks(options);
  {
    engine::LogCapture quiet;  // map objects no hook builds are placed as markers
    map::buildMapScene(world, *loaded.map, options, nullptr);
  }
  const auto& all = ks_AICovertPointManager::AllCovers();
  ASSERT_EQ(all.size(), placed.size());
  // Pairs by index, so the points must register in the order in which objectsOf lists them.
  for (std::size_t i = 0; i < placed.size(); ++i) {
    EXPECT_EQ(all[i]->Crouch, placed[i]->flag("Crouch")) << i;
    EXPECT_EQ(all[i]->transform().position(), placed[i]->position) << i;
  }
}

}  // namespace
}  // namespace zorn::game::testing
