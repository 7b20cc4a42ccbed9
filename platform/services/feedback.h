#pragma once

// Sending the player's feedback. The client holds no mail account: it hands
// the feedback to our feedback endpoint, which owns the mail credentials and
// the recipient (HttpFeedbackSender), or to a recorder in tests. Sending
// never blocks the frame: the result arrives through a future the caller
// polls.

#include <future>
#include <string>
#include <vector>

namespace zorn::services {

struct Feedback {
  // The address the player typed (unchecked input: the endpoint cleans it).
  std::string userMail;
  // The message with its device details, lines joined by "\n".
  std::string body;
};

struct FeedbackResult {
  bool sent = false;
  // Why it was not sent; never the player's address.
  std::string problem;
};

class FeedbackSender {
 public:
  virtual ~FeedbackSender() = default;
  virtual std::future<FeedbackResult> send(Feedback feedback) = 0;
};

// Keeps what it is given and answers with `answer` at once, or, with
// `holdAnswers`, only when release() is called (to see a send in flight).
class RecordingFeedback final : public FeedbackSender {
 public:
  std::future<FeedbackResult> send(Feedback feedback) override {
    sent.push_back(std::move(feedback));
    std::promise<FeedbackResult> promise;
    std::future<FeedbackResult> result = promise.get_future();
    if (holdAnswers)
      held_.push_back(std::move(promise));
    else
      promise.set_value(answer);
    return result;
  }
  void release() {
    for (auto& promise : held_) promise.set_value(answer);
    held_.clear();
  }

  std::vector<Feedback> sent;
  FeedbackResult answer{true, {}};
  bool holdAnswers = false;

 private:
  std::vector<std::promise<FeedbackResult>> held_;
};

}  // namespace zorn::services
