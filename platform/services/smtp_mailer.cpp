/*
 * Sends a mail in one blocking libcurl transfer. sendMail first refuses bad settings and headers
 * with line breaks, before any connection is made, then formats the message into an Upload that
 * readUpload hands to libcurl piece by piece. Each failure comes back as an SmtpResult with `sent`
 * false and a reason.
 */
#include "platform/services/smtp_mailer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/services/loopback_address.h"

namespace zorn::services {

namespace {

struct Upload {
  std::string text;
  std::size_t offset = 0;
};

// libcurl calls this until it returns 0, which ends the message. With 10 bytes of text and room
// for 8, the calls return 8, 2 and 0.
std::size_t readUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  const std::size_t room = size * count;
  const std::size_t left = upload->text.size() - upload->offset;
  const std::size_t taken = std::min(room, left);
  std::memcpy(buffer, upload->text.data() + upload->offset, taken);
  upload->offset += taken;
  return taken;
}

bool hasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

// The address inside "Name <address>", or the whole text.
std::string envelopeAddress(const std::string& address) {
  const auto open = address.find('<');
  const auto close = address.rfind('>');
  if (open == std::string::npos || close == std::string::npos || close < open) return address;
  return address.substr(open, close - open + 1);
}

}  // namespace

std::string smtpSettingsProblem(const SmtpSettings& settings) {
  if (settings.host.empty()) return "no mail server host";
  // The host is pasted into a URL, where these characters would change its meaning: text before an
  // "@" would be read as a login. IPv6 addresses are refused as well, because of their colons.
  if (settings.host.find_first_of("/@:[] \r\n") != std::string::npos)
    return "the mail server host must be a plain name or address";
  if (settings.port == 0) return "no mail server port";
  // The test takes numeric addresses only, so "localhost" without TLS is refused too.
  if (!settings.requireTls && !isLoopbackAddress(settings.host))
    return "mail without TLS is allowed only to a server on this machine";
  if (settings.timeoutSeconds <= 0) return "the mail timeout must be above 0";
  return {};
}

SmtpResult sendMail(const SmtpSettings& settings, const MailMessage& message,
                    std::int64_t unixSeconds) {
  if (std::string problem = smtpSettingsProblem(settings); !problem.empty())
    return {false, problem};
  // formatMessage writes From and To unchanged, so a line break in them would start a new header.
  if (hasLineBreak(message.from) || hasLineBreak(message.to) || hasLineBreak(message.subject))
    return {false, "a header holds a line break"};

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return {false, "libcurl did not start"};
  CURL* handle = curl.get();
  // libcurl keeps only pointers to the upload, the recipient list and the error buffer, so all
  // three must live until curl_easy_perform returns.
  Upload upload{formatMessage(message, unixSeconds)};
  const std::string url = "smtp://" + settings.host + ":" + std::to_string(settings.port);
  const std::string from = envelopeAddress(message.from);
  const std::string to = envelopeAddress(message.to);
  curl_slist* recipients = curl_slist_append(nullptr, to.c_str());
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> recipientList(recipients,
                                                                            curl_slist_free_all);
  char error[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp");
  // CURLUSESSL_ALL makes the transfer fail when the server offers no TLS, rather than go on in
  // plain text with the login.
  curl_easy_setopt(handle, CURLOPT_USE_SSL,
                   static_cast<long>(settings.requireTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings.caFile.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, settings.caFile.c_str());
  if (!settings.username.empty()) {
    curl_easy_setopt(handle, CURLOPT_USERNAME, settings.username.c_str());
    curl_easy_setopt(handle, CURLOPT_PASSWORD, settings.password.c_str());
  }
  curl_easy_setopt(handle, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients);
  curl_easy_setopt(handle, CURLOPT_READFUNCTION, readUpload);
  curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
  curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
  // This limit covers the whole transfer, connecting included.
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, settings.timeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, settings.timeoutSeconds);
  // Keeps libcurl from using signals for its timeouts, which matters in a program with several
  // threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);

  const CURLcode code = curl_easy_perform(handle);
  if (code != CURLE_OK)
    return {false,
            std::string(curl_easy_strerror(code)) + (error[0] ? std::string(": ") + error : "")};
  return {true, {}};
}

}  // namespace zorn::services
