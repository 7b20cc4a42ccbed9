// The widgets' own rules: values, limits, notifications, fades and layout.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/ui/ui_fixture.h"

namespace zorn::ui::testing {
namespace {

class WidgetsTest : public UiTest {};

TEST_F(WidgetsTest, SlidersClampRoundAndNotifyOnlyOnChange) {
  Ref<Slider> slider = widget<Slider>("Volume", {300, 100}, {200, 20});
  Ref<Image> fill = box("Fill", {300, 100}, {200, 20});
  // The fill covers the slider exactly and is its sibling, not its child. If it took touches, they
  // would not bubble to the slider.
  fill->raycastTarget = false;
  slider->fill = fill;
  slider->minValue = 0;
  slider->maxValue = 10;
  slider->wholeNumbers = true;
  std::vector<float> seen;
  slider->onValueChanged.addListener([&](float v) { seen.push_back(v); });

  slider->setValue(3.4f);
  slider->setValue(3.2f);  // rounds to the same value: no call
  slider->setValue(99.0f);
  // A plain clamp lets NaN through because comparisons with it are false. Here it must end as 0,
  // the minimum, and count as a change from 10.
  slider->setValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(seen, (std::vector<float>{3, 10, 0}));
  EXPECT_FLOAT_EQ(fill->fillAmount(), 0.0f);

  // Touching at three quarters and dragging to the far end.
  input().beginTouch(0, {350, 100});
  frame();
  EXPECT_FLOAT_EQ(slider->value(), 8.0f);  // 7.5 rounded
  // 500 lies beyond the right edge, yet the drag stays with the slider and the value stops at the
  // maximum.
  input().moveTouch(0, {500, 100});
  frame();
  EXPECT_FLOAT_EQ(slider->value(), 10.0f);
  EXPECT_FLOAT_EQ(fill->fillAmount(), 1.0f);
}

TEST_F(WidgetsTest, TogglesFlipOnClickAndShowTheirMark) {
  Ref<Toggle> toggle = widget<Toggle>("Mute", {100, 100});
  Ref<Image> mark = box("Mark", {100, 100}, {10, 10}, toggle->gameObject().ref());
  mark->raycastTarget = false;
  toggle->graphic = mark;
  // Starting from off makes the first tap turn the toggle on.
  toggle->setIsOnWithoutNotify(false);
  std::vector<bool> seen;
  toggle->onValueChanged.addListener([&](bool on) { seen.push_back(on); });
  tap(0, {100, 100});
  EXPECT_TRUE(toggle->isOn());
  EXPECT_TRUE(mark->enabled());
  tap(0, {100, 100});
  toggle->setIsOn(false);  // already off: no call
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_FALSE(mark->enabled());
}

TEST_F(WidgetsTest, DropdownsKeepTheirValueAmongTheOptions) {
  Ref<Dropdown> dropdown = widget<Dropdown>("Quality", {100, 100});
  Ref<Text> caption = box("Caption", {100, 100}, {10, 10}, dropdown->gameObject().ref())
                          ->gameObject()
                          .addComponent<Text>();
  dropdown->captionText = caption;
  std::vector<int> seen;
  dropdown->onValueChanged.addListener([&](int v) { seen.push_back(v); });
  dropdown->setValue(2);  // no options yet: stays 0
  dropdown->addOptions({"Low", "Medium", "High"});
  dropdown->setValue(2);
  dropdown->setValue(7);  // clamped to the last: unchanged
  dropdown->setValue(-1);
  // Of the four setValue calls only two change anything: 2 is accepted, 7 becomes 2 again, and -1
  // becomes 0.
  EXPECT_EQ(seen, (std::vector<int>{2, 0}));
  EXPECT_EQ(caption->text, "Low");
  // The tap lands on the caption, a child of the dropdown, and bubbles up to open the list.
  // Setting a value then closes it.
  tap(0, {100, 100});
  EXPECT_TRUE(dropdown->isExpanded());
  dropdown->setValue(1);
  EXPECT_FALSE(dropdown->isExpanded());
  EXPECT_EQ(caption->text, "Medium");
  dropdown->clearOptions();
  EXPECT_EQ(dropdown->value(), 0);
  EXPECT_EQ(caption->text, "");
}

TEST_F(WidgetsTest, InputFieldsLimitCharactersNotBytesAndEndEditOnSubmit) {
  Ref<InputField> field = widget<InputField>("Name", {100, 100});
  field->characterLimit = 4;
  std::vector<std::string> ended;
  field->onEndEdit.addListener([&](const std::string& t) { ended.push_back(t); });

  field->typeText("ignored");  // not focused
  EXPECT_EQ(field->text(), "");
  tap(0, {100, 100});
  ASSERT_TRUE(field->isFocused());
  field->typeText("h\xC3\xA9llo");  // "héllo": five characters, six bytes
  // The four kept characters take five bytes. A limit counted in bytes would have dropped the last
  // letter.
  EXPECT_EQ(field->text(), "h\xC3\xA9ll");
  field->backspace();
  field->backspace();
  // Removing a single byte here would leave half a UTF-8 sequence behind the "h".
  field->backspace();  // removes the two-byte character whole
  EXPECT_EQ(field->text(), "h");
  field->submit();
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ended, (std::vector<std::string>{"h"}));
  field->setText("abcdefgh");
  EXPECT_EQ(field->text(), "abcd");
  EXPECT_EQ(InputField::characterCount("h\xC3\xA9"), 2u);
}

TEST_F(WidgetsTest, CrossFadesFollowGameTimeOrWallTime) {
  struct Case {
    const char* what;
    float timeScale;
    bool ignoreTimeScale;
    float atHalf;  // red channel after half the fade's wall time
  };
  // The fade lasts 0.2 s and is read after two frames of 0.05 s. At half speed only 0.05 s of game
  // time has passed, a quarter of the fade, so red is 0.75.
  const Case cases[] = {
      {"game time", 1.0f, false, 0.5f},
      {"slowed game time", 0.5f, false, 0.75f},
      {"paused game, wall time", 0.0f, true, 0.5f},
  };
  for (const Case& c : cases) {
    Ref<Image> icon = box("Icon", {100, 100});
    frame();
    world.time().setTimeScale(c.timeScale);
    icon->crossFadeColor(Color::black(), 0.2f, c.ignoreTimeScale);
    EXPECT_TRUE(icon->isFading()) << c.what;
    EXPECT_FLOAT_EQ(icon->color().r, 1.0f) << c.what;
    frame(0.05);
    frame(0.05);
    EXPECT_NEAR(icon->color().r, c.atHalf, 1e-4) << c.what;
    // Eight more frames bring the total to 0.5 s of wall time. Even at half speed that is 0.25 s
    // of game time, enough to finish the fade.
    for (int i = 0; i < 8; ++i) frame(0.05);
    EXPECT_EQ(icon->color(), Color::black()) << c.what;
    EXPECT_FALSE(icon->isFading()) << c.what;
    // The cases share one world, so the time scale must be restored for the next one.
    world.time().setTimeScale(1.0f);
    world.destroyImmediate(icon->gameObject().ref());
  }
}

TEST_F(WidgetsTest, AFadeIsReplacedBySetColourOrANewFadeAndIsInstantWhenHidden) {
  Ref<Image> icon = box("Icon", {100, 100});
  frame();
  icon->crossFadeColor(Color::black(), 1.0f, true);
  frame(0.5);
  icon->setColor(Color::red());
  frame(0.5);
  EXPECT_EQ(icon->color(), Color::red());

  icon->crossFadeColor(Color::black(), 1.0f, true);
  frame(0.5);
  // The new fade starts from the current colour, whose red is 0.5. Half of its 0.5 s later, red is
  // 0.5 + 0.5 / 2 = 0.75.
  icon->crossFadeColor(Color::white(), 0.5f, true);  // from the half-way grey
  frame(0.25);
  EXPECT_NEAR(icon->color().r, 0.75f, 1e-4);

  icon->gameObject().setActive(false);
  // A hidden object cannot play the fade over time, so the target colour is applied at once.
  icon->crossFadeColor(Color::black(), 1.0f, true);
  EXPECT_EQ(icon->color(), Color::black());
  EXPECT_FALSE(icon->isFading());
}

TEST_F(WidgetsTest, HorizontalLayoutPlacesActiveChildrenAndTheFitterSizesThePanel) {
  Ref<RectTransform> list =
      createRect(canvas->gameObject(), "List", {0.5f, 0.5f}, {0, 0}, {10, 200});
  Ref<HorizontalLayoutGroup> group = list->gameObject().addComponent<HorizontalLayoutGroup>();
  group->padding = {10, 20, 5, 5};
  group->spacing = 4;
  group->verticalAlignment = HorizontalLayoutGroup::Vertical::Middle;
  Ref<ContentSizeFitter> fitter = list->gameObject().addComponent<ContentSizeFitter>();
  std::vector<Ref<RectTransform>> cards;
  for (float width : {100.0f, 50.0f, 70.0f})
    cards.push_back(createRect(list->gameObject(), "Card", {0.5f, 0.5f}, {300, 300}, {width, 100}));
  // An inactive card takes neither width nor spacing. Counting it would make the panel 258 wide
  // instead of 184.
  cards[2]->gameObject().setActive(false);

  canvas->rebuildLayout();
  // 10 + 100 + 4 + 50 + 20: centred on the screen.
  EXPECT_EQ(list->rect(), (Rect{{640 - 92, 260}, {184, 200}}));
  // Vertically, padding leaves 190 of the 200 units. The card is centred in them at 5 + (190 -
  // 100) / 2 = 50 above the panel's bottom at 260.
  EXPECT_EQ(cards[0]->rect(), (Rect{{548 + 10, 310}, {100, 100}}));
  EXPECT_EQ(cards[1]->rect(), (Rect{{548 + 114, 310}, {50, 100}}));

  // With both off, a card moved by hand stays where it was put.
  group->setEnabled(false);
  fitter->setEnabled(false);
  cards[0]->setPosition({640, 600});
  cards[2]->gameObject().setActive(true);
  frame();
  EXPECT_EQ(cards[0]->position(), Vector2(640, 600));
  // The width keeps its last fitted value. It neither grows for the card shown again nor returns
  // to the initial 10.
  EXPECT_EQ(list->rect().size.x, 184);
}

TEST(Text, RichTextIsKeptAsWrittenAndCanBeReadPlain) {
  struct Case {
    const char* written;
    const char* plain;
  };
  // Only recognised, well-formed tags are removed. A lone "<", an unknown tag and a size tag
  // without a value stay in the plain text.
  const Case cases[] = {
      {"<b>NAME:</b> SCOUT", "NAME: SCOUT"},
      {"<size=12>kills</size> <color=#FF0000FF>3</color>", "kills 3"},
      {"a < b <i>and</i> <unknown>", "a < b and <unknown>"},
      {"<size=>x", "<size=>x"},
  };
  for (const Case& c : cases) {
    Text text;
    text.text = c.written;
    EXPECT_EQ(text.text, c.written);
    EXPECT_EQ(text.plainText(), c.plain) << c.written;
  }
}

}  // namespace
}  // namespace zorn::ui::testing
