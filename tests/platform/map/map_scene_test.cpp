/*
 * Loads maps into a World as scenes and checks what arrives there: objects, components, tags,
 * layers, colliders, triggers and the navigation mesh. Each test registers a map with
 * registerMapScene and then calls loadScene, and only after that can objects be found by name.
 * Hooks, templates and layer names are set up before loading, because the load consults them. The
 * arena's data is parsed once and shared as const, while each test has a World of its own.
 */
#include "platform/map/map_scene.h"
#include "platform/engine/resources.h"

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/map/map_loader.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"

#include <gtest/gtest.h>

namespace zorn::map {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::World;

std::shared_ptr<const MapData> arena() {
  static const std::shared_ptr<const MapData> loaded = [] {
    MapLoadResult result = loadMap(zorn::engine::Resources::defaultRoot() / "maps" / "arena.json");
    EXPECT_TRUE(result.ok()) << result.error.message();
    return std::make_shared<const MapData>(std::move(*result.map));
  }();
  return loaded;
}

// Stands in for the game's spawn point component.
struct TeamMarker : engine::Component {
  std::string team;
};
struct CoverMarker : engine::Component {};

TEST(MapScene, LoadingTheArenaBuildsItsObjectsAndItsMesh) {
  World world;
  // Only this layer gets a name. Wall, Water and Obstacle stay unnamed on purpose and account for
  // three of the warnings counted below.
  world.setLayerName(8, "Ground");
  MapSceneOptions options;
  // A hook is one way to build a placed object: it gets the new object and the map's data for it.
  // Copying m_Team shows that both the call and the data arrive.
  options.hooks["SpawnPoint"] = [](GameObject& object, const MapObject& placed) {
    object.addComponent<TeamMarker>()->team = placed.text("m_Team");
  };
  // The other way is a template that bears the name the map uses; each placed CoverPoint then
  // carries this marker.
  world.createTemplate("CoverPoint")->addComponent<CoverMarker>();
  ASSERT_TRUE(registerMapScene(world, arena(), options));
  ASSERT_TRUE(world.hasScene("arena"));

  // Capturing starts after registration, so the exact warning count below covers the load alone.
  engine::LogCapture log;
  ASSERT_TRUE(world.loadScene("arena"));
  EXPECT_EQ(world.activeSceneName(), "arena");

  Ref<GameObject> spawn = world.find("DeltaSpawn0");
  ASSERT_TRUE(spawn);
  EXPECT_EQ(spawn->getComponent<TeamMarker>()->team, "Delta");
  EXPECT_NEAR(spawn->transform().position().x, -30.0f, 1e-4f);
  EXPECT_NEAR(spawn->transform().position().z, -34.0f, 1e-4f);
  // Compared with the map's own data rather than a fixed number, so adding points to the arena
  // does not break the test.
  EXPECT_EQ(world.findObjectsOfType<TeamMarker>().size(), arena()->objectsOf("SpawnPoint").size());
  EXPECT_EQ(world.findObjectsOfType<CoverMarker>().size(), arena()->objectsOf("CoverPoint").size());

  Ref<GameObject> crate = world.find("Crate0");
  ASSERT_TRUE(crate);
  EXPECT_EQ(crate->tag(), "Wood");  // impacts and footsteps read the surface from the tag
  EXPECT_EQ(crate->getComponent<MapShapeInfo>()->shape.size, Vector3(1.2f));
  EXPECT_EQ(world.find("Ground")->layer(), 8);
  EXPECT_EQ(world.find("LadderSouth")->getComponent<MapObjectInfo>()->object.number("height"), 3.0);

  // Unnamed layers and templates nothing builds are reported once each.
  EXPECT_EQ(log.count(engine::LogLevel::Warning),
            std::size_t{3 /* Wall, Water, Obstacle */ + 10 /* templates */});
  EXPECT_TRUE(log.contains("nothing builds template 'PatrolPoint'"));

  // The scene's mesh is in place for agents.
  Ref<GameObject> bot = world.createObject("bot");
  // The position is set before the component is added, since the agent is placed on the mesh as
  // soon as the component arrives.
  bot->transform().setPosition(spawn->transform().position());
  Ref<nav::NavMeshAgent> agent = bot->addComponent<nav::NavMeshAgent>();
  ASSERT_TRUE(agent->isOnNavMesh());
  ASSERT_TRUE(agent->setDestination(world.find("ReconFlag")->transform().position()));
  // setDestination only requests a path, which a step then works out. 0.05 s is one full period of
  // a crowd stepping 20 times a second.
  world.step(0.05);
  EXPECT_EQ(agent->pathStatus(), nav::PathStatus::Complete);
}

TEST(MapScene, ShapesCollideAndVolumesAreTriggers) {
  World world;
  engine::LogCapture quiet;
  registerMapScene(world, arena());
  world.loadScene("arena");
  physics::PhysicsSystem& physics = physics::PhysicsSystem::of(world);
  struct Case {
    const char* what;
    Vector3 from;
    const char* object;
    float height;
  };
  // Each ray drops 20 m from y = 10, so it reaches well below the floor. The ramp climbs to the 3
  // m platform, hence 1.5 at its middle.
  const Case cases[] = {
      {"crate top", {-6.0f, 10.0f, -14.0f}, "Crate0", 1.2f},
      {"open ground", {-30.0f, 10.0f, -30.0f}, "Ground", 0.0f},
      {"platform", {2.0f, 10.0f, 2.0f}, "Platform", 3.0f},
      {"middle of the west ramp", {-11.0f, 10.0f, 0.0f}, "RampWest", 1.5f},
  };
  for (const Case& c : cases) {
    const auto hit = physics.raycast(c.from, engine::vec3::down, 20.0f);
    ASSERT_TRUE(hit) << c.what;
    EXPECT_EQ(hit->gameObject->name(), c.object) << c.what;
    EXPECT_NEAR(hit->point.y, c.height, 0.05f) << c.what;
  }
  Ref<physics::Collider> pit = world.find("FirePit0")->getComponent<physics::Collider>();
  ASSERT_TRUE(pit);
  EXPECT_TRUE(pit->isTrigger);
  // The ray ends at y = 10 - 9.4 = 0.6, short of the ground, so a hit could not come from the
  // floor.
  EXPECT_FALSE(
      physics.raycast({-16.0f, 10.0f, 2.0f}, engine::vec3::down, 9.4f));  // rays pass triggers
  EXPECT_FALSE(world.find("Patrol0")->getComponent<physics::Collider>());
}

TEST(MapScene, ReloadingReplacesTheSceneWithAFreshCopy) {
  World world;
  engine::LogCapture quiet;
  registerMapScene(world, arena());
  world.loadScene("arena");
  const std::size_t objects = world.objectCount();
  // A reload that kept the old crate would find it at y = 50. A fresh one rests at 0.6, half its
  // 1.2 m height.
  world.find("Crate0")->transform().setPosition({0.0f, 50.0f, 0.0f});
  world.loadScene("arena");
  EXPECT_EQ(world.objectCount(), objects);
  EXPECT_NEAR(world.find("Crate0")->transform().position().y, 0.6f, 1e-4f);
}

TEST(MapScene, AMapWithoutWalkableGroundStillLoadsWithoutAMesh) {
  MapData bare;
  bare.name = "bare";
  Shape wall;
  // The top is only 0.1 m square, which leaves nothing to walk on.
  wall.size = {0.1f, 3.0f, 0.1f};
  bare.shapes.push_back(wall);
  World world;
  engine::LogCapture log;
  // Registration reports the failed mesh by returning false, yet the scene is registered all the
  // same and loads below.
  EXPECT_FALSE(registerMapScene(world, std::make_shared<const MapData>(bare)));
  EXPECT_TRUE(log.contains(engine::LogLevel::Error, "Map 'bare': navigation mesh"));
  ASSERT_TRUE(world.loadScene("bare"));
  EXPECT_EQ(nav::NavMeshSystem::of(world).mesh(), nullptr);
}

}  // namespace
}  // namespace zorn::map
