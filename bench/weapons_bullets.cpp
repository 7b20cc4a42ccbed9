// 200 bullets in flight over the arena map (content/maps/arena.json, built
// into a scene by the map builder). One item is one bullet advancing one
// frame with its ray.
//
// ours: pooled ks_Bullet components dispatched by ks_UpdateManager inside the
//       world's frame, with hit resolution, decals and re-firing spent shots
//       from the pool.
// raw:  the same 200 segments per frame cast straight through the physics
//       world, restarting a segment where it hit.

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "game/core/ks_ObjectPooling.h"
#include "game/core/ks_UpdateManager.h"
#include "game/weapons/BulletTemplates.h"
#include "game/weapons/ks_Bullet.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"
#include "platform/map/map_loader.h"
#include "platform/map/map_scene.h"
#include "platform/physics/physics_system.h"

namespace {

using namespace zorn;
using engine::Quaternion;
using engine::Vector3;

constexpr int kBullets = 200;
constexpr double kFrame = 1.0 / 60.0;
constexpr float kSpeed = 200.0f;

struct Shot {
  Vector3 origin;
  Quaternion aim;
};

// Muzzles at head height across the arena, aimed within 3 degrees of level.
std::vector<Shot> shots() {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> spread(-40.0f, 40.0f);
  std::uniform_real_distribution<float> yaw(-180.0f, 180.0f);
  std::uniform_real_distribution<float> pitch(-3.0f, 3.0f);
  std::vector<Shot> result;
  for (int i = 0; i < kBullets; ++i)
    result.push_back({{spread(random), 1.6f, spread(random)},
                      engine::quat::euler(pitch(random), yaw(random), 0.0f)});
  return result;
}

// A world holding the arena scene; false when the map did not load.
bool buildArena(engine::World& world) {
  static const std::shared_ptr<const map::MapData> arena = [] {
    map::MapLoadResult loaded =
        map::loadMap(zorn::engine::Resources::defaultRoot() / "maps" / "arena.json");
    return loaded.ok() ? std::make_shared<const map::MapData>(std::move(*loaded.map)) : nullptr;
  }();
  if (!arena) return false;
  map::buildMapScene(world, *arena, {}, nullptr);
  return true;
}

void BulletFlight_ours(benchmark::State& state) {
  engine::LogCapture quiet;  // the arena's placed objects have no game parts here
  engine::World world;
  engine::World::Scope scope(world);
  world.setLocal(std::make_unique<engine::Resources>(zorn::engine::Resources::defaultRoot()));
  world.createObject("UpdateManager")->addComponent<game::ks_UpdateManager>();
  if (!buildArena(world)) return state.SkipWithError("content/maps/arena.json did not load");
  game::RegisterBulletTemplates(world);
  auto poolObject = world.createObject("Pool");
  poolObject->setActive(false);
  auto pool = poolObject->addComponent<game::ks_ObjectPooling>();
  pool->RegistreOnStart = game::BulletPoolRings();
  poolObject->setActive(true);

  const std::vector<Shot> all = shots();
  game::ks_BulletSettings settings;
  settings.WeaponName = "M4";
  settings.Damage = 30.0f;
  settings.Speed = kSpeed;
  settings.MaxSpread = 1.0f;
  settings.Spread = 0.5f;
  std::array<engine::Ref<game::ks_Bullet>, kBullets> flying;
  const auto refire = [&] {
    for (int i = 0; i < kBullets; ++i) {
      if (flying[i] && flying[i]->gameObject().activeSelf()) continue;
      const Shot& shot = all[static_cast<std::size_t>(i)];
      auto object = pool->Instantiate("bullet", shot.origin, shot.aim);
      flying[i] = object->getComponent<game::ks_Bullet>();
      settings.Position = shot.origin;
      flying[i]->SetUp(settings);
    }
  };
  refire();
  world.step(kFrame);
  std::int64_t hits = 0;
  for (auto _ : state) {
    world.step(kFrame);
    for (const auto& bullet : flying) hits += bullet->hasHit;
    refire();
  }
  state.SetItemsProcessed(state.iterations() * kBullets);
  state.counters["hits_per_frame"] =
      benchmark::Counter(static_cast<double>(hits) / static_cast<double>(state.iterations()));
}

void BulletFlight_raw(benchmark::State& state) {
  engine::LogCapture quiet;
  engine::World world;
  engine::World::Scope scope(world);
  if (!buildArena(world)) return state.SkipWithError("content/maps/arena.json did not load");
  world.step(kFrame);
  physics::PhysicsWorld& physics = physics::PhysicsSystem::of(world).physics();

  const std::vector<Shot> all = shots();
  std::vector<Vector3> position(kBullets);
  std::vector<Vector3> velocity(kBullets);
  // Frames flown; a shot restarts after the bullets' 5 s as well.
  std::vector<int> age(kBullets, 0);
  const int maxAge = static_cast<int>(game::ks_Bullet::kMaxFlightTime / kFrame);
  for (int i = 0; i < kBullets; ++i) {
    const Shot& shot = all[static_cast<std::size_t>(i)];
    position[i] = shot.origin;
    velocity[i] = shot.aim * Vector3{0.0f, 0.0f, kSpeed};
  }
  const float step = static_cast<float>(kFrame);
  std::int64_t hits = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBullets; ++i) {
      const Vector3 travel = velocity[i] * step;
      const float length = engine::magnitude(travel);
      const auto hit = physics.raycast(position[i], travel / length, length,
                                       game::kBulletHittableLayers, physics::QueryTriggers::Ignore);
      hits += hit.has_value();
      if (hit || ++age[i] >= maxAge) {
        position[i] = all[static_cast<std::size_t>(i)].origin;
        age[i] = 0;
      } else {
        position[i] += travel;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kBullets);
  state.counters["hits_per_frame"] =
      benchmark::Counter(static_cast<double>(hits) / static_cast<double>(state.iterations()));
}

}  // namespace

BENCHMARK(BulletFlight_ours)->Name("BulletFlight/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BulletFlight_raw)->Name("BulletFlight/raw")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
