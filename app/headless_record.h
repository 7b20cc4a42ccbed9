#pragma once

// A match record: what each headless client's pilot fed its touch controls,
// frame by frame, and the match's state at every kill line and at the end.
// The match is deterministic from its options and seed, so a replay plays
// it again from those and uses the recorded input as the check: the first
// frame whose input or state differs from the record is the divergence.
//
// File layout, every number little-endian:
//   magic "ZORNREC\0", u16 format version, u16 protocol version,
//   u64 content hash, u32 size of the body unpacked, then the body
//   deflated (zlib): u32 length + the match options (JSON text),
//   then frames, each a varint length + payload:
//     u8 kind (1 input, 2 kill checkpoint, 3 end checkpoint), varint frame, ...
// An input frame is written only when a client's input differs from the
// one it fed the frame before, and its touches only by what differs from
// that one's (see headless_record.cpp).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/math.h"

namespace zorn::engine {
class InputState;
}  // namespace zorn::engine

namespace zorn::app {

class HeadlessMatch;

inline constexpr std::uint16_t kRecordFormatVersion = 2;

// One frame of a client's input as the world read it: its touches (in the
// order the fingers went down), held keys and set axes.
struct RecordedTouch {
  std::int32_t finger = 0;
  std::uint8_t phase = 0;
  engine::Vector2 position{0.0f};
  engine::Vector2 delta{0.0f};
  bool operator==(const RecordedTouch&) const = default;
};
struct RecordedInput {
  std::vector<RecordedTouch> touches;
  std::vector<std::uint8_t> keys;
  std::vector<std::pair<std::string, float>> axes;
  bool operator==(const RecordedInput&) const = default;
};
RecordedInput CaptureInput(const engine::InputState& input);
// The first value in which `replayed` differs from `recorded`, as
// "touch 2 (finger 40) position recorded (1.00, 2.00), replayed (1.00, 2.50)";
// empty when they are the same.
std::string DescribeInputDifference(const RecordedInput& recorded, const RecordedInput& replayed);

struct InputFrame {
  std::uint32_t frame = 0;
  std::uint32_t client = 0;
  RecordedInput input;
};

// A client's or bot's state at a checkpoint.
struct RecordedActor {
  std::string name;
  bool alive = false;  // a player object (or a live bot) in the field
  engine::Vector3 position{0.0f};
  float health = 0.0f;
  std::int32_t kills = 0;
  std::int32_t deaths = 0;
  std::int32_t score = 0;
};
struct MatchCheckpoint {
  std::uint32_t frame = 0;
  // The kill line that made it; empty at the end of the match.
  std::string killLine;
  std::vector<RecordedActor> actors;
};
// The state of every active client's player and every bot of the master.
MatchCheckpoint TakeCheckpoint(HeadlessMatch& match, std::uint32_t frame, std::string killLine);
// The first value in which `replayed` differs, as "frame F, Player 2: health
// recorded 45.0, replayed 100.0"; empty when it matches. Positions match
// within kPositionTolerance.
inline constexpr float kPositionTolerance = 0.01f;  // [Units: m]
std::string DescribeCheckpointDifference(const MatchCheckpoint& recorded,
                                         const MatchCheckpoint& replayed);

struct MatchRecord {
  std::uint16_t formatVersion = kRecordFormatVersion;
  std::uint16_t protocolVersion = 0;
  std::uint64_t contentHash = 0;
  // The options the match was played with, as the command wrote them.
  std::string options;
  std::vector<InputFrame> inputs;
  std::vector<MatchCheckpoint> checkpoints;
};

// The bytes of the file, and back. Decoding refuses another magic, format
// version, protocol version or content hash with a message that says which.
std::vector<std::uint8_t> EncodeRecord(const MatchRecord& record);
struct DecodedRecord {
  std::optional<MatchRecord> record;
  std::string error;
};
DecodedRecord DecodeRecord(const std::vector<std::uint8_t>& bytes, std::uint64_t contentHash);

// Written whole to a temporary file beside `path` and renamed over it.
// Empty on success, else why not.
std::string SaveRecord(const std::filesystem::path& path, const MatchRecord& record);
// Whether SaveRecord's temporary file can be made, checked before a match
// rather than after it.
bool CanWriteBeside(const std::filesystem::path& path);
DecodedRecord LoadRecord(const std::filesystem::path& path, std::uint64_t contentHash);

// A hash of every file under the content folder (names and bytes), so a
// record of other game data, maps or bots is told apart.
std::uint64_t ContentHash(const std::filesystem::path& root);

}  // namespace zorn::app
