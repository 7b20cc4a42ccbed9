/*
 * Runs the rating dialogue from the start count to a stored answer. Init decides whether the
 * window is due, the star buttons set ratedApp through RateApplication, and AcceptRating uses that
 * number to open the store panel or the feedback form. Feedback is sent asynchronously: SendMail
 * keeps a future in pending_, update polls it, and OnMailResult closes the window or shows the
 * failure. The key-value store carries the outcome over to the next start, where Init reads it
 * again.
 */
#include "game/extras/RateGame.h"

#include <chrono>
#include <string>
#include <utility>

#include "game/config/PropertiesKeys.h"
#include "game/extras/AnalyticsManager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/services/device.h"
#include "platform/ui/button.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"

namespace zorn::game {

namespace {

// Panels are optional: an unset reference is skipped, so a partly wired window still works.
void show(const engine::Ref<engine::GameObject>& object, bool visible) {
  if (object) object->setActive(visible);
}

}  // namespace

// Sets every panel either way, so it also hides a window that is not due. With remindRating 3 and
// nothing stored, starts 1 and 2 stay quiet and start 3 shows the star panel.
void RateGame::Init(int gameOpenCounter) {
  const engine::KeyValueStore& store = world().local<engine::KeyValueStore>();
  const int remind = store.getInt(PropertiesKeys::RemindRating, remindRating);
  const bool rated = store.getInt(PropertiesKeys::IsAppRated, 0) == 1;
  engine::Log::info("Game open: {}, remind rating: {}, is app rated: {}", gameOpenCounter, remind,
                    rated);
  const bool due = remind <= gameOpenCounter && !rated;
  if (due) {
    ratedApp = 0;
    RateApplication(0);
    // RateApplication only ever enables the button, so it has to be disabled here until a star is
    // pressed.
    if (acceptButton) acceptButton->interactable = false;
  }
  show(mainPanel, due);
  show(black, due);
  show(ratingMarketPanel, false);
  show(feedBackPanel, false);
  if (failureMessage) failureMessage->gameObject().setActive(false);
}

// Called with 0 by Init to empty the stars, and with 1 to 5 by the star buttons. Pressing a lower
// star later empties the ones above it.
void RateGame::RateApplication(int rate) {
  ratedApp = rate;
  if (rate >= 1 && acceptButton) acceptButton->interactable = true;
  for (std::size_t star = 0; star < starButton.size(); ++star) {
    if (!starButton[star]) continue;
    // The index counts from 0 and the rating from 1: a rate of 3 fills indices 0, 1 and 2.
    const bool filled = static_cast<int>(star) < rate;
    for (engine::Transform* child : starButton[star]->transform().children())
      child->gameObject().setActive(filled);
  }
}

void RateGame::AcceptRating() {
  // Reported before the branch, so low and high ratings are both counted, even if the player then
  // leaves the next panel unused.
  AnalyticsManager::ReportRateApp(world(), ratedApp);
  if (ratedApp >= 4)
    ShowRateMarket();
  else
    ShowFeedBack();
}

void RateGame::ShowRateMarket() {
  show(mainPanel, false);
  show(ratingMarketPanel, true);
}

void RateGame::ShowFeedBack() {
  show(mainPanel, false);
  show(feedBackPanel, true);
}

// Marks the app as rated once the link has been handed over, whatever the player does on the store
// page. The window stays open until its close button is pressed.
void RateGame::RateMarket() {
  AnalyticsManager::ReportRateType(world(), "Rated and open Google Play");
  world().local<services::Device>().openUrl(link);
  engine::KeyValueStore& store = world().local<engine::KeyValueStore>();
  store.setInt(PropertiesKeys::IsAppRated, 1);
  store.save();
}

std::string RateGame::FeedbackBody() const {
  const services::DeviceInfo& device = world().local<services::Device>().info;
  const std::string dashes(58, '-');
  // One line: a typed line break must not start lines of its own in the data block.
  std::string mail = userMail ? userMail->text() : std::string();
  // For example, "a@b" followed by a line break and "User Rate: 5" stays on the single "User mail"
  // line.
  std::erase_if(mail, [](char c) { return c == '\r' || c == '\n'; });
  const std::string message = userMessage ? userMessage->text() : std::string();
  const std::string lines[] = {
      "Hi",
      "This is a feedback message sent from your application.",
      "",
      "Feedback Data:",
      dashes,
      "User mail: " + mail,
      "Company Name: " + std::string(PropertiesKeys::CompanyName),
      "Product Name: " + std::string(PropertiesKeys::ProductName),
      "Bundle Identifier: " + device.bundleIdentifier,
      "Application Build Version: " + device.applicationVersion,
      "Engine Build Version: " + device.engineVersion,
      "Device System Language: " + device.systemLanguage,
      "Platform: " + device.platform,
      "User Rate: " + std::to_string(ratedApp),
      dashes,
      "",
      "Feedback Message:",
      dashes,
      message,
      dashes,
  };
  std::string body;
  for (const std::string& line : lines) body += line + "\n";
  return body;
}

void RateGame::SendMail() {
  // Assigning a new future to pending_ would drop the answer still awaited.
  if (IsSending()) return;
  if (failureMessage) failureMessage->gameObject().setActive(false);
  services::FeedbackSender* sender = world().findLocal<services::FeedbackSender>();
  if (sender == nullptr) {
    // A missing sender takes the same path as a failed send, so the player sees the failure text
    // and can try again.
    OnMailResult({false, "no feedback endpoint configured"});
    return;
  }
  pending_ = sender->send({userMail ? userMail->text() : std::string(), FeedbackBody()});
  // Polls at once, so an answer that is already there is handled in this call and not a frame
  // later.
  update();
}

void RateGame::update() {
  // The zero wait only asks for the state, so a slow endpoint never blocks the frame. The validity
  // test comes first because waiting on an empty future is undefined.
  if (!pending_.valid() || pending_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    return;
  // Taking the result empties pending_, so IsSending is false again before the outcome is handled
  // and a failed form can be resent.
  const services::FeedbackResult result = pending_.get();
  OnMailResult(result);
}

void RateGame::OnMailResult(const services::FeedbackResult& result) {
  // The body carries the player's address: only the outcome is logged.
  if (!result.sent) {
    engine::Log::warning("Mail send failed: {}", result.problem);
    if (failureMessage) {
      failureMessage->text = failureText;
      failureMessage->gameObject().setActive(true);
    }
    return;
  }
  engine::Log::info("Mail send: ok");
  AnalyticsManager::ReportRateType(world(), "Rated and send Feedback");
  // Passes false because this outcome has just been reported; true would add a "Rated and close"
  // event.
  CloseWindow(false);
}

void RateGame::RateLater() {
  AnalyticsManager::ReportRateType(world(), "Rate later");
  engine::KeyValueStore& store = world().local<engine::KeyValueStore>();
  // Moves the stored threshold, not the current count: from 3 with a step of 3 it becomes 6, so
  // the window is next due at start 6.
  store.setInt(PropertiesKeys::RemindRating,
               store.getInt(PropertiesKeys::RemindRating, remindRating) + remindRating);
  store.save();
  gameObject().setActive(false);
}

// The flag only selects the analytics event. Either way isAppRated is stored as 1, and Init does
// not show the window again.
void RateGame::CloseWindow(bool isRated) {
  if (isRated) AnalyticsManager::ReportRateType(world(), "Rated and close");
  gameObject().setActive(false);
  engine::KeyValueStore& store = world().local<engine::KeyValueStore>();
  store.setInt(PropertiesKeys::IsAppRated, 1);
  store.save();
}

}  // namespace zorn::game
