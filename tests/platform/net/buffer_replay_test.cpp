// A joiner takes the room's buffered calls a slice per service tick, within
// its send budget, interleaved with live traffic: every buffered call once,
// in the order it was buffered, those buffered while it catches up included.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/net/net_harness.h"

namespace zorn::net::testing {
namespace {

// A call on the room's scene view carrying its number, about 1 KB.
CallMethod NumberedCall(std::int32_t number, RpcTarget target) {
  return CallMethod{1, "N", target, 0, {Value(number), Value(std::string(1000, 'n'))}};
}

// The numbers of the calls the client received, in order.
std::vector<std::int32_t> NumbersReceived(const RawClient& client) {
  std::vector<std::int32_t> numbers;
  for (const Message& m : client.received)
    if (const auto* call = std::get_if<MethodCalled>(&m))
      if (!call->args.empty())
        if (const std::int32_t* n = call->args[0].as<std::int32_t>()) numbers.push_back(*n);
  return numbers;
}

// A master in room "r" that buffered `count` numbered calls (0 up); the master.
RawClient& RoomWithBufferedCalls(Harness& h, std::int32_t count) {
  RawClient& master = rawHello(h, "master");
  RoomOptions options;
  options.name = "r";
  options.cleanupOnLeave = false;
  master.send(CreateRoom{options});
  h.run(0.1);
  for (std::int32_t n = 0; n < count; ++n) master.send(NumberedCall(n, RpcTarget::OthersBuffered));
  h.run(0.2);
  return master;
}

TEST(BufferReplay, AJoinerGetsTheBufferOverSeveralTicksInOrderWithLiveCallsBetween) {
  ServerSettings settings;
  settings.limits.replayBytesPerTick = 5000;  // about five calls a tick
  Harness h({}, 1, settings);
  RawClient& master = RoomWithBufferedCalls(h, 40);
  ASSERT_EQ(h.server.bufferedCount("1.0", "r"), 40u);

  RawClient& joiner = h.addRaw();
  h.run(0.05);
  joiner.send(Hello{protocolVersion, "1.0", "joiner", "j-id"});
  h.run(0.05);
  joiner.send(JoinRoom{"r", ""});
  // One tick: the join and a first slice, not the whole buffer.
  h.run(1.0 / 60.0);
  const std::size_t firstSlice = NumbersReceived(joiner).size();
  EXPECT_GT(firstSlice, 0u);
  EXPECT_LT(firstSlice, 10u);
  // While it catches up: more buffered calls, and a live one that is not buffered.
  for (std::int32_t n = 40; n < 45; ++n) master.send(NumberedCall(n, RpcTarget::OthersBuffered));
  master.send(NumberedCall(-1, RpcTarget::Others));
  h.run(0.5);

  std::vector<std::int32_t> buffered;
  std::size_t liveAt = 0;
  const std::vector<std::int32_t> numbers = NumbersReceived(joiner);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (numbers[i] < 0)
      liveAt = i;
    else
      buffered.push_back(numbers[i]);
  }
  std::vector<std::int32_t> expected;
  for (std::int32_t n = 0; n < 45; ++n) expected.push_back(n);
  EXPECT_EQ(buffered, expected);  // each once, in order, none missing
  // The live call came between the buffered ones, not after the whole buffer.
  EXPECT_GT(liveAt, 0u);
  EXPECT_LT(liveAt, 40u);
  EXPECT_FALSE(joiner.closed);
}

TEST(BufferReplay, AJoinerThatDoesNotReadStallsItsReplayInsteadOfFillingItsQueue) {
  ServerSettings settings;
  settings.limits.streamQueueBytes = 20000;
  Harness h({}, 1, settings);
  RoomWithBufferedCalls(h, 200);
  RawClient& joiner = rawHello(h, "joiner");
  joiner.reading = false;
  const std::uint64_t before = h.network.stats().bytesToClients;
  joiner.send(JoinRoom{"r", ""});
  h.run(1.0);
  // About its queue limit, not the 200 KB of the buffer.
  EXPECT_LT(h.network.stats().bytesToClients - before, 20000u + 2 * 1100u);
  // Reading again, it gets the rest, in order.
  joiner.reading = true;
  h.run(2.0);
  std::vector<std::int32_t> expected;
  for (std::int32_t n = 0; n < 200; ++n) expected.push_back(n);
  EXPECT_EQ(NumbersReceived(joiner), expected);
  EXPECT_FALSE(joiner.closed);
}

}  // namespace
}  // namespace zorn::net::testing
