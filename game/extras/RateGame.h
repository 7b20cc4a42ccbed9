#pragma once

// The rating window: after enough starts it asks for one to five stars; four
// or five lead to the store page, fewer to a feedback form. The player may
// postpone (the due start count moves on by remindRating) or close it for
// good. Persisted: "remindRating" and "isAppRated".
//
// The feedback goes to the world's services::FeedbackSender (our feedback
// endpoint), which owns the mail account: the client carries no mail
// credential and no recipient. The window reports "Rated and send Feedback"
// and closes only once the endpoint confirms the mail; a failure shows
// failureMessage and keeps the form open, with "isAppRated" unset.

#include <future>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/services/feedback.h"

namespace zorn::engine {
class GameObject;
}

namespace zorn::ui {
class Button;
class InputField;
class Text;
}  // namespace zorn::ui

namespace zorn::game {

class RateGame : public engine::Component {
 public:
  // The store page of the app (a build setting).
  std::string link;
  // The first start count at which the window shows, and the step of each postponement.
  int remindRating = 3;
  // The stars in order; a star's children are its "filled" graphics.
  std::vector<engine::Ref<ui::Button>> starButton;
  engine::Ref<engine::GameObject> mainPanel;
  engine::Ref<ui::Button> acceptButton;
  engine::Ref<engine::GameObject> ratingMarketPanel;
  engine::Ref<engine::GameObject> feedBackPanel;
  engine::Ref<ui::InputField> userMail;
  engine::Ref<ui::InputField> userMessage;
  engine::Ref<engine::GameObject> black;
  // Shown on the form when the feedback could not be sent.
  engine::Ref<ui::Text> failureMessage;
  std::string failureText = "Your feedback could not be sent. Please try again later.";
  int ratedApp = 0;

  void Init(int gameOpenCounter);
  void RateApplication(int rate);
  void AcceptRating();
  void ShowRateMarket();
  void ShowFeedBack();
  void RateMarket();
  // Hands the feedback to the sender; a second call while one is on its way is ignored.
  void SendMail();
  void RateLater();
  void CloseWindow(bool isRated);

  bool IsSending() const { return pending_.valid(); }
  // The mail body for the current form (lines joined by "\n", a final "\n").
  std::string FeedbackBody() const;

  // Collects the sender's answer once it is there.
  void update() override;

 private:
  void OnMailResult(const services::FeedbackResult& result);

  std::future<services::FeedbackResult> pending_;
};

}  // namespace zorn::game
