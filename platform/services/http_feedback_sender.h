#pragma once

// The client side of the feedback endpoint: posts the feedback on a thread
// of its own and answers through the future. The endpoint's address is all
// the client knows.

#include <cstdint>
#include <string>

#include "platform/services/feedback.h"

namespace zorn::services {

struct HttpFeedbackSettings {
  std::string host = "127.0.0.1";
  std::uint16_t port = 8090;
  std::string path = "/feedback";
  // The endpoint waits on the mail server, so this covers both. [Units: s]
  int timeoutSeconds = 30;
};

class HttpFeedbackSender final : public FeedbackSender {
 public:
  explicit HttpFeedbackSender(HttpFeedbackSettings settings) : settings_(std::move(settings)) {}
  std::future<FeedbackResult> send(Feedback feedback) override;

 private:
  HttpFeedbackSettings settings_;
};

}  // namespace zorn::services
