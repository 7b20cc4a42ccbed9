/*
 * Sends analytics events to an in-memory sink, to rotating files and to an HTTP collector, and
 * checks what arrives. For the full path, an Analytics with its clock fixed at kNoon stamps each
 * event and passes it to the sink it owns, which the test reads through the reference from
 * addSink. The failure tests call record on a bare sink instead. Counts of posted events are read
 * only after flush has succeeded.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/log.h"
#include "platform/services/analytics.h"
#include "platform/services/http_collector_sink.h"
#include "platform/services/json_lines_sink.h"
#include "tests/platform/services/temp_folder.h"

namespace zorn::services {
namespace {

namespace fs = std::filesystem;

// 2027-01-02T16:42:22.125Z
constexpr std::int64_t kNoon = 1798908142125;

std::vector<std::string> linesOf(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(AnalyticsEvents, EachEventIsOneJsonLineWithItsTimeNameAndTypedParameters) {
  Analytics analytics([] { return kNoon; });
  auto& sink = analytics.addSink(std::make_unique<RecordingSink>());
  analytics.customEvent("rate_app", {{"rate_app", 4}});
  analytics.customEvent("rate_type", {{"rate_type", std::string("Rate later\n\"now\"")}});
  ASSERT_EQ(sink.events.size(), 2u);
  EXPECT_EQ(
      toJsonLine(sink.events[0]),
      R"({"event":"rate_app","parameters":{"rate_app":4},"time":"2027-01-02T16:42:22.125Z"})");
  // Quotes and line breaks stay inside their string: one event, one line.
  EXPECT_EQ(toJsonLine(sink.events[1]),
            R"({"event":"rate_type","parameters":{"rate_type":"Rate later\n\"now\""},)"
            R"("time":"2027-01-02T16:42:22.125Z"})");
}

TEST(JsonLinesSinkFiles, EventsAppendToTheFolderAndRotateBySizeKeepingTheNewest) {
  testing::TempFolder folder;
  Analytics analytics([] { return kNoon; });
  // The clock is fixed and n has one digit, so each event here is as long as this one, and twice
  // its size holds exactly two lines, newlines included.
  const std::string oneLine = toJsonLine({"e", {{"n", 0}}, kNoon}) + "\n";
  // Two events fit in a file; keep two rotated files.
  auto& sink = analytics.addSink(std::make_unique<JsonLinesSink>(
      JsonLinesSettings{folder.path() / "nested", oneLine.size() * 2, 2}));
  // Events 0 to 6 fill the files as 01, 23, 45 and 6. Starting the fourth file pushes 01 beyond
  // the two rotated files kept, so it is gone.
  for (int n = 0; n < 7; ++n) analytics.customEvent("e", {{"n", n}});

  auto numbers = [](const fs::path& file) {
    std::string out;
    // The key pattern is four characters long; taking one character after it works only for n
    // below 10.
    for (const std::string& line : linesOf(file)) out += line.substr(line.find("\"n\":") + 4, 1);
    return out;
  };
  EXPECT_EQ(numbers(sink.currentFile()), "6");
  EXPECT_EQ(numbers(sink.rotatedFile(1)), "45");
  EXPECT_EQ(numbers(sink.rotatedFile(2)), "23");
  EXPECT_FALSE(fs::exists(sink.rotatedFile(3)));
}

TEST(JsonLinesSinkFiles, AFolderThatCannotBeWrittenDropsEventsWithOneWarning) {
  testing::TempFolder folder;
  // The temporary stream closes with this statement, leaving a regular file on the path the sink
  // needs as a folder.
  std::ofstream(folder.path() / "blocked") << "a file where the folder should be";
  engine::LogCapture logs;
  JsonLinesSink sink({folder.path() / "blocked", 1024, 1});
  for (int n = 0; n < 3; ++n) sink.record({"e", {}, kNoon});
  EXPECT_EQ(logs.count(engine::LogLevel::Warning), 1u);
  EXPECT_TRUE(logs.contains("cannot be written"));
}

TEST(HttpCollector, OnlyANumericLoopbackCollectorIsAccepted) {
  struct Case {
    const char* host;
    std::uint16_t port;
    const char* path;
    bool accepted;
  };
  const Case cases[] = {
      {"127.0.0.1", 8080, "/events", true},  {"127.10.0.3", 8080, "/events", true},
      {"localhost", 8080, "/events", false}, {"collector.example", 80, "/events", false},
      {"10.0.0.1", 8080, "/events", false},  {"0.0.0.0", 8080, "/events", false},
      {"127.0.0.1", 0, "/events", false},    {"127.0.0.1", 8080, "events", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    HttpCollectorSettings settings;
    settings.host = c.host;
    settings.port = c.port;
    settings.path = c.path;
    EXPECT_EQ(HttpCollectorSink::problem(settings).empty(), c.accepted);
  }
}

// A collector on 127.0.0.1 that keeps every body posted to /events.
class LocalCollector {
 public:
  LocalCollector() {
    server_.Post("/events", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      bodies_.push_back(request.body);
      response.status = 204;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the accept loop runs would be lost and the join would hang.
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~LocalCollector() {
    // stop() lets listen_after_bind return, so that join can finish. Both must happen before the
    // members go: destroying a joinable std::thread terminates the program, and the handler uses
    // mutex_ and bodies_.
    server_.stop();
    thread_.join();
  }
  std::uint16_t port() const { return static_cast<std::uint16_t>(port_); }
  std::vector<std::string> bodies() {
    std::lock_guard lock(mutex_);
    return bodies_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> bodies_;
};

TEST(HttpCollector, EventsArePostedAsJsonLinesInBoundedBatches) {
  LocalCollector collector;
  HttpCollectorSettings settings;
  settings.port = collector.port();
  settings.maxBatch = 2;
  Analytics analytics([] { return kNoon; });
  auto& sink = analytics.addSink(std::make_unique<HttpCollectorSink>(settings));
  for (int n = 0; n < 3; ++n) analytics.customEvent("e", {{"n", n}});
  ASSERT_TRUE(sink.flush(5000));
  EXPECT_EQ(sink.posted(), 3u);
  std::string all;
  std::size_t lines = 0;
  for (const std::string& body : collector.bodies()) {
    // Three events at two per batch need at least two posts. The split is left open: 2+1 and 1+1+1
    // both pass.
    EXPECT_LE(std::count(body.begin(), body.end(), '\n'), 2);
    lines += std::count(body.begin(), body.end(), '\n');
    all += body;
  }
  EXPECT_EQ(lines, 3u);
  EXPECT_NE(all.find(R"("n":2)"), std::string::npos);
}

TEST(HttpCollector, ACollectorThatIsDownLosesTheEventsNotTheGame) {
  std::uint16_t closedPort = 0;
  {
    LocalCollector gone;
    closedPort = gone.port();
  }
  HttpCollectorSettings settings;
  settings.port = closedPort;
  settings.maxQueued = 2;
  settings.timeoutMilliseconds = 500;
  HttpCollectorSink sink(settings);
  for (int n = 0; n < 5; ++n) sink.record({"e", {}, kNoon});
  // flush reports true although nothing was delivered, so it does not stand for success. Events
  // that overflow the queue of two and events lost in a failed post both count in dropped(), which
  // makes five.
  ASSERT_TRUE(sink.flush(5000));
  EXPECT_EQ(sink.posted(), 0u);
  EXPECT_EQ(sink.dropped(), 5u);
  EXPECT_FALSE(sink.lastError().empty());
}

}  // namespace
}  // namespace zorn::services
