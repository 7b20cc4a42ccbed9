/*
 * Plays the rating prompt through simulated application starts. Each startApp makes a GameManager
 * that counts the start in the store and decides whether the window opens; the test then presses
 * the window's buttons or calls its methods, choosing a star before accepting. Store, analytics
 * and feedback sender are world locals, so the outcome is read back through store(), reports() and
 * feedback->sent. FeedbackForm builds on this by bringing the window to its feedback form before a
 * test begins, and its subclass does the same without a sender.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/config/PropertiesKeys.h"
#include "game/extras/GameManager.h"
#include "game/extras/RateGame.h"
#include "game/extras/RateWindow.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/services/analytics.h"
#include "platform/services/device.h"
#include "platform/services/feedback.h"
#include "platform/services/json_lines_sink.h"
#include "platform/ui/button.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "tests/platform/services/temp_folder.h"

namespace zorn::game {
namespace {

constexpr const char* kStore = "https://store.example/zorn";

class RatingWindow : public ::testing::Test {
 protected:
  // Without an endpoint, feedback stays null and tests must not touch it. The locals are in place
  // before the window is built, and the window's 3 is the start at which it first asks.
  explicit RatingWindow(bool withEndpoint = true) : scope(world) {
    world.setLocal(std::make_unique<engine::KeyValueStore>(std::filesystem::path()));
    events =
        &world.local<services::Analytics>().addSink(std::make_unique<services::RecordingSink>());
    if (withEndpoint)
      feedback =
          &static_cast<services::RecordingFeedback&>(world.setLocal<services::FeedbackSender>(
              std::make_unique<services::RecordingFeedback>()));
    window = BuildRateWindow(world, {kStore, 3});
  }

  // One start of the application: a fresh counter component, as the scene makes.
  void startApp() {
    // Closing leaves the window's object inactive. Switching it on again lets the new start decide
    // afresh whether to show it.
    window->gameObject().setActive(true);
    engine::Ref<GameManager> counter =
        world.createObject("GameManager")->addComponent<GameManager>();
    // Set before the step in which the counter starts, because it needs the window by then.
    counter->rateGame = window;
    step();
    // Removed so that the next start has a single counter; the count itself lives on in the store.
    world.destroy(counter->gameObject().ref());
    step();
  }
  void step() { world.step(0.02); }
  // Both have to be active: after a rating is accepted, the window stays on while its main panel
  // gives way to another one.
  bool open() const { return window->gameObject().activeSelf() && window->mainPanel->activeSelf(); }
  engine::KeyValueStore& store() { return world.local<engine::KeyValueStore>(); }
  // Flattens the recorded events, in order, to "key=value" and drops their names. It expects int
  // or string values; std::get throws on another type.
  std::vector<std::string> reports() const {
    std::vector<std::string> out;
    for (const auto& event : events->events)
      for (const auto& [key, value] : event.parameters)
        out.push_back(key + "=" +
                      (std::holds_alternative<int>(value) ? std::to_string(std::get<int>(value))
                                                          : std::get<std::string>(value)));
    return out;
  }
  void fillForm(const std::string& mail, const std::string& message) {
    window->userMail->setText(mail);
    window->userMessage->setText(message);
  }
  int filledStars() const {
    int filled = 0;
    for (const auto& star : window->starButton)
      filled += star->transform().child(0).gameObject().activeSelf() ? 1 : 0;
    return filled;
  }

  engine::LogCapture logs;
  engine::World world{engine::WorldOptions{"rating test"}};
  engine::World::Scope scope;
  services::RecordingSink* events = nullptr;
  services::RecordingFeedback* feedback = nullptr;
  engine::Ref<RateGame> window;
};

TEST_F(RatingWindow, FirstShowsAtTheThirdStartAndLaterMovesItToTheSixth) {
  std::vector<bool> shown;
  for (int start = 1; start <= 3; ++start) {
    startApp();
    shown.push_back(open());
  }
  EXPECT_EQ(shown, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(store().getInt("gameOpenCounter"), 3);
  EXPECT_TRUE(logs.contains("Game open: 3, remind rating: 3, is app rated: false"));
  // Later adds the interval of 3 to the present count of 3, so starts 4 and 5 stay quiet and start
  // 6 asks again.
  window->RateLater();
  EXPECT_FALSE(window->gameObject().activeSelf());
  EXPECT_EQ(store().getInt("remindRating"), 6);
  shown.clear();
  for (int start = 4; start <= 6; ++start) {
    startApp();
    shown.push_back(open());
  }
  EXPECT_EQ(shown, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(reports(), (std::vector<std::string>{"rate_type=Rate later"}));
}

TEST_F(RatingWindow, TheAcceptButtonWaitsForAStarAndStarsFillUpToTheChoice) {
  // With 2 starts stored, the next one is the third, and the window opens right away.
  store().setInt("gameOpenCounter", 2);
  startApp();
  ASSERT_TRUE(open());
  EXPECT_FALSE(window->acceptButton->interactable);
  EXPECT_EQ(filledStars(), 0);
  // A press on the disabled button must do nothing. Had it been accepted, the main panel would be
  // hidden.
  window->acceptButton->press();
  EXPECT_TRUE(window->mainPanel->activeSelf());
  // Buttons count from 0, so index 3 is the fourth star. Index 1 afterwards lowers the choice to 2
  // and has to empty the third and fourth stars again.
  window->starButton[3]->press();
  EXPECT_TRUE(window->acceptButton->interactable);
  EXPECT_EQ(filledStars(), 4);
  window->starButton[1]->press();
  EXPECT_EQ(filledStars(), 2);
  EXPECT_EQ(window->ratedApp, 2);
}

TEST_F(RatingWindow, FewerThanFourStarsLeadToTheFormFourOrMoreToTheStore) {
  struct Case {
    int stars;
    bool form;
  };
  for (const Case c : {Case{1, true}, Case{3, true}, Case{4, false}, Case{5, false}}) {
    SCOPED_TRACE(c.stars);
    // Wipes the count and the mark left by the case before, so that the prompt is due again in the
    // same window.
    store().deleteAll();
    store().setInt("gameOpenCounter", 2);
    events->events.clear();
    startApp();
    window->starButton[c.stars - 1]->press();
    window->acceptButton->press();
    EXPECT_FALSE(window->mainPanel->activeSelf());
    EXPECT_EQ(window->feedBackPanel->activeSelf(), c.form);
    // The cases go from form to store without a new window, so the form opened for 3 stars has to
    // be hidden again when 4 stars lead to the store.
    EXPECT_EQ(window->ratingMarketPanel->activeSelf(), !c.form);
    EXPECT_EQ(reports(), (std::vector<std::string>{"rate_app=" + std::to_string(c.stars)}));
  }
}

TEST_F(RatingWindow, TheStoreButtonOpensTheStorePageAndEndsThePrompts) {
  store().setInt("gameOpenCounter", 2);
  startApp();
  window->RateApplication(5);
  window->AcceptRating();
  window->RateMarket();
  EXPECT_EQ(world.local<services::Device>().openedUrls, (std::vector<std::string>{kStore}));
  // The mark is set by opening the store page, before the window is closed.
  EXPECT_EQ(store().getInt("isAppRated"), 1);
  // The argument says whether the player rated: true adds the "Rated and close" report, while
  // false, in the next test, adds none.
  window->CloseWindow(true);
  EXPECT_EQ(reports(),
            (std::vector<std::string>{"rate_app=5", "rate_type=Rated and open Google Play",
                                      "rate_type=Rated and close"}));
  startApp();
  EXPECT_FALSE(open());
}

TEST_F(RatingWindow, ClosingWithoutRatingStillStopsEveryLaterPrompt) {
  store().setInt("gameOpenCounter", 2);
  startApp();
  ASSERT_TRUE(open());
  window->CloseWindow(false);
  EXPECT_TRUE(reports().empty());
  // These starts bring the count from 3 to 8 and so pass 6, where choosing later would have asked
  // again.
  for (int start = 0; start < 5; ++start) {
    startApp();
    EXPECT_FALSE(open());
  }
}

TEST_F(RatingWindow, TheReportsLandInTheAnalyticsFileAsJsonLines) {
  services::testing::TempFolder folder;
  // This sink works beside the recording one. It is added before the first rating so that the file
  // holds both events.
  auto& file = world.local<services::Analytics>().addSink(
      std::make_unique<services::JsonLinesSink>(services::JsonLinesSettings{folder.path()}));
  store().setInt("gameOpenCounter", 2);
  startApp();
  window->RateApplication(4);
  window->AcceptRating();
  window->RateMarket();
  // The file is read while the sink still has it in use, so the lines have to be on disk by the
  // time the calls return.
  std::ifstream in(file.currentFile());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line.substr(0, line.find(",\"time\"")));
  EXPECT_EQ(
      lines,
      (std::vector<std::string>{
          R"({"event":"rate_app","parameters":{"rate_app":4})",
          R"({"event":"rate_type","parameters":{"rate_type":"Rated and open Google Play"})"}));
}

class FeedbackForm : public RatingWindow {
 protected:
  // Two stars open the form. The events of getting there are cleared, so reports() later holds
  // just what the form causes. The address carries a line break on purpose, to show where it is
  // removed.
  explicit FeedbackForm(bool withEndpoint = true) : RatingWindow(withEndpoint) {
    store().setInt("gameOpenCounter", 2);
    startApp();
    window->RateApplication(2);
    window->AcceptRating();
    events->events.clear();
    fillForm("ann@example.org\r\nBcc: everyone@example.org", "The jump button is too small.");
  }
};

TEST_F(FeedbackForm, TheBodyCarriesTheFormAndTheDeviceInTheirLines) {
  const std::string dashes(58, '-');
  // The carriage return and line feed in the address are dropped, which joins both parts in the
  // one "User mail" line. The rate of 2 comes from the fixture's rating.
  const std::string expected =
      "Hi\nThis is a feedback message sent from your application.\n\nFeedback Data:\n" + dashes +
      "\nUser mail: ann@example.orgBcc: everyone@example.org\nCompany Name: ZornGames\n"
      "Product Name: zorn\nBundle Identifier: com.zorngames.zorn\n"
      "Application Build Version: 0.1.0\nEngine Build Version: zorn engine 0.1\n"
      "Device System Language: English\nPlatform: Linux\nUser Rate: 2\n" +
      dashes + "\n\nFeedback Message:\n" + dashes + "\nThe jump button is too small.\n" + dashes +
      "\n";
  EXPECT_EQ(window->FeedbackBody(), expected);
}

TEST_F(FeedbackForm, SendFeedbackIsReportedOnlyOnceTheEndpointConfirms) {
  // Keeps the recorded sender from answering until release(), so the state between sending and
  // confirmation can be looked at.
  feedback->holdAnswers = true;
  window->SendMail();
  window->SendMail();  // a second tap while the first is on its way
  step();
  ASSERT_EQ(feedback->sent.size(), 1u);
  // The sender receives the address exactly as typed; joining it to one line happens in the body,
  // not in this field.
  EXPECT_EQ(feedback->sent[0].userMail, "ann@example.org\r\nBcc: everyone@example.org");
  EXPECT_TRUE(window->IsSending());
  EXPECT_TRUE(reports().empty());
  EXPECT_TRUE(window->feedBackPanel->activeSelf());
  EXPECT_EQ(store().getInt("isAppRated"), 0);

  feedback->release();
  // Gives the window a frame to take the answer. The report, the mark and the closing belong to
  // that moment, not to the tap.
  step();
  EXPECT_EQ(reports(), (std::vector<std::string>{"rate_type=Rated and send Feedback"}));
  EXPECT_FALSE(window->gameObject().activeSelf());
  EXPECT_EQ(store().getInt("isAppRated"), 1);
  EXPECT_TRUE(logs.contains("Mail send: ok"));
  for (const auto& entry : logs.entries()) EXPECT_EQ(entry.message.find("ann@"), std::string::npos);
}

TEST_F(FeedbackForm, AFailedSendShowsTheFailureAndKeepsTheFormOpen) {
  feedback->answer = {false, "the mail server refused the message"};
  window->SendMail();
  step();
  EXPECT_TRUE(window->gameObject().activeSelf());
  EXPECT_TRUE(window->feedBackPanel->activeSelf());
  EXPECT_TRUE(window->failureMessage->gameObject().activeSelf());
  EXPECT_EQ(window->failureMessage->text, window->failureText);
  // Without the mark, a failed send does not count as rated, and the player can be asked again.
  EXPECT_EQ(store().getInt("isAppRated"), 0);
  EXPECT_TRUE(reports().empty());
  EXPECT_TRUE(logs.contains(engine::LogLevel::Warning,
                            "Mail send failed: the mail server refused the message"));
  for (const auto& entry : logs.entries()) EXPECT_EQ(entry.message.find("ann@"), std::string::npos);

  // A second try that goes through hides the failure and closes.
  feedback->answer = {true, {}};
  window->SendMail();
  step();
  EXPECT_FALSE(window->gameObject().activeSelf());
  EXPECT_EQ(store().getInt("isAppRated"), 1);
}

class FeedbackFormWithoutEndpoint : public FeedbackForm {
 protected:
  // Passes false down to RatingWindow, so no sender is registered and feedback stays null.
  FeedbackFormWithoutEndpoint() : FeedbackForm(false) {}
};

TEST_F(FeedbackFormWithoutEndpoint, TheFormSaysItFailed) {
  window->SendMail();
  // There is no step in between: with nobody to send to, the failure shows before SendMail
  // returns.
  EXPECT_TRUE(window->failureMessage->gameObject().activeSelf());
  EXPECT_EQ(store().getInt("isAppRated"), 0);
}

}  // namespace
}  // namespace zorn::game
