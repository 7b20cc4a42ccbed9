#include "platform/net/room_rules.h"

#include "platform/net/wire.h"

namespace zorn::net {

std::optional<std::vector<Value>> decodeRelayedValues(std::span<const std::uint8_t> bytes) {
  ByteReader reader(bytes);
  std::size_t count = 0;
  if (!reader.count(count, maxArguments)) return std::nullopt;
  std::vector<Value> values(count);
  for (Value& value : values)
    if (!reader.value(value)) return std::nullopt;
  if (!reader.atEnd()) return std::nullopt;
  return values;
}

}  // namespace zorn::net
