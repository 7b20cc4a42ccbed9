#pragma once

// The player object's stream as the network benchmarks send it: the player
// template's layout (position and rotation synchronised, no speed values) and
// its ten values.

#include <cmath>
#include <cstdint>
#include <memory>

#include "game/player/ks_PlayerSync.h"
#include "platform/net/network_view.h"
#include "platform/net/stream_layout.h"

namespace zorn::net::bench {

inline std::shared_ptr<const StreamLayout> playerStreamLayout() {
  game::SyncPositionModel position;
  position.SynchronizeEnabled = true;
  game::SyncRotationModel rotation;
  rotation.SynchronizeEnabled = true;
  return std::make_shared<const StreamLayout>(
      game::ks_PlayerSync::StreamLayout(position, rotation));
}

// Position, rotation, head target position and rotation, movement state,
// grounded, weapon id, weapon state, velocity, send time. A walker moves
// along a straight line, its aim still; a fighter also strafes, turns and
// looks up and down with every update.
inline void writePlayerStream(NetworkStream& stream, int frame, bool fighting,
                              std::int32_t sendTime) {
  const float t = static_cast<float>(frame) * 0.1f;
  const float turn = fighting ? 0.3f * std::sin(t) : 0.0f;
  const float pitch = fighting ? 0.1f * std::cos(1.7f * t) : 0.0f;
  const Quaternion body = glm::angleAxis(0.78f + turn, Vector3{0.0f, 1.0f, 0.0f});
  const Quaternion head = body * glm::angleAxis(pitch, Vector3{1.0f, 0.0f, 0.0f});
  const float strafe = fighting ? 1.5f * std::sin(2.3f * t) : 0.0f;
  stream.sendNext(Value(Vector3{12.5f + t, 0.02f, -33.1f + strafe}));
  stream.sendNext(Value(body));
  stream.sendNext(Value(Vector3{12.6f + t, 1.7f, -32.2f + strafe}));
  stream.sendNext(Value(head));
  stream.sendNext(Value(std::int32_t{2}));
  stream.sendNext(Value(true));
  stream.sendNext(Value(std::int32_t{4}));
  stream.sendNext(Value(std::int32_t{1}));
  stream.sendNext(Value(Vector3{3.9f, 0.0f, fighting ? 3.4f * std::cos(2.3f * t) : 1.2f}));
  stream.sendNext(Value(sendTime));
}

}  // namespace zorn::net::bench
