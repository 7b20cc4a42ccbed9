/*
 * Tests the status line, the metrics text, the endpoint that serves both over HTTP, and the
 * addresses a fetch turns down. The line's rates come from the difference between two samples,
 * while the metrics show running totals from one.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/status_endpoint.h"
#include "app/status_report.h"

namespace zorn::app {
namespace {

// Clients and rooms are fixed at 3 and 1, which the expected texts rely on; counters not set here
// keep their defaults.
StatusSample Sample(double uptime, std::uint64_t messagesIn, std::uint64_t bytesIn,
                    std::uint64_t messagesOut, std::uint64_t bytesOut) {
  StatusSample sample;
  sample.uptime = uptime;
  sample.clients = 3;
  sample.rooms = 1;
  sample.counters.messagesReceived = messagesIn;
  sample.counters.bytesReceived = bytesIn;
  sample.counters.messagesRelayed = messagesOut;
  sample.counters.bytesSent = bytesOut;
  return sample;
}

TEST(StatusLine, GivesCountsTrafficPerSecondAndRefusalsByRule) {
  StatusSample before = Sample(60.0, 1000, 50'000, 3000, 150'000);
  // Over 10 s, 1200 messages and 51,000 bytes in make 120.0 msg/s and 5.1 kB/s, with 1000 bytes to
  // the kB. Out, 3600 messages and 152,000 bytes make 360.0 and 15.2.
  StatusSample now = Sample(70.0, 2200, 101'000, 6600, 302'000);
  now.counters.refused = 3;
  // The counts add up to the 3 refused. The expected line names the join rule first, the reverse
  // of the order here.
  now.counters.refusedByRule = {{"set master", 2}, {"join room: wrong password", 1}};
  now.counters.clientsDropped = 1;
  EXPECT_EQ(statusLine(now, before),
            "Status: 3 clients, 1 rooms; in 120.0 msg/s 5.1 kB/s; out 360.0 msg/s 15.2 kB/s; "
            "refused 3 (join room: wrong password 1, set master 2); dropped 1; up 70 s");
  // A first line (nothing before it) and no time between samples give no division by zero.
  EXPECT_NE(statusLine(before, before).find("in 0.0 msg/s 0.0 kB/s"), std::string::npos);
  // With nothing refused, the bracketed rule list is left out altogether.
  EXPECT_NE(statusLine(before, StatusSample{}).find("refused 0; dropped 0"), std::string::npos);
}

TEST(StatusMetrics, ListsEveryCounterInThePrometheusTextFormat) {
  StatusSample sample = Sample(12.5, 10, 200, 30, 400);
  // The total of refusals is not set, so the 4 in the labelled metric must come from this entry.
  sample.counters.refusedByRule = {{"stream: not its owner", 4}};
  const std::string text = metricsText(sample);
  for (const char* line :
       {"# TYPE zorn_clients gauge\nzorn_clients 3\n", "zorn_rooms 1\n",
        "# TYPE zorn_messages_received_total counter\nzorn_messages_received_total 10\n",
        "zorn_bytes_received_total 200\n", "zorn_messages_sent_total 30\n",
        "zorn_bytes_sent_total 400\n", "zorn_clients_dropped_total 0\n",
        "zorn_uptime_seconds 12.500\n", "zorn_refused_total{rule=\"stream: not its owner\"} 4\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "in:\n" << text;
  }
}

TEST(StatusEndpoint, AnswersTheLatestSampleOnLoopback) {
  // Port 0 lets the system pick a free port, so parallel runs don't collide; the address below
  // asks for the real one.
  StatusEndpoint::Opened opened = StatusEndpoint::open(0);
  ASSERT_TRUE(opened.endpoint) << opened.error;
  StatusEndpoint& endpoint = *opened.endpoint;
  endpoint.publish(Sample(1.0, 0, 0, 0, 0));
  // The line needs both samples: 50 messages and 1000 bytes in 1 s give 50.0 msg/s and 1.0 kB/s.
  endpoint.publish(Sample(2.0, 50, 1000, 100, 2000));
  const std::string address = "127.0.0.1:" + std::to_string(endpoint.port());

  StatusFetch line = fetchStatus(address, "/status");
  ASSERT_EQ(line.error, "");
  // Searching back from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(line.text.rfind("Status: 3 clients, 1 rooms; in 50.0 msg/s 1.0 kB/s;", 0), 0u)
      << line.text;
  StatusFetch metrics = fetchStatus(address, "/metrics");
  ASSERT_EQ(metrics.error, "");
  EXPECT_NE(metrics.text.find("zorn_messages_sent_total 100\n"), std::string::npos);
  EXPECT_NE(fetchStatus(address, "/nothing").error.find("HTTP 404"), std::string::npos);
}

TEST(StatusFetch, RefusesWhatIsNotANumericLoopbackAddressWithoutAsking) {
  // The second host begins like a loopback address but is a name, so comparing the first digits is
  // not enough. The third is numeric but outside loopback, and the last has no port.
  const std::pair<std::string, std::string> cases[] = {
      {"localhost:7000", "not a numeric IPv4 address"},
      {"127.example.com:7000", "not a numeric IPv4 address"},
      {"10.0.0.1:7000", "not on this machine"},
      {"127.0.0.1", "expected host:port"},
  };
  for (const auto& [address, problem] : cases) {
    StatusFetch fetch = fetchStatus(address, "/status");
    EXPECT_NE(fetch.error.find(problem), std::string::npos) << address << ": " << fetch.error;
  }
}

}  // namespace
}  // namespace zorn::app
