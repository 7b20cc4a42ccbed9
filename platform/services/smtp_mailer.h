#pragma once

// Sends one message through an SMTP submission server on libcurl: STARTTLS
// required by default with the server's certificate checked normally, then
// the account's login. Used only by the feedback endpoint, which holds the
// account; no client build carries it.

#include <cstdint>
#include <string>

#include "platform/services/mail_message.h"

namespace zorn::services {

struct SmtpSettings {
  std::string host;
  std::uint16_t port = 587;
  std::string username;
  std::string password;
  // Off only for a mail server on this machine (127.x.x.x); anything else needs TLS.
  bool requireTls = true;
  // A CA bundle to check the server's certificate with; empty: the system's.
  std::string caFile;
  // [Units: s] [Limit: > 0]
  long timeoutSeconds = 20;
};

struct SmtpResult {
  bool sent = false;
  std::string problem;
};

// Why these settings cannot send, or an empty text.
std::string smtpSettingsProblem(const SmtpSettings& settings);

SmtpResult sendMail(const SmtpSettings& settings, const MailMessage& message,
                    std::int64_t unixSeconds);

}  // namespace zorn::services
