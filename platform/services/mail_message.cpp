/*
 * Builds a mail as one text in memory. formatMessage writes the headers, a blank line and the
 * body; the subject goes through headerValue, while From and To are written as given and must
 * already be free of line breaks.
 */
#include "platform/services/mail_message.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>

namespace zorn::services {

namespace {

bool isContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Three bytes become four characters, and a short last group is padded: "Man" gives "TWFu", "M"
  // gives "TQ==".
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t chunk = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) chunk |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) chunk |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(chunk >> 18) & 63];
    out += kAlphabet[(chunk >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(chunk >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[chunk & 63] : '=';
  }
  return out;
}

}  // namespace

std::string feedbackSubject(std::string_view userMail) {
  std::string kept;
  std::size_t characters = 0;
  for (char c : userMail) {
    if (c == '\r' || c == '\n') continue;
    // Only lead bytes count, and the loop stops on the lead byte past the limit, so no character
    // is split.
    if (!isContinuationByte(c) && ++characters > kSubjectMailCharacters) break;
    kept += c;
  }
  return "Feedback Mail (" + kept + ")";
}

std::string headerValue(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Control characters also force the encoding, so a line break cannot reach the header raw.
    if (byte < 0x20 || byte > 0x7E) return "=?UTF-8?B?" + base64(text) + "?=";
  }
  return std::string(text);
}

std::string formatMessage(const MailMessage& message, std::int64_t unixSeconds) {
  const std::chrono::sys_seconds date{std::chrono::seconds(unixSeconds)};
  std::string out = fmt::format(
      "Date: {:%a, %d %b %Y %H:%M:%S} +0000\r\nFrom: {}\r\nTo: {}\r\nSubject: {}\r\n"
      "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
      "Content-Transfer-Encoding: 8bit\r\n\r\n",
      date, message.from, message.to, headerValue(message.subject));
  for (std::size_t i = 0; i < message.body.size(); ++i) {
    const char c = message.body[i];
    // Dropping CR and expanding LF gives "a\nb" and "a\r\nb" the same result.
    if (c == '\r') continue;
    if (c == '\n')
      out += "\r\n";
    else
      out += c;
  }
  // An empty body adds nothing, as the headers already end in CRLF.
  if (!out.ends_with("\r\n")) out += "\r\n";
  return out;
}

}  // namespace zorn::services
