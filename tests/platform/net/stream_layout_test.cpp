#include "platform/net/stream_layout.h"

#include "platform/net/network_view.h"
#include "platform/net/wire.h"
#include "tests/platform/net/net_harness.h"

#include <cmath>

#include <gtest/gtest.h>

namespace zorn::net {
namespace {

using testing::Harness;
using testing::TestClient;

StreamLayout poseLayout() {
  StreamLayout layout;
  layout.position().rotation().integer(0, 15).flag().integer(-1, 254).velocity().scalar().time();
  return layout;
}

std::vector<Value> pose(Vector3 position, Quaternion rotation, Vector3 velocity) {
  return {Value(position),
          Value(rotation),
          Value(std::int32_t{5}),
          Value(true),
          Value(std::int32_t{-1}),
          Value(velocity),
          Value(0.25f),
          Value(std::int32_t{-123456})};
}

float angleBetween(Quaternion a, Quaternion b) {
  const float dot = std::abs(a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z);
  return 2.0f * std::acos(std::min(1.0f, dot));
}

// Positions within 8 mm on each axis, velocities within 1 mm/s, aim within a fifth of a
// degree; integers, flags, scalars and times exact; a standing player still.
TEST(StreamLayout, PackedPosesComeBackWithinTolerance) {
  const StreamLayout layout = poseLayout();
  const struct {
    Vector3 position;
    Quaternion rotation;
    Vector3 velocity;
  } cases[] = {
      {{12.5f, 0.02f, -33.1f},
       glm::normalize(Quaternion{0.92f, 0.0f, 0.38f, 0.0f}),
       {3.9f, 0.0f, 1.2f}},
      {{-511.9f, 300.0f, 511.9f},
       glm::normalize(Quaternion{-0.1f, -0.7f, 0.7f, 0.1f}),
       {0.0f, 0.0f, 0.0f}},
      {{0.0f, 0.0f, 0.0f}, Quaternion{1.0f, 0.0f, 0.0f, 0.0f}, {-63.0f, 9.8f, 0.01f}},
      {{1.0f, 2.0f, 3.0f},
       glm::normalize(Quaternion{-0.5f, 0.5f, -0.5f, 0.5f}),
       {1.0f, 1.0f, 1.0f}},
  };
  for (const auto& c : cases) {
    const std::vector<Value> values = pose(c.position, c.rotation, c.velocity);
    std::optional<std::vector<std::uint8_t>> packed = layout.pack(values);
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->size(), 26u);  // 48 + 32 + 4 + 1 + 8 + 48 + 32 + 32 bits
    std::optional<std::vector<Value>> back = layout.unpack(*packed);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), values.size());
    const Vector3 position = *(*back)[0].as<Vector3>();
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(position[axis], c.position[axis], 0.008f);
    EXPECT_LT(angleBetween(*(*back)[1].as<Quaternion>(), c.rotation), glm::radians(0.2f));
    const Vector3 velocity = *(*back)[5].as<Vector3>();
    EXPECT_LT(glm::length(velocity - c.velocity), 0.002f);
    if (c.velocity == Vector3{0.0f}) {
      EXPECT_EQ(velocity, Vector3{0.0f});
    }
    for (std::size_t i : {2u, 3u, 4u, 6u, 7u}) EXPECT_EQ((*back)[i], values[i]) << i;
  }
}

// What does not fit is not packed (the caller sends it boxed); bits that are
// not the layout's do not unpack.
TEST(StreamLayout, RefusesWhatDoesNotFit) {
  const StreamLayout layout = poseLayout();
  const std::vector<Value> good = pose({1, 2, 3}, {1, 0, 0, 0}, {0, 0, 0});
  auto with = [&](std::size_t index, Value value) {
    std::vector<Value> values = good;
    values[index] = std::move(value);
    return values;
  };
  const std::vector<std::vector<Value>> unfit = {
      std::vector<Value>(good.begin(), good.end() - 1),  // one short
      with(0, Value(std::int32_t{1})),                   // wrong type
      with(2, Value(std::int32_t{16})),                  // out of range
      with(4, Value(std::int32_t{-2})),                  // below range
      with(1, Value(Quaternion{0, 0, 0, 0})),            // no rotation
      with(5, Value(Vector3{NAN, 0, 0})),                // not finite
      with(6, Value(INFINITY)),
  };
  for (const auto& values : unfit) EXPECT_FALSE(layout.pack(values)) << values.size();

  std::vector<std::uint8_t> packed = *layout.pack(good);
  EXPECT_FALSE(layout.unpack(std::vector<std::uint8_t>(packed.begin(), packed.end() - 1)));
  packed.push_back(0);
  EXPECT_FALSE(layout.unpack(packed));
  // A forged scalar that is not a number.
  StreamLayout scalar;
  scalar.scalar();
  EXPECT_FALSE(scalar.unpack(std::vector<std::uint8_t>{0x00, 0x00, 0xC0, 0x7F}));
  // An integer offset past the range's top in the bits the range needs.
  StreamLayout small;
  small.integer(0, 4);
  EXPECT_FALSE(small.unpack(std::vector<std::uint8_t>{0x07}));
}

// A reader that wants only some fields gets those as a full unpack does and
// the others as zero; the bits still pass or fail as a whole.
TEST(StreamLayout, AnUnpackOfSomeFieldsChecksThemAll) {
  const StreamLayout layout = poseLayout();
  const std::vector<Value> values =
      pose({1, 2, 3}, glm::normalize(Quaternion{0.9f, 0.1f, 0.3f, 0.0f}), {4, 0, 1});
  const std::vector<std::uint8_t> packed = *layout.pack(values);
  const std::vector<Value> full = *layout.unpack(packed);
  std::vector<Value> some;
  ASSERT_TRUE(layout.unpack(packed, some, 1u));  // the position alone
  ASSERT_EQ(some.size(), full.size());
  EXPECT_EQ(some[0], full[0]);
  EXPECT_EQ(some[1], Value(Quaternion{1, 0, 0, 0}));
  EXPECT_EQ(some[5], Value(Vector3{0.0f}));
  for (std::size_t i : {2u, 3u, 4u, 6u, 7u}) EXPECT_EQ(some[i], full[i]) << i;

  StreamLayout ints;
  ints.integer(0, 4).position();
  const std::vector<std::uint8_t> badInteger{0x07, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(ints.unpack(badInteger, some, 0u));
  EXPECT_FALSE(layout.unpack(std::span(packed).first(packed.size() - 1), some, 1u));
}

// Packed bits read field by field read as a full unpack does, and are refused
// exactly when it refuses them.
TEST(StreamLayout, PackedBitsReadWhereTheyLieAsAnUnpackReadsThem) {
  const StreamLayout layout = poseLayout();
  const std::vector<std::uint8_t> packed =
      *layout.pack(pose({1, 2, 3}, glm::normalize(Quaternion{0.9f, 0.1f, 0.3f, 0.0f}), {4, 0, 1}));
  const std::vector<Value> full = *layout.unpack(packed);
  const std::optional<StreamLayout::Packed> fields = layout.read(packed);
  ASSERT_TRUE(fields);
  ASSERT_EQ(fields->size(), full.size());
  auto fieldAt = [&](std::size_t i) {
    Value out;
    std::visit(
        [&](const auto& held) {
          using T = std::remove_cvref_t<decltype(held)>;
          T value{};
          if (fields->get(i, value)) out = Value(value);
        },
        full[i].storage());
    return out;
  };
  for (std::size_t i = 0; i < full.size(); ++i) EXPECT_EQ(fieldAt(i), full[i]) << i;
  // A field asked for as another type reads as nothing.
  Vector3 notAVector{0.0f};
  EXPECT_FALSE(fields->get(2, notAVector));
  EXPECT_FALSE(fields->is<Vector3>(full.size()));

  std::vector<std::uint8_t> longer = packed;
  longer.push_back(0);
  StreamLayout scalarOnly;
  scalarOnly.scalar();
  StreamLayout small;
  small.integer(0, 4).flag();
  struct Case {
    const StreamLayout* layout;
    std::vector<std::uint8_t> bits;
    bool fits;
  };
  const std::vector<Case> cases = {
      {&layout, std::vector<std::uint8_t>(packed.begin(), packed.end() - 1), false},
      {&layout, longer, false},
      {&scalarOnly, {0x00, 0x00, 0xC0, 0x7F}, false},  // not a number
      {&scalarOnly, {0x00, 0x00, 0x80, 0x3F}, true},
      {&small, {0x07}, false},  // an offset past the range's top
      {&small, {0x0C}, true},   // 4, and the flag
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.layout->read(c.bits).has_value(), c.fits) << c.bits.size();
    EXPECT_EQ(c.layout->unpack(c.bits).has_value(), c.fits) << c.bits.size();
  }
}

// The owner's stream travels packed; readers and the server's rules see the
// values the writer wrote.
TEST(StreamLayout, ViewsWithALayoutStreamPackedEndToEnd) {
  Harness h;
  TestClient& owner = h.inRoom("owner", "r");
  TestClient& watcher = h.inRoom("watcher", "r");
  const std::int32_t viewId = owner->instantiate("Player", {0, 0, 0}, {1, 0, 0, 0});
  h.run(0.2);
  auto layout = std::make_shared<const StreamLayout>(poseLayout());
  const std::vector<Value> written = pose({4, 5, 6}, {1, 0, 0, 0}, {1, 0, 0});
  owner->view(viewId)->setStreamLayout(layout);
  owner->view(viewId)->setSerializer([&](NetworkStream& stream, const MessageInfo&) {
    for (const Value& v : written) stream.sendNext(v);
  });
  std::vector<Value> read;
  watcher->view(viewId)->setStreamLayout(layout);
  watcher->view(viewId)->setSerializer(
      [&](NetworkStream& stream, const MessageInfo&) { read = stream.values(); });
  h.run(0.3);
  ASSERT_EQ(read.size(), written.size());
  EXPECT_LT(glm::length(*read[0].as<Vector3>() - Vector3{4, 5, 6}), 0.01f);
  EXPECT_EQ(read[7], written[7]);

  // The relayed form (count, then the packed value) decodes for the rules.
  std::vector<std::uint8_t> relayed;
  ByteWriter out(relayed);
  out.varuint(1);
  out.value(Value(*layout->pack(written)));
  std::optional<std::vector<Value>> ruled = decodeRelayedStream(*layout, relayed);
  ASSERT_TRUE(ruled);
  EXPECT_EQ(*ruled, read);
}

}  // namespace
}  // namespace zorn::net
