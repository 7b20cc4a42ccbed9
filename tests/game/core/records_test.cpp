/*
 * Pins the default field values of four plain record types and the integer values of three
 * DamageCause enumerators. Each record is default-constructed and read back, so a changed
 * initializer fails here.
 */
#include <gtest/gtest.h>

#include "game/core/LocalKillInfo.h"
#include "game/core/ks_BulletSettings.h"
#include "game/core/ks_OnDamageInfo.h"
#include "game/core/ks_OnPickUpInfo.h"

namespace zorn::game {
namespace {

TEST(SharedRecords, FreshRecordsCarryTheirDefaults) {
  const ks_OnDamageInfo damage;
  EXPECT_EQ(damage.Damage, 10.0f);
  EXPECT_EQ(damage.From, "");
  EXPECT_EQ(damage.Cause, DamageCause::Player);
  EXPECT_EQ(damage.Direction, engine::Vector3(0.0f));
  EXPECT_FALSE(damage.isHeadShot);
  EXPECT_EQ(damage.GunID, 0);
  EXPECT_EQ(damage.Actor, 0);

  const ks_BulletSettings shot;
  EXPECT_EQ(shot.LifeTime, 1.5f);
  EXPECT_EQ(shot.WeaponName, "");
  for (float value : {shot.Damage, shot.ImpactForce, shot.MaxSpread, shot.Spread, shot.Speed})
    EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(shot.Position, engine::Vector3(0.0f));
  EXPECT_EQ(shot.WeaponID, 0);
  EXPECT_FALSE(shot.isNetwork);

  const ks_OnPickUpInfo pick;
  EXPECT_EQ(pick.Value1, 0.0f);
  EXPECT_EQ(pick.ID, 0);
  EXPECT_EQ(pick.Clips, 0);
  EXPECT_EQ(pick.Bullets, 0);
  EXPECT_FALSE(pick.ItemObject);

  const LocalKillInfo kill;
  EXPECT_EQ(kill.Score, 0);
  EXPECT_FALSE(kill.HeadShot);
}

// The casts pin numbers, not names: a new enumerator slipped in ahead of Explosion without
// explicit values would shift it from 3 to 4, and both ends of a connection would then read the
// number differently.
TEST(SharedRecords, DamageCauseValuesAreTheWireValues) {
  EXPECT_EQ(static_cast<int>(DamageCause::Bot), 1);
  EXPECT_EQ(static_cast<int>(DamageCause::Explosion), 3);
  EXPECT_EQ(static_cast<int>(DamageCause::Fire), 7);
}

}  // namespace
}  // namespace zorn::game
