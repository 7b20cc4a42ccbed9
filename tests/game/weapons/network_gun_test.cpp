// Third-person weapons of remote players, over the loopback relay with
// latency: a shooter, a viewer whose copy of the shooter replays the shots,
// and a target standing in the line of fire. Each world has the map, the
// object pool with the bullet rings and armed players (first-person guns,
// their manager, third-person models).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/config/ks_GameData.h"
#include "game/core/ks_ObjectPooling.h"
#include "game/core/ks_UpdateManager.h"
#include "game/match/ks_NexoCallbacks.h"
#include "game/player/MapParts.h"
#include "game/player/PlayerAssembly.h"
#include "game/player/ks_BodyPart.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "game/player/ks_PlayerSync.h"
#include "game/weapons/BulletTemplates.h"
#include "game/weapons/WeaponInput.h"
#include "game/weapons/WeaponModel.h"
#include "game/weapons/WeaponParts.h"
#include "game/weapons/ks_Bullet.h"
#include "game/weapons/ks_Gun.h"
#include "game/weapons/ks_GunManager.h"
#include "game/weapons/ks_NetworkGun.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/game_object.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/resources.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/map/map_loader.h"
#include "platform/map/map_scene.h"
#include "platform/net/network_system.h"
#include "platform/net/network_view_component.h"
#include "platform/physics/rigidbody.h"
#include "tests/platform/net/net_harness.h"

namespace zorn::game::testing {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Ref;
using engine::Vector3;

constexpr double kReplayFrame = 1.0 / 60.0;
// Weapon table ids of the content's game data.
constexpr int kGrenadeId = 2;
// Has no model linked to a throw: the tests use the knife as the gun that must refuse grenade
// calls and must sound without producing a bullet.
constexpr int kKnifeId = 3;
constexpr int kShotgunId = 5;
constexpr int kPistolId = 1;

// Stands in for a thrown grenade and keeps a copy of each settings struct it is given, so a test
// can check both the values and that SetUp ran exactly once.
struct RecordingProjectile : IProjectile {
  std::vector<ks_BulletSettings> setUps;
  void SetUp(const ks_BulletSettings& settings) override { setUps.push_back(settings); }
};

// Swallows the animation calls that the sync makes. The cacheWeaponType read by the last test is
// inherited from the interface, so no override is needed to record it.
struct RecordingAnimation : IPlayerSyncAnimation {
  void SetRemoteInputs(PlayerState, bool, Vector3, int) override {}
  void SetGunType(int) override {}
  void PlayFire(std::string_view) override {}
  void OnGetHit() override {}
};

// Builder behind the "ArmedPlayer" template. Each peer registers it in its own world, so a spawned
// player and its copies elsewhere have the same hierarchy and the tests can look up the same guns
// on either side.
void buildArmedPlayer(GameObject& root) {
  AssemblePlayer(root);
  AddPlayerBody(root);
  root.addComponent<RecordingAnimation>();
  Ref<GameObject> weapons = AddWeaponRoot(root);
  std::vector<Ref<ks_Gun>> guns;
  for (int id : {kShotgunId, kPistolId, kGrenadeId, kKnifeId})
    guns.push_back(AddGun(*weapons, id, [id](ks_Gun& gun) {
      // The sound name carries the weapon id, so "shot_5" proves that a replay used the shotgun's
      // own settings and not those of another gun.
      gun.FireSound = "shot_" + std::to_string(id);
      // Speed 150 and spread 3 are set on the first-person gun only. The tests expect them back on
      // the replicas, which shows that a model reads them through LocalGun.
      gun.bulletSpeed = 150.0f;
      gun.maxSpread = 3.0f;
      gun.grenade = "TestGrenade";
    }));
  Ref<ks_GunManager> manager = AddGunManager(*weapons);
  // Every class starts with the shotgun in hand.
  for (ks_GunManager::PlayerClassLoadOut* loadout :
       {&manager->m_AssaultClass, &manager->m_ReconClass, &manager->m_SupportClass,
        &manager->m_EngineerClass})
    *loadout = {kShotgunId, kPistolId, kKnifeId, kGrenadeId};
  Ref<GameObject> models = root.world().createObject("NetGuns", root.ref());
  // One third-person model per gun. The guns were collected above because each model needs a
  // reference to its first-person counterpart.
  for (const Ref<ks_Gun>& gun : guns) {
    Ref<GameObject> object = root.world().createObject("TPV " + std::to_string(gun->GunID), models);
    Ref<ks_NetworkGun> model = object->addComponent<ks_NetworkGun>();
    model->LocalGun = gun;
    model->Bullet = "TestGrenade";
    Ref<GameObject> flash = root.world().createObject("Flash", object);
    // The flash starts switched off, so a model does not show it merely by being built.
    flash->setActive(false);
    model->MuzzleFlash = flash;
    // Only the grenade's model gets an object in the hand to hide. The other models leave
    // DesactiveOnOffAmmo empty.
    if (gun->GunID == kGrenadeId) {
      Ref<GameObject> inHand = root.world().createObject("InHand", object);
      model->DesactiveOnOffAmmo = inHand;
    }
  }
  // A model whose first-person gun was never linked.
  root.world().createObject("TPV broken", models)->addComponent<ks_NetworkGun>();
}

std::shared_ptr<const map::MapData> rangeMap() {
  // The lambda runs on the first call only, so the map file is parsed once and every world of
  // every test shares the same data. It is const because no world may change it for the others.
  static const std::shared_ptr<const map::MapData> loaded = [] {
    map::MapLoadResult result =
        map::loadMap(zorn::engine::Resources::defaultRoot() / "maps" / "test.json");
    EXPECT_TRUE(result.ok()) << result.error.message();
    return std::make_shared<const map::MapData>(std::move(*result.map));
  }();
  return loaded;
}

// One client of the test: its world, its connection and the player it spawned. The world is owned
// here, while net points at a client that the harness owns.
struct GunPeer {
  std::unique_ptr<engine::World> world;
  net::testing::TestClient* net = nullptr;
  Ref<GameObject> own;
};

class NetworkGunTest : public ::testing::Test {
 protected:
  // The order of joining matters: the first peer creates the room and the later ones join it by
  // name, so the room has to exist before the second call.
  NetworkGunTest() {
    shooter = join("shooter");
    viewer = join("viewer");
    target = join("target");
  }

  // Builds a complete client and leaves it in the room. The world sits behind a unique_ptr, so its
  // address stays the same when the finished peer is moved into its member.
  GunPeer join(const std::string& name) {
    GunPeer peer;
    peer.net = &h.addClient(name);
    // Every world reads the harness clock, which keeps the three clients and the relay on one time
    // line.
    peer.world = std::make_unique<engine::World>(engine::WorldOptions{name, &h.clock});
    engine::World& w = *peer.world;
    engine::World::Scope scope(w);
    w.setLocal(std::make_unique<engine::Resources>(zorn::engine::Resources::defaultRoot()));
    w.setLocal(std::make_unique<engine::KeyValueStore>(std::filesystem::path()));
    // A fixed seed makes the random draws of each world the same from run to run.
    w.local<engine::Random>().seed(5);
    w.createObject("UpdateManager")->addComponent<ks_UpdateManager>();
    map::MapSceneOptions options;
    AddPlayerMapHooks(options);
    map::buildMapScene(w, *rangeMap(), options, nullptr);
    net::NetworkSystem::install(w, *peer.net->client);
    w.createObject("Callbacks")->addComponent<ks_NexoCallbacks>();
    RegisterBulletTemplates(w);
    w.registerTemplate("TestGrenade", [](GameObject& root) {
      root.addComponent<physics::Rigidbody>();
      root.addComponent<RecordingProjectile>();
    });
    Ref<GameObject> pool = w.createObject("Pool");
    // The pool stays inactive until its rings are assigned. Switched on earlier, the component
    // could start with an empty list and have no bullets to hand out.
    pool->setActive(false);
    pool->addComponent<ks_ObjectPooling>()->RegistreOnStart = BulletPoolRings();
    pool->setActive(true);
    w.registerTemplate("ArmedPlayer", buildArmedPlayer);
    net::NetworkClient& client = *peer.net->client;
    client.connect();
    // Lets the connection complete over the delayed relay before a room is requested. The peer is
    // passed in because it is not yet one of the fixture's members and would otherwise not be
    // stepped.
    runAll(0.3, &peer);
    if (first_) {
      net::RoomOptions room;
      room.name = "r";
      room.properties = {{"GameMode", "FFA"}};
      client.createRoom(room);
      first_ = false;
    } else {
      client.joinRoom("r");
    }
    runAll(0.3, &peer);
    EXPECT_TRUE(client.inRoom()) << name;
    return peer;
  }

  // Advances the harness and steps each world once per frame. While the constructor runs, the
  // members that have not joined yet have no world and are skipped.
  void runAll(double seconds, GunPeer* joining = nullptr) {
    h.runFrames(seconds, [&](double dt) {
      for (GunPeer* p : {&shooter, &viewer, &target})
        if (p->world) p->world->step(dt);
      // A joining peer is stepped here only if it is not one of the three members, since those
      // were stepped by the loop above and would otherwise move twice per frame.
      if (joining != nullptr && joining->world && joining != &shooter && joining != &viewer &&
          joining != &target)
        joining->world->step(dt);
    });
  }
  void run(double seconds) { runAll(seconds); }

  // The shooter looks along +Z at the target 6 m ahead; the map's wall is behind it.
  void spawnAll() {
    spawn(shooter, Vector3{0.0f, 1.05f, 0.0f});
    spawn(target, Vector3{0.0f, 1.05f, 6.0f});
    // The viewer stands 7 m to the side, out of the line between shooter and target, so no pellet
    // can reach it.
    spawn(viewer, Vector3{7.0f, 1.05f, 0.0f});
    // Past the spawn protection, so a real hit would count.
    run(4.0);
    // The copy can be looked up only after the run above, because the spawn first has to travel
    // through the relay to the viewer.
    shooterCopy = copyOf(shooter, viewer);
    ASSERT_TRUE(shooterCopy);
  }
  // The new player is stored in the peer rather than returned, because the ASSERT macros work only
  // in functions that return void.
  void spawn(GunPeer& peer, Vector3 at) {
    engine::World::Scope scope(*peer.world);
    peer.own =
        net::NetworkSystem::of(*peer.world)->instantiate("ArmedPlayer", at, engine::quat::identity);
    ASSERT_TRUE(peer.own);
  }
  // `whose` player as `in` sees it.
  static Ref<GameObject> copyOf(GunPeer& whose, GunPeer& in) {
    // The view id is the same on every client, so the owner's id finds the matching object in
    // another world. The result is empty if that world has no such object.
    return net::NetworkSystem::of(*in.world)->objectOf(
        whose.own->getComponent<net::NetworkViewComponent>()->viewId());
  }
  // Finds the model by the id of its linked gun. Inactive children are searched too, because a
  // weapon that is not in hand has its model switched off. Models without a gun are passed over.
  static Ref<ks_NetworkGun> model(const Ref<GameObject>& player, int id) {
    for (const Ref<ks_NetworkGun>& gun : player->getComponentsInChildren<ks_NetworkGun>(true))
      if (gun->LocalGun && gun->LocalGun->GunID == id) return gun;
    return {};
  }
  static Ref<ks_NetworkGun> brokenModel(const Ref<GameObject>& player) {
    for (const Ref<ks_NetworkGun>& gun : player->getComponentsInChildren<ks_NetworkGun>(true))
      if (!gun->LocalGun) return gun;
    return {};
  }
  // The target's health on every client.
  std::vector<float> targetHealth() {
    // A client without a copy of the target adds no entry. Comparing with three values therefore
    // fails on a missing player as well as on lost health.
    std::vector<float> health;
    if (!target.own) return health;  // died and left
    for (GunPeer* p : {&shooter, &viewer, &target})
      if (Ref<GameObject> copy = copyOf(target, *p))
        health.push_back(copy->getComponent<ks_PlayerDamageManager>()->health);
    return health;
  }
  // Collects the bullets marked as network replays. Inactive ones are included, so a bullet that
  // has already been spent still counts.
  static std::vector<Ref<ks_Bullet>> replicas(engine::World& world) {
    std::vector<Ref<ks_Bullet>> found;
    for (const Ref<ks_Bullet>& bullet : world.findObjectsOfType<ks_Bullet>(true))
      if (bullet->isNetwork) found.push_back(bullet);
    return found;
  }

  // Declared before the peers and so destroyed after them: their worlds use its clock and their
  // connections belong to it.
  net::testing::Harness h{{0.03, 0.01, 0.0}, 3};
  engine::LogCapture& logs = h.log;
  bool first_ = true;
  GunPeer shooter;
  GunPeer viewer;
  GunPeer target;
  Ref<GameObject> shooterCopy;
};

// Feeds ten shots straight into the owner's sync, bypassing the gun, and checks what the viewer's
// copy makes of them.
TEST_F(NetworkGunTest, ShotgunBurstGivesTenReplicaBulletsThatHurtNobody) {
  spawnAll();
  ks_PlayerSync& sync = *shooter.own->getComponent<ks_PlayerSync>();
  Ref<ks_NetworkGun> shown = model(shooterCopy, kShotgunId);
  ASSERT_TRUE(shown);
  ASSERT_TRUE(shown->gameObject().activeSelf());
  // Sounds are compared as a difference, so anything the model played while spawning does not
  // matter.
  const int soundsBefore = shown->Source->oneShotCount();
  // Chest height of the target, straight ahead, no spread: every pellet lands.
  for (int pellet = 0; pellet < 10; ++pellet)
    sync.IsFire(GunType::Shotgun, 0.0f, Vector3{0.0f, 1.4f, 0.6f}, engine::quat::identity);
  // From z = 0.6 to the target at z = 6 is 5.4 m, about 0.036 s at speed 150. Half a second covers
  // that and the delay of the relay.
  run(0.5);
  EXPECT_EQ(shown->ReplayedBullets, 10);
  EXPECT_EQ(shown->Source->oneShotCount() - soundsBefore, 10);
  EXPECT_EQ(shown->Source->lastOneShot(), "shot_5");
  std::vector<Ref<ks_Bullet>> spent = replicas(*viewer.world);
  ASSERT_EQ(spent.size(), 10u);
  for (const Ref<ks_Bullet>& bullet : spent) {
    // The hit matters: zero damage on a bullet that never struck anything would prove little.
    EXPECT_TRUE(bullet->hasHit);
    EXPECT_EQ(bullet->damage, 0.0f);
    EXPECT_EQ(bullet->impactForce, 0.0f);
    EXPECT_EQ(bullet->speed, 150.0f);
    EXPECT_EQ(bullet->maxInaccuracy, 3.0f);
  }
  // Gives a wrongly sent damage message time to reach all three clients before their health is
  // compared.
  run(1.0);
  EXPECT_EQ(targetHealth(), (std::vector<float>{100.0f, 100.0f, 100.0f}));
  // Nothing was replayed where the shot was fired.
  EXPECT_TRUE(replicas(*shooter.world).empty());
}

// Covers the whole path: trigger, first-person gun, sync, relay, and the model on the viewer's
// copy.
TEST_F(NetworkGunTest, TheShootersGunFiresThroughTheSyncIntoTheCopy) {
  spawnAll();
  // Turn away from the target: the real pellets must not hit anyone here.
  shooter.own->transform().setRotation(engine::quat::euler(0.0f, 180.0f, 0.0f));
  Ref<ks_Gun> shotgun =
      shooter.own->getComponentInChildren<ks_GunManager>(true)->GetCurrentWeapon();
  ASSERT_TRUE(shotgun);
  ASSERT_EQ(shotgun->GunID, kShotgunId);
  run(2.0);
  // The trigger is held for a single frame and then released, so one shot is fired. A second one
  // would double the pellet count expected below.
  shooter.world->local<WeaponInput>().PressFire();
  run(kReplayFrame);
  shooter.world->local<WeaponInput>().ReleaseFire();
  run(0.5);
  EXPECT_EQ(model(shooterCopy, kShotgunId)->ReplayedBullets, shotgun->pelletsPerShot);
  // No call was turned down by the copy, so the count above is not just what was left after
  // refusals.
  EXPECT_EQ(shooterCopy->getComponent<ks_PlayerSync>()->RefusedCalls(), 0);
}

TEST_F(NetworkGunTest, ThrowReplayMakesAHarmlessProjectileAndTheHandGrenadeHides) {
  spawnAll();
  Ref<ks_NetworkGun> grenade = model(shooterCopy, kGrenadeId);
  ASSERT_TRUE(grenade);
  // The model is called directly, without the network, so the viewer's world must be the current
  // one while the projectile is created.
  engine::World::Scope scope(*viewer.world);
  grenade->GrenadeFire(0.5f, Vector3{0.0f, 2.0f, 0.0f}, engine::quat::identity,
                       Vector3{0.0f, 4.0f, 0.0f});
  std::vector<Ref<RecordingProjectile>> thrown =
      viewer.world->findObjectsOfType<RecordingProjectile>(true);
  ASSERT_EQ(thrown.size(), 1u);
  ASSERT_EQ(thrown[0]->setUps.size(), 1u);
  const ks_BulletSettings& shot = thrown[0]->setUps[0];
  EXPECT_TRUE(shot.isNetwork);
  EXPECT_EQ(shot.Damage, 0.0f);
  // The spread comes from the call, whereas the maximum spread and the speed below come from the
  // linked gun.
  EXPECT_EQ(shot.Spread, 0.5f);
  EXPECT_EQ(shot.MaxSpread, 3.0f);
  EXPECT_EQ(shot.Speed, 150.0f);
  // The settings hold the position of the player's copy, not the (0, 2, 0) passed to GrenadeFire.
  EXPECT_EQ(shot.Position, shooterCopy->transform().position());
  // The spin shows on the body after the physics has stepped. The tolerance below allows for a
  // small change during those frames.
  run(2 * kReplayFrame);
  EXPECT_NEAR(thrown[0]->getComponent<physics::Rigidbody>()->angularVelocity().y, 4.0f, 0.2f);
  EXPECT_EQ(grenade->Source->lastOneShot(), "shot_2");

  // Despite the name, the argument is the wanted state: false hides the grenade in the hand and
  // true shows it again.
  grenade->DesactiveGrenade(false);
  EXPECT_FALSE(grenade->DesactiveOnOffAmmo->activeSelf());
  grenade->DesactiveGrenade(true);
  EXPECT_TRUE(grenade->DesactiveOnOffAmmo->activeSelf());
  model(shooterCopy, kKnifeId)->DesactiveGrenade(false);
  EXPECT_TRUE(logs.contains("Gun type is not grenade, can't desactive it: Knife"));

  Ref<ks_NetworkGun> knife = model(shooterCopy, kKnifeId);
  const int sounds = knife->Source->oneShotCount();
  knife->KnifeFire();
  EXPECT_EQ(knife->Source->oneShotCount(), sounds + 1);
  EXPECT_EQ(knife->ReplayedBullets, 0);
}

TEST_F(NetworkGunTest, AModelWithoutItsGunOnlyFlashesAndNamesItself) {
  spawnAll();
  Ref<ks_NetworkGun> broken = brokenModel(shooterCopy);
  ASSERT_TRUE(broken);
  engine::World::Scope scope(*viewer.world);
  const ks_GunInfo& info = broken->Info();
  // Compares addresses, so the fallback must be the first entry of the weapon table itself and not
  // a copy of it.
  EXPECT_EQ(&info, &ks_GameData::Instance()->AllWeapons.front());
  EXPECT_TRUE(logs.contains("This tpv weapon: TPV broken has not been defined!"));
  // All three kinds of attack are tried, because each has to cope with the missing gun. The
  // counters, the sounds and the bullets below must stay at zero.
  broken->Fire(0.0f, Vector3{0.0f, 1.4f, 0.6f}, engine::quat::identity);
  broken->GrenadeFire(0.0f, Vector3{0.0f}, engine::quat::identity, Vector3{0.0f});
  broken->KnifeFire();
  EXPECT_EQ(broken->ReplayedBullets, 0);
  EXPECT_EQ(broken->ReplayedThrows, 0);
  EXPECT_EQ(broken->Source->oneShotCount(), 0);
  EXPECT_EQ(broken->GetWeaponID(), -1);
  EXPECT_TRUE(replicas(*viewer.world).empty());
}

TEST_F(NetworkGunTest, ShowingAModelSetsTheBodysWeaponTypeAtOnce) {
  spawnAll();
  RecordingAnimation& body = *shooterCopy->getComponent<RecordingAnimation>();
  // The shotgun is first in every loadout, so its type is already set when the copy appears. This
  // gives the later change to the knife something to differ from.
  EXPECT_EQ(body.cacheWeaponType, static_cast<int>(GunType::Shotgun));
  Ref<ks_NetworkGun> knife = model(shooterCopy, kKnifeId);
  engine::World::Scope scope(*viewer.world);
  // No frame runs between this and the check, so activating the object must itself set the type.
  knife->gameObject().setActive(true);
  EXPECT_EQ(body.cacheWeaponType, static_cast<int>(GunType::Knife));
}

}  // namespace
}  // namespace zorn::game::testing
