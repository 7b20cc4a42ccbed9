#pragma once

// The feedback mail as it goes over SMTP: headers from our own config, the
// subject built from the player's typed address with CR and LF removed (no
// header can be smuggled in) and its length capped, the body with CRLF line
// ends.

#include <cstdint>
#include <string>
#include <string_view>

namespace zorn::services {

// Characters of the player's address kept in the subject.
inline constexpr std::size_t kSubjectMailCharacters = 64;

// "Feedback Mail (" + the address without CR/LF, cut to kSubjectMailCharacters
// whole UTF-8 characters, + ")".
std::string feedbackSubject(std::string_view userMail);

// `text` as a header value: plain when it is printable ASCII, otherwise as an
// RFC 2047 encoded word (=?UTF-8?B?...?=).
std::string headerValue(std::string_view text);

struct MailMessage {
  std::string from;
  std::string to;
  std::string subject;
  std::string body;
};

// The whole message, headers and body, lines ended by CRLF.
// `unixSeconds`: the Date header's time.
std::string formatMessage(const MailMessage& message, std::int64_t unixSeconds);

}  // namespace zorn::services
