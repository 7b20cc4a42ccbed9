// 100,000 rays against the arena map (content/maps/arena.json): through
// PhysicsWorld (layer mask, trigger filter, hit record) and through raw
// Bullet rayTest on the same shapes.

#include "platform/engine/resources.h"
#include "platform/map/map_loader.h"
#include "platform/physics/physics_world.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace {

using zorn::physics::Quaternion;
using zorn::physics::Vector3;

constexpr int kRays = 100000;

const std::optional<zorn::map::MapData>& arena() {
  static const std::optional<zorn::map::MapData> map =
      zorn::map::loadMap(zorn::engine::Resources::defaultRoot() / "maps" / "arena.json").map;
  return map;
}

// Ramps and meshes go in as world-space triangles; boxes as boxes.
zorn::map::TriangleSoup trianglesOf(const zorn::map::Shape& shape) {
  zorn::map::TriangleSoup soup;
  shape.appendTriangles(soup);
  return soup;
}

struct Ray {
  Vector3 origin;
  Vector3 direction;
};

std::vector<Ray> rays() {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> spread(-40.0f, 40.0f);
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
  if (!arena()) return state.SkipWithError("content/maps/arena.json did not load");
  zorn::physics::PhysicsWorld world;
  for (const zorn::map::Shape& shape : arena()->shapes) {
    if (!shape.solid) continue;
    zorn::physics::ColliderDesc desc;
    if (shape.kind == zorn::map::ShapeKind::Box) {
      desc.size = shape.size;
      desc.pose = {shape.position, shape.orientation()};
    } else {
      const zorn::map::TriangleSoup soup = trianglesOf(shape);
      desc.shape = zorn::physics::ShapeKind::Mesh;
      desc.mesh.vertices = soup.vertices;
      desc.mesh.indices.assign(soup.indices.begin(), soup.indices.end());
    }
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
  if (!arena()) return state.SkipWithError("content/maps/arena.json did not load");
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher(&configuration);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &configuration);
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btTriangleMesh>> meshes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  for (const zorn::map::Shape& shape : arena()->shapes) {
    if (!shape.solid) continue;
    btTransform transform = btTransform::getIdentity();
    if (shape.kind == zorn::map::ShapeKind::Box) {
      const Quaternion q = shape.orientation();
      transform = btTransform(btQuaternion(q.x, q.y, q.z, q.w),
                              btVector3(shape.position.x, shape.position.y, shape.position.z));
      shapes.push_back(std::make_unique<btBoxShape>(
          btVector3(shape.size.x / 2, shape.size.y / 2, shape.size.z / 2)));
    } else {
      const zorn::map::TriangleSoup soup = trianglesOf(shape);
      auto mesh = std::make_unique<btTriangleMesh>();
      for (std::size_t i = 0; i + 2 < soup.indices.size(); i += 3) {
        const auto corner = [&](std::size_t k) {
          const Vector3& v = soup.vertices[static_cast<std::size_t>(soup.indices[i + k])];
          return btVector3(v.x, v.y, v.z);
        };
        mesh->addTriangle(corner(0), corner(1), corner(2));
      }
      shapes.push_back(std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true));
      meshes.push_back(std::move(mesh));
    }
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(shapes.back().get());
    object->setWorldTransform(transform);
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
