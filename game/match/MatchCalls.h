#pragma once

// The remote calls of the match object, declared once; all of them come
// from the master client. The relay's match rules read RPCMatchState.

#include <cstdint>
#include <string_view>
#include <tuple>

#include "game/match/MatchTypes.h"
#include "platform/net/remote_call.h"

namespace zorn::game {

inline constexpr double kLastMatchState = static_cast<double>(MatchState::Finishing);
// [Units: s] the longest wait RpcStartTime may ask for.
inline constexpr int kMaxStartWait = 30;

// The match state the master announces to the room.
struct MatchStateCall {
  static constexpr std::string_view name = "RPCMatchState";
  static constexpr net::CallFrom from = net::CallFrom::Master;
  std::int32_t state = 0;  // MatchState
  static constexpr auto args() {
    return std::tuple{net::arg("state", &MatchStateCall::state, 0, kLastMatchState)};
  }
};

// The match state for one joiner.
struct SyncGameCall {
  static constexpr std::string_view name = "RPCSyncGame";
  static constexpr net::CallFrom from = net::CallFrom::Master;
  std::int32_t state = 0;  // MatchState
  static constexpr auto args() {
    return std::tuple{net::arg("state", &SyncGameCall::state, 0, kLastMatchState)};
  }
};

// Starts every client's round clock after `wait` seconds.
struct StartTimeCall {
  static constexpr std::string_view name = "RpcStartTime";
  static constexpr net::CallFrom from = net::CallFrom::Master;
  std::int32_t wait = 0;
  static constexpr auto args() {
    return std::tuple{net::arg("wait", &StartTimeCall::wait, 0, kMaxStartWait)};
  }
};

}  // namespace zorn::game
