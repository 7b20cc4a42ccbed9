/*
 * Serves the relay's samples over HTTP from a worker thread, and holds the client that queries
 * such an endpoint. open() binds the port first, so a failure reaches the caller before a thread
 * exists, and then starts listening. publish() and the request handlers meet only at the two
 * samples under the mutex.
 */
#include "app/status_endpoint.h"

#include <fmt/format.h>
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/net/enet_settings.h"

namespace zorn::app {
namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr const char* kTextType = "text/plain; version=0.0.4; charset=utf-8";
constexpr int kTimeoutSeconds = 2;

}  // namespace

// Lives on the heap because the handlers and the thread keep a reference to it, which stays valid
// when the owning pointer moves.
struct StatusEndpoint::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::mutex mutex;
  StatusSample current;
  StatusSample previous;

  // Copies both samples under one lock, so they belong together and the text is formatted without
  // holding up publish().
  std::pair<StatusSample, StatusSample> samples() {
    std::lock_guard lock(mutex);
    return {current, previous};
  }
};

StatusEndpoint::Opened StatusEndpoint::open(std::uint16_t port) {
  auto impl = std::make_unique<Impl>();
  Impl& state = *impl;
  // One worker: a status query is tiny and rare.
  state.server.new_task_queue = [] { return new httplib::ThreadPool(1); };
  state.server.set_read_timeout(kTimeoutSeconds, 0);
  state.server.set_write_timeout(kTimeoutSeconds, 0);
  state.server.Get("/status", [&state](const httplib::Request&, httplib::Response& response) {
    const auto [now, before] = state.samples();
    response.set_content(statusLine(now, before) + "\n", kTextType);
  });
  state.server.Get("/metrics", [&state](const httplib::Request&, httplib::Response& response) {
    response.set_content(metricsText(state.samples().first), kTextType);
  });
  Opened opened;
  // Both ways of binding end in one form: the bound port, or -1 on failure.
  state.port = port == 0 ? state.server.bind_to_any_port(kLoopback)
                         : (state.server.bind_to_port(kLoopback, port) ? port : -1);
  if (state.port <= 0) {
    opened.error = fmt::format("cannot listen for status queries on TCP {}:{}", kLoopback, port);
    return opened;
  }
  state.thread = std::thread([&state] { state.server.listen_after_bind(); });
  // Stopping a server that has not started listening would leave its thread
  // waiting: hand it out only once it runs.
  for (int i = 0; i < 2000 && !state.server.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The constructor is private, so std::make_unique could not call it.
  opened.endpoint.reset(new StatusEndpoint(std::move(impl)));
  return opened;
}

StatusEndpoint::StatusEndpoint(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

StatusEndpoint::~StatusEndpoint() {
  // stop() makes listen_after_bind() return; joining first would wait forever.
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::uint16_t StatusEndpoint::port() const {
  return static_cast<std::uint16_t>(impl_->port);
}

void StatusEndpoint::publish(const StatusSample& sample) {
  std::lock_guard lock(impl_->mutex);
  // The old sample must move out before it is overwritten. After the first publish, previous is
  // the all-zero default, so rates are averages since the start: 1200 messages at uptime 10 s give
  // 120.0 msg/s.
  impl_->previous = std::move(impl_->current);
  impl_->current = sample;
}

StatusFetch fetchStatus(const std::string& address, const std::string& path) {
  StatusFetch fetch;
  net::Endpoint endpoint;
  if (!net::parseEndpoint(address, endpoint, fetch.error)) return fetch;
  if (!net::isLoopbackIpv4(endpoint.host)) {
    fetch.error = fmt::format("'{}' is not on this machine (127.x.x.x:PORT)", address);
    return fetch;
  }
  httplib::Client client(endpoint.host, endpoint.port);
  client.set_connection_timeout(kTimeoutSeconds, 0);
  client.set_read_timeout(kTimeoutSeconds, 0);
  httplib::Result result = client.Get(path);
  // A false result means no HTTP response arrived, as with a refused connection or a timeout. An
  // unknown path does get a response, with status 404, and is reported by the next branch.
  if (!result) {
    fetch.error = fmt::format("no status from {}: {}", address, httplib::to_string(result.error()));
  } else if (result->status != 200) {
    fetch.error =
        fmt::format("status query {} on {} answered HTTP {}", path, address, result->status);
  } else {
    fetch.text = result->body;
  }
  return fetch;
}

}  // namespace zorn::app
