#pragma once

// One bot agent on a flat 140 x 140 m floor, offline (the local copy drives),
// with a target object and optional cover points, stepped on the world's fake
// clock. Decisions are called directly where a test needs one exact distance.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/bots/ks_AICoverPoint.h"
#include "game/bots/ks_AIShooterAgent.h"
#include "game/bots/ks_AIShooterHealth.h"
#include "game/config/AnimatorContent.h"
#include "game/core/ks_UpdateManager.h"
#include "platform/anim/animator.h"
#include "platform/engine/world.h"
#include "platform/map/map_navigation.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_agent.h"

namespace zorn::game::testing {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;
using State = ks_AIShooterAgent::AIAgentState;

// A 140 m square floor centred on the origin, top at y = 0, built once.
inline std::shared_ptr<const nav::NavMesh> FlatFloorMesh() {
  static std::shared_ptr<const nav::NavMesh> cached = [] {
    constexpr float size = 140.0f;
    map::MapData floor;
    map::Shape ground;
    ground.position = {0.0f, -0.5f, 0.0f};
    ground.size = {size, 1.0f, size};
    floor.shapes = {ground};
    nav::NavBuildResult built = nav::NavMesh::build(map::navigationGeometry(floor), {});
    EXPECT_TRUE(built.ok()) << built.error;
    return std::shared_ptr<const nav::NavMesh>(std::move(built.mesh));
  }();
  return cached;
}

class AgentFixture : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 30.0;

  AgentFixture() {
    world.createObject("UpdateManager")->addComponent<ks_UpdateManager>();
    nav::NavMeshSystem::of(world).setMesh(FlatFloorMesh());
    Ref<GameObject> registry = world.createObject("AIManager");
    coverManager = registry->addComponent<ks_AICovertPointManager>();
    Ref<GameObject> bot = world.createObject("BOT Test");
    navAgent = bot->addComponent<nav::NavMeshAgent>();
    navAgent->speed = 3.5f;
    animator = bot->addComponent<anim::Animator>();
    animator->setController(WorldAnimatorController(kBotAnimator));
    health = bot->addComponent<ks_AIShooterHealth>();
    agent = bot->addComponent<ks_AIShooterAgent>();
    agent->GetRandomTargetOnStart = false;
    target = world.createObject("Enemy");
    step(1);
    // The mesh floats a little above the floor: measure from where the bot stands.
    ground = agent->transform().position();
  }

  void step(int frames) {
    for (int i = 0; i < frames; ++i) world.step(kFrame);
  }
  void run(double seconds) { step(static_cast<int>(seconds / kFrame + 0.5)); }

  // The target `d` metres away along the bot's forward (+Z) or at `degrees` off it.
  void PlaceTarget(float d, float degrees = 0.0f) {
    PlaceAt(target, d, degrees);
    agent->Target = target;
  }
  void PlaceAt(const Ref<GameObject>& object, float d, float degrees = 0.0f) {
    const float radians = degrees * engine::mathf::deg2Rad;
    object->transform().setPosition(ground +
                                    Vector3{std::sin(radians), 0.0f, std::cos(radians)} * d);
  }
  Ref<ks_AICoverPoint> AddCover(Vector3 at, bool crouch = false) {
    Ref<GameObject> object = world.createObject("Cover");
    object->transform().setPosition(at);
    Ref<ks_AICoverPoint> cover = object->addComponent<ks_AICoverPoint>();
    cover->Crouch = crouch;
    return cover;
  }

  engine::World world;
  // Decisions called between frames find the world's singletons through it.
  engine::World::Scope scope_{world};
  Ref<ks_AICovertPointManager> coverManager;
  Ref<nav::NavMeshAgent> navAgent;
  Ref<anim::Animator> animator;
  Ref<ks_AIShooterHealth> health;
  Ref<ks_AIShooterAgent> agent;
  Ref<GameObject> target;
  Vector3 ground{0.0f};
};

}  // namespace zorn::game::testing
