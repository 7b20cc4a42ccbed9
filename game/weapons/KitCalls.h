#pragma once

// The remote calls of the kits, declared once: a player asks the master for
// a kit or an air drop; the master tells everyone who took a kit and where
// a carrier drops one (the relay takes those two from the master only).

#include <cstdint>
#include <string_view>
#include <tuple>

#include "platform/engine/math.h"
#include "platform/net/protocol.h"
#include "platform/net/remote_call.h"

namespace zorn::game {

// Kit identifiers: the map's kits count from 0, the air-dropped ones from
// kFirstDroppedKit (numbered by the master).
inline constexpr int kFirstDroppedKit = 1024;
inline constexpr int kMaxKitId = 1 << 30;
// What an air drop brings.
inline constexpr int kMedicalDrop = 0;
inline constexpr int kAmmoDrop = 1;

// A request for kit `id`, to the master.
struct TakeKitCall {
  static constexpr std::string_view name = "RpcTakeKit";
  static constexpr net::CallFrom from = net::CallFrom::Anyone;
  std::int32_t id = 0;
  static constexpr auto args() {
    return std::tuple{net::arg("id", &TakeKitCall::id, 0, kMaxKitId)};
  }
};

// Kit `id` was taken by `actor` (0: by a bot).
struct DisableKitCall {
  static constexpr std::string_view name = "DisableGO";
  static constexpr net::CallFrom from = net::CallFrom::Master;
  std::int32_t id = 0;
  std::int32_t actor = 0;
  static constexpr auto args() {
    return std::tuple{net::arg("m_id", &DisableKitCall::id, 0, kMaxKitId),
                      net::arg("actor", &DisableKitCall::actor, 0, net::maxActorNumber)};
  }
};

// A player's call for an air drop of `type` at `point`, to the master.
struct CallAirDropCall {
  static constexpr std::string_view name = "RpcCallKit";
  static constexpr net::CallFrom from = net::CallFrom::Anyone;
  std::int32_t type = 0;
  engine::Vector3 point{0.0f};
  static constexpr auto args() {
    return std::tuple{net::arg("t_type", &CallAirDropCall::type, kMedicalDrop, kAmmoDrop),
                      net::arg("m_position", &CallAirDropCall::point)};
  }
};

// The master sends a carrier with dropped kit `id` of `type` to `point`.
struct SyncKitCall {
  static constexpr std::string_view name = "SyncKitCall";
  static constexpr net::CallFrom from = net::CallFrom::Master;
  engine::Vector3 point{0.0f};
  std::int32_t type = 0;
  std::int32_t id = 0;
  static constexpr auto args() {
    return std::tuple{net::arg("m_position", &SyncKitCall::point),
                      net::arg("t_type", &SyncKitCall::type, kMedicalDrop, kAmmoDrop),
                      net::arg("id", &SyncKitCall::id, kFirstDroppedKit, kMaxKitId)};
  }
};

}  // namespace zorn::game
