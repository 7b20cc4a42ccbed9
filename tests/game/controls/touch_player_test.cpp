// The touch controls driving an assembled player: the stick walks it, the look
// pad turns it by the stored sensitivity, the jump and crouch buttons reach
// its controller.

#include <cmath>

#include "game/config/PersistedSettings.h"
#include "game/controls/TouchControls.h"
#include "game/controls/ks_Joystick.h"
#include "game/controls/ks_TouchHelper.h"
#include "game/controls/ks_TouchPad.h"
#include "platform/engine/key_value_store.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"
#include "tests/game/player/player_fixture.h"

namespace zorn::game::testing {
namespace {

using Control = TouchControls::Control;
using engine::Vector2;

// Lets a test switch between the hip and aim sensitivities by setting a flag, with no real weapon
// on the player.
struct AimSwitch : engine::Component, IGunManager {
  bool aimed = false;
  bool isAimed() const override { return aimed; }
  int GetCurrentGunID() const override { return -1; }
  void ThrwoCurrent(bool) override {}
};

class TouchPlayer : public PlayerWorld {
 protected:
  TouchPlayer() {
    // The store has to exist before start() runs, since PersistedSettings::Of gives null for a
    // world without one and start() dereferences its result.
    world.setLocal(std::make_unique<engine::KeyValueStore>(std::filesystem::path()));
    ui::EventSystem::install(world);
    controls = BuildTouchControls(world);
  }

  // Stores the look settings, then spawns and binds the player.
  ks_FirstPersonController& start(float sensitivity = 5.0f, float aim = 2.0f, bool invertX = false,
                                  bool invertY = false) {
    // As the in-match settings panel writes them.
    engine::KeyValueStore& store = world.local<engine::KeyValueStore>();
    PersistedSettings& settings = *PersistedSettings::Of(world);
    // The settings are written before the spawn, so the new player's look begins with the values
    // under test.
    settings.Set(store, &PersistedSettings::Sensitivity, sensitivity);
    settings.Set(store, &PersistedSettings::SensitivityAim, aim);
    settings.Set(store, &PersistedSettings::InvertMouseHorizontal, invertX);
    settings.Set(store, &PersistedSettings::InvertMouseVertical, invertY);
    ks_FirstPersonController& p = spawn({0.0f, 0.0f, -8.0f});
    controls->Helper->BindPlayer(p.gameObject().ref());
    // Created on the first start() and reused afterwards. The player receives a plain pointer,
    // while the fixture's Ref keeps track of the component for later cases.
    if (!gun) gun = world.createObject("AimSwitch")->addComponent<AimSwitch>();
    p.m_MouseLook.GunManager = gun.get();
    // The controls stay hidden until a local spawn is raised, so without this the fingers would
    // find no buttons.
    ks_EventHandler::Of(world).OnLocalPlayerSpawn.Raise();
    return p;
  }
  Vector2 at(Control control) const { return controls->Center(control); }
  float halfStick() const { return controls->RectOf(Control::Joystick)->rect().size.x * 0.5f; }
  float yaw() const { return player->transform().eulerAngles().y; }
  float pitch() const { return player->HeatRoot->transform().localEulerAngles().x; }
  // One frame in which the look finger drags by `by`.
  void drag(int finger, Vector2 by) {
    // The finger position accumulates in the fixture, so each drag is relative to the last one,
    // and a later beginTouch(2, look) starts where the previous drag ended.
    look += by;
    input().moveTouch(finger, look);
    world.step(kFrame);
  }

  engine::Ref<TouchControls> controls;
  engine::Ref<AimSwitch> gun;
  Vector2 look{640.0f, 400.0f};
};

float wrapped(float degrees) {
  // Maps an angle into -180 to 180, so differences across the 0/360 seam stay small: 359 becomes
  // -1.
  return std::remainder(degrees, 360.0f);
}

TEST_F(TouchPlayer, TheStickWalksThePlayerAndItsReleaseStopsIt) {
  start();
  ASSERT_EQ(player->Joystick, &TouchMoveInput::Of(world));
  const Vector3 from = position();
  // Finger positions are offsets from the stick's centre, here 60% of the way to the upper rim.
  // That is forward, which in this world is +z.
  input().beginTouch(1, at(Control::Joystick) + Vector2{0.0f, 0.6f * halfStick()});
  run(1.0);
  EXPECT_GT(position().z - from.z, 2.0f);
  EXPECT_NEAR(position().x, from.x, 0.1f);
  EXPECT_EQ(player->State, PlayerState::Walking);

  input().moveTouch(1, at(Control::Joystick) + Vector2{halfStick(), 0.0f});
  const Vector3 turn = position();
  run(0.5);
  EXPECT_GT(position().x - turn.x, 1.0f) << "right on the stick walks right";

  input().endTouch(1);
  // The player gets 0.3 s to come to rest before the reference position is taken; after that it
  // may drift at most 0.02 in half a second.
  run(0.3);
  const Vector3 stopped = position();
  run(0.5);
  EXPECT_NEAR(engine::distance(position(), stopped), 0.0f, 0.02f);
}

TEST_F(TouchPlayer, TheLookPadTurnsByTheDragTimesTheStoredSensitivity) {
  struct Case {
    const char* name;
    float sensitivity, aim;
    bool invertX, invertY, aiming;
    // Degrees per pixel before the frame time is applied. With a stored 3, a 20 pixel drag should
    // turn 20 * 3 * kFrame = 60 * kFrame degrees. Pitch has the opposite sign because an upward
    // drag lowers the angle unless vertical look is inverted.
    float yawPerPixel, pitchPerPixel;  // before the frame time
  };
  const Case cases[] = {
      {"stored 3", 3.0f, 2.0f, false, false, false, 3.0f, -3.0f},
      {"stored 8", 8.0f, 2.0f, false, false, false, 8.0f, -8.0f},
      {"aiming uses the aim sensitivity", 8.0f, 1.5f, false, false, true, 1.5f, -1.5f},
      {"inverted horizontally", 4.0f, 2.0f, true, false, false, -4.0f, -4.0f},
      {"inverted vertically", 4.0f, 2.0f, false, true, false, 4.0f, 4.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.sensitivity, c.aim, c.invertX, c.invertY);
    // Set after start(), which creates the switch on the first pass; before that the Ref is empty.
    gun->aimed = c.aiming;
    input().beginTouch(2, look);
    // One frame with the finger at rest lets the look pad take the touch before the reference yaw
    // is read.
    world.step(kFrame);
    const float yaw0 = yaw();
    drag(2, {20.0f, 0.0f});
    const float dt = static_cast<float>(kFrame);
    EXPECT_NEAR(wrapped(yaw() - yaw0), 20.0f * c.yawPerPixel * dt, 1e-3f);
    // A frame without movement must add nothing, so the expected total is the same as after the
    // drag.
    world.step(kFrame);
    EXPECT_NEAR(wrapped(yaw() - yaw0), 20.0f * c.yawPerPixel * dt, 1e-3f)
        << "a resting finger turned";

    const float pitch0 = wrapped(pitch());
    drag(2, {0.0f, 10.0f});
    EXPECT_NEAR(wrapped(pitch()) - pitch0, 10.0f * c.pitchPerPixel * dt, 1e-3f);
    input().endTouch(2);
    world.step(kFrame);
    // Removing the player lets the next case spawn a new one under its own settings, and the step
    // after it lets the destruction complete.
    world.destroy(player->gameObject().ref());
    world.step(kFrame);
  }
}

TEST_F(TouchPlayer, JumpAndCrouchButtonsReachTheController) {
  ks_FirstPersonController& p = start();
  input().beginTouch(3, at(Control::Jump));
  world.step(kFrame);
  input().endTouch(3);
  const float ground = position().y;
  EXPECT_TRUE(runUntil(0.5, [&] { return position().y > ground + 0.3f; })) << "no jump";
  // Leaves time for the jump to finish before crouching is tried.
  run(1.5);

  input().beginTouch(4, at(Control::Crouch));
  world.step(kFrame);
  input().endTouch(4);
  run(0.2);
  EXPECT_TRUE(p.Crounching);
  // Crouch is a toggle: the first press left the player crouched after the finger lifted, and the
  // second stands it up.
  input().beginTouch(4, at(Control::Crouch));
  world.step(kFrame);
  input().endTouch(4);
  run(0.2);
  EXPECT_FALSE(p.Crounching);
}

TEST_F(TouchPlayer, MovingAndLookingWithTwoFingersAtOnce) {
  start(6.0f);
  input().beginTouch(1, at(Control::Joystick) + Vector2{0.0f, 0.6f * halfStick()});
  input().beginTouch(2, look);
  world.step(kFrame);
  const float yaw0 = yaw();
  const Vector3 from = position();
  float turned = 0.0f;
  for (int i = 0; i < 30; ++i) {
    drag(2, {5.0f, 0.0f});
    // Sums the expected turn frame by frame: 30 frames of 5 pixels at sensitivity 6 give 900 *
    // kFrame degrees.
    turned += 5.0f * 6.0f * static_cast<float>(kFrame);
  }
  EXPECT_NEAR(wrapped(yaw() - yaw0), turned, 0.01f);
  // The walking direction swings round with the view, so the distance covered is checked and not
  // movement along one axis.
  EXPECT_GT(engine::distance(position(), from), 0.8f);
}

TEST_F(TouchPlayer, ARespawnedPlayerIsBoundAfreshAndTheOldOneLetGo) {
  ks_FirstPersonController& first = start();
  // A separate handle to the first player, used below to confirm that it is really gone.
  engine::Ref<ks_FirstPersonController> old = player;
  world.destroy(first.gameObject().ref());
  world.step(kFrame);
  // Pressing jump with the bound player gone is harmless.
  input().beginTouch(3, at(Control::Jump));
  world.step(kFrame);
  input().endTouch(3);
  world.step(kFrame);
  EXPECT_FALSE(old);

  ks_FirstPersonController& second = spawn({2.0f, 0.0f, -8.0f});
  controls->Helper->BindPlayer(second.gameObject().ref());
  EXPECT_EQ(second.Joystick, &TouchMoveInput::Of(world));
  // Binding an empty reference unbinds: the player that was bound must lose its joystick pointer.
  controls->Helper->BindPlayer({});
  EXPECT_EQ(second.Joystick, nullptr);
}

}  // namespace
}  // namespace zorn::game::testing
