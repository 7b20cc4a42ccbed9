#pragma once

// The lobby's list of regions with their pings: each configured region's
// server is measured once the lobby is joined, and again every
// RemeasureEach seconds while the lobby shows; the region the client is on
// reads the client's own round trip. Measuring stops when the lobby is left.

#include <memory>
#include <string>
#include <vector>

#include "game/core/ks_NexoHelper.h"
#include "platform/engine/transient.h"
#include "platform/net/client.h"
#include "platform/net/region_pinger.h"

namespace zorn::ui {
class Text;
}

namespace zorn::game {

class LobbyRegionPings : public ks_NexoHelper, public net::ClientListener {
 public:
  // Off: nothing is measured (a seeded headless match keeps its traffic).
  bool MeasurePings = true;
  float RemeasureEach = 30.0f;  // [Units: s] [Limit: > 0]
  // One line per region: "eu  127.0.0.1:7000  42 ms".
  engine::Ref<ui::Text> RegionsText;

  // The regions as last shown, in the configured order.
  const std::vector<net::RegionPing>& Regions() const { return shown_; }
  // "42 ms", "measuring", "no answer".
  static std::string PingLabel(const net::RegionPing& ping);

  void onEnable() override;
  void onDisable() override;
  void update() override;
  void onJoinedLobby() override;
  void onJoinedRoom() override { Stop(); }
  void onDisconnected(net::DisconnectCause cause, const std::string& reason) override;

 private:
  void Measure();
  void Stop();
  void Show();
  std::unique_ptr<net::RegionPinger> pinger_;
  std::vector<net::RegionPing> shown_;
  double nextMeasure_ = -1.0;
  engine::Transient<net::ListenerSubscription> listening_;
};

}  // namespace zorn::game
