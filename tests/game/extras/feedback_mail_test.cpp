// The whole feedback path as a player takes it: the rating window's form,
// the client's sender, our endpoint with the mail account, a local SMTP sink.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "game/extras/RateGame.h"
#include "game/extras/RateWindow.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/services/analytics.h"
#include "platform/services/feedback_endpoint.h"
#include "platform/services/http_feedback_sender.h"
#include "platform/ui/input_field.h"
#include "tests/platform/services/smtp_sink.h"
#include "tests/platform/services/temp_folder.h"

namespace zorn::game {
namespace {

TEST(FeedbackMailEndToEnd, TheFormsFeedbackReachesTheSinkAndTheWindowClosesAfterwards) {
  services::testing::TempFolder folder;
  // The sink comes first because the endpoint's settings take its port and certificate; an empty
  // problem() means it is ready to be used.
  services::testing::SmtpSink sink(folder.path() / "sink");
  ASSERT_EQ(sink.problem(), "");
  engine::LogCapture logs;

  services::FeedbackEndpointSettings settings;
  // Port 0 lets the system pick a free one. The real number is known once start() has succeeded,
  // which is why the client below asks endpoint.port() for it.
  settings.port = 0;
  settings.smtp = {"127.0.0.1",
                   static_cast<std::uint16_t>(sink.port()),
                   services::testing::SmtpSink::kUser,
                   services::testing::SmtpSink::kPassword,
                   true,
                   sink.certificate().string(),
                   10};
  settings.mailFrom = "Zorn Feedback <feedback@zorn.test>";
  settings.mailTo = "developers@zorn.test";
  ASSERT_EQ(services::feedbackEndpointProblem(settings), "");
  services::FeedbackEndpoint endpoint(settings);
  ASSERT_TRUE(endpoint.start());

  engine::World world{engine::WorldOptions{"feedback client"}};
  engine::World::Scope scope(world);
  world.setLocal(std::make_unique<engine::KeyValueStore>(std::filesystem::path()));
  // Added before the window exists, so the recording also holds the rating event that comes ahead
  // of the feedback event.
  auto& events =
      world.local<services::Analytics>().addSink(std::make_unique<services::RecordingSink>());
  world.setLocal<services::FeedbackSender>(std::make_unique<services::HttpFeedbackSender>(
      services::HttpFeedbackSettings{"127.0.0.1", endpoint.port(), "/feedback", 15}));
  engine::Ref<RateGame> window = BuildRateWindow(world, {"https://store.example/zorn", 1});
  window->Init(1);
  // Two stars are below the four that lead to the store, so AcceptRating opens the feedback form.
  // This also reports the first of the two events expected below.
  window->RateApplication(2);
  window->AcceptRating();
  window->userMail->setText("ann@example.org\nCc: spam@example.org");
  window->userMessage->setText("Sniper zoom is slow.");
  window->SendMail();

  // The answer comes from other processes: real time, bounded.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Stepping is part of the wait: the window takes the answer while the world runs. The assertion
  // after the loop tells an answer from a deadline that ran out.
  while (window->IsSending() && std::chrono::steady_clock::now() < deadline) {
    world.step(0.02);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(window->IsSending());
  EXPECT_FALSE(window->gameObject().activeSelf());
  EXPECT_EQ(world.local<engine::KeyValueStore>().getInt("isAppRated"), 1);
  // Index 0 is the star rating and index 1 the confirmed feedback.
  ASSERT_EQ(events.events.size(), 2u);
  EXPECT_EQ(std::get<std::string>(events.events[1].parameters.at("rate_type")),
            "Rated and send Feedback");

  const std::string mail = sink.message(1);
  EXPECT_NE(mail.find("\r\nSubject: Feedback Mail (ann@example.orgCc: spam@example.org)\r\n"),
            std::string::npos)
      << mail;
  // The first blank line ends the headers. The search includes the line break before "Cc:", so the
  // same letters inside the Subject line do not count as a header.
  const std::string headers = mail.substr(0, mail.find("\r\n\r\n"));
  EXPECT_EQ(headers.find("\r\nCc:"), std::string::npos);
  EXPECT_NE(mail.find("\r\nUser mail: ann@example.orgCc: spam@example.org\r\n"), std::string::npos);
  EXPECT_NE(mail.find("\r\nUser Rate: 2\r\n"), std::string::npos);
  EXPECT_NE(mail.find("\r\nSniper zoom is slow.\r\n"), std::string::npos);
  // The player's address must not appear in the log, whatever else is written there.
  for (const auto& entry : logs.entries()) EXPECT_EQ(entry.message.find("ann@"), std::string::npos);
}

}  // namespace
}  // namespace zorn::game
