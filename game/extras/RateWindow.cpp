/*
 * Builds the rating window in code and returns the RateGame that drives it. Small helpers create
 * panels, labels, buttons and input fields; BuildRateWindow assembles them, stores the references
 * RateGame needs and connects each button to one of its methods. No panel is hidden here, so
 * RateGame::Init must run afterwards to choose what is visible.
 */
#include "game/extras/RateWindow.h"

#include <functional>
#include <string>

#include "game/extras/RateGame.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/widgets.h"

namespace zorn::game {

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector2;

// Text fields at most this long; a message is a few paragraphs, not a file.
constexpr int kMailCharacters = 254;
constexpr int kMessageCharacters = 4000;

// Centres the panel on its parent: the anchor is the middle and the offset is zero.
Ref<GameObject> panel(GameObject& parent, const std::string& name, Vector2 size) {
  Ref<ui::RectTransform> rect = ui::createRect(parent, name, {0.5f, 0.5f}, {0.0f, 0.0f}, size);
  rect->gameObject().addComponent<ui::Image>()->sprite = "Panel";
  return rect->gameObject().ref();
}

// The name identifies the object and the text is what the player reads. The returned reference
// lets the caller change the text later, as the failure label needs.
Ref<ui::Text> label(GameObject& parent, const std::string& name, Vector2 anchor,
                    const std::string& text) {
  Ref<ui::RectTransform> rect = ui::createRect(parent, name, anchor, {0.0f, 0.0f}, {520.0f, 48.0f});
  Ref<ui::Text> shown = rect->gameObject().addComponent<ui::Text>();
  shown->text = text;
  shown->fontSize = 24;
  return shown;
}

// The caption is a child object with its own text, separate from the button's image.
Ref<ui::Button> button(GameObject& parent, const std::string& name, Vector2 anchor,
                       const std::string& caption, std::function<void()> onClick) {
  Ref<ui::RectTransform> rect = ui::createRect(parent, name, anchor, {0.0f, 0.0f}, {200.0f, 64.0f});
  rect->gameObject().addComponent<ui::Image>()->sprite = "Button";
  Ref<ui::Button> made = rect->gameObject().addComponent<ui::Button>();
  made->onClick.addListener(std::move(onClick));
  label(rect->gameObject(), "Caption", {0.5f, 0.5f}, caption);
  return made;
}

// The field writes into a child label that starts empty; characterLimit bounds what can be typed,
// and so the size of the feedback body.
Ref<ui::InputField> input(GameObject& parent, const std::string& name, Vector2 anchor, Vector2 size,
                          int characterLimit) {
  Ref<ui::RectTransform> rect = ui::createRect(parent, name, anchor, {0.0f, 0.0f}, size);
  rect->gameObject().addComponent<ui::Image>()->sprite = "InputField";
  Ref<ui::InputField> field = rect->gameObject().addComponent<ui::InputField>();
  field->characterLimit = characterLimit;
  field->textComponent = label(rect->gameObject(), "Text", {0.5f, 0.5f}, "");
  return field;
}

}  // namespace

Ref<RateGame> BuildRateWindow(engine::World& world, const RateWindowSettings& settings) {
  Ref<ui::Canvas> canvas = ui::createCanvas(world, "RateWindow");
  canvas->sortingOrder = 100;
  GameObject& root = canvas->gameObject();
  // RateGame sits on the canvas root, so when it deactivates its own object in CloseWindow or
  // RateLater the whole window goes with it.
  Ref<RateGame> rate = root.addComponent<RateGame>();
  rate->link = settings.link;
  // Must be set before Init, which uses it as the threshold when nothing is stored.
  rate->remindRating = settings.remindRating;

  // Covers the whole canvas in black at 60 percent opacity; Init shows and hides it together with
  // the main panel.
  Ref<ui::RectTransform> black = ui::createRect(root, "Black");
  black->stretch();
  black->gameObject().addComponent<ui::Image>()->setColor({0.0f, 0.0f, 0.0f, 0.6f});
  rate->black = black->gameObject().ref();

  Ref<GameObject> main = panel(root, "MainPanel", {720.0f, 400.0f});
  label(*main, "Question", {0.5f, 0.85f}, "Do you enjoy the game? Rate it!");
  // Stars are centred on the third: offsets run -220, -110, 0, 110, 220, and a width of 96 leaves
  // 14 between neighbours.
  for (int star = 1; star <= 5; ++star) {
    Ref<ui::RectTransform> rect =
        ui::createRect(*main, "Star" + std::to_string(star), {0.5f, 0.6f},
                       {static_cast<float>(star - 3) * 110.0f, 0.0f}, {96.0f, 96.0f});
    rect->gameObject().addComponent<ui::Image>()->sprite = "StarEmpty";
    Ref<ui::Button> starButton = rect->gameObject().addComponent<ui::Button>();
    // The star number is captured by value, so each button keeps its own rating after the loop has
    // moved on.
    starButton->onClick.addListener([rate, star] { rate->RateApplication(star); });
    // RateApplication switches all children of a star, so only the filled picture may be a child.
    // The empty picture is on the star itself and stays visible beneath it.
    ui::createRect(rect->gameObject(), "Filled")->gameObject().addComponent<ui::Image>()->sprite =
        "StarFilled";
    // Pushed in ascending order, because RateApplication takes the position in this list as the
    // star's number less one.
    rate->starButton.push_back(starButton);
  }
  rate->acceptButton =
      button(*main, "Accept", {0.3f, 0.2f}, "Rate", [rate] { rate->AcceptRating(); });
  button(*main, "Later", {0.7f, 0.2f}, "Later", [rate] { rate->RateLater(); });
  // Closing here passes false, since no rating was accepted; the close buttons of the two later
  // panels pass true, as AcceptRating has already run.
  button(*main, "Close", {0.95f, 0.92f}, "X", [rate] { rate->CloseWindow(false); });
  rate->mainPanel = main;

  Ref<GameObject> market = panel(root, "RatingMarketPanel", {720.0f, 300.0f});
  label(*market, "Thanks", {0.5f, 0.75f}, "Thank you! Please rate us on the store.");
  button(*market, "Store", {0.5f, 0.35f}, "Go to store", [rate] { rate->RateMarket(); });
  button(*market, "Close", {0.95f, 0.9f}, "X", [rate] { rate->CloseWindow(true); });
  rate->ratingMarketPanel = market;

  Ref<GameObject> form = panel(root, "FeedBackPanel", {720.0f, 520.0f});
  label(*form, "Title", {0.5f, 0.92f}, "Tell us how we can do better");
  rate->userMail = input(*form, "UserMail", {0.5f, 0.78f}, {600.0f, 56.0f}, kMailCharacters);
  rate->userMessage =
      input(*form, "UserMessage", {0.5f, 0.48f}, {600.0f, 200.0f}, kMessageCharacters);
  // Starts empty; OnMailResult fills in failureText and activates the label, while Init and each
  // new SendMail hide it.
  rate->failureMessage = label(*form, "Failure", {0.5f, 0.25f}, "");
  rate->failureMessage->setColor({1.0f, 0.3f, 0.3f, 1.0f});
  button(*form, "Send", {0.5f, 0.1f}, "Send", [rate] { rate->SendMail(); });
  button(*form, "Close", {0.95f, 0.94f}, "X", [rate] { rate->CloseWindow(true); });
  rate->feedBackPanel = form;
  return rate;
}

}  // namespace zorn::game
