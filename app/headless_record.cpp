// The match record's file format and the state it checks.

#include "app/headless_record.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include <zlib.h>

#include "app/headless_match.h"
#include "game/match/ks_GameManager.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/world.h"
#include "platform/net/protocol.h"

namespace zorn::app {
namespace {

// Turns a match's inputs and checkpoints into one compact file and back, and puts into words the
// first difference between a recorded and a replayed state. The encoder writes length-prefixed
// frames into a body, deflates it with zlib and sets it behind a plain header; the decoder checks
// the header field by field, unpacks the body and walks the frames. Both directions hold the last
// input of each client, because touches are stored as differences from it, so a client's frames
// must be decoded from the first one on, in written order. Saving goes through a neighbouring
// temporary file that is renamed into place.
constexpr std::array<char, 8> kMagic{'Z', 'O', 'R', 'N', 'R', 'E', 'C', '\0'};
// The number is the first byte of a frame's payload, so renumbering a kind makes existing records
// unreadable. Kill and End carry the same checkpoint layout.
enum class FrameKind : std::uint8_t { Input = 1, Kill = 2, End = 3 };
// A frame longer than this is a broken file, not a big frame.
constexpr std::uint32_t kMaxFrameBytes = 1u << 20;
// The deflated body of a record may unpack to this at most: an hour of 16
// players is some 50 MB. [Units: bytes]
constexpr std::uint32_t kMaxBodyBytes = 256u << 20;
// Header: magic, format and protocol versions, content hash, body size.
constexpr std::size_t kHeaderBytes = 8 + 2 + 2 + 8 + 4;

class ByteWriter {
 public:
  std::vector<std::uint8_t> bytes;

  void u8(std::uint8_t v) { bytes.push_back(v); }
  // Least significant byte first, whatever the machine's own order; bits above `size` bytes are
  // dropped. fixed(0x1234, 2) appends 34 12.
  void fixed(std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // Seven bits to a byte, the lowest first, with the top bit set while more follow: 300 becomes AC
  // 02, and zero still takes one byte.
  void varint(std::uint64_t v) {
    while (v >= 0x80) {
      bytes.push_back(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    bytes.push_back(static_cast<std::uint8_t>(v));
  }
  // Zigzag, so small negative numbers stay short.
  void svarint(std::int64_t v) {
    // The right shift of a negative number gives all ones, so the XOR flips the doubled value: 0,
    // -1, 1, -2 become 0, 1, 2, 3.
    varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
  }
  // The bit pattern is stored, not a rounded text, so a float comes back exactly, which the touch
  // differences depend on.
  void f32(float v) { fixed(std::bit_cast<std::uint32_t>(v), 4); }
  void text(const std::string& s) {
    varint(s.size());
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
};

// Reads what ByteWriter wrote, from bytes it doesn't own and that must outlive it. Failure sticks:
// after the first read that doesn't fit, later reads give zero or empty values, so a caller can
// decode a whole structure and ask ok() once at the end.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool ok() const { return ok_; }
  bool atEnd() const { return at_ >= size_; }
  std::size_t position() const { return at_; }

  std::uint8_t u8() { return static_cast<std::uint8_t>(fixed(1)); }
  std::uint64_t fixed(int size) {
    if (!take(static_cast<std::size_t>(size))) return 0;
    std::uint64_t v = 0;
    // take() has already moved at_ past the value, so its bytes start at at_ - size.
    for (int i = 0; i < size; ++i) v |= std::uint64_t{data_[at_ - size + i]} << (8 * i);
    return v;
  }
  std::uint64_t varint() {
    std::uint64_t v = 0;
    // Shifts 0 to 63 allow ten bytes, enough for 64 bits; a number that still continues after the
    // tenth fails the reader instead of running on.
    for (int shift = 0; shift < 64; shift += 7) {
      if (!take(1)) return 0;
      const std::uint8_t b = data_[at_ - 1];
      v |= std::uint64_t{b & 0x7fu} << shift;
      if ((b & 0x80) == 0) return v;
    }
    ok_ = false;
    return 0;
  }
  std::int64_t svarint() {
    const std::uint64_t v = varint();
    // The low bit is the sign: 3 gives 1 ^ -1 = -2, and 4 gives 2 ^ 0 = 2.
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
  }
  float f32() { return std::bit_cast<float>(static_cast<std::uint32_t>(fixed(4))); }
  std::string text() {
    const std::uint64_t size = varint();
    // The length is compared in 64 bits before it is narrowed to size_t, and before a string is
    // built, so a damaged length can't ask for more memory than the bytes left.
    if (size > size_ - std::min(at_, size_) || !take(static_cast<std::size_t>(size))) {
      ok_ = false;
      return {};
    }
    return std::string(reinterpret_cast<const char*>(data_ + at_ - size), size);
  }
  // A count of entries that each take at least one byte.
  std::size_t count() {
    const std::uint64_t n = varint();
    // Callers resize a vector by this result, so a count beyond the bytes left must fail here:
    // with 10 bytes left, a count of 1000 returns 0 and marks the reader failed.
    if (n > size_ - std::min(at_, size_)) ok_ = false;
    return ok_ ? static_cast<std::size_t>(n) : 0;
  }

 private:
  bool take(std::size_t n) {
    // Written as a subtraction because at_ + n could wrap around for a huge n. at_ moves nowhere
    // but below this check, so it can't pass size_ and the difference can't go negative.
    if (!ok_ || n > size_ - at_) {
      ok_ = false;
      return false;
    }
    at_ += n;
    return true;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// Touches are written against the same finger's touch of the client's input
// before: a mask says which of phase, position and movement differ from what
// was expected (the movement expected is the position's change), and only
// those follow. The last input of each client is kept on both sides.
using LastInputs = std::map<std::uint32_t, RecordedInput>;
// Bits of the mask byte in front of a touch's fields. The fields that follow it stand in the order
// of these bits, which writeInput and readInput must both keep.
enum TouchField : std::uint8_t { kPhase = 1, kX = 2, kY = 4, kDeltaX = 8, kDeltaY = 16 };

// The guess both sides make about a touch. A finger not in the last input is expected with phase 0
// at the origin and unmoved; a known one keeps its phase and position, and its movement is the
// step between positions. From (100, 50) to (104, 50) the expected movement is (4, 0), so if that
// and the phase hold, the mask is kX alone.
RecordedTouch expectedTouch(const RecordedInput& last, std::int32_t finger, engine::Vector2 at,
                            bool positionKnown) {
  const auto before = std::find_if(last.touches.begin(), last.touches.end(),
                                   [&](const RecordedTouch& t) { return t.finger == finger; });
  if (before == last.touches.end()) return RecordedTouch{finger, 0, {0.0f, 0.0f}, {0.0f, 0.0f}};
  RecordedTouch expected = *before;
  // The reader asks before it has decoded the position; the movement is a placeholder then, and
  // readInput asks again once the position is known.
  expected.delta = positionKnown ? at - before->position : engine::Vector2{0.0f};
  return expected;
}

// Compares bits because == calls -0.0 and 0.0 equal, which would lose the sign in the record, and
// calls a NaN unequal to itself.
bool same(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

void writeInput(ByteWriter& out, const RecordedInput& input, RecordedInput& last) {
  out.varint(input.touches.size());
  for (const RecordedTouch& t : input.touches) {
    // The movement is predicted from the exact position being written. The reader repeats the same
    // subtraction on the same bits, so a movement left out is restored without loss.
    const RecordedTouch e = expectedTouch(last, t.finger, t.position, true);
    const std::uint8_t mask =
        (t.phase != e.phase ? kPhase : 0) | (!same(t.position.x, e.position.x) ? kX : 0) |
        (!same(t.position.y, e.position.y) ? kY : 0) | (!same(t.delta.x, e.delta.x) ? kDeltaX : 0) |
        (!same(t.delta.y, e.delta.y) ? kDeltaY : 0);
    out.svarint(t.finger);
    out.u8(mask);
    if (mask & kPhase) out.u8(t.phase);
    if (mask & kX) out.f32(t.position.x);
    if (mask & kY) out.f32(t.position.y);
    if (mask & kDeltaX) out.f32(t.delta.x);
    if (mask & kDeltaY) out.f32(t.delta.y);
  }
  out.varint(input.keys.size());
  for (std::uint8_t key : input.keys) out.u8(key);
  out.varint(input.axes.size());
  for (const auto& [name, value] : input.axes) {
    out.text(name);
    out.f32(value);
  }
  // The whole input is replaced, not merged: a finger missing from this one counts as new when it
  // comes back. readInput must do the same or the later differences no longer fit.
  last = input;
}

// The mirror of writeInput: same field order, same prediction, same update of `last`. A failed
// read isn't reported here; it stays in the reader for DecodeRecord to find.
RecordedInput readInput(ByteReader& in, RecordedInput& last) {
  RecordedInput input;
  input.touches.resize(in.count());
  for (RecordedTouch& t : input.touches) {
    t.finger = static_cast<std::int32_t>(in.svarint());
    const std::uint8_t mask = in.u8();
    // The first prediction supplies phase and position only, since the finger's new position is
    // still to be read.
    RecordedTouch e = expectedTouch(last, t.finger, {0.0f, 0.0f}, false);
    t.phase = (mask & kPhase) ? in.u8() : e.phase;
    t.position.x = (mask & kX) ? in.f32() : e.position.x;
    t.position.y = (mask & kY) ? in.f32() : e.position.y;
    // Asked again with the decoded position, because the expected movement depends on it.
    e = expectedTouch(last, t.finger, t.position, true);
    t.delta.x = (mask & kDeltaX) ? in.f32() : e.delta.x;
    t.delta.y = (mask & kDeltaY) ? in.f32() : e.delta.y;
  }
  input.keys.resize(in.count());
  for (std::uint8_t& key : input.keys) key = in.u8();
  input.axes.resize(in.count());
  for (auto& [name, value] : input.axes) {
    name = in.text();
    value = in.f32();
  }
  last = input;
  return input;
}

// The frame number isn't part of this layout: EncodeRecord puts it in front, and readCheckpoint is
// handed it by DecodeRecord.
void writeCheckpoint(ByteWriter& out, const MatchCheckpoint& checkpoint) {
  out.text(checkpoint.killLine);
  out.varint(checkpoint.actors.size());
  for (const RecordedActor& a : checkpoint.actors) {
    out.text(a.name);
    out.u8(a.alive ? 1 : 0);
    out.f32(a.position.x);
    out.f32(a.position.y);
    out.f32(a.position.z);
    out.f32(a.health);
    out.svarint(a.kills);
    out.svarint(a.deaths);
    out.svarint(a.score);
  }
}

MatchCheckpoint readCheckpoint(ByteReader& in, std::uint32_t frame) {
  MatchCheckpoint checkpoint;
  checkpoint.frame = frame;
  checkpoint.killLine = in.text();
  checkpoint.actors.resize(in.count());
  for (RecordedActor& a : checkpoint.actors) {
    a.name = in.text();
    a.alive = in.u8() != 0;
    // Inside braces the reads run left to right, so x, y and z come in written order; as arguments
    // in parentheses their order would be unspecified.
    a.position = {in.f32(), in.f32(), in.f32()};
    a.health = in.f32();
    a.kills = static_cast<std::int32_t>(in.svarint());
    a.deaths = static_cast<std::int32_t>(in.svarint());
    a.score = static_cast<std::int32_t>(in.svarint());
  }
  return checkpoint;
}

// The length in front lets the decoder confine each frame to its own bytes and notice when a frame
// was not used up exactly.
void writeFrame(ByteWriter& out, const ByteWriter& payload) {
  out.varint(payload.bytes.size());
  out.bytes.insert(out.bytes.end(), payload.bytes.begin(), payload.bytes.end());
}

std::string describeTouch(const RecordedTouch& t) {
  return fmt::format("finger {} phase {} at ({:.3f}, {:.3f}) moved ({:.3f}, {:.3f})", t.finger,
                     t.phase, t.position.x, t.position.y, t.delta.x, t.delta.y);
}

}  // namespace

// Takes a snapshot in a form that can be compared and stored. Keys are gathered in ascending code
// order, so the same held keys give the same list; each is stored in one byte, so key codes must
// stay below 256. Axes at zero are left out, which makes an untouched axis and one set to zero the
// same.
RecordedInput CaptureInput(const engine::InputState& input) {
  RecordedInput captured;
  for (const engine::Touch& t : input.touches())
    captured.touches.push_back(
        RecordedTouch{t.fingerId, static_cast<std::uint8_t>(t.phase), t.position, t.deltaPosition});
  for (int key = 1; key < static_cast<int>(engine::KeyCode::Count); ++key)
    if (input.getKey(static_cast<engine::KeyCode>(key)))
      captured.keys.push_back(static_cast<std::uint8_t>(key));
  for (const auto& [name, value] : input.axes())
    if (value != 0.0f) captured.axes.emplace_back(name, value);
  return captured;
}

// Reports the first difference, looking at touches, then keys, then axes; an empty string means
// the inputs agree. Touches are compared by their place in the list, so the same fingers in
// another order count as different.
std::string DescribeInputDifference(const RecordedInput& recorded, const RecordedInput& replayed) {
  // Running to the longer list lets a touch present on one side only be reported against "none".
  const std::size_t touches = std::max(recorded.touches.size(), replayed.touches.size());
  for (std::size_t i = 0; i < touches; ++i) {
    const bool inRecord = i < recorded.touches.size();
    const bool inReplay = i < replayed.touches.size();
    if (inRecord && inReplay && recorded.touches[i] == replayed.touches[i]) continue;
    return fmt::format("touch {} recorded {}, replayed {}", i + 1,
                       inRecord ? describeTouch(recorded.touches[i]) : "none",
                       inReplay ? describeTouch(replayed.touches[i]) : "none");
  }
  const auto keys = [](const std::vector<std::uint8_t>& held) {
    return held.empty() ? std::string("none") : fmt::format("{}", fmt::join(held, " "));
  };
  if (recorded.keys != replayed.keys)
    return fmt::format("held keys recorded {}, replayed {}", keys(recorded.keys),
                       keys(replayed.keys));
  const auto axes = [](const std::vector<std::pair<std::string, float>>& set) {
    std::string text;
    for (const auto& [name, value] : set)
      text += fmt::format("{}{} {:.3f}", text.empty() ? "" : ", ", name, value);
    return text.empty() ? std::string("none") : text;
  };
  // The values are compared exactly but printed with three decimals, so a tiny difference can show
  // as two equal numbers.
  if (recorded.axes != replayed.axes)
    return fmt::format("axes recorded {}, replayed {}", axes(recorded.axes), axes(replayed.axes));
  return {};
}

// Collects the players in client order, then the bots in the master's order. The order matters,
// since DescribeCheckpointDifference pairs actors by index. Kills, deaths and score come from the
// scoreboard, matched by name.
MatchCheckpoint TakeCheckpoint(HeadlessMatch& match, std::uint32_t frame, std::string killLine) {
  MatchCheckpoint checkpoint;
  checkpoint.frame = frame;
  checkpoint.killLine = std::move(killLine);
  const std::vector<HeadlessMatch::ScoreRow> rows = match.scoreboard();
  for (int i = 0; i < match.clientCount(); ++i) {
    if (!match.isActive(i)) continue;
    RecordedActor actor;
    actor.name = match.client(i).nickname();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const HeadlessMatch::ScoreRow& r) {
      return r.name == actor.name;
    });
    if (row == rows.end()) continue;  // a host: nothing of it is in the field
    actor.kills = row->kills;
    actor.deaths = row->deaths;
    actor.score = row->score;
    game::ks_GameManager* manager = match.manager(i);
    // Without a player object the actor stays not alive and its position and health keep their
    // initial values, while its score is still checked.
    if (manager != nullptr && manager->OurPlayer) {
      engine::World::Scope scope(match.world(i));
      actor.alive = true;
      actor.position = manager->OurPlayer->transform().position();
      if (engine::Ref<game::ks_PlayerDamageManager> damage =
              manager->OurPlayer->getComponentInChildren<game::ks_PlayerDamageManager>(true))
        actor.health = damage->health;
    }
    checkpoint.actors.push_back(std::move(actor));
  }
  // The bots as the master drives them.
  for (int i = 0; i < match.clientCount(); ++i) {
    // The first active master client outside the lobby supplies the bots, and the break below
    // stops there, so they aren't listed again from another client.
    if (!match.isActive(i) || match.isInLobby(i) || !match.client(i).isMasterClient()) continue;
    const std::vector<HeadlessMatch::BotRow> bots = match.botRows(i);
    const std::vector<HeadlessMatch::BotSeen> seen = match.bots(i);
    for (const HeadlessMatch::BotRow& bot : bots) {
      // A bot starts as dead at the origin and gets its position from the row of a living bot of
      // the same name. Its health stays 0 even when alive, so health tells nothing about bots.
      RecordedActor actor{bot.name,   false,    engine::Vector3{0.0f}, 0.0f, bot.kills,
                          bot.deaths, bot.score};
      const auto at = std::find_if(seen.begin(), seen.end(), [&](const HeadlessMatch::BotSeen& s) {
        return s.name == bot.name && !s.dead;
      });
      if (at != seen.end()) {
        actor.alive = true;
        actor.position = at->position;
      }
      checkpoint.actors.push_back(std::move(actor));
    }
    break;
  }
  return checkpoint;
}

// Returns the first difference, or an empty string when the checkpoints agree within the
// tolerances. Counters must match exactly, while position and health may drift a little.
std::string DescribeCheckpointDifference(const MatchCheckpoint& recorded,
                                         const MatchCheckpoint& replayed) {
  const std::string where = recorded.killLine.empty() ? "at the end" : "at a kill line";
  // Checked before the actors, since states of two different moments would differ anyway. The
  // message opens with the earlier frame: recorded at 120 and replayed at 118, it starts with
  // frame 118.
  if (recorded.frame != replayed.frame || recorded.killLine != replayed.killLine)
    return fmt::format("frame {}: {} recorded \"{}\" at frame {}, replayed \"{}\" at frame {}",
                       std::min(recorded.frame, replayed.frame), where,
                       recorded.killLine.empty() ? "the end" : recorded.killLine, recorded.frame,
                       replayed.killLine.empty() ? "the end" : replayed.killLine, replayed.frame);
  const std::size_t actors = std::max(recorded.actors.size(), replayed.actors.size());
  for (std::size_t i = 0; i < actors; ++i) {
    // The two size tests come first so that neither list is indexed past its end, and past this
    // point both actors exist and share a name.
    if (i >= recorded.actors.size() || i >= replayed.actors.size() ||
        recorded.actors[i].name != replayed.actors[i].name)
      return fmt::format("frame {}: {} player {} recorded {}, replayed {}", recorded.frame, where,
                         i + 1, i < recorded.actors.size() ? recorded.actors[i].name : "none",
                         i < replayed.actors.size() ? replayed.actors[i].name : "none");
    const RecordedActor& a = recorded.actors[i];
    const RecordedActor& b = replayed.actors[i];
    const auto differ = [&](const char* value, const std::string& was, const std::string& is) {
      return fmt::format("frame {}: {}, {}: {} recorded {}, replayed {}", recorded.frame, where,
                         a.name, value, was, is);
    };
    if (a.alive != b.alive)
      return differ("in the field", a.alive ? "yes" : "no", b.alive ? "yes" : "no");
    if (engine::distance(a.position, b.position) > kPositionTolerance)
      return differ(
          "position",
          fmt::format("({:.3f}, {:.3f}, {:.3f})", a.position.x, a.position.y, a.position.z),
          fmt::format("({:.3f}, {:.3f}, {:.3f})", b.position.x, b.position.y, b.position.z));
    // The tolerance is finer than the one decimal printed: 99.96 against 100.04 is reported, yet
    // both show as 100.0.
    if (std::abs(a.health - b.health) > 0.01f)
      return differ("health", fmt::format("{:.1f}", a.health), fmt::format("{:.1f}", b.health));
    if (a.kills != b.kills)
      return differ("kills", std::to_string(a.kills), std::to_string(b.kills));
    if (a.deaths != b.deaths)
      return differ("deaths", std::to_string(a.deaths), std::to_string(b.deaths));
    if (a.score != b.score)
      return differ("score", std::to_string(a.score), std::to_string(b.score));
  }
  return {};
}

// Merges inputs and checkpoints by frame number, so both lists must already be in frame order.
// Inputs of frames 1, 2 and 3 with a checkpoint at frame 2 are written as 1, 2, checkpoint, 3.
std::vector<std::uint8_t> EncodeRecord(const MatchRecord& record) {
  // The body (options and frames) is deflated; the header stays plain, so a
  // record of another version is told apart before anything is unpacked.
  ByteWriter out;
  out.fixed(record.options.size(), 4);
  out.bytes.insert(out.bytes.end(), record.options.begin(), record.options.end());
  // Inputs and checkpoints in frame order, a checkpoint after the inputs of its frame.
  LastInputs lastInputs;
  std::size_t input = 0;
  // One turn more than there are checkpoints: the last one writes the inputs that come after the
  // final checkpoint. `last` is tested first in the inner loop, so checkpoints isn't indexed past
  // its end.
  for (std::size_t checkpoint = 0; checkpoint <= record.checkpoints.size(); ++checkpoint) {
    const bool last = checkpoint == record.checkpoints.size();
    for (; input < record.inputs.size() &&
           (last || record.inputs[input].frame <= record.checkpoints[checkpoint].frame);
         ++input) {
      ByteWriter payload;
      payload.u8(static_cast<std::uint8_t>(FrameKind::Input));
      payload.varint(record.inputs[input].frame);
      payload.varint(record.inputs[input].client);
      // The map creates an empty input for a client met for the first time, so its first touches
      // are written against nothing.
      writeInput(payload, record.inputs[input].input, lastInputs[record.inputs[input].client]);
      writeFrame(out, payload);
    }
    if (last) break;
    const MatchCheckpoint& c = record.checkpoints[checkpoint];
    ByteWriter payload;
    // An empty kill line marks the end of the match, so a checkpoint taken at a kill must carry
    // its text.
    payload.u8(static_cast<std::uint8_t>(c.killLine.empty() ? FrameKind::End : FrameKind::Kill));
    payload.varint(c.frame);
    writeCheckpoint(payload, c);
    writeFrame(out, payload);
  }
  ByteWriter file;
  file.bytes.insert(file.bytes.end(), kMagic.begin(), kMagic.end());
  file.fixed(record.formatVersion, 2);
  file.fixed(record.protocolVersion, 2);
  file.fixed(record.contentHash, 8);
  // The unpacked size of the body; DecodeRecord sizes its buffer by it, as the zlib stream doesn't
  // tell it beforehand.
  file.fixed(out.bytes.size(), 4);
  uLongf packed = compressBound(static_cast<uLong>(out.bytes.size()));
  // Room for zlib's worst case. `packed` goes into compress2 as the space available and comes out
  // as the length used, to which the second resize cuts the file. kHeaderBytes, 24, must equal
  // what was written above it.
  file.bytes.resize(kHeaderBytes + packed);
  compress2(file.bytes.data() + kHeaderBytes, &packed, out.bytes.data(),
            static_cast<uLong>(out.bytes.size()), Z_DEFAULT_COMPRESSION);
  file.bytes.resize(kHeaderBytes + packed);
  return file.bytes;
}

// Returns either a whole record or an error text. The header is checked from the front, format
// version first, because the layout of what follows depends on it.
DecodedRecord DecodeRecord(const std::vector<std::uint8_t>& file, std::uint64_t contentHash) {
  DecodedRecord decoded;
  ByteReader in(file.data(), file.size());
  std::array<char, 8> magic{};
  // A file shorter than the magic gives zeros here and leaves the reader failed, so it is refused
  // together with foreign files.
  for (char& c : magic) c = static_cast<char>(in.u8());
  if (!in.ok() || magic != kMagic) {
    decoded.error = "not a zorn match record";
    return decoded;
  }
  MatchRecord record;
  record.formatVersion = static_cast<std::uint16_t>(in.fixed(2));
  record.protocolVersion = static_cast<std::uint16_t>(in.fixed(2));
  record.contentHash = in.fixed(8);
  if (!in.ok()) {
    decoded.error = "the record's header is cut short";
    return decoded;
  }
  if (record.formatVersion != kRecordFormatVersion) {
    decoded.error = fmt::format("a record of format version {}; this zorn reads format version {}",
                                record.formatVersion, kRecordFormatVersion);
    return decoded;
  }
  if (record.protocolVersion != net::protocolVersion) {
    decoded.error = fmt::format("recorded with protocol version {}; this zorn speaks version {}",
                                record.protocolVersion, net::protocolVersion);
    return decoded;
  }
  if (record.contentHash != contentHash) {
    decoded.error = fmt::format(
        "recorded with other content (hash {:016x}); this zorn's content hashes to {:016x}",
        record.contentHash, contentHash);
    return decoded;
  }
  const auto bodySize = static_cast<std::uint32_t>(in.fixed(4));
  // The limit is tested before the buffer is allocated, as four damaged bytes could otherwise name
  // almost 4 GB.
  if (!in.ok() || bodySize > kMaxBodyBytes) {
    decoded.error = "the record's header is cut short or names an impossible size";
    return decoded;
  }
  std::vector<std::uint8_t> bytes(bodySize);
  uLongf unpacked = bodySize;
  // The header was read in full, so the file holds at least kHeaderBytes and the subtraction can't
  // wrap. A body larger than announced makes uncompress fail; a smaller one is caught by comparing
  // `unpacked`.
  if (uncompress(bytes.data(), &unpacked, file.data() + kHeaderBytes,
                 static_cast<uLong>(file.size() - kHeaderBytes)) != Z_OK ||
      unpacked != bodySize) {
    decoded.error = "the record is cut short or damaged: its frames do not unpack";
    return decoded;
  }
  in = ByteReader(bytes.data(), bytes.size());
  const auto optionsSize = static_cast<std::size_t>(in.fixed(4));
  if (!in.ok() || optionsSize > bytes.size() - in.position()) {
    decoded.error = "the record's options are cut short";
    return decoded;
  }
  record.options.assign(reinterpret_cast<const char*>(bytes.data() + in.position()), optionsSize);
  std::size_t at = in.position() + optionsSize;
  LastInputs last;
  // `at` is the offset in the unpacked body, and `index` counts frames from one for the messages;
  // it is not the match frame stored inside.
  for (int index = 1; at < bytes.size(); ++index) {
    ByteReader length(bytes.data() + at, bytes.size() - at);
    const std::uint64_t size = length.varint();
    // Moved past the length before the checks, so `size` is held against the bytes left for the
    // payload alone. Zero is refused because a payload has at least its kind byte.
    at += length.position();
    if (!length.ok() || size == 0 || size > kMaxFrameBytes || size > bytes.size() - at) {
      decoded.error = fmt::format("frame {} of the record is cut short or too long", index);
      return decoded;
    }
    // A reader of its own for each frame keeps a damaged one from reading on into the next.
    ByteReader frame(bytes.data() + at, static_cast<std::size_t>(size));
    const auto kind = static_cast<FrameKind>(frame.u8());
    const auto number = static_cast<std::uint32_t>(frame.varint());
    if (kind == FrameKind::Input) {
      InputFrame input;
      input.frame = number;
      input.client = static_cast<std::uint32_t>(frame.varint());
      // The same history per client as in EncodeRecord; skipping an input frame here would spoil
      // that client's later ones.
      input.input = readInput(frame, last[input.client]);
      record.inputs.push_back(std::move(input));
    } else if (kind == FrameKind::Kill || kind == FrameKind::End) {
      record.checkpoints.push_back(readCheckpoint(frame, number));
    } else {
      decoded.error = fmt::format("frame {} of the record is of unknown kind {}", index,
                                  static_cast<int>(kind));
      return decoded;
    }
    // One check covers all reads of the frame, since failure sticks. Bytes left over are an error
    // too: they mean the frame was written in another layout.
    if (!frame.ok() || !frame.atEnd()) {
      decoded.error = fmt::format("frame {} of the record does not decode", index);
      return decoded;
    }
    at += static_cast<std::size_t>(size);
  }
  // Set only after the last frame has decoded, so a damaged record is not handed out in part.
  decoded.record = std::move(record);
  return decoded;
}

namespace {

// Appends to the full name, so match.rec becomes match.rec.part. Staying in the same directory
// keeps the later rename within one folder.
std::filesystem::path temporaryOf(const std::filesystem::path& path) {
  std::filesystem::path temporary = path;
  temporary += ".part";
  return temporary;
}

}  // namespace

// Tries it out by creating the temporary file that SaveRecord would use, then removes it; the
// target itself isn't touched. A leftover .part file of that name is lost.
bool CanWriteBeside(const std::filesystem::path& path) {
  const std::filesystem::path temporary = temporaryOf(path);
  // The stream is a temporary that closes at the end of this statement, before the file is
  // removed; Windows would refuse to delete it while open.
  const bool writable = static_cast<bool>(std::ofstream(temporary, std::ios::binary));
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  return writable;
}

// Returns an empty string on success, otherwise what failed. The target is replaced by the rename
// at the end, so a failed write leaves an earlier record as it was.
std::string SaveRecord(const std::filesystem::path& path, const MatchRecord& record) {
  const std::vector<std::uint8_t> bytes = EncodeRecord(record);
  const std::filesystem::path temporary = temporaryOf(path);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out errors of buffered writes, such as a full disk, while they can
    // still be reported. The block then closes the file before the rename.
    if (!out.flush()) return fmt::format("could not write {}", temporary.string());
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) return fmt::format("could not write {}: {}", path.string(), error.message());
  return {};
}

DecodedRecord LoadRecord(const std::filesystem::path& path, std::uint64_t contentHash) {
  // Binary mode matters: on Windows, text mode would alter line-end bytes and stop at a Ctrl-Z
  // inside the packed data.
  std::ifstream in(path, std::ios::binary);
  if (!in) return DecodedRecord{std::nullopt, "could not be opened"};
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  return DecodeRecord(bytes, contentHash);
}

// Reduces names and contents of the regular files under root to one number, which DecodeRecord
// compares with the one in the record. Renaming, adding or editing a file changes the input of the
// hash; a root without files gives the starting value.
std::uint64_t ContentHash(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    if (it->is_regular_file()) files.push_back(it->path());
  // Directory iteration has no fixed order and the hash depends on order, so the same files could
  // otherwise hash differently on two machines.
  std::sort(files.begin(), files.end());
  // FNV-1a over each relative name and its bytes.
  std::uint64_t hash = 14695981039346656037ull;
  const auto mix = [&hash](char c) {
    // The cast to unsigned comes first because a negative char would be sign-extended and flip the
    // upper 56 bits as well, making the hash depend on the platform's char type.
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 1099511628211ull;
  };
  for (const std::filesystem::path& file : files) {
    // Relative names with forward slashes keep the place of the root and the platform's separator
    // out of the hash.
    for (char c : std::filesystem::relative(file, root).generic_string()) mix(c);
    // Ends the name, so that a file "ab" holding "c" isn't mixed as the same bytes as a file "a"
    // holding "bc".
    mix('\0');
    std::ifstream in(file, std::ios::binary);
    for (auto it = std::istreambuf_iterator<char>(in); it != std::istreambuf_iterator<char>(); ++it)
      mix(*it);
  }
  return hash;
}

}  // namespace zorn::app
