/*
 * Times several servers at once with one throwaway client apiece. start() opens the connections,
 * repeated service() calls move them along, and finish() records an outcome and drops the client.
 * results_ and probes_ share an index, so entries are added to both together and neither changes
 * size while service() walks them.
 */
#include "platform/net/region_pinger.h"

#include <algorithm>

namespace zorn::net {

RegionPinger::RegionPinger(const engine::Clock& clock, TransportFactory factory, Settings settings)
    : clock_(clock), factory_(std::move(factory)), settings_(std::move(settings)) {}

RegionPinger::~RegionPinger() {
  stop();
}

void RegionPinger::start(const std::vector<Region>& regions) {
  // Must come before the clears: finish() needs both lists to hang up the old probes.
  stop();
  results_.clear();
  probes_.clear();
  for (const Region& region : regions) {
    ClientSettings settings;
    settings.serverAddress = region.address;
    settings.appVersion = settings_.appVersion;
    settings.nickname = settings_.nickname;
    settings.pingInterval = 0.2;
    // A probe measures and leaves: never back into anything.
    settings.reconnect.enabled = false;
    Probe probe;
    probe.client = std::make_unique<NetworkClient>(clock_, factory_, std::move(settings));
    probe.startedAt = clock_.now();
    results_.push_back({region, RegionPing::State::Measuring, 0});
    const bool started = probe.client->connect();
    probes_.push_back(std::move(probe));
    // finish() indexes probes_ too, so a connection that fails at once is closed out after its
    // probe is stored.
    if (!started) finish(probes_.size() - 1, RegionPing::State::NoAnswer);
  }
}

void RegionPinger::service() {
  const double now = clock_.now();
  for (std::size_t i = 0; i < probes_.size(); ++i) {
    Probe& probe = probes_[i];
    if (!probe.client || results_[i].state != RegionPing::State::Measuring) continue;
    probe.client->service();
    if (probe.client->state() == ClientState::Disconnected) {
      finish(i, RegionPing::State::NoAnswer);
      continue;
    }
    if (probe.client->isConnected() && probe.connectedAt < 0.0) probe.connectedAt = now;
    // With the defaults, a probe connected 3.9 s after its start can finish sampling at 4.9 s; one
    // connected at 4.5 s runs out of time at 5 s and counts as NoAnswer.
    if (probe.connectedAt >= 0.0 && now - probe.connectedAt >= settings_.sampleSeconds) {
      results_[i].pingMs = probe.client->roundTripTime();
      finish(i, RegionPing::State::Measured);
    } else if (now - probe.startedAt >= settings_.timeoutSeconds) {
      finish(i, RegionPing::State::NoAnswer);
    }
  }
}

void RegionPinger::finish(std::size_t index, RegionPing::State state) {
  results_[index].state = state;
  if (NetworkClient* client = probes_[index].client.get()) {
    if (client->isConnected()) client->disconnect();
  }
  probes_[index].client.reset();
}

void RegionPinger::stop() {
  for (std::size_t i = 0; i < probes_.size(); ++i) {
    if (results_[i].state == RegionPing::State::Measuring) finish(i, RegionPing::State::NoAnswer);
  }
}

// True for an empty list, so also before the first start().
bool RegionPinger::done() const {
  return std::none_of(results_.begin(), results_.end(),
                      [](const RegionPing& r) { return r.state == RegionPing::State::Measuring; });
}

}  // namespace zorn::net
