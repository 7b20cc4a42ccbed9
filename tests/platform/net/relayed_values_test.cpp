// Relayed values read where they lie: typed reads take exactly what the
// sender wrote, a read of the wrong type leaves the reader where it was,
// every kind of value can be stepped over, and truncated bytes never make a
// reader go past their end.

#include "platform/net/relayed_values.h"

#include "platform/net/remote_call.h"

#include <gtest/gtest.h>

namespace zorn::net {
namespace {

// One value of every type, in wire order.
std::vector<Value> oneOfEachType() {
  return {Value(),
          Value(true),
          Value(std::uint8_t{7}),
          Value(std::int32_t{-5}),
          Value(std::int64_t{1} << 40),
          Value(1.5f),
          Value(2.25),
          Value(std::string("text")),
          Value(Vector2{1, 2}),
          Value(Vector3{1, 2, 3}),
          Value(Quaternion{0.5f, 0.5f, 0.5f, 0.5f}),
          Value(PlayerRef{9}),
          Value(Hashtable{{"k", Value(1)}}),
          Value(std::vector<bool>{true, false}),
          Value(std::vector<std::uint8_t>{1, 2, 3}),
          Value(std::vector<std::int32_t>{4, 5}),
          Value(std::vector<std::int64_t>{6}),
          Value(std::vector<float>{1.0f}),
          Value(std::vector<double>{2.0}),
          Value(std::vector<std::string>{"a", "bc"}),
          Value(std::vector<Vector2>{{1, 1}}),
          Value(std::vector<Vector3>{{1, 1, 1}}),
          Value(std::vector<Quaternion>{{1, 0, 0, 0}}),
          Value(std::vector<Value>{Value(1), Value("x")})};
}

TEST(RelayedValues, ReadsEveryTypeBackAsWrittenAndDecodesAsTheFullDecoder) {
  const std::vector<Value> values = oneOfEachType();
  ASSERT_EQ(values.size(), valueTagCount);
  const std::vector<std::uint8_t> bytes = encodeRelayedValues(values);
  const RelayedValues relayed(bytes);
  ASSERT_TRUE(relayed.valid());
  EXPECT_EQ(relayed.size(), values.size());

  RelayedValues::Reader reader = relayed.reader();
  for (const Value& expected : values) {
    EXPECT_EQ(reader.nextTag(), expected.tag());
    Value read;
    ASSERT_TRUE(reader.read(read)) << toString(expected);
    EXPECT_EQ(read, expected);
  }
  EXPECT_EQ(reader.left(), 0u);
  EXPECT_EQ(reader.nextTag(), valueTagCount);

  std::vector<Value> decoded;
  ASSERT_TRUE(relayed.decode(decoded));
  EXPECT_EQ(decoded, values);
}

TEST(RelayedValues, SkipsEveryTypeAndAWrongTypeLeavesTheReaderInPlace) {
  const std::vector<Value> values = oneOfEachType();
  const std::vector<std::uint8_t> bytes = encodeRelayedValues(values);
  RelayedValues::Reader reader = RelayedValues(bytes).reader();
  for (std::size_t i = 0; i + 1 < values.size(); ++i) {
    // Asked for the wrong type, the value stays there to be read as it is.
    Vector3 wrong{0.0f};
    if (values[i].tag() != valueTagOf<Vector3>()) {
      EXPECT_FALSE(reader.read(wrong)) << i;
      EXPECT_EQ(reader.nextTag(), values[i].tag());
    }
    ASSERT_TRUE(reader.skip()) << i;
  }
  // The last one still reads after all the skips.
  std::vector<Value> last;
  ASSERT_TRUE(reader.read(last));
  EXPECT_EQ(Value(last), values.back());
  EXPECT_FALSE(reader.skip());
}

TEST(RelayedValues, APackedStreamIsReadInPlace) {
  const std::vector<std::uint8_t> bits{0xAB, 0xCD};
  const std::vector<std::uint8_t> bytes = encodeRelayedValues(std::vector<Value>{Value(bits)});
  RelayedValues::Reader reader = RelayedValues(bytes).reader();
  std::span<const std::uint8_t> seen;
  ASSERT_TRUE(reader.readBytes(seen));
  EXPECT_EQ(std::vector<std::uint8_t>(seen.begin(), seen.end()), bits);
  EXPECT_GE(seen.data(), bytes.data());
  EXPECT_LE(seen.data() + seen.size(), bytes.data() + bytes.size());
}

// Cut anywhere, the bytes read as far as they go and no further.
TEST(RelayedValues, TruncatedBytesNeverReadPastTheirEnd) {
  const std::vector<std::uint8_t> whole = encodeRelayedValues(oneOfEachType());
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    const std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + cut);
    const RelayedValues relayed(bytes);
    std::vector<Value> decoded;
    EXPECT_FALSE(relayed.decode(decoded));
    RelayedValues::Reader reader = relayed.reader();
    std::size_t steps = 0;
    while (reader.left() > 0 && reader.skip()) ++steps;
    EXPECT_LT(steps, valueTagCount);
    Value value;
    EXPECT_FALSE(reader.read(value));
  }
}

struct ProbeCall {
  static constexpr std::string_view name = "Probe";
  static constexpr CallFrom from = CallFrom::Anyone;
  float amount = 0.0f;
  std::string who;
  std::int32_t count = 0;
  static constexpr auto args() {
    return std::tuple{arg("amount", &ProbeCall::amount), arg("who", &ProbeCall::who, 0, 8),
                      optionalArg("count", &ProbeCall::count, 0, 3)};
  }
};

// A call decodes from its relayed arguments as from boxed ones: the same
// members, the same problem for the same fault.
TEST(RelayedValues, ACallDecodesFromTheWireAsFromBoxedValues) {
  const std::vector<std::vector<Value>> cases = {
      {Value(2.0f), Value("ada"), Value(std::int32_t{1})},
      {Value(2.0f), Value("ada")},
      {Value(2.0f)},
      {Value(std::int32_t{2}), Value("ada")},
      {Value(2.0f), Value("much too long")},
      {Value(2.0f), Value("ada"), Value(std::int32_t{4})},
      {Value(INFINITY), Value("ada")},
  };
  for (const std::vector<Value>& args : cases) {
    const std::vector<std::uint8_t> bytes = encodeRelayedValues(args);
    const DecodedCall<ProbeCall> boxed = decodeCall<ProbeCall>(std::span<const Value>(args));
    const DecodedCall<ProbeCall> relayed = decodeCall<ProbeCall>(RelayedValues(bytes));
    SCOPED_TRACE(boxed.problem);
    ASSERT_EQ(bool(relayed), bool(boxed));
    EXPECT_EQ(relayed.problem, boxed.problem);
    if (boxed) {
      EXPECT_EQ(relayed->amount, boxed->amount);
      EXPECT_EQ(relayed->who, boxed->who);
      EXPECT_EQ(relayed->count, boxed->count);
    }
  }
}

}  // namespace
}  // namespace zorn::net
