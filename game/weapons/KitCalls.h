#pragma once

// The remote calls of the kits placed in the map, declared once: a player
// asks the master for a kit, the master tells everyone who took it (the
// relay takes that answer from the master only).

#include <cstdint>
#include <string_view>
#include <tuple>

#include "platform/net/protocol.h"
#include "platform/net/remote_call.h"

namespace zorn::game {

// [Limit: 0..1023] a kit's identifier on the wire.
inline constexpr int kMaxKitId = 1023;

// A request for kit `id`, to the master.
struct TakeKitCall {
  static constexpr std::string_view name = "RpcTakeKit";
  static constexpr net::CallFrom from = net::CallFrom::Anyone;
  std::int32_t id = 0;
  static constexpr auto args() {
    return std::tuple{net::arg("id", &TakeKitCall::id, 0, kMaxKitId)};
  }
};

// Kit `id` was taken by `actor`.
struct DisableKitCall {
  static constexpr std::string_view name = "DisableGO";
  static constexpr net::CallFrom from = net::CallFrom::Master;
  std::int32_t id = 0;
  std::int32_t actor = 0;
  static constexpr auto args() {
    return std::tuple{
        net::arg("m_id", &DisableKitCall::id, 0, kMaxKitId),
        net::arg("actor", &DisableKitCall::actor, net::firstActorNumber, net::maxActorNumber)};
  }
};

}  // namespace zorn::game
