/*
 * Moves events from the caller to a worker thread that posts them in batches. record() turns an
 * event into a line and queues it under mutex_, run() takes lines off and sends them through
 * post(), and flush() waits on idle_ for that to finish. Queue, counters and flags are shared
 * under the mutex, which is released during the network call.
 */
#include "platform/services/http_collector_sink.h"

#include <httplib.h>

#include <chrono>
#include <utility>

#include "platform/services/loopback_address.h"

namespace zorn::services {

std::string HttpCollectorSink::problem(const HttpCollectorSettings& settings) {
  if (!isLoopbackAddress(settings.host))
    return "the analytics collector must be a numeric 127.x.x.x address, not '" + settings.host +
           "'";
  if (settings.port == 0) return "the analytics collector needs a port";
  if (settings.path.empty() || settings.path.front() != '/')
    return "the analytics collector path must start with '/'";
  // A maxBatch of 0 would leave run() posting empty bodies without ever shortening the queue.
  if (settings.maxQueued == 0 || settings.maxBatch == 0 || settings.timeoutMilliseconds <= 0)
    return "the analytics collector's queue, batch and timeout must be above 0";
  return {};
}

// worker_ is declared last, so the fields run() uses exist before the thread starts.
HttpCollectorSink::HttpCollectorSink(HttpCollectorSettings settings)
    : settings_(std::move(settings)), worker_([this] { run(); }) {}

HttpCollectorSink::~HttpCollectorSink() {
  {
    // Set under the mutex so the worker cannot miss it between its test and its sleep.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void HttpCollectorSink::record(const AnalyticsEvent& event) {
  {
    std::lock_guard lock(mutex_);
    if (queue_.size() >= settings_.maxQueued) {
      ++dropped_;
      return;
    }
    queue_.push_back(toJsonLine(event));
  }
  wake_.notify_one();
}

bool HttpCollectorSink::flush(int timeoutMilliseconds) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds),
                        [this] { return queue_.empty() && !busy_; });
}

std::uint64_t HttpCollectorSink::posted() const {
  std::lock_guard lock(mutex_);
  return posted_;
}

std::string HttpCollectorSink::lastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

// Counts events refused by a full queue as well as those in a failed POST.
std::uint64_t HttpCollectorSink::dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

void HttpCollectorSink::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;
    std::string body;
    std::size_t count = 0;
    // With maxBatch 50, 120 waiting lines go out as 50, 50 and 20.
    while (!queue_.empty() && count < settings_.maxBatch) {
      body += queue_.front();
      body += '\n';
      queue_.pop_front();
      ++count;
    }
    // The queue may be empty now, so busy_ keeps flush() waiting until the batch is done.
    busy_ = true;
    // post() locks the mutex itself on failure, so it must not be held here.
    lock.unlock();
    const bool ok = post(body);
    lock.lock();
    busy_ = false;
    (ok ? posted_ : dropped_) += count;
    if (queue_.empty()) idle_.notify_all();
    // On the way out only what was queued gets its one try.
    if (stopping_ && queue_.empty()) return;
  }
}

bool HttpCollectorSink::post(const std::string& body) {
  httplib::Client client(settings_.host, settings_.port);
  const auto timeout = std::chrono::milliseconds(settings_.timeoutMilliseconds);
  client.set_connection_timeout(timeout);
  client.set_read_timeout(timeout);
  client.set_write_timeout(timeout);
  const httplib::Result result = client.Post(settings_.path, body, "application/x-ndjson");
  if (result && result->status / 100 == 2) return true;
  // A collector that is down loses these events, never the game's frame. The
  // engine log belongs to the main thread, so the reason waits in lastError().
  std::lock_guard lock(mutex_);
  // A later success does not clear this.
  lastError_ =
      result ? "status " + std::to_string(result->status) : httplib::to_string(result.error());
  return false;
}

}  // namespace zorn::services
