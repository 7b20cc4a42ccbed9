#pragma once

// Custom analytics events: a name and a few typed parameters, handed to
// every installed sink (a local JSON-lines file, an HTTP collector, a test's
// recorder). A world keeps one Analytics as a world local; with no sink
// installed an event goes nowhere.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zorn::services {

using AnalyticsValue = std::variant<int, double, bool, std::string>;
using AnalyticsParameters = std::map<std::string, AnalyticsValue, std::less<>>;

struct AnalyticsEvent {
  std::string name;
  AnalyticsParameters parameters;
  // Wall time of the event. [Units: ms since 1970-01-01 UTC]
  std::int64_t unixMilliseconds = 0;
};

// {"time":"2027-01-02T16:42:22.000Z","event":"rate_app","parameters":{"rate_app":4}}
std::string toJsonLine(const AnalyticsEvent& event);

class AnalyticsSink {
 public:
  virtual ~AnalyticsSink() = default;
  virtual void record(const AnalyticsEvent& event) = 0;
};

// Keeps every event it is given, for tests and the headless match.
class RecordingSink final : public AnalyticsSink {
 public:
  void record(const AnalyticsEvent& event) override { events.push_back(event); }
  std::vector<AnalyticsEvent> events;
};

class Analytics {
 public:
  using WallClock = std::function<std::int64_t()>;

  // Stamps events with the system's wall time.
  Analytics();
  explicit Analytics(WallClock clock);

  // The sink stays until the service goes; returns it for the caller to inspect.
  template <class Sink>
  Sink& addSink(std::unique_ptr<Sink> sink) {
    Sink& added = *sink;
    sinks_.push_back(std::move(sink));
    return added;
  }
  std::size_t sinkCount() const { return sinks_.size(); }

  void customEvent(std::string_view name, AnalyticsParameters parameters = {});

 private:
  WallClock clock_;
  std::vector<std::unique_ptr<AnalyticsSink>> sinks_;
};

}  // namespace zorn::services
