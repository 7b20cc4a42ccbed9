#include "game/player/PoseStream.h"

#include <array>

#include "game/player/PlayerAssembly.h"

namespace zorn::game {

using engine::Quaternion;
using engine::Vector3;

namespace {

// Where a pose's values stand, counted back from the end of the update
// (before its send time): the player sync writes them last, after the blocks
// that its models switch on and off.
constexpr std::size_t kEye = 7;
constexpr std::size_t kEyeRotation = 6;
constexpr std::size_t kState = 5;
constexpr std::size_t kGrounded = 4;
constexpr std::size_t kGun = 3;
constexpr std::size_t kWeaponState = 2;
constexpr std::size_t kVelocity = 1;
constexpr std::size_t kFixedValues = 8;  // from the eye to the velocity, and the send time
constexpr std::size_t kTailValues = kFixedValues + 1;

// A pose from values by index: `values.size()`, `is<T>(i)`, `get(i, T&)`.
template <typename Values>
std::optional<PoseUpdate> ReadPose(const Values& values) {
  std::size_t tail = values.size();
  PoseUpdate update;
  // The send time is optional: an int after the velocity.
  if (tail >= 2 && values.template is<std::int32_t>(tail - 1) &&
      values.template is<Vector3>(tail - 2)) {
    std::int32_t sent = 0;
    if (!values.get(tail - 1, sent)) return std::nullopt;
    update.sendTime = sent;
    --tail;
  }
  if (tail < kFixedValues) return std::nullopt;
  const auto at = [&](std::size_t fromEnd) { return tail - fromEnd; };
  if (!values.get(0, update.position) || !values.get(at(kEye), update.eye) ||
      !values.template is<Quaternion>(at(kEyeRotation)) || !values.get(at(kState), update.state) ||
      !values.get(at(kGrounded), update.grounded) || !values.get(at(kGun), update.gun) ||
      !values.template is<std::int32_t>(at(kWeaponState)) ||
      !values.template is<Vector3>(at(kVelocity)) || !engine::mathf::isFinite(update.position) ||
      !engine::mathf::isFinite(update.eye))
    return std::nullopt;
  return update;
}

// The relayed values themselves: a reader left at the first one and at each
// of the last few, so a pose reads what it needs and boxes nothing.
class RelayedPoseValues {
 public:
  explicit RelayedPoseValues(const net::RelayedValues& values) : count_(values.size()) {
    net::RelayedValues::Reader reader = values.reader();
    const std::size_t firstKept = count_ > kTailValues ? count_ - kTailValues : 0;
    for (std::size_t i = 0; i < count_ && ok_; ++i) {
      if (i == 0) first_ = reader;
      if (i >= firstKept) kept_[i - firstKept] = reader;
      ok_ = reader.skip();
    }
    firstKept_ = firstKept;
  }

  bool ok() const { return ok_; }
  std::size_t size() const { return count_; }
  template <typename T>
  bool is(std::size_t i) const {
    return at(i).nextTag() == net::valueTagOf<T>();
  }
  template <typename T>
  bool get(std::size_t i, T& out) const {
    net::RelayedValues::Reader reader = at(i);
    return reader.read(out);
  }

 private:
  // Only the first value and the last kTailValues are asked for.
  const net::RelayedValues::Reader& at(std::size_t i) const {
    return i >= firstKept_ ? kept_[i - firstKept_] : first_;
  }

  std::size_t count_ = 0;
  std::size_t firstKept_ = 0;
  bool ok_ = true;
  net::RelayedValues::Reader first_;
  std::array<net::RelayedValues::Reader, kTailValues> kept_;
};

}  // namespace

PoseStreamReader::PoseStreamReader() : layout_(AssembledPlayerStreamLayout()) {}

std::optional<PoseUpdate> PoseStreamReader::Read(const net::RelayedValues& values) {
  // A packed update reads as the values its copies unpack, decoding only
  // the fields a pose needs.
  net::RelayedValues::Reader reader = values.reader();
  std::span<const std::uint8_t> bits;
  if (values.size() == 1 && reader.readBytes(bits)) {
    const std::optional<net::StreamLayout::Packed> packed = layout_.read(bits);
    return packed ? ReadPose(*packed) : std::nullopt;
  }
  const RelayedPoseValues relayed(values);
  if (!relayed.ok()) return std::nullopt;
  return ReadPose(relayed);
}

}  // namespace zorn::game
