#pragma once

// The player object's stream as the relay's match rules read it: where the
// player is, where its eyes are, which gun it holds and when the owner wrote
// it. The layout is ks_PlayerSync's (position and rotation blocks first,
// while enabled; the eight fixed values last).

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/engine/math.h"
#include "platform/net/relayed_values.h"
#include "platform/net/stream_layout.h"
#include "platform/net/value.h"

namespace zorn::game {

struct PoseUpdate {
  engine::Vector3 position{0.0f};
  engine::Vector3 eye{0.0f};  // the head target
  int state = 0;
  bool grounded = false;
  int gun = -1;
  std::optional<std::int32_t> sendTime;  // [Units: ms] service time, wrapping
};

// Reads updates as the relay holds them, packed in the assembled player's
// layout or boxed, decoding only the values a pose needs.
class PoseStreamReader {
 public:
  PoseStreamReader();
  // None when the values do not have the layout, or a position is not finite.
  std::optional<PoseUpdate> Read(const net::RelayedValues& values);

 private:
  net::StreamLayout layout_;
};

}  // namespace zorn::game
