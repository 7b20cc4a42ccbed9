// 100,000 rays against an arena-sized static scene: through PhysicsWorld
// (layer mask, trigger filter, hit record) and through raw Bullet rayTest on
// the same boxes.

#include "platform/physics/physics_world.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using zorn::physics::Quaternion;
using zorn::physics::Vector3;

constexpr int kRays = 100000;

struct Block {
  Vector3 position;
  Vector3 size;
  Quaternion rotation;
};

// An arena of about 120 x 120 m: a floor, outer walls, buildings with
// floors, crates, and ramps tilted up to 35 degrees.
std::vector<Block> arena() {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const Quaternion flat{1, 0, 0, 0};
  std::vector<Block> blocks;
  blocks.push_back({{0, -0.5f, 0}, {120, 1, 120}, flat});
  for (int side = 0; side < 4; ++side) {
    const bool alongX = side % 2 == 0;
    const float offset = side < 2 ? 60.0f : -60.0f;
    blocks.push_back({alongX ? Vector3{0, 4, offset} : Vector3{offset, 4, 0},
                      alongX ? Vector3{120, 8, 1} : Vector3{1, 8, 120}, flat});
  }
  for (int gx = -2; gx <= 2; ++gx) {
    for (int gz = -2; gz <= 2; ++gz) {
      const Vector3 base{gx * 22.0f, 0.0f, gz * 22.0f};
      const float height = 3.0f + 6.0f * unit(random);
      blocks.push_back({base + Vector3{0, height / 2, 0}, {8, height, 8}, flat});
      blocks.push_back({base + Vector3{0, height + 0.1f, 0}, {9, 0.2f, 9}, flat});
      for (int crate = 0; crate < 8; ++crate) {
        const Vector3 at{base.x + 6 + 8 * unit(random), 0.6f, base.z - 8 + 16 * unit(random)};
        const Quaternion turn = zorn::engine::quat::euler(0, 90 * unit(random), 0);
        blocks.push_back({at, {1.2f, 1.2f, 1.2f}, turn});
      }
      const Quaternion tilt = zorn::engine::quat::euler(-35 * unit(random), 90 * unit(random), 0);
      blocks.push_back({base + Vector3{-8, 1, 6}, {3, 0.3f, 8}, tilt});
    }
  }
  return blocks;
}

struct Ray {
  Vector3 origin;
  Vector3 direction;
};

std::vector<Ray> rays() {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> spread(-55.0f, 55.0f);
  std::uniform_real_distribution<float> height(0.5f, 2.0f);
  std::normal_distribution<float> direction(0.0f, 1.0f);
  std::vector<Ray> result;
  result.reserve(kRays);
  for (int i = 0; i < kRays; ++i) {
    Vector3 d{direction(random), 0.3f * direction(random), direction(random)};
    result.push_back({{spread(random), height(random), spread(random)}, glm::normalize(d)});
  }
  return result;
}

constexpr float kRange = 100.0f;

void RaycastOurs(benchmark::State& state) {
  zorn::physics::PhysicsWorld world;
  for (const Block& block : arena()) {
    zorn::physics::ColliderDesc desc;
    desc.size = block.size;
    desc.pose = {block.position, block.rotation};
    world.addCollider(desc);
  }
  const std::vector<Ray> all = rays();
  int hits = 0;
  for (auto _ : state) {
    for (const Ray& ray : all) {
      const auto hit = world.raycast(ray.origin, ray.direction, kRange);
      hits += hit.has_value();
      benchmark::DoNotOptimize(hit);
    }
  }
  state.counters["hit_share"] = static_cast<double>(hits) / (kRays * state.iterations());
}

void RaycastRaw(benchmark::State& state) {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher(&configuration);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &configuration);
  std::vector<std::unique_ptr<btBoxShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  for (const Block& block : arena()) {
    shapes.push_back(std::make_unique<btBoxShape>(
        btVector3(block.size.x / 2, block.size.y / 2, block.size.z / 2)));
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(shapes.back().get());
    const Quaternion& q = block.rotation;
    object->setWorldTransform(
        btTransform(btQuaternion(q.x, q.y, q.z, q.w),
                    btVector3(block.position.x, block.position.y, block.position.z)));
    world.addCollisionObject(object.get());
    objects.push_back(std::move(object));
  }
  world.updateAabbs();
  const std::vector<Ray> all = rays();
  int hits = 0;
  for (auto _ : state) {
    for (const Ray& ray : all) {
      const btVector3 from(ray.origin.x, ray.origin.y, ray.origin.z);
      const Vector3 end = ray.origin + ray.direction * kRange;
      const btVector3 to(end.x, end.y, end.z);
      btCollisionWorld::ClosestRayResultCallback callback(from, to);
      world.rayTest(from, to, callback);
      hits += callback.hasHit();
      benchmark::DoNotOptimize(callback.m_hitPointWorld);
    }
  }
  state.counters["hit_share"] = static_cast<double>(hits) / (kRays * state.iterations());
}

}  // namespace

BENCHMARK(RaycastOurs)->Name("Raycast/ours");
BENCHMARK(RaycastRaw)->Name("Raycast/raw");

BENCHMARK_MAIN();
