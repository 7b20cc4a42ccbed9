// Touches of the world's input become pointer events on the widgets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/ui/ui_fixture.h"

namespace zorn::ui::testing {
namespace {

// Records every event it gets, as "down 0 (x,y)".
struct Recorder : engine::Component,
                  PointerDownHandler,
                  PointerUpHandler,
                  PointerClickHandler,
                  DragHandler {
  std::vector<std::string> events;
  void note(const char* what, const PointerEvent& e) {
    // Only the event name and finger id are stored, not the position, so the tests compare order
    // and finger alone.
    events.push_back(std::string(what) + " " + std::to_string(e.pointerId));
  }
  void onPointerDown(const PointerEvent& e) override { note("down", e); }
  void onPointerUp(const PointerEvent& e) override { note("up", e); }
  void onPointerClick(const PointerEvent& e) override { note("click", e); }
  void onBeginDrag(const PointerEvent& e) override { note("begin", e); }
  void onDrag(const PointerEvent& e) override { note("drag", e); }
  void onEndDrag(const PointerEvent& e) override { note("end", e); }
};

using Events = std::vector<std::string>;

class EventsTest : public UiTest {
 protected:
  Ref<Recorder> recorder(const std::string& name, Vector2 at) {
    // The recorder sits on the same object as the image: the image is what a touch hits, the
    // recorder is what gets the event.
    return box(name, at)->gameObject().addComponent<Recorder>();
  }
};

TEST_F(EventsTest, ATapInOneFrameIsDownUpAndClick) {
  Ref<Recorder> pad = recorder("Pad", {200, 200});
  tap(3, {210, 190});
  EXPECT_EQ(pad->events, (Events{"down 3", "up 3", "click 3"}));
}

TEST_F(EventsTest, DragsPassTheThresholdAndStayWithTheObjectThatTookTheDown) {
  Ref<Recorder> pad = recorder("Pad", {200, 200});
  Ref<Recorder> other = recorder("Other", {600, 200});
  input().beginTouch(0, {200, 200});
  frame();
  input().moveTouch(0, {205, 200});  // under the threshold
  frame();
  EXPECT_EQ(pad->events, (Events{"down 0"}));
  // This lands 400 units from the down point, far past the threshold, so begin and the first drag
  // arrive in the same frame.
  input().moveTouch(0, {600, 200});  // over another widget
  frame();
  input().endTouch(0);
  frame();
  // No click: the finger came up over another object.
  EXPECT_EQ(pad->events, (Events{"down 0", "begin 0", "drag 0", "up 0", "end 0"}));
  EXPECT_TRUE(other->events.empty());
}

TEST_F(EventsTest, FingersAreIndependentAndALostFingerIsCancelled) {
  Ref<Recorder> left = recorder("Left", {200, 200});
  Ref<Recorder> right = recorder("Right", {600, 200});
  input().beginTouch(1, {200, 200});
  input().beginTouch(2, {600, 200});
  frame();
  // Each widget still gets an up, so nothing stays pressed, but no click, since the touch was
  // never finished.
  input().reset();  // focus lost: fingers vanish without an end
  frame();
  EXPECT_EQ(left->events, (Events{"down 1", "up 1"}));
  EXPECT_EQ(right->events, (Events{"down 2", "up 2"}));
  EXPECT_FALSE(EventSystem::of(world)->isPointerDown(1));
}

TEST_F(EventsTest, AFingerFirstSeenAfterItsStartGoesDownWhereItIs) {
  Ref<Recorder> pad = recorder("Pad", {200, 200});
  input().beginTouch(5, {200, 200});
  // Input moves on without a world step, so the event system first meets this touch when it is no
  // longer new. It has to react to an unknown finger being present, not just to a touch that began
  // this frame.
  input().advance();  // its start fell in a frame no one routed
  frame();
  input().endTouch(5);
  frame();
  EXPECT_EQ(pad->events, (Events{"down 5", "up 5", "click 5"}));
}

TEST_F(EventsTest, EventsBubbleToTheNearestHandlerAbove) {
  Ref<Recorder> panel = recorder("Panel", {300, 300});
  // The icon is hit first but has no handler, so the events climb to its parent.
  Ref<Image> icon = box("Icon", {300, 300}, {20, 20}, panel->gameObject().ref());
  tap(0, {300, 300});
  EXPECT_EQ(panel->events, (Events{"down 0", "up 0", "click 0"}));
  // A disabled handler is passed over; with no other handler nothing happens.
  panel->setEnabled(false);
  tap(0, {300, 300});
  EXPECT_EQ(panel->events.size(), 3u);
  (void)icon;
}

TEST_F(EventsTest, ButtonsClickOnlyWhenInteractableAndStillShieldWhatIsBehind) {
  Ref<Recorder> behind = recorder("Behind", {200, 200});
  // Created after Behind at the same place, the button is drawn on top and is hit first.
  Ref<Button> button = widget<Button>("Button", {200, 200});
  int clicks = 0;
  button->onClick.addListener([&] { ++clicks; });

  tap(0, {200, 200});
  EXPECT_EQ(clicks, 1);
  button->interactable = false;
  tap(0, {200, 200});
  EXPECT_EQ(clicks, 1);
  button->interactable = true;
  Ref<CanvasGroup> group = button->gameObject().addComponent<CanvasGroup>();
  group->interactable = false;
  // The button's own flag is on again here, so the group's flag alone must stop the click.
  tap(0, {200, 200});
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(behind->events.empty());

  // Held while the finger is down on it.
  group->interactable = true;
  input().beginTouch(4, {200, 200});
  frame();
  EXPECT_TRUE(button->isPressed());
  input().endTouch(4);
  frame();
  EXPECT_FALSE(button->isPressed());
  EXPECT_EQ(clicks, 2);
}

TEST_F(EventsTest, ListenersDoNotTravelWithCopies) {
  Ref<Button> button = widget<Button>("Button", {200, 200});
  int clicks = 0;
  button->onClick.addListener([&] { ++clicks; });
  // The copy is made after the listener was added. Pressing it must leave the count at 0, while
  // the original keeps its listener.
  Ref<GameObject> copy = world.instantiate(button->gameObject().ref());
  copy->getComponent<Button>()->press();
  EXPECT_EQ(clicks, 0);
  button->press();
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace zorn::ui::testing

namespace zorn::ui::testing {
namespace {

class OpenListTest : public UiTest {
 protected:
  // A drop-down of three options at the top with a button right under it,
  // where its open list falls.
  OpenListTest() {
    regions = widget<Dropdown>("Regions", {640.0f, 600.0f}, {200.0f, 40.0f});
    regions->options = {"eu", "us", "asia"};
    regions->onValueChanged.addListener([this](int value) { picked.push_back(value); });
    under = widget<Button>("Under", {640.0f, 540.0f}, {200.0f, 40.0f});
    under->onClick.addListener([this] { ++underClicks; });
  }
  Ref<Dropdown> regions;
  Ref<Button> under;
  std::vector<int> picked;
  int underClicks = 0;
};

TEST_F(OpenListTest, AnOptionOfTheOpenListTakesThePressAndNothingUnderItDoes) {
  tap(0, {640.0f, 600.0f});
  ASSERT_TRUE(regions->isExpanded());
  // Option 1 ("us") is the second row under the widget: 540 - 40 .. 540.
  EXPECT_EQ(regions->optionAt({640.0f, 560.0f}), 0);
  EXPECT_EQ(regions->optionAt({640.0f, 530.0f}), 1);
  EXPECT_EQ(regions->optionAt({900.0f, 530.0f}), -1);
  // Held over two frames: the button under the list never sees the finger.
  input().beginTouch(0, {640.0f, 530.0f});
  frame();
  frame();
  input().endTouch(0);
  frame();
  EXPECT_EQ(picked, std::vector<int>{1});
  EXPECT_EQ(regions->value(), 1);
  EXPECT_FALSE(regions->isExpanded());
  EXPECT_EQ(underClicks, 0);
  // Closed, the same place is the button's again.
  tap(0, {640.0f, 540.0f});
  EXPECT_EQ(underClicks, 1);
}

TEST_F(OpenListTest, APressOffTheOpenListClosesItAndGoesOn) {
  Ref<Button> elsewhere = widget<Button>("Elsewhere", {200.0f, 200.0f});
  int clicks = 0;
  elsewhere->onClick.addListener([&] { ++clicks; });
  tap(0, {640.0f, 600.0f});
  ASSERT_TRUE(regions->isExpanded());
  tap(0, {200.0f, 200.0f});
  EXPECT_FALSE(regions->isExpanded());
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(picked.empty());
  // The widget itself toggles its list.
  tap(0, {640.0f, 600.0f});
  tap(0, {640.0f, 600.0f});
  EXPECT_FALSE(regions->isExpanded());
}

TEST_F(UiTest, APressAnywhereButOnTheFocusedFieldEndsItsEditing) {
  Ref<InputField> name = widget<InputField>("Name", {640.0f, 360.0f}, {300.0f, 40.0f});
  std::vector<std::string> ended;
  name->onEndEdit.addListener([&](const std::string& text) { ended.push_back(text); });
  tap(0, {640.0f, 360.0f});
  ASSERT_TRUE(name->isFocused());
  name->typeText("Ada");
  // Pressing the field again keeps it focused.
  tap(0, {700.0f, 360.0f});
  EXPECT_TRUE(name->isFocused());
  EXPECT_TRUE(ended.empty());
  // Empty canvas counts as elsewhere.
  tap(0, {100.0f, 100.0f});
  EXPECT_FALSE(name->isFocused());
  EXPECT_EQ(ended, std::vector<std::string>{"Ada"});
}

}  // namespace
}  // namespace zorn::ui::testing
