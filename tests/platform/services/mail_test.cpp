/*
 * Follows player feedback from the typed address to a delivered mail. The first tests check the
 * pure steps: building the subject, formatting the message and validating the settings. The
 * FeedbackMail fixture then runs the whole path, with HttpFeedbackSender posting to a
 * FeedbackEndpoint that mails over TLS to a local SmtpSink. The remaining tests swap the mailer
 * for a counter, or stop at the sender, to show which requests go no further.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "platform/engine/log.h"
#include "platform/services/feedback_endpoint.h"
#include "platform/services/http_feedback_sender.h"
#include "platform/services/mail_message.h"
#include "platform/services/smtp_mailer.h"
#include "tests/platform/services/smtp_sink.h"
#include "tests/platform/services/temp_folder.h"

namespace zorn::services {
namespace {

TEST(FeedbackSubject, TheTypedAddressLosesItsLineBreaksAndIsCapped) {
  struct Case {
    std::string typed;
    std::string subject;
  };
  const std::string sixtyFour(64, 'a');
  // The cap is 64 characters, not bytes: 63 letters plus one two-byte letter make 65 bytes and are
  // kept whole, while the second two-byte letter is cut. Line breaks are removed, not replaced, so
  // "Bcc:" ends up joined to the address inside the subject.
  const Case cases[] = {
      {"ann@example.org", "Feedback Mail (ann@example.org)"},
      {"ann@example.org\r\nBcc: all@example.org",
       "Feedback Mail (ann@example.orgBcc: all@example.org)"},
      {"\n\r\n", "Feedback Mail ()"},
      {sixtyFour + "overflow", "Feedback Mail (" + sixtyFour + ")"},
      // The cap counts characters and never splits one.
      {std::string(63, 'a') + "\xc3\xa9\xc3\xa9",
       "Feedback Mail (" + std::string(63, 'a') + "\xc3\xa9)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(feedbackSubject(c.typed), c.subject);
  }
  EXPECT_EQ(headerValue("Feedback Mail (ann)"), "Feedback Mail (ann)");
  // Plain ASCII passes unchanged, but a header may not carry raw UTF-8 here, so the eight bytes of
  // this name become a base64 encoded word.
  EXPECT_EQ(headerValue("J\xc3\xa9r\xc3\xb4me"), "=?UTF-8?B?SsOpcsO0bWU=?=");
}

TEST(FeedbackSubject, TheMessageHasOurHeadersAndCrlfLines) {
  // The time is in seconds, unlike the milliseconds of analytics events. Each lone line feed of
  // the body becomes CRLF, and an empty line ends the headers.
  const std::string text = formatMessage(
      {"Zorn <from@zorn.test>", "dev@zorn.test", "Feedback Mail (a)", "Hi\nthere\n"}, 1798908142);
  EXPECT_EQ(text,
            "Date: Sat, 02 Jan 2027 16:42:22 +0000\r\nFrom: Zorn <from@zorn.test>\r\n"
            "To: dev@zorn.test\r\nSubject: Feedback Mail (a)\r\nMIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
            "Hi\r\nthere\r\n");
}

TEST(FeedbackEndpointSettingsCheck, RefusesWhatWouldLeakOrRelay) {
  struct Case {
    const char* what;
    void (*change)(FeedbackEndpointSettings&);
    bool accepted;
  };
  const Case cases[] = {
      {"as configured", [](FeedbackEndpointSettings&) {}, true},
      {"every interface", [](FeedbackEndpointSettings& s) { s.bind = "0.0.0.0"; }, false},
      {"no recipient", [](FeedbackEndpointSettings& s) { s.mailTo.clear(); }, false},
      {"a header in the sender",
       [](FeedbackEndpointSettings& s) { s.mailFrom = "a@zorn.test\r\nBcc: x@y"; }, false},
      {"no TLS to a remote server",
       [](FeedbackEndpointSettings& s) {
         s.smtp.host = "smtp.zorn.test";
         // The next case uses the same remote host without this change and is accepted, so it is
         // the missing TLS that is refused, not the host.
         s.smtp.requireTls = false;
       },
       false},
      {"TLS to a remote server",
       [](FeedbackEndpointSettings& s) { s.smtp.host = "smtp.zorn.test"; }, true},
      {"a URL for a host", [](FeedbackEndpointSettings& s) { s.smtp.host = "smtp://x"; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts again from settings that pass, so its single change decides the result.
    FeedbackEndpointSettings settings;
    settings.smtp.host = "127.0.0.1";
    settings.mailFrom = "from@zorn.test";
    settings.mailTo = "dev@zorn.test";
    c.change(settings);
    EXPECT_EQ(feedbackEndpointProblem(settings).empty(), c.accepted);
  }
}

// The endpoint on a free port of 127.0.0.1 in front of the sink.
class FeedbackMail : public ::testing::Test {
 protected:
  FeedbackMail() : sink(folder.path() / "sink") {}

  FeedbackEndpointSettings settings(const char* password = testing::SmtpSink::kPassword) const {
    FeedbackEndpointSettings s;
    // Port 0 lets the system choose a free port; send() asks the endpoint which one it got.
    s.port = 0;
    s.smtp.host = "127.0.0.1";
    s.smtp.port = static_cast<std::uint16_t>(sink.port());
    s.smtp.username = testing::SmtpSink::kUser;
    s.smtp.password = password;
    // The sink signs its own certificate, so the client has to be given that certificate as its
    // authority for the TLS check to pass.
    s.smtp.caFile = sink.certificate().string();
    s.smtp.timeoutSeconds = 10;
    s.mailFrom = "Zorn Feedback <feedback@zorn.test>";
    s.mailTo = "developers@zorn.test";
    return s;
  }
  FeedbackResult send(FeedbackEndpoint& endpoint, Feedback feedback) {
    HttpFeedbackSender sender({"127.0.0.1", endpoint.port(), "/feedback", 15});
    return sender.send(std::move(feedback)).get();
  }

  engine::LogCapture logs;
  // The folder comes before the sink that writes into it. On the way out the sink's process is
  // therefore stopped before its folder is removed.
  testing::TempFolder folder;
  testing::SmtpSink sink;
};

TEST_F(FeedbackMail, TheFeedbackReachesTheSinkOverTlsWithTheEndpointsAccount) {
  ASSERT_EQ(sink.problem(), "");
  FeedbackEndpoint endpoint(settings());
  ASSERT_TRUE(endpoint.start());
  const FeedbackResult result =
      send(endpoint, {"ann@example.org\r\nBcc: everyone@example.org", "Hi\nUser mail: ann\n"});
  EXPECT_TRUE(result.sent) << result.problem;
  const std::string mail = sink.message(1);
  EXPECT_NE(mail.find("X-Sink-Login: feedback@zorn.test\r\n"), std::string::npos) << mail;
  // The envelope holds the bare address, although mailFrom also has a display name.
  EXPECT_NE(mail.find("X-Sink-Envelope: feedback@zorn.test -> developers@zorn.test\r\n"),
            std::string::npos);
  EXPECT_NE(mail.find("\r\nSubject: Feedback Mail (ann@example.orgBcc: everyone@example.org)\r\n"),
            std::string::npos);
  // A header starts right after a line break, so this search ignores the harmless "Bcc:" text
  // inside the subject and would find only a real extra header.
  EXPECT_EQ(mail.find("\r\nBcc:"), std::string::npos);
  EXPECT_NE(mail.find("\r\n\r\nHi\r\nUser mail: ann\r\n"), std::string::npos);
  EXPECT_TRUE(logs.contains("Feedback mail sent"));
  // The player's address must not reach the log, whether the mail was sent or, as in the next
  // test, failed.
  for (const auto& entry : logs.entries()) EXPECT_EQ(entry.message.find("ann@"), std::string::npos);
}

TEST_F(FeedbackMail, AMailServerThatRefusesOrIsGoneIsAFailureForTheClient) {
  ASSERT_EQ(sink.problem(), "");
  {
    // The sink knows another password, so the login fails and the client sees a 502 from the
    // endpoint, not the mail server's own reply.
    FeedbackEndpoint endpoint(settings("wrong"));
    ASSERT_TRUE(endpoint.start());
    const FeedbackResult result = send(endpoint, {"ann@example.org", "Hi"});
    EXPECT_FALSE(result.sent);
    EXPECT_EQ(result.problem, "the feedback endpoint answered 502");
  }
  FeedbackEndpointSettings gone = settings();
  gone.smtp.port = 1;  // nothing listens there
  FeedbackEndpoint endpoint(gone);
  ASSERT_TRUE(endpoint.start());
  EXPECT_FALSE(send(endpoint, {"ann@example.org", "Hi"}).sent);
  EXPECT_EQ(sink.message(1), "");
  EXPECT_EQ(logs.count(engine::LogLevel::Warning), 2u);
  for (const auto& entry : logs.entries()) EXPECT_EQ(entry.message.find("ann@"), std::string::npos);
}

TEST(FeedbackEndpointRequests, MalformedOrOversizedRequestsAreRefusedUnsent) {
  engine::LogCapture logs;
  int mailed = 0;
  FeedbackEndpointSettings settings;
  settings.port = 0;
  settings.smtp.host = "127.0.0.1";
  settings.mailFrom = "from@zorn.test";
  settings.mailTo = "dev@zorn.test";
  settings.maxRequestBytes = 1024;
  // The callback takes the place of the SMTP mailer and only counts. It refers to mailed, which is
  // declared earlier and so outlives the endpoint.
  FeedbackEndpoint endpoint(settings,
                            [&mailed](const SmtpSettings&, const MailMessage&, std::int64_t) {
                              ++mailed;
                              return SmtpResult{true, {}};
                            });
  ASSERT_TRUE(endpoint.start());
  httplib::Client client("127.0.0.1", endpoint.port());
  struct Case {
    std::string body;
    int status;
  };
  const Case cases[] = {
      {"not json", 400},
      {R"({"userMail":"a"})", 400},
      {R"({"userMail":7,"body":"x"})", 400},
      {R"({"userMail":"a","body":")" + std::string(2000, 'x') + "\"}", 413},
      {R"({"userMail":"a","body":"fine"})", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 30));
    const httplib::Result result = client.Post("/feedback", c.body, "application/json");
    // Without a response there is no status to read, so the test has to stop here.
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
  }
  // Only the last case gets as far as the mailer; the 2000-letter body already exceeds the limit
  // of 1024 bytes.
  EXPECT_EQ(mailed, 1);
}

TEST(FeedbackSenderAddress, OnlyAnEndpointOnThisMachineIsPostedTo) {
  HttpFeedbackSender sender({"feedback.zorn.test", 443, "/feedback", 1});
  const FeedbackResult result = sender.send({"a", "b"}).get();
  EXPECT_FALSE(result.sent);
  EXPECT_EQ(result.problem, "the feedback endpoint must be a 127.x.x.x address");
}

}  // namespace
}  // namespace zorn::services
