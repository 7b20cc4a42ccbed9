// The crosshair and the damage indicator in the HUD the match builds: the
// crosshair follows the held weapon and the player's state (fire, aim,
// crouch), the crouch reaches the guns of a real armed player and halves
// their spread, the hit marker restarts with each hit, and the indicator
// turns towards the attacker and stays unseen while the player is unhurt.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>

#include "game/config/ks_GameData.h"
#include "game/core/ks_EventHandler.h"
#include "game/core/ks_ObjectPooling.h"
#include "game/core/ks_UpdateManager.h"
#include "game/hud/HudLayout.h"
#include "game/hud/ks_DamageIndicator.h"
#include "game/hud/ks_UCrosshair.h"
#include "game/weapons/ArmedPlayer.h"
#include "game/weapons/WeaponModels.h"
#include "game/weapons/ks_Gun.h"
#include "game/weapons/ks_GunManager.h"
#include "platform/engine/input.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"
#include "platform/physics/collider.h"
#include "platform/ui/ui.h"
#include "tests/game/weapons/armed_player_world.h"

namespace zorn::game {
namespace {

using engine::Ref;
using engine::Vector2;
using engine::Vector3;

// One world step. run() divides by it, so 0.2 s becomes 12 steps.
constexpr double kCrossFrame = 1.0 / 60.0;

// Builds a world holding the match HUD and keeps the crosshair from its layout. Member order
// matters: log_ is made before world_ and so outlives it, and scope_ ends before the world it
// refers to.
class CrosshairHud : public ::testing::Test {
 protected:
  CrosshairHud() : world_(engine::WorldOptions{"crosshair"}), scope_(world_) {
    world_.setLocal(std::make_unique<engine::Resources>(engine::Resources::defaultRoot()));
    world_.setLocal(std::make_unique<engine::KeyValueStore>(std::filesystem::path()));
    world_.createObject("UpdateManager")->addComponent<ks_UpdateManager>();
    layout_ = BuildHud(*ui::createCanvas(world_, "Hud"));
    crosshair_ = layout_.CrosshairRoot->getComponent<ks_UCrosshair>();
    // One frame passes before any test body, so the tests work on a HUD that has already been
    // stepped.
    step();
  }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world_.step(kCrossFrame);
  }
  // Adding 0.5 rounds to the nearest frame. Without it a quotient just under 12 would be cut to
  // 11.
  void run(double seconds) { step(static_cast<int>(seconds / kCrossFrame + 0.5)); }
  float Size() const { return crosshair_->RootContent->sizeDelta.x; }
  float Alpha() const { return crosshair_->CrossAlpha->alpha(); }

  engine::LogCapture log_;
  engine::World world_;
  engine::World::Scope scope_;
  HudLayout layout_;
  Ref<ks_UCrosshair> crosshair_;
};

// The cases run in sequence on one crosshair, since a refused id must leave the shape of the case
// before it.
TEST_F(CrosshairHud, TheShapeFollowsTheWeaponAndIdsOutsideTheListAreRefused) {
  ASSERT_TRUE(crosshair_);
  EXPECT_EQ(FindScenePart<ICrosshair>(world_), crosshair_.get());
  struct Case {
    int id;
    int shown;  // the shape shown afterwards
    bool refused;
  };
  // After 3 is shown, 4 is refused and 3 stays; after 0, -7 is refused and 0 stays. Both ends of
  // the range are tried, with accepted ids in between.
  const Case cases[] = {{1, 1, false}, {2, 2, false}, {-1, 2, true}, {3, 3, false},
                        {4, 3, true},  {0, 0, false}, {-7, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Without this the warning from -1 would still be found when the accepted id 3 is checked.
    log_.clear();
    crosshair_->Change(c.id);
    EXPECT_EQ(crosshair_->currentCross, c.shown);
    // Looks at the whole list, so the old shape must be switched off as well as the new one
    // switched on.
    for (int i = 0; i < static_cast<int>(crosshair_->Crosshairs.size()); ++i)
      EXPECT_EQ(crosshair_->Crosshairs[static_cast<std::size_t>(i)]->gameObject().activeSelf(),
                i == c.shown);
    EXPECT_EQ(log_.contains("the id is more bigger that cross hair list length!"), c.refused);
  }
}

// Each case sets a shape and state, fires once, tries a second shot one frame later and then lets
// the size settle.
TEST_F(CrosshairHud, FireAimAndCrouchResizeAnAnimatedShapeAndNeverAStaticOne) {
  const float rest = crosshair_->InitSizeDelta.x;
  const ks_UCrosshairInfo& gun = *crosshair_->Crosshairs[0];
  struct Case {
    const char* name;
    int shape;
    bool crouch;
    bool aim;
    float afterPulse;  // the size right after a fire pulse
    float settled;     // the size and opacity after a second
    float alpha;
  };
  const float pulse = gun.OnFireScaleAmount;
  const float reduce = crosshair_->OnCrouchReduce;
  // Crouching takes the same amount off the pulse and the settled size. Aiming leaves the pulse
  // alone but replaces the settled size and fades the cross to 0. The static shape keeps its
  // normal size and full opacity through all of it.
  const Case cases[] = {
      {"standing", 0, false, false, pulse, rest, 1.0f},
      {"crouching", 0, true, false, pulse - reduce, rest - reduce, 1.0f},
      {"aiming fades it out", 0, false, true, pulse, gun.OnAimScaleAmount, 0.0f},
      {"crouched aim", 0, true, true, pulse - reduce, gun.OnAimScaleAmount - reduce, 0.0f},
      {"static knife", 1, true, true, crosshair_->Crosshairs[1]->NormalScaleAmount,
       crosshair_->Crosshairs[1]->NormalScaleAmount, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    crosshair_->Change(c.shape);
    crosshair_->OnCrouch(c.crouch);
    crosshair_->OnAim(c.aim);
    run(0.2);
    crosshair_->OnFire();
    // No frame passes between the shot and this check, so OnFire itself must set the size and not
    // leave it to the next update.
    EXPECT_NEAR(Size(), c.afterPulse, 1e-3f);
    // A second pulse within the pulse rate does nothing.
    step();
    // After one frame an animated shape has begun to ease back. If the second shot were accepted,
    // the size would jump to the pulse again and differ from this value.
    const float eased = Size();
    crosshair_->OnFire();
    EXPECT_FLOAT_EQ(Size(), eased);
    run(1.5);
    EXPECT_NEAR(Size(), c.settled, 0.1f);
    EXPECT_NEAR(Alpha(), c.alpha, 0.01f);
    // The guns' crouch is the player's, whatever shape shows.
    EXPECT_EQ(crosshair_->isCrouch(), c.crouch);
    // Aim and shape go back to their defaults and get time to settle, so the next case does not
    // start from a faded cross. Crouch needs no reset, as each case sets it.
    crosshair_->OnAim(false);
    crosshair_->Change(0);
    run(1.5);
  }
}

// Follows one marker through a hit, a second hit halfway through its animation, and its natural
// end.
TEST_F(CrosshairHud, EachHitRestartsTheMarkerFromItsDefaultSize) {
  ui::CanvasGroup& marker = *crosshair_->m_HitAlpha;
  const Vector2 rest = crosshair_->defaultHitSize;
  EXPECT_FLOAT_EQ(marker.alpha(), 0.0f);
  crosshair_->OnHit();
  EXPECT_FLOAT_EQ(marker.alpha(), 1.0f);
  // Half a second in, the marker has grown and lost more than half its opacity, so the restart
  // below has something to undo.
  run(0.5);
  EXPECT_GT(crosshair_->HitMarkerRoot->sizeDelta.x, rest.x);
  EXPECT_LT(marker.alpha(), 0.5f);
  crosshair_->OnHit();
  EXPECT_EQ(crosshair_->HitMarkerRoot->sizeDelta, rest);
  EXPECT_FLOAT_EQ(marker.alpha(), 1.0f);
  // Left alone, the marker ends unseen at its full grown size; it returns to the default size only
  // with the next hit.
  run(1.2);
  EXPECT_FLOAT_EQ(marker.alpha(), 0.0f);
  EXPECT_FLOAT_EQ(crosshair_->HitMarkerRoot->sizeDelta.x, crosshair_->IncreaseAmount);
  // The death of the local player clears the reported states.
  crosshair_->OnCrouch(true);
  ks_EventHandler::Of(world_).OnLocalPlayerDeath.Raise();
  EXPECT_FALSE(crosshair_->isCrouch());
}

// Checks the angle calculation by itself first, then the component that turns the arrow and fades
// it over time.
TEST_F(CrosshairHud, TheIndicatorPointsAtTheAttackerAndIsUnseenWhileUnhurt) {
  struct Case {
    const char* name;
    Vector3 from;
    float angle;
  };
  // The player at the origin faces +Z (right is +X).
  const Case cases[] = {
      {"ahead", {0, 0, 10}, 0.0f},       {"behind", {0, 0, -10}, 180.0f},
      {"right", {10, 0, 0}, 90.0f},      {"left", {-10, 0, 0}, -90.0f},
      {"ahead right", {5, 3, 5}, 45.0f}, {"behind left", {-5, -2, -5}, -135.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Straight behind may come out as 180 or -180, so the size of the angle is compared first and
    // its sign only for the other directions. Height does not count: {5, 3, 5} still gives 45.
    EXPECT_NEAR(std::abs(ks_DamageIndicator::AngleTowards({0, 1, 0}, {0, 0, 1}, c.from)),
                std::abs(c.angle), 1e-3f);
    if (std::abs(c.angle) < 179.0f) {
      EXPECT_NEAR(ks_DamageIndicator::AngleTowards({0, 1, 0}, {0, 0, 1}, c.from), c.angle, 1e-3f);
    }
  }

  Ref<engine::GameObject> player = world_.createObject("Player");
  Ref<ks_DamageIndicator> indicator = player->addComponent<ks_DamageIndicator>();
  step();
  ASSERT_TRUE(indicator->IndicatorImage);
  // The arrow is on the HUD from the start, but not seen until a hit.
  EXPECT_FLOAT_EQ(indicator->IndicatorImage->alpha(), 0.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // A zero, NaN or infinite source gives no usable direction. Such a hit must leave the arrow
  // unseen, and the step shows that no later update brings it up.
  for (Vector3 ignored : {Vector3{0.0f}, Vector3{nan, 0, 0}, Vector3{0, inf, 0}}) {
    indicator->AttackFrom(ignored);
    step();
    EXPECT_FLOAT_EQ(indicator->alpha, 0.0f);
    EXPECT_FLOAT_EQ(indicator->IndicatorImage->alpha(), 0.0f);
  }
  indicator->AttackFrom({10, 0, 0});
  run(1.0);
  EXPECT_FLOAT_EQ(indicator->IndicatorImage->alpha(), 1.0f);
  EXPECT_NEAR(indicator->rotationOffset, 90.0f, 1e-3f);
  // The arrow turns the opposite way about Z: an attacker 90 degrees to the right gives -90, which
  // reads as 270 here.
  const Vector3 angles =
      engine::quat::eulerAngles(indicator->IndicatorPivot->transform().localRotation());
  EXPECT_NEAR(angles.z, 270.0f, 0.01f);
  // The arrow is still fully opaque 1 s after the hit, partly faded at 2.5 s and gone at 3.5 s.
  run(1.5);
  EXPECT_GT(indicator->IndicatorImage->alpha(), 0.0f);
  EXPECT_LT(indicator->IndicatorImage->alpha(), 1.0f);
  run(1.0);
  EXPECT_FLOAT_EQ(indicator->IndicatorImage->alpha(), 0.0f);
}

// The armed player as the match builds it, in the HUD's scene.
class CrouchSpread : public CrosshairHud {
 protected:
  // The base constructor has already built the HUD, so the player spawns into a scene where the
  // crosshair exists.
  CrouchSpread() {
    player_ = testing::SpawnArmedPlayerOnFloor(world_);
    run(1.5);  // the first weapon is drawn
  }
  // Press and release each get a frame of their own, so the game sees the key go down before it
  // comes up.
  void Tap(engine::KeyCode key) {
    engine::InputState& input = world_.local<engine::InputState>();
    input.pressKey(key);
    step();
    input.releaseKey(key);
    step();
  }
  Ref<engine::GameObject> player_;
};

TEST_F(CrouchSpread, CrouchingHalvesTheHeldGunsSpreadAndStandingRestoresIt) {
  Ref<ks_GunManager> manager = player_->getComponentInChildren<ks_GunManager>();
  ASSERT_TRUE(manager && manager->PlayerEquip[0]);
  ks_Gun& gun = *manager->PlayerEquip[0];
  ASSERT_TRUE(gun.gameObject().activeInHierarchy());
  const float base = gun.baseSpread;
  // With a base of 0 the halved and the full spread would be equal and the test would prove
  // nothing.
  ASSERT_GT(base, 0.0f);
  EXPECT_FLOAT_EQ(gun.spread, base);

  // Crouch is a toggle: the key is already up when the state is read, and a second tap is needed
  // to stand.
  Tap(engine::KeyCode::C);
  EXPECT_TRUE(crosshair_->isCrouch());
  run(0.5);
  EXPECT_FLOAT_EQ(gun.spread, base * 0.5f);

  Tap(engine::KeyCode::C);
  EXPECT_FALSE(crosshair_->isCrouch());
  run(0.5);
  EXPECT_FLOAT_EQ(gun.spread, base);
}

}  // namespace
}  // namespace zorn::game
