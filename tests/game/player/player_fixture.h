#pragma once

#include "tests/game/frame_step.h"

// The test range with a few extra pieces for movement: a ladder up to a
// platform, a jump pad, a tower to fall from, metal and water plates and a low
// ceiling; one assembled player stepped on the world's own fake clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/config/ks_GameData.h"
#include "game/core/ks_EventHandler.h"
#include "game/core/ks_UpdateManager.h"
#include "game/player/MapParts.h"
#include "game/player/PlayerAssembly.h"
#include "game/player/ks_FirstPersonController.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/subscription.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/map/map_loader.h"
#include "platform/map/map_scene.h"
#include "platform/net/network_system.h"
#include "platform/physics/character_controller.h"
#include "tests/platform/net/net_harness.h"

namespace zorn::game::testing {

using engine::Vector3;

// Ladder foot, facing +Z, 3 m up to the platform top.
inline const Vector3 kLadderFoot{8.0f, 0.0f, -6.0f};
// A 6 m ladder up a tall deck on a floor of its own beyond the range's east
// edge, foot facing +Z.
inline const Vector3 kTallLadderFoot{16.0f, 0.0f, -6.0f};
inline constexpr float kTallDeck = 6.0f;
inline const Vector3 kPadCenter{0.0f, 0.25f, 6.0f};
inline constexpr float kTowerTop = 4.5f;

inline map::Shape box(std::string name, Vector3 position, Vector3 size, map::SurfaceKind surface,
                      std::string tag = {}) {
  map::Shape shape;
  shape.name = std::move(name);
  shape.position = position;
  shape.size = size;
  shape.surface = surface;
  shape.tag = tag.empty() ? std::string(map::surfaceName(surface)) : std::move(tag);
  return shape;
}

inline std::shared_ptr<const map::MapData> movementMap() {
  static const std::shared_ptr<const map::MapData> loaded = [] {
    map::MapLoadResult result =
        map::loadMap(zorn::engine::Resources::defaultRoot() / "maps" / "test.json");
    EXPECT_TRUE(result.ok()) << result.error.message();
    map::MapData data = std::move(*result.map);
    using map::SurfaceKind;
    data.shapes.push_back(
        box("LadderDeck", {8.0f, 1.5f, -4.5f}, {4.0f, 3.0f, 3.0f}, SurfaceKind::Concrete));
    data.shapes.push_back(
        box("Tower", {-8.5f, kTowerTop * 0.5f, 8.5f}, {3.0f, kTowerTop, 3.0f}, SurfaceKind::Wood));
    data.shapes.push_back(
        box("MetalPlate", {-8.0f, 0.05f, -8.0f}, {3.0f, 0.1f, 3.0f}, SurfaceKind::Metal));
    data.shapes.push_back(
        box("Puddle", {-8.0f, 0.05f, -3.0f}, {3.0f, 0.1f, 3.0f}, SurfaceKind::Water));
    data.shapes.push_back(
        box("LowCeiling", {8.0f, 1.85f, 1.0f}, {3.0f, 0.5f, 3.0f}, SurfaceKind::Concrete));
    map::MapObject ladder;
    ladder.templateName = "Ladder";
    ladder.name = "Ladder";
    ladder.position = kLadderFoot;
    ladder.fields["height"] = 3.0;
    data.objects.push_back(ladder);
    data.shapes.push_back(
        box("TallFloor", {16.0f, -0.5f, -5.0f}, {8.0f, 1.0f, 10.0f}, SurfaceKind::Concrete));
    data.shapes.push_back(box("TallDeck", {16.0f, kTallDeck * 0.5f, -4.5f}, {3.0f, kTallDeck, 3.0f},
                              SurfaceKind::Concrete));
    map::MapObject tall = ladder;
    tall.name = "TallLadder";
    tall.position = kTallLadderFoot;
    tall.fields["height"] = static_cast<double>(kTallDeck);
    data.objects.push_back(tall);
    map::MapObject pad;
    pad.templateName = "JumpPad";
    pad.name = "JumpPad";
    pad.position = kPadCenter;
    pad.fields["JumpForce"] = 15.0;
    pad.fields["size"] = Vector3{2.0f, 0.5f, 2.0f};
    data.objects.push_back(pad);
    return std::make_shared<const map::MapData>(std::move(data));
  }();
  return loaded;
}

// A client world on the test range, its network system on `client`.
inline std::unique_ptr<engine::World> MakeRangeWorld(const std::string& name,
                                                     const engine::Clock& clock,
                                                     net::NetworkClient& client) {
  auto world = std::make_unique<engine::World>(engine::WorldOptions{name, &clock});
  engine::World& w = *world;
  engine::World::Scope scope(w);
  w.setLocal(std::make_unique<engine::Resources>(zorn::engine::Resources::defaultRoot()));
  w.createObject("UpdateManager")->addComponent<ks_UpdateManager>();
  map::MapSceneOptions options;
  AddPlayerMapHooks(options);
  map::buildMapScene(w, *movementMap(), options, nullptr);
  net::NetworkSystem::install(w, client);
  return world;
}

// Records the fall damage asked for.
struct FallRecorder : engine::Component, IFallDamage {
  std::vector<int> damages;
  void GetFallDamage(int damage) override { damages.push_back(damage); }
};

class PlayerWorld : public ::testing::Test {
 protected:
  PlayerWorld() : PlayerWorld(*movementMap()) {}
  // The same on another map.
  explicit PlayerWorld(const map::MapData& map) : scope(world) {
    world.setLocal(std::make_unique<engine::Resources>(zorn::engine::Resources::defaultRoot()));
    world.createObject("UpdateManager")->addComponent<ks_UpdateManager>();
    map::MapSceneOptions options;
    AddPlayerMapHooks(options);
    map::buildMapScene(world, map, options, nullptr);
    impacts = ks_EventHandler::OnSmallImpact().Connect([this] { ++landings; });
  }

  // A player standing (capsule centre) at feet + 1 m, facing yaw degrees.
  ks_FirstPersonController& spawn(Vector3 feet, float yaw = 0.0f) {
    engine::Ref<engine::GameObject> root = world.createObject("Player");
    root->transform().setPositionAndRotation(feet + Vector3{0.0f, 1.05f, 0.0f},
                                             engine::quat::euler(0.0f, yaw, 0.0f));
    player = AssemblePlayer(*root);
    if (!falls) falls = world.createObject("FallRecorder")->addComponent<FallRecorder>();
    player->DamageManager = falls.get();
    player->SeedFootsteps(7);
    run(0.5);  // settle on the ground
    return *player;
  }

  void run(double seconds) {
    for (double t = 0.0; t < seconds; t += kFrame) world.step(kFrame);
  }
  // Steps until done() or the time runs out; true when done() held.
  template <class Done>
  bool runUntil(double seconds, Done done) {
    for (double t = 0.0; t < seconds; t += kFrame) {
      world.step(kFrame);
      if (done()) return true;
    }
    return false;
  }
  void stick(float horizontal, float vertical) {
    input().setAxis("Horizontal", horizontal);
    input().setAxis("Vertical", vertical);
  }
  engine::InputState& input() { return world.local<engine::InputState>(); }
  Vector3 position() const { return player->transform().position(); }
  float groundSpeed() const {
    const Vector3 v = player->Velocity;
    return std::sqrt(v.x * v.x + v.z * v.z);
  }

  // Offline players carry a network view with no network: a known warning.
  engine::LogCapture logs;
  // Made by tests that go online; outlives the world that holds its client.
  std::unique_ptr<net::testing::Harness> harness;
  engine::World world;
  engine::World::Scope scope;
  engine::Subscription impacts;
  int landings = 0;
  engine::Ref<FallRecorder> falls;
  engine::Ref<ks_FirstPersonController> player;
};

}  // namespace zorn::game::testing
