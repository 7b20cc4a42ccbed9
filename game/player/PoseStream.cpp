#include "game/player/PoseStream.h"

#include "game/player/PlayerAssembly.h"
#include "platform/net/stream_layout.h"

namespace zorn::game {

std::optional<PoseUpdate> ReadPoseUpdate(std::span<const net::Value> values) {
  // A packed update reads as the values its copies unpack.
  if (const std::vector<std::uint8_t>* bits = net::packedStream(values)) {
    const std::optional<std::vector<net::Value>> unpacked =
        AssembledPlayerStreamLayout().unpack(*bits);
    if (!unpacked) return std::nullopt;
    return ReadPoseUpdate(*unpacked);
  }
  using engine::Quaternion;
  using engine::Vector3;
  std::size_t tail = values.size();
  PoseUpdate update;
  // The send time is optional: an int after the velocity.
  if (tail >= 2 && values[tail - 1].is<std::int32_t>() && values[tail - 2].is<Vector3>()) {
    update.sendTime = *values[tail - 1].as<std::int32_t>();
    --tail;
  }
  if (tail < 8) return std::nullopt;
  const auto at = [&](std::size_t fromEnd) -> const net::Value& { return values[tail - fromEnd]; };
  const Vector3* eye = at(7).as<Vector3>();
  const std::int32_t* state = at(5).as<std::int32_t>();
  const bool* grounded = at(4).as<bool>();
  const std::int32_t* gun = at(3).as<std::int32_t>();
  const Vector3* position = values[0].as<Vector3>();
  if (eye == nullptr || !at(6).is<Quaternion>() || state == nullptr || grounded == nullptr ||
      gun == nullptr || !at(2).is<std::int32_t>() || !at(1).is<Vector3>() || position == nullptr ||
      !engine::mathf::isFinite(*position) || !engine::mathf::isFinite(*eye))
    return std::nullopt;
  update.position = *position;
  update.eye = *eye;
  update.state = *state;
  update.grounded = *grounded;
  update.gun = *gun;
  return update;
}

}  // namespace zorn::game
