// The camera and weapon-holder effects of the local player's rig by frame
// time: 30, 60 and 120 frames per second give the same motion per second;
// a shake is at rest exactly when it ends or is switched off.

#include <gtest/gtest.h>

#include "game/core/ks_EventHandler.h"
#include "game/core/ks_UpdateManager.h"
#include "game/player/ks_CameraShaker.h"
#include "game/player/ks_HeadBob.h"
#include "game/player/ks_TilHead.h"
#include "game/weapons/ks_DelaySmooth.h"
#include "platform/engine/input.h"
#include "platform/engine/world.h"

namespace zorn::game::testing {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;

// Each Rig has its own world, so runs at different frame rates share no state. Member order
// matters: the scope is entered once the world exists and left before it is destroyed, and each
// object follows its parent.
struct Rig {
  engine::World world;
  engine::World::Scope scope{world};
  Ref<GameObject> root = world.createObject("Player");
  Ref<GameObject> head = world.createObject("Head", root);
  Ref<GameObject> holder = world.createObject("Holder", head);

  Rig() { world.createObject("UpdateManager")->addComponent<ks_UpdateManager>(); }
  // `seconds` of frames at `fps`, the root walking along +X at `speed`.
  void play(int fps, double seconds, float speed = 0.0f) {
    // Adding 0.5 rounds to the nearest whole frame. A quarter second at 30 fps is 7.5 frames and
    // plays as 8, which the tolerances have to absorb.
    const int frames = static_cast<int>(seconds * fps + 0.5);
    for (int i = 0; i < frames; ++i) {
      // The root moves before the frame runs, so that frame already sees the step: at speed 3 it
      // is 0.1 m at 30 fps and 0.025 m at 120.
      root->transform().translate({speed / static_cast<float>(fps), 0, 0}, engine::Space::World);
      world.step(1.0 / fps);
    }
  }
};

// deltaAngle gives a signed angle: a roll of 358 degrees reads as -2, so poses close to rest
// compare as small numbers.
float RollOf(const engine::Transform& t) {
  return engine::mathf::deltaAngle(0.0f, engine::quat::eulerAngles(t.localRotation()).z);
}
float PitchOf(const engine::Transform& t) {
  return engine::mathf::deltaAngle(0.0f, engine::quat::eulerAngles(t.localRotation()).x);
}

class AtFrameRate : public ::testing::TestWithParam<int> {};

TEST_P(AtFrameRate, TheHeadBobsAsFarPerSecondOfWalking) {
  // The reference: the same walk at 60 frames per second.
  auto bob = [](int fps) {
    Rig rig;
    Ref<ks_HeadBob> bobbing = rig.head->addComponent<ks_HeadBob>();
    rig.play(fps, 2.0, 3.0f);
    return std::pair{bobbing->headBobCycle, rig.head->transform().localPosition()};
  };
  const auto [cycle, position] = bob(GetParam());
  const auto [referenceCycle, referencePosition] = bob(60);
  // Without this floor a head that never bobs would pass, since both runs would agree on zero.
  EXPECT_GT(cycle, 0.5f) << "walking bobs";
  EXPECT_NEAR(cycle, referenceCycle, 0.02f);
  EXPECT_NEAR(position.y, referencePosition.y, 0.02f);
}

TEST_P(AtFrameRate, TheHeadTiltsAndTheHolderKicksAndReturnsAsFastPerSecond) {
  auto tilt = [](int fps) {
    Rig rig;
    rig.head->addComponent<ks_TilHead>();
    rig.world.local<engine::InputState>().setAxis("Mouse X", 0.5f);
    rig.play(fps, 0.25);
    return RollOf(rig.head->transform());
  };
  EXPECT_NEAR(tilt(GetParam()), tilt(60), 0.15f);
  EXPECT_LT(tilt(GetParam()), -1.0f) << "rolls against the pointer";

  auto kick = [](int fps, double after) {
    Rig rig;
    rig.holder->addComponent<ks_DelaySmooth>();
    rig.play(fps, 0.1);
    ks_EventHandler::OnSmallImpactEvent();
    rig.play(fps, after);
    return PitchOf(rig.holder->transform());
  };
  // Three instants of the same kick, timed from the event: the peak and the rest are fixed values,
  // while the point on the way back is compared with the 60 fps run.
  EXPECT_NEAR(kick(GetParam(), 0.2), 13.0f, 0.5f) << "kicked down over m_time";
  EXPECT_NEAR(kick(GetParam(), 0.6), kick(60, 0.6), 0.3f) << "returning";
  EXPECT_NEAR(kick(GetParam(), 3.0), 0.0f, 0.05f) << "back at rest";
}

INSTANTIATE_TEST_SUITE_P(FramesPerSecond, AtFrameRate, ::testing::Values(30, 60, 120));

TEST(CameraShake, FullUntilThreeQuartersFadingToRestExactlyAtTheEnd) {
  Rig rig;
  // A rest position away from the origin, set before the shaker is added, tells a return to rest
  // from a reset to zero.
  rig.head->transform().setLocalPosition({0, 0.1f, 0.05f});
  Ref<ks_CameraShaker> shaker = rig.head->addComponent<ks_CameraShaker>();
  rig.play(60, 0.1);
  ks_EventHandler::OnLocalPlayerShake().Raise(0.0f, 1.0f, 0.2f, false);
  rig.play(60, 0.5);
  EXPECT_GT(engine::distance(rig.head->transform().localPosition(), {0, 0.1f, 0.05f}), 1e-3f);
  // 0.51 s rounds to 31 frames; with the 30 before, about 1.017 s have passed, just beyond the
  // one-second shake.
  rig.play(60, 0.51);
  EXPECT_FALSE(shaker->isShaking());
  EXPECT_EQ(rig.head->transform().localPosition(), Vector3(0, 0.1f, 0.05f));
  EXPECT_FLOAT_EQ(rig.head->transform().localRotation().w, 1.0f);

  // A second shake replaces the first; switching the shaker off mid-shake
  // puts the camera back at rest.
  ks_EventHandler::OnLocalPlayerShake().Raise(0.0f, 5.0f, 0.2f, true);
  rig.play(60, 0.2);
  ks_EventHandler::OnLocalPlayerShake().Raise(0.0f, 1.0f, 0.2f, false);
  rig.play(60, 0.3);
  // This is 0.3 s into a one-second shake, and no frame runs before the checks, so switching off
  // must itself restore the rest pose.
  shaker->setEnabled(false);
  EXPECT_EQ(rig.head->transform().localPosition(), Vector3(0, 0.1f, 0.05f));
  EXPECT_FLOAT_EQ(rig.head->transform().localRotation().w, 1.0f);
  ks_EventHandler::OnLocalPlayerShake().Raise(0.0f, 1.0f, 0.2f, false);
  rig.play(60, 0.2);
  EXPECT_EQ(rig.head->transform().localPosition(), Vector3(0, 0.1f, 0.05f)) << "off: not listening";
}

TEST(HeadBob, StandingStillOnlyTheLandingSpringMovesTheHead) {
  Rig rig;
  rig.head->transform().setLocalPosition({0, 0.7f, 0});
  rig.head->addComponent<ks_HeadBob>();
  rig.play(60, 1.0);
  EXPECT_NEAR(engine::distance(rig.head->transform().localPosition(), {0, 0.7f, 0}), 0.0f, 1e-4f);
  // A drop: the spring dips the head and settles again.
  rig.root->transform().translate({0, -0.4f, 0}, engine::Space::World);
  // Three frames are enough to see the dip; the two seconds that follow let the spring settle.
  rig.play(60, 0.05);
  EXPECT_GT(engine::distance(rig.head->transform().localPosition(), {0, 0.7f, 0}), 1e-3f);
  rig.play(60, 2.0);
  EXPECT_NEAR(engine::distance(rig.head->transform().localPosition(), {0, 0.7f, 0}), 0.0f, 1e-3f);
}

}  // namespace
}  // namespace zorn::game::testing
