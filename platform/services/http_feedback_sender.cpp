#include "platform/services/http_feedback_sender.h"

#include <httplib.h>

#include <chrono>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/services/loopback_address.h"

namespace zorn::services {

namespace {

FeedbackResult post(const HttpFeedbackSettings& settings, const Feedback& feedback) {
  // Tests and the device's own relay only: no name is resolved.
  if (!isLoopbackAddress(settings.host))
    return {false, "the feedback endpoint must be a 127.x.x.x address"};
  httplib::Client client(settings.host, settings.port);
  const auto timeout = std::chrono::seconds(settings.timeoutSeconds);
  client.set_connection_timeout(timeout);
  client.set_read_timeout(timeout);
  client.set_write_timeout(timeout);
  const nlohmann::json request = {{"userMail", feedback.userMail}, {"body", feedback.body}};
  const httplib::Result result = client.Post(
      settings.path, request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
      "application/json");
  if (!result)
    return {false, "no answer from the feedback endpoint: " + httplib::to_string(result.error())};
  if (result->status == 200) return {true, {}};
  return {false, "the feedback endpoint answered " + std::to_string(result->status)};
}

}  // namespace

std::future<FeedbackResult> HttpFeedbackSender::send(Feedback feedback) {
  std::promise<FeedbackResult> promise;
  std::future<FeedbackResult> result = promise.get_future();
  // Detached, so a window closed mid-send (a scene change) never waits for
  // the network: the thread holds its own copies and ends within the timeout.
  std::thread([settings = settings_, feedback = std::move(feedback),
               promise = std::move(promise)]() mutable {
    promise.set_value(post(settings, feedback));
  }).detach();
  return result;
}

}  // namespace zorn::services
