// The armed player as the match builds it, offline: every weapon of the game
// data is a gun with its model's settings, the manager holds the class
// loadouts of the content, the third-person models match the guns, the body
// routes into this copy's damage manager, and a shot leaves the pool.

#include "game/weapons/ArmedPlayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "game/config/ks_GameData.h"
#include "game/core/ks_ObjectPooling.h"
#include "game/core/ks_UpdateManager.h"
#include "game/player/ks_BodyPart.h"
#include "game/player/ks_FirstPersonController.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "game/player/ks_PlayerSync.h"
#include "game/weapons/WeaponInput.h"
#include "game/weapons/WeaponModels.h"
#include "game/weapons/ks_Blast.h"
#include "game/weapons/ks_Bullet.h"
#include "game/weapons/ks_Gun.h"
#include "game/weapons/ks_GunManager.h"
#include "game/weapons/ks_NetworkGun.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/physics/collider.h"
#include "tests/game/weapons/armed_player_world.h"

namespace zorn::game {
namespace {

using engine::Ref;
using engine::Vector3;

// Step length in seconds, 60 frames to a second, so run(0.5) is about 30 steps.
constexpr double kArmedFrame = 1.0 / 60.0;

// Member order matters here. The log capture is declared first, so it is in place before the world
// exists and is still there while the world is torn down. The scope comes after the world it
// refers to, so it ends before that world is destroyed.
class ArmedPlayer : public ::testing::Test {
 protected:
  ArmedPlayer() : scope_(world_) {
    // Resources and the update manager must be in place before the spawn, which registers the
    // combat content and instantiates the player from its template.
    world_.setLocal(std::make_unique<engine::Resources>(zorn::engine::Resources::defaultRoot()));
    world_.createObject("UpdateManager")->addComponent<ks_UpdateManager>();
    player_ = testing::SpawnArmedPlayerOnFloor(world_);
    run(1.5);  // the first weapon is drawn
  }
  void run(double seconds) {
    // Only whole frames are stepped, so a duration that is not a multiple of the frame is rounded
    // up: 0.02 s takes two steps.
    for (double t = 0.0; t < seconds; t += kArmedFrame) world_.step(kArmedFrame);
  }
  Ref<ks_GunManager> Manager() const { return player_->getComponentInChildren<ks_GunManager>(); }

  engine::LogCapture log_;  // offline: the network view warns once
  engine::World world_;
  engine::World::Scope scope_;
  Ref<engine::GameObject> player_;
};

TEST_F(ArmedPlayer, EveryWeaponIsAGunAuthoredFromItsModelAndTheLoadoutsComeFromContent) {
  ASSERT_TRUE(player_);
  const ks_GameData& data = *ks_GameData::Instance();
  std::shared_ptr<const WeaponModels> models = WorldWeaponModels();
  ASSERT_NE(models, nullptr);
  Ref<ks_GunManager> manager = Manager();
  ASSERT_TRUE(manager);
  ASSERT_EQ(manager->AllGuns.size(), data.AllWeapons.size());
  // A set drops duplicates, so its final size matches the weapon count only if no two guns share
  // an ID. Together with the equal list sizes above, that rules out one weapon being built twice
  // while another is left out.
  std::set<int> ids;
  for (const Ref<ks_Gun>& gun : manager->AllGuns) {
    ids.insert(gun->GunID);
    const WeaponModel& model = models->ForWeapon(gun->GunID);
    SCOPED_TRACE(data.GetWeapon(gun->GunID).Name);
    EXPECT_EQ(gun->bulletsPerClip, model.bulletsPerClip);
    EXPECT_FLOAT_EQ(gun->bulletSpeed, model.bulletSpeed);
    EXPECT_FLOAT_EQ(gun->AimFog, model.AimFog);
    EXPECT_EQ(gun->FireSound, model.FireSound);
    // Comparing two booleans checks both directions: a grenade weapon must name a grenade, and any
    // other weapon must leave the field empty.
    EXPECT_EQ(!gun->grenade.empty(), data.GetWeapon(gun->GunID).Type == GunType::Grenade);
  }
  EXPECT_EQ(ids.size(), data.AllWeapons.size());

  const ClassLoadout& recon = models->ForClass(PlayerClass::Recon);
  EXPECT_EQ(manager->m_ReconClass.primary, recon.primary);
  EXPECT_EQ(manager->m_ReconClass.Special, recon.Special);
  const ClassLoadout& assault = models->ForClass(PlayerClass::Assault);
  // Nothing in the fixture picks a class, and the equipped slots are expected to hold the Assault
  // loadout: slot 0 its primary, slot 3 its knife.
  ASSERT_TRUE(manager->PlayerEquip[0]);
  EXPECT_EQ(manager->PlayerEquip[0]->GunID, assault.primary);
  EXPECT_EQ(manager->PlayerEquip[3]->GunID, assault.Knife);

  // One third-person model per gun, each reading its settings from that gun.
  std::vector<Ref<ks_NetworkGun>> replays = player_->getComponentsInChildren<ks_NetworkGun>(true);
  ASSERT_EQ(replays.size(), manager->AllGuns.size());
  for (const Ref<ks_NetworkGun>& replay : replays) {
    ASSERT_TRUE(replay->LocalGun);
    // Being below this player's transform shows that the reference points into the spawned copy
    // and not at a gun of the template.
    EXPECT_TRUE(replay->LocalGun->gameObject().transform().isChildOf(player_->transform()));
  }
}

TEST_F(ArmedPlayer, TheCopysOwnPartsAreWiredAndTheLocalRoleHidesTheBody) {
  Ref<ks_FirstPersonController> controller = player_->getComponent<ks_FirstPersonController>();
  Ref<ks_PlayerDamageManager> health = player_->getComponent<ks_PlayerDamageManager>();
  ASSERT_TRUE(controller && health);
  // Into this copy, not into the template the copy was made from.
  EXPECT_EQ(controller->GunManager, Manager().get());
  EXPECT_EQ(controller->DamageManager, health.get());
  Ref<ks_PlayerSync> sync = player_->getComponent<ks_PlayerSync>();
  if (sync) {  // offline the sync removes itself
    EXPECT_EQ(sync->GManager, Manager().get());
    EXPECT_EQ(sync->PDM, health);
  }
  EXPECT_TRUE(Manager()->gameObject().activeInHierarchy());
  // Passing true includes inactive objects, which matters because the body is expected to be
  // switched off below.
  for (const Ref<ks_BodyPart>& part : player_->getComponentsInChildren<ks_BodyPart>(true))
    EXPECT_EQ(part->HealtScript, health);
  engine::Transform* body = player_->transform().find("Body");
  ASSERT_NE(body, nullptr);
  EXPECT_FALSE(body->gameObject().activeSelf());
}

TEST_F(ArmedPlayer, HoldingFireTakesBulletsFromTheScenesPool) {
  Ref<ks_Gun> gun = Manager()->GetCurrentWeapon();
  ASSERT_TRUE(gun);
  // Read before the trigger is pressed. The later check asks only for fewer bullets, so it does
  // not depend on the weapon's fire rate.
  const int before = gun->bulletsLeft;
  // Fire stays held across the frames of the run until the release.
  world_.local<WeaponInput>().PressFire();
  run(0.5);
  world_.local<WeaponInput>().ReleaseFire();
  EXPECT_LT(gun->bulletsLeft, before);
  EXPECT_FALSE(world_.findObjectsOfType<ks_Bullet>().empty());
  Ref<ks_ObjectPooling> pool = ks_ObjectPooling::Instance();
  ASSERT_TRUE(pool);
  bool bulletRing = false;
  // Rings are matched by the name the gun uses for its bullet, so a gun naming a ring that the
  // pool lacks fails here.
  for (const auto& ring : pool->PoolObjectList) bulletRing |= ring.Name == gun->BulletName;
  EXPECT_TRUE(bulletRing);
}

TEST_F(ArmedPlayer, AThrownGrenadeFliesAndExplodesAfterItsFuse) {
  Ref<ks_GunManager> manager = Manager();
  // The equipped weapon starts at slot 0, so two steps go 0 to 1 to 2. The run that follows gives
  // the switch time to finish, which the active check on the grenade confirms.
  manager->SwitchNext();
  manager->SwitchNext();  // slot 2: the special, a grenade
  run(2.5);
  Ref<ks_Gun> grenade = manager->GetCurrentWeapon();
  ASSERT_TRUE(grenade);
  ASSERT_EQ(grenade->Type(), GunType::Grenade);
  ASSERT_TRUE(grenade->gameObject().activeInHierarchy());
  const int before = grenade->bulletsLeft;
  // Press and release happen with no frame between them, so the input has to remember the tap
  // until the next step. The count dropping by exactly one shows that a tap throws once.
  world_.local<WeaponInput>().PressFire();
  world_.local<WeaponInput>().ReleaseFire();
  // The projectile appears only after the gun's own delay, so the wait is taken from that field
  // plus 0.2 s of margin.
  run(grenade->DelayFire + 0.2);
  EXPECT_EQ(grenade->bulletsLeft, before - 1);
  std::vector<Ref<IProjectile>> flying = world_.findObjectsOfType<IProjectile>();
  ASSERT_EQ(flying.size(), 1u);
  const float startHeight = flying[0]->transform().position().y;
  run(1.0);
  // The reference turns false once its object is destroyed, so it can be tested at both times. The
  // grenade must still exist about 1.2 s after the delay and be gone by about 3.3 s, which
  // brackets the fuse.
  ASSERT_TRUE(flying[0]);
  EXPECT_LT(flying[0]->transform().position().y, startHeight + 2.0f) << "it falls";
  run(2.1);
  EXPECT_FALSE(flying[0]) << "gone after its fuse";
  std::vector<Ref<ks_Blast>> blasts = world_.findObjectsOfType<ks_Blast>();
  ASSERT_EQ(blasts.size(), 1u);
  // The blast must carry the weapon's ID and damage on from the gun through the projectile. It is
  // not marked as a network one because this client threw it.
  EXPECT_EQ(blasts[0]->WeaponID, grenade->GunID);
  EXPECT_FLOAT_EQ(blasts[0]->explosionDamage, grenade->BulletSettings.Damage);
  EXPECT_FALSE(blasts[0]->isNetwork);
}

}  // namespace
}  // namespace zorn::game
