#pragma once

#include "tests/game/frame_step.h"

// One offline client world with a player object carrying a weapon root and
// guns, a test weapon table, an object pool whose rings count the bullets and
// blood taken, and recording stand-ins for the weapon sync, crosshair, HUD,
// loadout strip and pick-up manager. Stepped on the world's own fake clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/config/ks_GameData.h"
#include "game/core/ks_EventHandler.h"
#include "game/core/ks_ObjectPooling.h"
#include "game/core/ks_UpdateManager.h"
#include "game/player/ks_PlayerSync.h"
#include "game/weapons/WeaponInput.h"
#include "game/weapons/WeaponModel.h"
#include "game/weapons/WeaponParts.h"
#include "game/weapons/ks_Gun.h"
#include "game/weapons/ks_GunManager.h"
#include "game/weapons/ks_SyncWeapon.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/subscription.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/net/network_system.h"
#include "tests/platform/net/net_harness.h"

namespace zorn::game::testing {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;
using engine::World;

// Weapon ids of the test table.
enum TestGun : int {
  kRifle = 0,    // Machinegun, 0.1 s
  kPistol = 1,   // Pistol, 0.25 s
  kGrenade = 2,  // Grenade, 1 s
  kKnife = 3,    // Knife, 0.5 s, 2 m
  kBurst = 4,    // Burst, 0.08 s
  kShotgun = 5,  // Shotgun, 0.85 s
  kSniper = 6,   // Sniper, 1.3 s
  kSmg = 7,      // Machinegun, 0.01 s: shorter than a frame
};

inline std::vector<ks_GunInfo> TestWeapons() {
  auto gun = [](std::string name, GunType type, float rate, float reload, int range) {
    ks_GunInfo info;
    info.Name = std::move(name);
    info.Type = type;
    info.Damage = 20;
    info.FireRate = rate;
    info.ReloadTime = reload;
    info.Range = range;
    return info;
  };
  return {gun("Rifle", GunType::Machinegun, 0.1f, 2.0f, 100),
          gun("Pistol", GunType::Pistol, 0.25f, 1.5f, 60),
          gun("Grenade", GunType::Grenade, 1.0f, 1.0f, 30),
          gun("Knife", GunType::Knife, 0.5f, 0.0f, 2),
          gun("Burst", GunType::Burst, 0.08f, 2.5f, 100),
          gun("Shotgun", GunType::Shotgun, 0.85f, 3.0f, 25),
          gun("Sniper", GunType::Sniper, 1.3f, 3.0f, 500),
          gun("Smg", GunType::Machinegun, 0.01f, 1.5f, 90)};
}

// What the guns asked the network to replay.
struct RecordingSync : ks_SyncWeapon {
  std::vector<GunType> fired;
  int grenades = 0;
  std::vector<bool> launcherShown;
  std::vector<bool> blocked;
  void Firing(GunType type, float, Vector3, engine::Quaternion) override { fired.push_back(type); }
  void FiringGrenade(float, Vector3, engine::Quaternion, Vector3) override { ++grenades; }
  void SyncOffAmmoGrenade(bool active) override { launcherShown.push_back(active); }
  void SetBlockWeapon(bool isBlock) override { blocked.push_back(isBlock); }
};

// The HUD pieces the weapons talk to.
struct TestHud : engine::Component, ICrosshair, IWeaponHud, IWeaponLoadoutDisplay, IPickGunManager {
  bool crouch = false;
  bool shown = true;
  bool block = false;
  int shots = 0;
  std::vector<int> changes;
  std::string fireType;
  std::vector<std::string> notices;
  std::vector<int> loadout;
  std::vector<int> slotChanges;
  std::vector<std::pair<int, int>> replaced;  // slot, gun id
  struct Throw {
    int id;
    Vector3 point;
    std::vector<int> info;
    bool autoDestroy;
  };
  std::vector<Throw> thrown;

  void Change(int id) override { changes.push_back(id); }
  void OnFire() override { ++shots; }
  void OnAim(bool) override {}
  void Show(bool show) override { shown = show; }
  void SetBlock(bool b) override { block = b; }
  bool isCrouch() const override { return crouch; }
  void AddLeftNotifier(const std::string& text) override { notices.push_back(text); }
  void FireTypeText(const std::string& text) override { fireType = text; }
  void SetInitLoadout(const std::vector<Ref<ks_Gun>>& guns) override {
    loadout.clear();
    for (const Ref<ks_Gun>& g : guns) loadout.push_back(g ? g->GunID : -1);
  }
  void ChangeWeapon(int slot) override { slotChanges.push_back(slot); }
  void ReplaceSlot(int slot, Ref<ks_Gun> gun) override {
    replaced.emplace_back(slot, gun ? gun->GunID : -1);
  }
  void TrownGun(int id, Vector3 point, const std::vector<int>& info, bool autoDestroy) override {
    thrown.push_back({id, point, info, autoDestroy});
  }
};

// A weapon animation whose clips take no time; tests override what they time.
struct StubWeaponAnimation : IWeaponAnimation {
  float DrawWeapon() override { return 0.0f; }
  void HideWeapon() override {}
  float Fire() override { return 0.0f; }
  float AimFire() override { return 0.0f; }
  float KnifeFire(bool) override { return 0.0f; }
  float FireGrenade(bool) override { return 0.0f; }
  void Reload(float) override {}
  void SplitReload(float, int) override {}
  void CancelReload() override {}
  float GetDrawLenght() const override { return 0.0f; }
  float GetFirePlusDrawLenght() const override { return 0.0f; }
};

// Projectiles set up in a world.
struct ThrownCount {
  int setUps = 0;
};

// What a thrown grenade carries: counts its set-ups.
struct TestProjectile : IProjectile {
  void SetUp(const ks_BulletSettings&) override { ++world().local<ThrownCount>().setUps; }
};

class GunWorld : public ::testing::Test {
 protected:
  static constexpr int kRing = 1000;

  GunWorld() : scope(world) {
    world.setLocal(std::make_unique<engine::KeyValueStore>(std::filesystem::path()));
    world.createObject("UpdateManager")->addComponent<ks_UpdateManager>();
    ks_GameData::Install(world);
    auto asset = std::make_shared<ks_GameData>();
    asset->AllWeapons = TestWeapons();
    asset->AmmoType = AmmunitionType::Bullets;
    world.findLocal<GameDataState>()->m_Data = asset;
    data = asset.get();

    world.createTemplate("probe");
    world.createTemplate("grenade")->addComponent<TestProjectile>();
    Ref<GameObject> poolObject = world.createObject("Pool");
    poolObject->setActive(false);
    pool = poolObject->addComponent<ks_ObjectPooling>();
    pool->RegistreOnStart = {{"bullet", "probe", kRing}, {"blood", "probe", kRing}};
    poolObject->setActive(true);

    hud = world.createObject("Hud")->addComponent<TestHud>();
    changes = ks_EventHandler::OnChangeWeapon().Connect([this](int id) { changed.push_back(id); });
  }

  // Connects the world's client to a loopback relay, so a player sync on the
  // player stays (offline it removes itself).
  void goOnline() {
    harness = std::make_unique<net::testing::Harness>();
    net::NetworkSystem::install(world, *harness->connected("a").client);
  }

  int thrown() { return world.local<ThrownCount>().setUps; }

  // Bullets and blood handed out by the pool so far.
  int bullets() const { return pool->PoolObjectList[0].CurrentPool; }
  int blood() const { return pool->PoolObjectList[1].CurrentPool; }

  // A player with one gun per id; `configure` authors each (id, gun). With a
  // manager the loadout logic draws the first weapon, else the first gun is drawn.
  void spawn(std::vector<int> ids, const std::function<void(int, ks_Gun&)>& configure = {},
             bool withManager = false) {
    const std::string name = "TestPlayer" + std::to_string(++spawned);
    world.registerTemplate(name, [&](GameObject& root) {
      root.setTag("Player");
      Ref<GameObject> camera = world.createObject("CameraRoot", root.ref());
      camera->transform().setLocalPosition({0.0f, 0.7f, 0.0f});
      world.createObject("HeatRoot", camera);
      sync = root.addComponent<RecordingSync>();
      if (harness) playerSync = root.addComponent<ks_PlayerSync>();
      Ref<GameObject> weapons = AddWeaponRoot(root);
      for (int id : ids) {
        Ref<ks_Gun> gun = AddGun(*weapons, id, [&](ks_Gun& g) {
          g.bulletsPerClip = 30;
          g.numberOfClips = 5;
          g.FireSound = "fire";
          g.ReloadSound = "reload1";
          g.DryFireSound = "dry";
          if (configure) configure(id, g);
        });
        guns.push_back(gun);
      }
      if (withManager) {
        Ref<GameObject> drop = world.createObject("TrowPoint", root.ref());
        drop->transform().setLocalPosition({0.0f, 0.0f, 1.0f});
        manager = AddGunManager(*weapons);
        manager->TrowPoint = drop;
        if (setupManager) setupManager(*manager);
      }
    });
    player = world.instantiate(name, {0.0f, 1.0f, 0.0f}, engine::Quaternion{1, 0, 0, 0});
    if (!withManager && !guns.empty()) guns.front()->gameObject().setActive(true);
  }

  ks_Gun& gun(std::size_t i = 0) { return *guns.at(i); }
  WeaponInput& input() { return world.local<WeaponInput>(); }
  engine::InputState& keys() { return world.local<engine::InputState>(); }
  float now() const { return world.time().time(); }

  void step(int frames = 1, double dt = kFrame) {
    for (int i = 0; i < frames; ++i) world.step(dt);
  }
  void run(double seconds) { step(static_cast<int>(seconds / kFrame + 0.5)); }
  // One key press, read in the next frame.
  void tap(engine::KeyCode key) {
    keys().pressKey(key);
    step();
    keys().releaseKey(key);
  }
  // Presses fire every frame for `frames` frames, releasing in between.
  void pressEachFrame(int frames) {
    for (int i = 0; i < frames; ++i) {
      input().PressFire();
      step();
      input().ReleaseFire();
    }
  }

  // Outlives the world that holds its client.
  std::unique_ptr<net::testing::Harness> harness;
  World world{engine::WorldOptions{"gun test"}};
  World::Scope scope;
  ks_GameData* data = nullptr;
  Ref<ks_ObjectPooling> pool;
  Ref<TestHud> hud;
  Ref<RecordingSync> sync;
  Ref<ks_PlayerSync> playerSync;
  Ref<GameObject> player;
  std::vector<Ref<ks_Gun>> guns;
  Ref<ks_GunManager> manager;
  // Authors the manager before it wakes.
  std::function<void(ks_GunManager&)> setupManager;
  std::vector<int> changed;
  engine::Subscription changes;
  int spawned = 0;
};

}  // namespace zorn::game::testing
