/*
 * Boxes a whole relayed list, discarding the values already read when decoding fails.
 */
#include "platform/net/room_rules.h"

namespace zorn::net {

std::optional<std::vector<Value>> decodeRelayedValues(std::span<const std::uint8_t> bytes) {
  std::vector<Value> values;
  if (!RelayedValues(bytes).decode(values)) return std::nullopt;
  return values;
}

}  // namespace zorn::net
