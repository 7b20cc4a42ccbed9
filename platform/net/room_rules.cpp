#include "platform/net/room_rules.h"

#include "platform/net/wire.h"

namespace zorn::net {

bool decodeRelayedValues(std::span<const std::uint8_t> bytes, std::vector<Value>& out) {
  ByteReader reader(bytes);
  std::size_t count = 0;
  if (!reader.count(count, maxArguments)) return false;
  out.resize(count);
  for (Value& value : out)
    if (!reader.value(value)) return false;
  return reader.atEnd();
}

std::optional<std::vector<Value>> decodeRelayedValues(std::span<const std::uint8_t> bytes) {
  std::vector<Value> values;
  if (!decodeRelayedValues(bytes, values)) return std::nullopt;
  return values;
}

}  // namespace zorn::net
