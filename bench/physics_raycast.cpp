// Rays across the arena map (content/maps/arena.json) with 16 walking bots
// in it, each a kinematic capsule and head box that move every frame: through
// the PhysicsSystem the game calls (the map scene's colliders, the step that
// pulls the moved boxes, flush and the mapping of a hit to its component)
// against raw Bullet rayTest on the same shapes, the boxes moved by hand and
// the hit mapped to its box by the object's user pointer. One iteration is
// one frame of 1/60 s and 1,000 rays, a quarter of them aimed at a bot.

#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"
#include "platform/map/map_loader.h"
#include "platform/map/map_scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace {

using zorn::physics::Quaternion;
using zorn::physics::Vector3;

// Both benchmarks take their counts, sizes and poses from the constants here, so a change keeps
// the two sides comparable.
constexpr int kRays = 1000;
constexpr int kBots = 16;
constexpr float kFrame = 1.0f / 60.0f;
// A bot's body: a capsule to the shoulders and a head box (game/bots/BotTemplate.cpp). [m]
constexpr float kBodyRadius = 0.35f;
// Full height with both round caps. The capsule's centre stands at 0.75, so it reaches from 0 to
// 1.5.
constexpr float kBodyHeight = 1.5f;
constexpr float kHeadSize = 0.3f;
// Height of the head's centre. With a size of 0.3 the box spans 1.5 to 1.8 and rests on the
// capsule's top.
constexpr float kHeadHeight = 1.65f;
constexpr float kWalkRadius = 2.0f;

// Loaded on the first call and then shared by both benchmarks, so file reading happens once. It
// stays empty when the load fails, so callers test it before dereferencing.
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

// Bot i walks a circle around its own point; where it stands in frame f.
Vector3 botPosition(int bot, int frame) {
  // The bot number shifts the phase, so the bots are not in step. At 0.05 rad a frame a circle
  // takes about 126 frames, and with radius 2 a bot covers 0.1 m per frame.
  const float angle = 0.05f * static_cast<float>(frame) + static_cast<float>(bot);
  // Centres lie 4 m apart from x = -30 (bot 0) to x = 30 (bot 15), even bots on the row z = -10
  // and odd ones on z = 10.
  const float x = -30.0f + 4.0f * static_cast<float>(bot);
  const float z = bot % 2 == 0 ? -10.0f : 10.0f;
  return {x + kWalkRadius * std::cos(angle), 0.0f, z + kWalkRadius * std::sin(angle)};
}

// Builds the same list on each call, because the generator starts from a fixed seed. Both
// benchmarks therefore cast identical rays.
std::vector<Ray> rays() {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> spread(-40.0f, 40.0f);
  std::uniform_real_distribution<float> height(0.5f, 2.0f);
  std::normal_distribution<float> direction(0.0f, 1.0f);
  std::vector<Ray> result;
  result.reserve(kRays);
  for (int i = 0; i < kRays; ++i) {
    // Braces evaluate their elements from left to right, which fixes the order of the random
    // draws. Parentheses would leave it to the compiler.
    const Vector3 origin{spread(random), height(random), spread(random)};
    // The factor 0.3 flattens the directions, so more rays run along the arena than into floor or
    // sky. The draw is also made for aimed rays, which then overwrite it.
    Vector3 d{direction(random), 0.3f * direction(random), direction(random)};
    // Toward where a bot walks, at chest height.
    if (i % 4 == 0) d = botPosition(i % kBots, 0) + Vector3{0.0f, 1.2f, 0.0f} - origin;
    // Unit length matters: the raw benchmark multiplies the direction by kRange to find the ray's
    // end.
    result.push_back({origin, glm::normalize(d)});
  }
  return result;
}

constexpr float kRange = 100.0f;

void RaycastOurs(benchmark::State& state) {
  if (!arena()) return state.SkipWithError("content/maps/arena.json did not load");
  zorn::engine::World world;
  zorn::engine::World::Scope scope(world);
  {
    zorn::engine::LogCapture quiet;  // map objects no hook builds are plain markers
    // The scene gets its own copy of the map, so the static one that RaycastRaw reads is not
    // shared with this world. Registration comes first because loadScene finds the scene by name.
    zorn::map::registerMapScene(world, std::make_shared<const zorn::map::MapData>(*arena()));
    world.loadScene(arena()->name);
  }
  std::vector<zorn::engine::Ref<zorn::engine::GameObject>> bots;
  for (int i = 0; i < kBots; ++i) {
    zorn::engine::Ref<zorn::engine::GameObject> bot = world.createObject("bot");
    bot->transform().setPosition(botPosition(i, 0));
    zorn::engine::Ref<zorn::engine::GameObject> body = world.createObject("Body", bot);
    // Body and head are children with local offsets, so the timed loop moves the parent alone and
    // both parts follow.
    body->transform().setLocalPosition({0.0f, kBodyHeight * 0.5f, 0.0f});
    auto capsule = body->addComponent<zorn::physics::CapsuleCollider>();
    capsule->radius = kBodyRadius;
    capsule->height = kBodyHeight;
    zorn::engine::Ref<zorn::engine::GameObject> head = world.createObject("Head", bot);
    head->transform().setLocalPosition({0.0f, kHeadHeight, 0.0f});
    head->addComponent<zorn::physics::BoxCollider>()->size = Vector3{kHeadSize};
    for (auto* part : {body.get(), head.get()}) {
      auto rigid = part->addComponent<zorn::physics::Rigidbody>();
      rigid->isKinematic = true;
      rigid->useGravity = false;
    }
    bots.push_back(bot);
  }
  zorn::physics::PhysicsSystem& physics = zorn::physics::PhysicsSystem::of(world);
  // Built before the loop, so generating rays is not timed.
  const std::vector<Ray> all = rays();
  int frame = 0;
  std::int64_t hits = 0;
  std::int64_t botHits = 0;
  for (auto _ : state) {
    // Frame 0 was the setup pose, so the first timed frame is 1, as in RaycastRaw.
    ++frame;
    for (int i = 0; i < kBots; ++i) bots[i]->transform().setPosition(botPosition(i, frame));
    // Steps after the bots have moved and before the rays, so that the queries meet this frame's
    // poses. The step is part of the measured time.
    world.step(kFrame);
    for (const Ray& ray : all) {
      const auto hit = physics.raycast(ray.origin, ray.direction, kRange);
      hits += hit.has_value();
      // A hit with a rigidbody counts as a bot's; the setup above adds rigidbodies to bodies and
      // heads. The test of hit comes first, since a miss has nothing to dereference.
      botHits += hit && hit->rigidbody;
      benchmark::DoNotOptimize(hit);
    }
  }
  // Shares of the rays cast: 1,500 hits in 2 iterations give 1500 / 2000 = 0.75. RaycastRaw
  // reports the same two counters, so a gap between them shows that the two worlds differ.
  state.counters["hit_share"] = static_cast<double>(hits) / (kRays * state.iterations());
  state.counters["bot_share"] = static_cast<double>(botHits) / (kRays * state.iterations());
  state.SetItemsProcessed(state.iterations() * kRays);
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
    // Triangle vertices are already in world space, so meshes keep the identity; a box replaces it
    // with its own pose.
    btTransform transform = btTransform::getIdentity();
    if (shape.kind == zorn::map::ShapeKind::Box) {
      const Quaternion q = shape.orientation();
      transform = btTransform(btQuaternion(q.x, q.y, q.z, q.w),
                              btVector3(shape.position.x, shape.position.y, shape.position.z));
      // Bullet takes half extents: a box of 4 x 2 x 6 is passed as 2, 1, 3.
      shapes.push_back(std::make_unique<btBoxShape>(
          btVector3(shape.size.x / 2, shape.size.y / 2, shape.size.z / 2)));
    } else {
      const zorn::map::TriangleSoup soup = trianglesOf(shape);
      auto mesh = std::make_unique<btTriangleMesh>();
      // The bound admits whole triangles only: with 7 indices i takes 0 and 3, and the last index
      // is dropped. Adding 2 on the left, instead of subtracting it from the unsigned size, also
      // keeps an empty list from wrapping around.
      for (std::size_t i = 0; i + 2 < soup.indices.size(); i += 3) {
        const auto corner = [&](std::size_t k) {
          const Vector3& v = soup.vertices[static_cast<std::size_t>(soup.indices[i + k])];
          return btVector3(v.x, v.y, v.z);
        };
        mesh->addTriangle(corner(0), corner(1), corner(2));
      }
      // The constructor builds the bounding volume tree, so the triangles must be in the mesh by
      // now. The flag turns on quantised bounds.
      shapes.push_back(std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true));
      // The shape refers to this mesh and does not copy it, so the mesh has to stay alive while
      // rays are cast. Moving the unique_ptr leaves its address unchanged.
      meshes.push_back(std::move(mesh));
    }
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(shapes.back().get());
    object->setWorldTransform(transform);
    // Shape and transform are set first because the broadphase entry is computed from them here.
    world.addCollisionObject(object.get());
    objects.push_back(std::move(object));
  }
  // The bots' boxes, moved by hand every frame; a user pointer marks a bot part.
  static int botPart = 1;
  // Bullet's capsule height leaves out the caps: 1.5 - 2 * 0.35 = 0.8. All bots share this one
  // shape and the head box.
  auto body = std::make_unique<btCapsuleShape>(kBodyRadius, kBodyHeight - 2.0f * kBodyRadius);
  auto head = std::make_unique<btBoxShape>(btVector3(kHeadSize, kHeadSize, kHeadSize) * 0.5f);
  std::vector<std::unique_ptr<btCollisionObject>> parts;
  // Two objects per bot, body at the even index and head at the odd one: bot 3 owns 6 and 7.
  // moveBots relies on this order.
  for (int i = 0; i < kBots * 2; ++i) {
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(i % 2 == 0 ? static_cast<btCollisionShape*>(body.get()) : head.get());
    object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    // Map objects keep Bullet's default null pointer, so any non-null value tells a bot part
    // apart.
    object->setUserPointer(&botPart);
    world.addCollisionObject(object.get());
    parts.push_back(std::move(object));
  }
  const auto moveBots = [&](int frame) {
    for (int i = 0; i < kBots; ++i) {
      const Vector3 at = botPosition(i, frame);
      const float heights[2] = {kBodyHeight * 0.5f, kHeadHeight};
      for (int part = 0; part < 2; ++part) {
        btCollisionObject& object = *parts[static_cast<std::size_t>(i * 2 + part)];
        object.setWorldTransform(
            btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y + heights[part], at.z)));
        // Setting the transform does not touch the broadphase. Without this call rayTest would
        // look for the part at its old bounds.
        world.updateSingleAabb(&object);
      }
    }
  };
  moveBots(0);
  world.updateAabbs();
  const std::vector<Ray> all = rays();
  int frame = 0;
  std::int64_t hits = 0;
  std::int64_t botHits = 0;
  for (auto _ : state) {
    moveBots(++frame);
    for (const Ray& ray : all) {
      const btVector3 from(ray.origin.x, ray.origin.y, ray.origin.z);
      const Vector3 end = ray.origin + ray.direction * kRange;
      const btVector3 to(end.x, end.y, end.z);
      // Made anew for each ray, since it carries the closest fraction found so far and a reused
      // one would reject farther hits of the next ray.
      btCollisionWorld::ClosestRayResultCallback callback(from, to);
      world.rayTest(from, to, callback);
      hits += callback.hasHit();
      // On a miss m_collisionObject is null, so hasHit has to be tested first.
      botHits += callback.hasHit() && callback.m_collisionObject->getUserPointer() != nullptr;
      benchmark::DoNotOptimize(callback.m_hitPointWorld);
    }
  }
  state.counters["hit_share"] = static_cast<double>(hits) / (kRays * state.iterations());
  state.counters["bot_share"] = static_cast<double>(botHits) / (kRays * state.iterations());
  state.SetItemsProcessed(state.iterations() * kRays);
}

}  // namespace

BENCHMARK(RaycastOurs)->Name("Raycast/ours");
BENCHMARK(RaycastRaw)->Name("Raycast/raw");

BENCHMARK_MAIN();
