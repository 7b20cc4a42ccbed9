#pragma once

// Our feedback endpoint: takes POST /feedback with {"userMail": ..., "body": ...}
// from the game and sends it as a mail through the configured SMTP account to
// the configured recipient. The client never sees the account or chooses the
// recipient; the player's text only fills the subject (cleaned) and the body.
// Answers 200 {"sent":true}, 400 for a malformed request, 413 for an
// oversized one, 502 {"sent":false,"problem":...} when the mail server fails.
// It listens on 127.0.0.1 only; a front proxy may publish it. Logs name the
// outcome, never the player's address.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/services/smtp_mailer.h"

namespace zorn::services {

struct FeedbackEndpointSettings {
  std::string bind = "127.0.0.1";
  // 0: any free port.
  std::uint16_t port = 8090;
  SmtpSettings smtp;
  // The sender account's address and the recipient, e.g. "Zorn <feedback@example.org>".
  std::string mailFrom;
  std::string mailTo;
  // Largest accepted request. [Units: bytes]
  std::size_t maxRequestBytes = 16 * 1024;
};

// Why these settings cannot serve, or an empty text.
std::string feedbackEndpointProblem(const FeedbackEndpointSettings& settings);

class FeedbackEndpoint {
 public:
  using Mailer = std::function<SmtpResult(const SmtpSettings&, const MailMessage&, std::int64_t)>;

  // The settings must be free of problems. `mailer` defaults to sendMail.
  explicit FeedbackEndpoint(FeedbackEndpointSettings settings, Mailer mailer = sendMail);
  ~FeedbackEndpoint();
  FeedbackEndpoint(const FeedbackEndpoint&) = delete;
  FeedbackEndpoint& operator=(const FeedbackEndpoint&) = delete;

  // Binds and starts serving on its own thread; false (and logs) when the port is taken.
  bool start();
  void stop();
  std::uint16_t port() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zorn::services
