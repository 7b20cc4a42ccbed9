/*
 * Checks the two analogue inputs, the movement stick and the look pad, down to exact values. Stick
 * tests place a finger at a known offset from the centre and compare the axes after the dead zone
 * and the unit-disc limit are applied. Look pad tests move fingers between steps and expect the
 * movement of the owning finger in that frame alone. Both controls remember which finger owns
 * them, so several tests add, lift or drop a second finger to see that ownership passes correctly.
 */
#include <cmath>

#include "tests/game/controls/controls_fixture.h"

namespace zorn::game::controls_testing {
namespace {

TEST_F(ControlsWorld, StickGivesAxesWithinTheUnitDiscWithADeadZone) {
  const float half = halfStick();
  const float dz = stick().DeadZone;
  // Stretches the range between the dead zone and the rim to 0..1, so output starts from zero at
  // the dead zone's edge. With a dead zone of 0.2, an offset of 0.5 would give 0.3 / 0.8 = 0.375.
  auto scaled = [dz](float r) { return (r - dz) / (1.0f - dz); };
  struct Case {
    const char* name;
    Vector2 offset;  // finger from the stick's centre, in halves of its size
    float horizontal, vertical;
  };
  // The dead zone applies to the distance from the centre: (0.05, -0.05) is about 0.071 away and
  // must read as zero. The corner (1, 1) is about 1.414 away, so it is pulled back to the rim and
  // gives about 0.707 on both axes.
  const Case cases[] = {
      {"centre", {0.0f, 0.0f}, 0.0f, 0.0f},
      {"inside the dead zone", {0.05f, -0.05f}, 0.0f, 0.0f},
      {"half forward", {0.0f, 0.5f}, 0.0f, scaled(0.5f)},
      {"right rim", {1.0f, 0.0f}, 1.0f, 0.0f},
      {"back rim", {0.0f, -1.0f}, 0.0f, -1.0f},
      {"the square's corner, past the rim", {1.0f, 1.0f}, std::sqrt(0.5f), std::sqrt(0.5f)},
  };
  int finger = 10;
  for (const Case& c : cases) {
    // A new finger id for each case keeps one case from relying on the touch of the last.
    fingers.down(++finger, at(Control::Joystick) + c.offset * half);
    step();
    EXPECT_NEAR(stick().Horizontal(), c.horizontal, 1e-4f) << c.name;
    EXPECT_NEAR(stick().Vertical(), c.vertical, 1e-4f) << c.name;
    EXPECT_LE(glm::length(Vector2{stick().Horizontal(), stick().Vertical()}), 1.0f + 1e-5f);
    // The vertical axis must not end up in the vector's y, which stays 0 even at the back rim,
    // where Vertical() is -1.
    EXPECT_EQ(stick()._inputVector.y, 0.0f);
    fingers.up(finger);
    step();
  }
}

TEST_F(ControlsWorld, StickPointGivesTheValueAskedFor) {
  int finger = 30;
  for (Vector2 wanted : {Vector2{0.0f, 1.0f}, Vector2{-0.3f, 0.4f}, Vector2{0.05f, 0.0f},
                         Vector2{0.0f, 0.0f}, Vector2{2.0f, 0.0f}}) {
    // StickPoint has to undo the dead zone scaling: a wanted value of 0.05 needs a finger placed
    // beyond the dead zone, since a raw offset that small could read as zero.
    fingers.down(++finger, controls->StickPoint(wanted));
    step();
    // Requests outside the unit disc are expected at its edge, so (2, 0) comes back as (1, 0).
    const Vector2 expected = glm::length(wanted) > 1.0f ? glm::normalize(wanted) : wanted;
    EXPECT_NEAR(stick().Horizontal(), expected.x, 1e-4f) << wanted.x << "," << wanted.y;
    EXPECT_NEAR(stick().Vertical(), expected.y, 1e-4f) << wanted.x << "," << wanted.y;
    fingers.up(finger);
    step();
  }
}

TEST_F(ControlsWorld, StickDraggedPastItsRimRestsAtTheEdgeAndRecentresOnRelease) {
  const Vector2 centre = at(Control::Joystick);
  const float half = halfStick();
  fingers.down(1, centre);
  step();
  fingers.move(1, centre + Vector2{4.0f * half, 0.0f});
  step();
  EXPECT_FLOAT_EQ(stick().Horizontal(), 1.0f);
  const Vector2 knob = stick().StickRect->anchoredPosition;
  // The knob's travel is limited separately from the value: the finger is four half-widths out,
  // yet the knob stops at the stick's full width times EdgeWidth.
  EXPECT_FLOAT_EQ(knob.x, 2.0f * half * stick().EdgeWidth);
  EXPECT_FLOAT_EQ(knob.y, 0.0f);

  // A second finger on the owned stick changes nothing.
  fingers.down(2, centre + Vector2{0.0f, -half});
  step();
  // The stick belongs to the finger that pressed it first. Neither the press nor the release of
  // finger 2 may change the owner or the value.
  EXPECT_EQ(stick().lastId, 1);
  EXPECT_FLOAT_EQ(stick().Horizontal(), 1.0f);
  fingers.up(2);
  step();
  EXPECT_EQ(stick().lastId, 1) << "another finger's release freed the stick";

  fingers.up(1);
  step();
  EXPECT_EQ(stick().lastId, ks_Joystick::kNoPointer);
  EXPECT_EQ(stick()._inputVector, engine::Vector3{0.0f});
  EXPECT_EQ(stick().StickRect->anchoredPosition, Vector2{0.0f});
}

TEST_F(ControlsWorld, StickWithoutKnobLogsAndDisablesItself) {
  // The component is added without a StickRect, and the step lets it notice this, log the error
  // and switch itself off.
  engine::Ref<engine::GameObject> object =
      world.createObject("BareStick", controls->Canvas->gameObject().ref());
  engine::Ref<ks_Joystick> bare = object->addComponent<ks_Joystick>();
  step();
  EXPECT_TRUE(logs.contains(engine::LogLevel::Error, "Please add the stick for joystick work!."));
  EXPECT_FALSE(bare->enabled());
}

TEST_F(ControlsWorld, LookPadReportsThisFramesDragOnly) {
  const Vector2 look = controls->LookPoint();
  fingers.down(1, look);
  step();
  fingers.move(1, look + Vector2{30.0f, -12.0f});
  world.step(kStep);
  // Read as the controller would in that frame, whatever the update order.
  EXPECT_FLOAT_EQ(pad().Horizontal, 30.0f);
  EXPECT_FLOAT_EQ(pad().Vertical, -12.0f);
  const Vector2 scaled = pad().GetInput(5.0f);
  // GetInput multiplies the drag by the sensitivity and the frame time: 30 * 5 = 150 times kStep.
  EXPECT_FLOAT_EQ(scaled.x, 30.0f * 5.0f * static_cast<float>(kStep));
  step();
  EXPECT_FLOAT_EQ(pad().Horizontal, 0.0f) << "a resting finger still turns";
  // A finger at rest gives no movement but still owns the pad.
  EXPECT_EQ(pad().m_TouchID, 1);
}

TEST_F(ControlsWorld, AFingerThatStartsOnAButtonNeverSteersWhileAnotherDoes) {
  const Vector2 look = controls->LookPoint();
  fingers.down(1, at(Control::Fire));
  step();
  fingers.move(1, look);
  step();
  fingers.move(1, look + Vector2{40.0f, 0.0f});
  step();
  // Where a touch began decides this: finger 1 has moved well into the look area, but it started
  // on Fire and stays ignored.
  EXPECT_EQ(pad().m_TouchID, -1);
  EXPECT_FLOAT_EQ(pad().Horizontal, 0.0f);

  fingers.down(2, look + Vector2{0.0f, 100.0f});
  step();
  fingers.move(2, look + Vector2{-25.0f, 100.0f});
  // Both fingers move in the same frame. Finger 1 covers 50 to the right, and none of it may leak
  // into finger 2's -25.
  fingers.move(1, look + Vector2{90.0f, 0.0f});
  step();
  EXPECT_EQ(pad().m_TouchID, 2);
  EXPECT_FLOAT_EQ(pad().Horizontal, -25.0f);
  EXPECT_TRUE(weapons().FireDown) << "the sliding finger still holds fire";
}

TEST_F(ControlsWorld, TheFirstLookFingerKeepsControlAndTheSecondTakesOverWhenItLifts) {
  const Vector2 look = controls->LookPoint();
  fingers.down(1, look);
  fingers.down(2, look + Vector2{0.0f, 120.0f});
  step();
  fingers.move(1, look + Vector2{10.0f, 0.0f});
  fingers.move(2, look + Vector2{50.0f, 120.0f});
  step();
  EXPECT_EQ(pad().m_TouchID, 1);
  EXPECT_FLOAT_EQ(pad().Horizontal, 10.0f);

  fingers.up(1);
  // The lift and the other finger's move fall in the same frame. Finger 2 goes from 50 to 70, so
  // the expected 20 is measured from its own last position; measured from finger 1's last position
  // it would be 60.
  fingers.move(2, look + Vector2{70.0f, 120.0f});
  step();
  EXPECT_EQ(pad().m_TouchID, 2);
  EXPECT_FLOAT_EQ(pad().Horizontal, 20.0f);
}

TEST_F(ControlsWorld, FingersThatVanishStopTheTurn) {
  const Vector2 look = controls->LookPoint();
  fingers.down(1, look);
  step();
  fingers.move(1, look + Vector2{30.0f, 0.0f});
  step();
  ASSERT_FLOAT_EQ(pad().Horizontal, 30.0f);
  // Drops the touches without lifting them through the fixture. The pad has to see that its finger
  // is gone, or the last drag of 30 would keep turning the view.
  fingers.input().reset();
  step();
  EXPECT_EQ(pad().m_TouchID, -1);
  EXPECT_FLOAT_EQ(pad().Horizontal, 0.0f);
  EXPECT_FLOAT_EQ(pad().Vertical, 0.0f);
}

TEST_F(ControlsWorld, StickAndLookPadWorkWithTwoFingersAtOnce) {
  const Vector2 look = controls->LookPoint();
  fingers.down(1, at(Control::Joystick) + Vector2{0.0f, halfStick()});
  fingers.down(2, look);
  step();
  fingers.move(2, look + Vector2{-15.0f, 5.0f});
  step();
  EXPECT_FLOAT_EQ(stick().Vertical(), 1.0f);
  EXPECT_EQ(pad().m_TouchID, 2);
  EXPECT_FLOAT_EQ(pad().Horizontal, -15.0f);
  EXPECT_FLOAT_EQ(pad().Vertical, 5.0f);
  const TouchMoveInput& move = TouchMoveInput::Of(world);
  EXPECT_FLOAT_EQ(move.Vertical(), 1.0f);
  // Look() carries the frame time but no sensitivity: -15 * kStep.
  EXPECT_FLOAT_EQ(move.Look().x, -15.0f * static_cast<float>(kStep));
}

}  // namespace
}  // namespace zorn::game::controls_testing
