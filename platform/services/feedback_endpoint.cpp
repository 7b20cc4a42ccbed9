/*
 * Serves a small HTTP route that turns posted JSON into a mail and answers with the outcome. The
 * settings are expected to have passed feedbackEndpointProblem; the constructor then only sets up
 * the server and its route, start() binds and runs the accept loop on a thread, and stop() ends
 * both. The handler shares State with the owner, and the mailer runs inside the request, so the
 * answer waits for the mail server.
 */
#include "platform/services/feedback_endpoint.h"

#include <httplib.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>

#include "platform/engine/log.h"
#include "platform/services/loopback_address.h"

namespace zorn::services {

namespace {

std::int64_t nowSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// dump() throws on invalid UTF-8, so pass fixed texts here, as the handler does, and not request
// data.
void answer(httplib::Response& response, int status, const nlohmann::json& body) {
  response.status = status;
  response.set_content(body.dump(), "application/json");
}

}  // namespace

std::string feedbackEndpointProblem(const FeedbackEndpointSettings& settings) {
  if (!isLoopbackAddress(settings.bind))
    return "the feedback endpoint listens on a 127.x.x.x address only, not '" + settings.bind + "'";
  if (settings.mailFrom.empty() || settings.mailTo.empty())
    return "the feedback endpoint needs mail-from and mail-to";
  if (settings.mailFrom.find_first_of("\r\n") != std::string::npos ||
      settings.mailTo.find_first_of("\r\n") != std::string::npos)
    return "mail-from and mail-to must be one line each";
  return smtpSettingsProblem(settings.smtp);
}

// Lives on the heap because the route handler and the serving thread keep a reference to it; it
// must stay in place until stop() has joined the thread.
struct FeedbackEndpoint::State {
  FeedbackEndpointSettings settings;
  Mailer mailer;
  httplib::Server server;
  std::thread thread;
  int port = 0;
};

FeedbackEndpoint::FeedbackEndpoint(FeedbackEndpointSettings settings, Mailer mailer)
    : state_(std::make_unique<State>()) {
  state_->settings = std::move(settings);
  state_->mailer = std::move(mailer);
  State& state = *state_;
  // One worker: mails go out one at a time and the engine log is written by one thread.
  state.server.new_task_queue = [] { return new httplib::ThreadPool(1); };
  state.server.set_payload_max_length(state.settings.maxRequestBytes);
  state.server.Post(
      "/feedback", [&state](const httplib::Request& request, httplib::Response& response) {
        const nlohmann::json parsed = nlohmann::json::parse(request.body, nullptr, false);
        // A failed parse yields a discarded value, which is no object. contains() has to come
        // before operator[], which on a const object must not be asked for a missing key.
        if (!parsed.is_object() || !parsed.contains("userMail") || !parsed.contains("body") ||
            !parsed["userMail"].is_string() || !parsed["body"].is_string()) {
          engine::Log::warning("Feedback refused: malformed request");
          answer(response, 400, {{"sent", false}, {"problem", "malformed request"}});
          return;
        }
        const MailMessage message{state.settings.mailFrom, state.settings.mailTo,
                                  feedbackSubject(parsed["userMail"].get<std::string>()),
                                  parsed["body"].get<std::string>()};
        const SmtpResult result = state.mailer(state.settings.smtp, message, nowSeconds());
        if (!result.sent) {
          engine::Log::warning("Feedback mail failed: {}", result.problem);
          answer(response, 502, {{"sent", false}, {"problem", "the mail server did not take it"}});
          return;
        }
        engine::Log::info("Feedback mail sent");
        answer(response, 200, {{"sent", true}});
      });
}

FeedbackEndpoint::~FeedbackEndpoint() {
  // Destroying a joinable std::thread ends the program, so the join must come first.
  stop();
}

bool FeedbackEndpoint::start() {
  State& state = *state_;
  // Binding here rather than on the thread lets start() report failure and makes port() valid at
  // once; a taken port 8090 gives -1 and so false.
  state.port = state.settings.port == 0
                   ? state.server.bind_to_any_port(state.settings.bind)
                   : (state.server.bind_to_port(state.settings.bind, state.settings.port)
                          ? state.settings.port
                          : -1);
  if (state.port <= 0) {
    engine::Log::error("Feedback endpoint cannot listen on {}:{}", state.settings.bind,
                       state.settings.port);
    return false;
  }
  state.thread = std::thread([&state] { state.server.listen_after_bind(); });
  // stop() before the accept loop runs would be lost.
  while (!state.server.is_running()) std::this_thread::yield();
  engine::Log::info("Feedback endpoint on {}:{}", state.settings.bind, state.port);
  return true;
}

void FeedbackEndpoint::stop() {
  // Covers a second call and an endpoint that never started.
  if (!state_->thread.joinable()) return;
  state_->server.stop();
  state_->thread.join();
}

// Without the test a failed bind's -1 would cast to 65535.
std::uint16_t FeedbackEndpoint::port() const {
  return static_cast<std::uint16_t>(state_->port > 0 ? state_->port : 0);
}

}  // namespace zorn::services
