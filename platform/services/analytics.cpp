/*
 * Stamps each custom event with the service's clock and hands the same event to the sinks one
 * after another on the caller's thread, while toJsonLine gives the text form that the file and
 * HTTP sinks share.
 */
#include "platform/services/analytics.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <utility>

namespace zorn::services {

namespace {

std::int64_t systemMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string utcTime(std::int64_t unixMilliseconds) {
  using namespace std::chrono;
  const sys_time<milliseconds> time{milliseconds(unixMilliseconds)};
  // floor rounds towards the past, so the milliseconds left over stay within 0 to 999 even before
  // 1970: 1500 gives 00:00:01.500 and -1 gives 23:59:59.999.
  const auto seconds = floor<std::chrono::seconds>(time);
  return fmt::format("{:%Y-%m-%dT%H:%M:%S}.{:03}Z", seconds, (time - seconds).count());
}

}  // namespace

std::string toJsonLine(const AnalyticsEvent& event) {
  nlohmann::json parameters = nlohmann::json::object();
  // visit keeps the held type, so an int or bool stays a JSON number or boolean.
  for (const auto& [key, value] : event.parameters)
    std::visit([&parameters, &key](const auto& v) { parameters[key] = v; }, value);
  nlohmann::json line = {{"time", utcTime(event.unixMilliseconds)},
                         {"event", event.name},
                         {"parameters", std::move(parameters)}};
  // Invalid UTF-8 in a text parameter is replaced rather than dropping the event.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Analytics::Analytics() : Analytics(systemMilliseconds) {}

Analytics::Analytics(WallClock clock) : clock_(std::move(clock)) {}

void Analytics::customEvent(std::string_view name, AnalyticsParameters parameters) {
  const AnalyticsEvent event{std::string(name), std::move(parameters), clock_()};
  for (const auto& sink : sinks_) sink->record(event);
}

}  // namespace zorn::services
