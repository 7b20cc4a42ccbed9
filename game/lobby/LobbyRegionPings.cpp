/*
 * Keeps a ping per configured region current and writes the list as text. Joining the lobby starts
 * a round of probes in Measure, update services it and redraws through Show, and a finished round
 * is replaced once nextMeasure_ has passed. Stop drops the pinger, and a null pinger_ is what
 * tells update and onJoinedLobby that measuring is stopped.
 */
#include "game/lobby/LobbyRegionPings.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/ui/text.h"

namespace zorn::game {

std::string LobbyRegionPings::PingLabel(const net::RegionPing& ping) {
  switch (ping.state) {
    case net::RegionPing::State::Measured:
      return fmt::format("{} ms", ping.pingMs);
    case net::RegionPing::State::NoAnswer:
      return "no answer";
    case net::RegionPing::State::Measuring:
      break;
  }
  return "measuring";
}

void LobbyRegionPings::onEnable() {
  if (net::NetworkClient* client = Client()) *listening_ = client->addListener(*this);
}

void LobbyRegionPings::onDisable() {
  listening_->reset();
  Stop();
}

// Joining again while a pinger exists keeps its results and schedule.
void LobbyRegionPings::onJoinedLobby() {
  if (!pinger_) Measure();
}

void LobbyRegionPings::onDisconnected(net::DisconnectCause, const std::string&) {
  Stop();
}

void LobbyRegionPings::Measure() {
  net::NetworkClient* client = Client();
  if (!MeasurePings || client == nullptr) return;
  // The region the client is on answers through the client itself.
  std::vector<net::Region> others;
  // A region matching the client's by either name or address is left out of the probes. Show then
  // finds no result for it and uses the client's round trip.
  for (const net::Region& region : client->settings().regions) {
    if (region.name != client->region() && region.address != client->settings().serverAddress)
      others.push_back(region);
  }
  net::RegionPinger::Settings settings;
  settings.appVersion = client->settings().appVersion;
  settings.nickname = client->nickname();
  pinger_ =
      std::make_unique<net::RegionPinger>(client->clock(), client->transportFactory(), settings);
  pinger_->start(others);
  nextMeasure_ = client->clock().now() + RemeasureEach;
  Show();
}

// shown_ and the text keep their last contents; only the measuring ends.
void LobbyRegionPings::Stop() {
  pinger_.reset();
  nextMeasure_ = -1.0;
}

void LobbyRegionPings::update() {
  net::NetworkClient* client = Client();
  if (client == nullptr || !pinger_) return;
  pinger_->service();
  Show();
  // A round still unfinished when the time comes delays the next one until it is done.
  if (pinger_->done() && client->inLobby() && client->clock().now() >= nextMeasure_) Measure();
}

void LobbyRegionPings::Show() {
  const net::NetworkClient* client = Client();
  if (client == nullptr) return;
  shown_.clear();
  const std::vector<net::RegionPing>& probed =
      pinger_ ? pinger_->results() : std::vector<net::RegionPing>{};
  for (const net::Region& region : client->settings().regions) {
    auto measured = std::find_if(probed.begin(), probed.end(), [&](const net::RegionPing& p) {
      return p.region.name == region.name && p.region.address == region.address;
    });
    if (measured != probed.end())
      shown_.push_back(*measured);
    else  // the one the client is on
      shown_.push_back({region, net::RegionPing::State::Measured, client->roundTripTime()});
  }
  // shown_ is already refreshed here, so Regions stays current without a text to write to.
  if (!RegionsText) return;
  std::string lines;
  for (const net::RegionPing& ping : shown_) {
    if (!lines.empty()) lines += '\n';
    lines += fmt::format("{}  {}  {}", ui::Text::escapeRichText(ping.region.name),
                         ping.region.address, PingLabel(ping));
  }
  RegionsText->text = std::move(lines);
}

}  // namespace zorn::game
