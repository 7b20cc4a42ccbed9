/*
 * Presses the on-screen buttons with simulated fingers and checks what arrives in the weapon input
 * and the shared touch events. Events are counted through subscriptions held in local variables,
 * and frames are stepped between down and up because a touch takes effect with the next frame. The
 * last test also calls a blocker directly, to give it event sequences that a real finger would not
 * produce.
 */
#include <functional>
#include <string>

#include "tests/game/controls/controls_fixture.h"

namespace zorn::game::controls_testing {
namespace {

class HiddenControls : public ControlsWorld {
 protected:
  // Skips the spawn event, so the test can raise it itself and see the canvas appear.
  HiddenControls() : ControlsWorld(false) {}
};

TEST_F(HiddenControls, StayHiddenUntilTheFirstLocalSpawnThenStay) {
  EXPECT_FALSE(controls->Canvas->enabled());
  fingers.down(1, at(Control::Fire));
  step();
  EXPECT_FALSE(weapons().FireDown) << "a hidden button took the finger";
  // Lifted before the controls appear, so the press that follows is clearly a new one by another
  // finger.
  fingers.up(1);
  step();

  ks_EventHandler::Of(world).OnLocalPlayerSpawn.Raise();
  EXPECT_TRUE(controls->Canvas->enabled());
  fingers.down(2, at(Control::Fire));
  step();
  EXPECT_TRUE(weapons().FireDown);
  // A death must not hide the controls again.
  ks_EventHandler::Of(world).OnLocalPlayerDeath.Raise();
  EXPECT_TRUE(controls->Canvas->enabled());
}

TEST_F(ControlsWorld, FireHoldsFireDownAndPressesOncePerTap) {
  int presses = 0;
  engine::Subscription heard = weapons().OnFireClick.Connect([&] { ++presses; });
  fingers.down(1, at(Control::Fire));
  step();
  EXPECT_TRUE(weapons().FireDown);
  EXPECT_EQ(presses, 1);
  // The held state has to last while the click event does not repeat, as the two checks below tell
  // apart.
  step(10);
  EXPECT_TRUE(weapons().FireDown) << "held fire lets go";
  EXPECT_EQ(presses, 1) << "a held button pressed again";
  // The finger slides off the button and lifts elsewhere: still a release.
  fingers.move(1, controls->LookPoint());
  step();
  // The release belongs to the button where the finger went down, not to whatever lies under it
  // now; otherwise FireDown would stay set.
  fingers.up(1);
  step();
  EXPECT_FALSE(weapons().FireDown);

  fingers.tap(2, at(Control::Fire));
  EXPECT_EQ(presses, 2);
  EXPECT_FALSE(weapons().FireDown);
}

TEST_F(ControlsWorld, EachActionButtonRaisesItsEventOncePerPress) {
  // Reload is raised by the weapon input and the others by the shared touch events; wrapping the
  // connection in a function lets one loop handle both.
  struct Case {
    Control control;
    std::function<engine::Subscription(std::function<void()>)> listen;
  };
  const Case cases[] = {
      {Control::Reload, [&](auto f) { return weapons().OnReload.Connect(f); }},
      {Control::Jump, [&](auto f) { return shared().OnJump.Connect(f); }},
      {Control::Crouch, [&](auto f) { return shared().OnCrouch.Connect(f); }},
      {Control::Kit, [&](auto f) { return shared().OnKit.Connect(f); }},
      {Control::Pause, [&](auto f) { return shared().OnPause.Connect(f); }},
  };
  for (const Case& c : cases) {
    int heard = 0;
    // Declared after the counter it captures by reference, so the subscription goes first at the
    // end of each pass.
    engine::Subscription listening = c.listen([&] { ++heard; });
    fingers.down(7, at(c.control));
    step(5);
    fingers.up(7);
    step();
    EXPECT_EQ(heard, 1) << static_cast<int>(c.control);
    EXPECT_TRUE(shared().ActiveIgnoreTouches.empty());
  }
}

// Raising an event that nobody listens to must be harmless, and a tapped fire button must still
// release.
TEST_F(ControlsWorld, ButtonsWithoutHandlersDoNothing) {
  for (Control control : {Control::Fire, Control::Reload, Control::Jump, Control::Pause})
    fingers.tap(3, at(control));
  EXPECT_FALSE(weapons().FireDown);
  EXPECT_EQ(logs.count(engine::LogLevel::Error), 0u);
}

// Aim is a toggle: it stays on after the finger has lifted and goes off with the next press.
TEST_F(ControlsWorld, AimTogglesAndASecondPressReturnsToHipFire) {
  fingers.tap(1, at(Control::Aim));
  EXPECT_TRUE(weapons().isAim);
  fingers.tap(1, at(Control::Aim));
  EXPECT_FALSE(weapons().isAim);
}

TEST_F(ControlsWorld, PushToTalkShowsOnRequestAndTransmitsWhileHeld) {
  // Records the order as well as the count, so three held frames must give a single true, followed
  // by a single false on release.
  std::vector<bool> transmit;
  engine::Subscription heard =
      shared().OnTransmit.Connect([&](bool on) { transmit.push_back(on); });
  fingers.tap(1, at(Control::PushToTalk));
  EXPECT_TRUE(transmit.empty()) << "the hidden button took a finger";

  helper().OnPushToTalkChange(true);
  fingers.down(2, at(Control::PushToTalk));
  step(3);
  fingers.up(2);
  step();
  EXPECT_EQ(transmit, (std::vector<bool>{true, false}));
  helper().OnPushToTalkChange(false);
  EXPECT_FALSE(controls->RectOf(Control::PushToTalk)->gameObject().activeSelf());
}

TEST_F(ControlsWorld, ControlFingersAreKeptOffTheLookPadWithWarningsForMismatches) {
  fingers.down(4, at(Control::Jump));
  step();
  // While the finger rests on the button its id is in the list that keeps it off the look pad.
  EXPECT_EQ(shared().ActiveIgnoreTouches, (std::vector<int>{4}));
  fingers.up(4);
  step();
  EXPECT_TRUE(shared().ActiveIgnoreTouches.empty());

  // A blocker that hears a second down or a stray up only warns.
  ui::PointerEvent event;
  // Calling the handlers with a made-up pointer bypasses the input, which would pair each down
  // with one up.
  event.pointerId = 9;
  engine::Ref<ks_TouchBloquer> blocker =
      controls->RectOf(Control::Fire)->getComponent<ks_TouchBloquer>();
  ASSERT_TRUE(blocker);
  blocker->onPointerDown(event);
  blocker->onPointerDown(event);
  EXPECT_TRUE(logs.contains(engine::LogLevel::Warning,
                            "Touch 9 is already in the list of active touches to ignore!"));
  blocker->onPointerUp(event);
  blocker->onPointerUp(event);
  EXPECT_TRUE(logs.contains(engine::LogLevel::Warning,
                            "Touch 9 is not in the list of active touches to ignore!"));
  // The second down added nothing, so the first up had already emptied the list, which is why the
  // second up found no entry to remove.
  EXPECT_TRUE(shared().ActiveIgnoreTouches.empty());
}

}  // namespace
}  // namespace zorn::game::controls_testing
