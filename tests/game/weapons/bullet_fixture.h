#pragma once

// A small shooting range: the dispatcher, physics, an object pool with the
// bullet and effect rings, and helpers to build targets and fire shots. The
// world runs on the relay harness's fake clock, so a test can put the shooter
// in a room (game mode, team) when the rule under test reads them.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/config/ks_GameData.h"
#include "game/core/ks_ObjectPooling.h"
#include "game/core/ks_UpdateManager.h"
#include "game/weapons/BulletTemplates.h"
#include "game/weapons/DecalDestroyer.h"
#include "game/weapons/ks_Bullet.h"
#include "platform/engine/random.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"
#include "platform/net/network_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "tests/platform/net/net_harness.h"

namespace zorn::game::testing {

using engine::GameObject;
using engine::Quaternion;
using engine::Ref;
using engine::Vector3;

inline constexpr double kBulletFrame = 1.0 / 60.0;

inline ks_BulletSettings Shot(float speed = 200.0f, float damage = 30.0f) {
  ks_BulletSettings shot;
  shot.WeaponName = "M4";
  shot.Damage = damage;
  shot.Position = Vector3{0.0f, 1.0f, -2.0f};
  shot.ImpactForce = 50.0f;
  shot.Speed = speed;
  shot.WeaponID = 3;
  return shot;
}

class BulletRange : public ::testing::Test {
 protected:
  explicit BulletRange(std::vector<ks_ObjectPooling::PreRegister> rings = BulletPoolRings())
      : world(engine::WorldOptions{"range", &h.clock}), scope(world) {
    world.setLocal(std::make_unique<engine::Resources>(zorn::engine::Resources::defaultRoot()));
    world.createObject("UpdateManager")->addComponent<ks_UpdateManager>();
    world.local<engine::Random>().seed(7);
    RegisterBulletTemplates(world);
    Ref<GameObject> object = world.createObject("Pool");
    object->setActive(false);
    pool = object->addComponent<ks_ObjectPooling>();
    pool->RegistreOnStart = std::move(rings);
    object->setActive(true);
  }

  // A box collider centred at `at`, tagged.
  Ref<GameObject> Box(const std::string& name, std::string tag, Vector3 at, Vector3 size) {
    Ref<GameObject> object = world.createObject(name);
    object->setTag(std::move(tag));
    object->transform().setPosition(at);
    object->addComponent<physics::BoxCollider>()->size = size;
    return object;
  }
  // A 10 x 10 m wall whose front face is `distance` m ahead of the muzzle.
  Ref<GameObject> Wall(std::string tag = "Untagged", float distance = 100.0f) {
    return Box("Wall", std::move(tag), {0.0f, 1.0f, distance + 0.5f}, {10.0f, 10.0f, 1.0f});
  }

  // Takes a bullet from the pool at the muzzle, aimed along +Z unless told.
  Ref<ks_Bullet> Fire(const ks_BulletSettings& shot = Shot(),
                      Quaternion aim = engine::quat::identity) {
    Ref<GameObject> object = pool->Instantiate("bullet", kMuzzle, aim);
    if (!object) return {};
    Ref<ks_Bullet> bullet = object->getComponent<ks_Bullet>();
    bullet->SetUp(shot);
    return bullet;
  }

  void Run(double seconds) {
    for (double t = 0.0; t < seconds - 1e-9; t += kBulletFrame) {
      h.clock.advance(kBulletFrame);
      h.server.service();
      world.step(kBulletFrame);
    }
  }

  // The shooter joins a room of that mode on that team; its nickname is "Shooter".
  void Online(GameMode mode, Team team) {
    net::RoomOptions options;
    options.properties = {{"GameMode", std::string(GameModeName(mode))}};
    client = h.inRoom("Shooter", "range", options).client.get();
    client->setLocalPlayerProperties({{"Team", std::string(TeamName(team))}});
    h.run(0.2);
    net::NetworkSystem::install(world, *client);
  }

  // The ring of that pool name; its members, in turn order.
  const std::vector<Ref<GameObject>>& Members(std::string_view ring) const {
    for (const auto& entry : pool->PoolObjectList)
      if (entry.Name == ring) return entry.PoolList;
    static const std::vector<Ref<GameObject>> none;
    ADD_FAILURE() << "no ring " << ring;
    return none;
  }
  std::vector<Ref<GameObject>> Showing(std::string_view ring) const {
    std::vector<Ref<GameObject>> active;
    for (const Ref<GameObject>& member : Members(ring))
      if (member && member->activeSelf()) active.push_back(member);
    return active;
  }
  std::size_t ShowingEffects() const {
    std::size_t count = 0;
    for (const char* ring : {"decal", "decalw", "decalc", "decalm", "decals", "decalwt", "blood"})
      count += Showing(ring).size();
    return count;
  }

  ks_GameData& Data() { return *ks_GameData::Instance(); }

  static inline const Vector3 kMuzzle{0.0f, 1.0f, 0.0f};

  net::testing::Harness h;
  engine::World world;
  engine::World::Scope scope;
  Ref<ks_ObjectPooling> pool;
  net::NetworkClient* client = nullptr;
};

}  // namespace zorn::game::testing
