/*
 * Takes snapshots of the relay's counters and formats them as text. StatusSample::of reads the
 * relay, statusLine derives traffic rates from two samples, and metricsText prints the running
 * totals of one. The formatters use only their arguments, so they can work on copies away from the
 * relay's loop.
 */
#include "app/status_report.h"

#include <fmt/format.h>

namespace zorn::app {
namespace {

// Going from 600 to 1200 in 5 s gives 120.0. The result is 0 when no time has passed, and also
// when the count went down, where the unsigned subtraction would wrap to a huge number.
double perSecond(std::uint64_t now, std::uint64_t before, double seconds) {
  return seconds > 0.0 && now >= before ? static_cast<double>(now - before) / seconds : 0.0;
}

}  // namespace

StatusSample StatusSample::of(const net::RoomServer& relay, double uptime) {
  return {uptime, relay.clientCount(), relay.roomCount(), relay.counters()};
}

std::string statusLine(const StatusSample& now, const StatusSample& before) {
  const double seconds = now.uptime - before.uptime;
  const net::ServerCounters& a = now.counters;
  const net::ServerCounters& b = before.counters;
  std::string rules;
  // The first rule opens the bracket and later ones add a comma: counts of 2 for a and 1 for b
  // give " (a 2, b 1)". Without refusals the string stays empty and no brackets appear.
  for (const auto& [rule, count] : a.refusedByRule)
    rules += fmt::format("{}{} {}", rules.empty() ? " (" : ", ", rule, count);
  if (!rules.empty()) rules += ")";
  return fmt::format(
      "Status: {} clients, {} rooms; in {:.1f} msg/s {:.1f} kB/s; out {:.1f} msg/s {:.1f} kB/s; "
      "refused {}{}; dropped {}; up {:.0f} s",
      now.clients, now.rooms, perSecond(a.messagesReceived, b.messagesReceived, seconds),
      perSecond(a.bytesReceived, b.bytesReceived, seconds) / 1000.0,
      perSecond(a.messagesRelayed, b.messagesRelayed, seconds),
      perSecond(a.bytesSent, b.bytesSent, seconds) / 1000.0, a.refused, rules, a.clientsDropped,
      now.uptime);
}

std::string metricsText(const StatusSample& sample) {
  const net::ServerCounters& c = sample.counters;
  std::string text;
  // The value is generic because most metrics pass a number but uptime passes text already
  // formatted, such as 61.500.
  auto metric = [&](const char* name, const char* type, const char* help, auto value) {
    text += fmt::format("# HELP {0} {1}\n# TYPE {0} {2}\n{0} {3}\n", name, help, type, value);
  };
  metric("zorn_clients", "gauge", "Clients connected to the relay.", sample.clients);
  metric("zorn_rooms", "gauge", "Open rooms.", sample.rooms);
  metric("zorn_messages_received_total", "counter", "Messages received from clients.",
         c.messagesReceived);
  metric("zorn_bytes_received_total", "counter", "Message bytes received from clients.",
         c.bytesReceived);
  metric("zorn_messages_sent_total", "counter", "Messages sent to clients.", c.messagesRelayed);
  metric("zorn_bytes_sent_total", "counter", "Message bytes sent to clients.", c.bytesSent);
  metric("zorn_clients_dropped_total", "counter", "Clients disconnected for a fault.",
         c.clientsDropped);
  metric("zorn_uptime_seconds", "gauge", "Seconds since the relay started.",
         fmt::format("{:.3f}", sample.uptime));
  // Written by hand because one metric has a sample for each rule, while metric() would repeat the
  // HELP and TYPE lines every time.
  text +=
      "# HELP zorn_refused_total Requests refused, by the rule that refused them.\n"
      "# TYPE zorn_refused_total counter\n";
  // Rule names are the relay's own words: no quote or backslash to escape.
  for (const auto& [rule, count] : c.refusedByRule)
    text += fmt::format("zorn_refused_total{{rule=\"{}\"}} {}\n", rule, count);
  return text;
}

}  // namespace zorn::app
