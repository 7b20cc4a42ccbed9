#pragma once

// An analytics sink that posts events to a collector over HTTP: each batch
// is one POST of JSON lines (application/x-ndjson). Posting runs on a worker
// thread so the game's frame never waits on the network; the queue is
// bounded and events past it are dropped and counted. The collector must be
// on this machine (a numeric 127.x.x.x address): a relay on the device or a
// test; no host name is ever resolved.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/services/analytics.h"

namespace zorn::services {

struct HttpCollectorSettings {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;
  std::string path = "/events";
  // Events waiting to be posted before new ones are dropped. [Limit: > 0]
  std::size_t maxQueued = 1000;
  // Events per POST. [Limit: > 0]
  std::size_t maxBatch = 50;
  // Connect, read and write timeout of one POST. [Units: ms] [Limit: > 0]
  int timeoutMilliseconds = 2000;
};

class HttpCollectorSink final : public AnalyticsSink {
 public:
  // Why these settings are refused, or an empty text.
  static std::string problem(const HttpCollectorSettings& settings);
  // The settings must be free of problems.
  explicit HttpCollectorSink(HttpCollectorSettings settings);
  // Gives the worker one last try at what is queued, then stops it.
  ~HttpCollectorSink() override;

  void record(const AnalyticsEvent& event) override;

  // Waits until the queue is empty and no POST is under way; false on timeout.
  bool flush(int timeoutMilliseconds);
  std::uint64_t posted() const;
  std::uint64_t dropped() const;
  // Why the last failed POST failed, or an empty text.
  std::string lastError() const;

 private:
  void run();
  bool post(const std::string& body);

  HttpCollectorSettings settings_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::string> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  std::uint64_t posted_ = 0;
  std::uint64_t dropped_ = 0;
  std::string lastError_;
  std::thread worker_;
};

}  // namespace zorn::services
