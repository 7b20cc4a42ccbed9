// Seeded random input for the message decoder and the server behind it.
// Runs in the sanitizer build: any read out of bounds or undefined step fails.

#include "platform/net/protocol.h"
#include "tests/platform/net/net_harness.h"
#include "tests/platform/net/protocol_samples.h"

#include <gtest/gtest.h>

#include <random>

namespace zorn::net {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A decoded message must encode back to something that decodes the same.
void checkConsistent(const Bytes& input) {
  Decoded decoded = decode(input);
  if (!decoded.ok()) {
    EXPECT_FALSE(decoded.error.field.empty());
    EXPECT_FALSE(decoded.error.problem.empty());
    return;
  }
  Bytes again = encode(*decoded.message);
  Decoded second = decode(again);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(encode(*second.message), again);
}

Bytes mutate(Bytes bytes, std::mt19937_64& random) {
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  int edits = 1 + static_cast<int>(pick(4));
  for (int e = 0; e < edits; ++e) {
    switch (pick(6)) {
      case 0:  // flip a bit
        if (!bytes.empty()) bytes[pick(bytes.size())] ^= static_cast<std::uint8_t>(1u << pick(8));
        break;
      case 1:  // cut the tail
        if (!bytes.empty()) bytes.resize(pick(bytes.size()));
        break;
      case 2:  // insert a byte
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(pick(bytes.size() + 1)),
                     static_cast<std::uint8_t>(pick(256)));
        break;
      case 3:  // an extreme byte, often a length
        if (!bytes.empty()) bytes[pick(bytes.size())] = pick(2) ? 0xff : 0x80;
        break;
      case 4:  // repeat a slice
        if (bytes.size() > 2) {
          std::size_t from = pick(bytes.size() - 1);
          std::size_t len = 1 + pick(std::min<std::size_t>(16, bytes.size() - from));
          Bytes slice(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                      bytes.begin() + static_cast<std::ptrdiff_t>(from + len));
          bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(pick(bytes.size())),
                       slice.begin(), slice.end());
        }
        break;
      default:  // another message kind
        if (!bytes.empty()) bytes[0] = static_cast<std::uint8_t>(pick(messageKindCount + 2));
        break;
    }
  }
  return bytes;
}

TEST(DecoderFuzz, RandomBytesNeverCrashOrHang) {
  std::mt19937_64 random(20261223);
  for (int i = 0; i < 20000; ++i) {
    Bytes input(std::uniform_int_distribution<std::size_t>(0, 300)(random));
    for (auto& b : input) b = static_cast<std::uint8_t>(random());
    // A valid kind byte gets the input past the first check more often.
    if (!input.empty() && i % 2 == 0)
      input[0] = static_cast<std::uint8_t>(random() % messageKindCount);
    checkConsistent(input);
  }
}

TEST(DecoderFuzz, MutatedValidMessagesAreDecodedOrRejectedCleanly) {
  std::mt19937_64 random(7);
  const auto messages = testing::samples();
  int rejected = 0;
  for (int i = 0; i < 30000; ++i) {
    Bytes input = mutate(encode(messages[static_cast<std::size_t>(i) % messages.size()]), random);
    if (!decode(input).ok()) ++rejected;
    checkConsistent(input);
  }
  EXPECT_GT(rejected, 10000);
}

TEST(DecoderFuzz, ServerSurvivesMutatedTrafficAndKeepsItsRoom) {
  testing::Harness h;
  testing::TestClient& a = h.inRoom("a", "r");
  testing::TestClient& b = h.inRoom("b", "r");
  int pings = 0;
  a->addSceneView(1);
  b->addSceneView(1)->addMethod("Ping",
                                [&](std::span<const Value>, const MessageInfo&) { ++pings; });
  std::mt19937_64 random(99);
  const auto messages = testing::samples();
  for (int round = 0; round < 40; ++round) {
    auto& raw = h.addRaw();
    h.run(0.05);
    raw.send(Hello{protocolVersion, "1.0", "fuzz", ""});
    raw.send(JoinRoom{"r", ""});
    for (int k = 0; k < 20; ++k) {
      raw.sendBytes(mutate(encode(messages[random() % messages.size()]), random));
    }
    a->rpc(1, "Ping", RpcTarget::Others);
    h.run(0.1);
  }
  EXPECT_EQ(pings, 40);
  EXPECT_TRUE(a->inRoom());
  EXPECT_TRUE(b->inRoom());
  EXPECT_GT(h.server.counters().clientsDropped, 20u);
}

}  // namespace
}  // namespace zorn::net
