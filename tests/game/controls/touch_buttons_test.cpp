/*
 * Drives the on-screen buttons with simulated fingers and checks what reaches the game: the weapon
 * state, the shared events, the room menu and the list of touches the look pad must ignore. Tests
 * put a finger on a control's centre, step the world so the press is delivered, then read the
 * resulting state or a counter filled by a subscribed callback. Press and release go in separate
 * steps, which lets a held level be told apart from an event raised once per press. HiddenControls
 * runs the same way but begins with the canvas switched off.
 */
#include <functional>
#include <string>

#include "tests/game/controls/controls_fixture.h"

namespace zorn::game::controls_testing {
namespace {

class HiddenControls : public ControlsWorld {
 protected:
  HiddenControls() : ControlsWorld(false) {}
};

TEST_F(HiddenControls, StayHiddenUntilTheFirstLocalSpawnThenStay) {
  EXPECT_FALSE(controls->Canvas->enabled());
  // This finger is lifted before the spawn is raised, so the later check rests on a fresh press by
  // finger 2 and not on a touch left over from the hidden state.
  fingers.down(1, at(Control::Fire));
  step();
  EXPECT_FALSE(weapons().FireDown) << "a hidden button took the finger";
  fingers.up(1);
  step();

  ks_EventHandler::Of(world).OnLocalPlayerSpawn.Raise();
  EXPECT_TRUE(controls->Canvas->enabled());
  fingers.down(2, at(Control::Fire));
  step();
  EXPECT_TRUE(weapons().FireDown);
  // Death follows the spawn with no step between: the canvas, once shown, has to stay enabled.
  ks_EventHandler::Of(world).OnLocalPlayerDeath.Raise();
  EXPECT_TRUE(controls->Canvas->enabled());
}

TEST_F(ControlsWorld, FireHoldsFireDownAndPressesOncePerTap) {
  int presses = 0;
  // The click event is counted apart from the FireDown flag because they differ during a hold: the
  // flag stays true for as long as the finger is down, while the event comes once.
  engine::Subscription heard = weapons().OnFireClick.Connect([&] { ++presses; });
  fingers.down(1, at(Control::Fire));
  step();
  EXPECT_TRUE(weapons().FireDown);
  EXPECT_EQ(presses, 1);
  step(10);
  EXPECT_TRUE(weapons().FireDown) << "held fire lets go";
  EXPECT_EQ(presses, 1) << "a held button pressed again";
  // The finger slides off the button and lifts elsewhere: still a release.
  fingers.move(1, controls->LookPoint());
  step();
  fingers.up(1);
  step();
  EXPECT_FALSE(weapons().FireDown);

  // A tap covers both press and release, so the count goes from 1 to 2 and FireDown is already
  // false again when it returns.
  fingers.tap(2, at(Control::Fire));
  EXPECT_EQ(presses, 2);
  EXPECT_FALSE(weapons().FireDown);
}

TEST_F(ControlsWorld, TwoFingersOnFireHoldItUntilTheLastLifts) {
  int presses = 0;
  engine::Subscription heard = weapons().OnFireClick.Connect([&] { ++presses; });
  fingers.down(1, at(Control::Fire));
  step();
  // Lands 20 units beside the centre, still on the button. It joins a hold already in progress,
  // which is why the press count at the end is 1 and not 2.
  fingers.down(2, at(Control::Fire) + Vector2{20.0f, 0.0f});
  step();
  fingers.up(1);
  step();
  EXPECT_TRUE(weapons().FireDown) << "the second finger still holds it";
  fingers.up(2);
  step();
  EXPECT_FALSE(weapons().FireDown);
  EXPECT_EQ(presses, 1);
}

// A control hidden under a finger (the push-to-talk button going away, a
// panel covering the pad) lets that finger steer the camera again.
TEST_F(ControlsWorld, AControlHiddenUnderAFingerReleasesIt) {
  fingers.down(5, at(Control::Jump));
  step();
  ASSERT_EQ(shared().ActiveIgnoreTouches, (std::vector<int>{5}));
  // Deactivating the object has to give touch 5 back at once; the next check runs without a step
  // in between.
  controls->RectOf(Control::Jump)->gameObject().setActive(false);
  EXPECT_TRUE(shared().ActiveIgnoreTouches.empty());
  fingers.move(5, controls->LookPoint());
  step();
  EXPECT_EQ(ks_TouchHelper::GetUsableTouch(world), 5);
  fingers.up(5);
  step();
  // The real lift comes after the hidden button has already given the id back. A second removal
  // would log this warning, so its absence shows that the id is removed once.
  EXPECT_FALSE(logs.contains(engine::LogLevel::Warning, "is not in the list"));
}

TEST_F(ControlsWorld, EachActionButtonRaisesItsEventOncePerPress) {
  struct Case {
    Control control;
    // Returns the subscription so that one loop can cover events owned by two different objects,
    // weapons() and shared().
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
    // The callback holds a reference to this pass's counter. The subscription is declared after
    // the counter and so is destroyed before it.
    engine::Subscription listening = c.listen([&] { ++heard; });
    fingers.down(7, at(c.control));
    // Held for five steps, so an event raised per frame would count several times instead of once.
    step(5);
    fingers.up(7);
    step();
    EXPECT_EQ(heard, 1) << static_cast<int>(c.control);
    EXPECT_TRUE(shared().ActiveIgnoreTouches.empty());
  }
}

// What the room menu hears from the menu buttons.
struct MenuStub : engine::Component, IRoomMenu {
  int pauses = 0;
  // Keeps the values in order of arrival, so a repeated call during a hold shows up as an extra
  // entry.
  std::vector<bool> scoreboard;
  int classPanels = 0;
  bool isSpectatorMode() const override { return false; }
  void SetWaitForSpectator(bool) override {}
  void OnPause() override { ++pauses; }
  void HoldScoreboard(bool held) override { scoreboard.push_back(held); }
  void ToggleClassPanel() override { ++classPanels; }
};

// A phone player has no keys: pause, the scoreboard and the class panel
// reach the room menu from their buttons.
TEST_F(ControlsWorld, TheMenuButtonsReachTheRoomMenu) {
  // Nothing here hands the menu to the controls; being in the same world has to be enough for the
  // buttons to reach it.
  engine::Ref<MenuStub> menu = world.createObject("Menu")->addComponent<MenuStub>();
  fingers.tap(1, at(Control::Pause));
  EXPECT_EQ(menu->pauses, 1);
  fingers.down(2, at(Control::Scoreboard));
  step(3);
  EXPECT_EQ(menu->scoreboard, std::vector<bool>{true});
  fingers.up(2);
  step();
  EXPECT_EQ(menu->scoreboard, (std::vector<bool>{true, false}));
  fingers.tap(3, at(Control::ChangeClass));
  EXPECT_EQ(menu->classPanels, 1);
}

TEST_F(ControlsWorld, ButtonsWithoutHandlersDoNothing) {
  for (Control control : {Control::Fire, Control::Reload, Control::Jump, Control::Pause})
    fingers.tap(3, at(control));
  EXPECT_FALSE(weapons().FireDown);
  EXPECT_EQ(logs.count(engine::LogLevel::Error), 0u);
}

TEST_F(ControlsWorld, AimTogglesAndASecondPressReturnsToHipFire) {
  // The tap includes the release, so aim has to outlast the finger. It flips per press, unlike
  // fire, which follows the hold.
  fingers.tap(1, at(Control::Aim));
  EXPECT_TRUE(weapons().isAim);
  fingers.tap(1, at(Control::Aim));
  EXPECT_FALSE(weapons().isAim);
}

TEST_F(ControlsWorld, PushToTalkShowsOnRequestAndTransmitsWhileHeld) {
  std::vector<bool> transmit;
  engine::Subscription heard =
      shared().OnTransmit.Connect([&](bool on) { transmit.push_back(on); });
  fingers.tap(1, at(Control::PushToTalk));
  EXPECT_TRUE(transmit.empty()) << "the hidden button took a finger";

  // The same call shows the button with true and hides it with false.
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
  EXPECT_EQ(shared().ActiveIgnoreTouches, (std::vector<int>{4}));
  fingers.up(4);
  step();
  EXPECT_TRUE(shared().ActiveIgnoreTouches.empty());

  // A blocker that hears a second down or a stray up only warns.
  ui::PointerEvent event;
  // The event is built by hand and sent straight to the component, because paired finger presses
  // would not deliver two downs in a row.
  event.pointerId = 9;
  engine::Ref<ks_TouchBloquer> blocker =
      controls->RectOf(Control::Fire)->getComponent<ks_TouchBloquer>();
  ASSERT_TRUE(blocker);
  blocker->onPointerDown(event);
  // A repeated down must not add a second entry. Touch 9 is added once, the first up removes it
  // and the second up finds nothing and warns; with a duplicate entry the second up would have
  // removed that one silently.
  blocker->onPointerDown(event);
  EXPECT_TRUE(logs.contains(engine::LogLevel::Warning,
                            "Touch 9 is already in the list of active touches to ignore!"));
  blocker->onPointerUp(event);
  blocker->onPointerUp(event);
  EXPECT_TRUE(logs.contains(engine::LogLevel::Warning,
                            "Touch 9 is not in the list of active touches to ignore!"));
  EXPECT_TRUE(shared().ActiveIgnoreTouches.empty());
}

}  // namespace
}  // namespace zorn::game::controls_testing
