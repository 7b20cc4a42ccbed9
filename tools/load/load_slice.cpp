/*
 * Drives one process's share of the relay clients from a single loop and turns their counters into
 * a result that can cross a pipe as bytes. Players are all built first, then connected, serviced
 * and joined to rooms round by round until the drain is over, and only then are the totals added
 * up. A snapshot of who was in a room when the window opened links the two phases, since expected
 * traffic and losses both rest on it. The byte form is native memory layout in a fixed field
 * order, so writer and reader must change together.
 */
#include "tools/load/load_slice.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "game/player/ks_PlayerSync.h"
#include "platform/net/enet_client_transport.h"

namespace zorn::load {

namespace {

// After the window the clients go on reading this long, so poses still in flight land.
constexpr double kDrainMs = 1000.0;
// A round of every client quicker than this waits a millisecond before the next.
constexpr double kIdlePassMs = 2.0;

std::shared_ptr<const net::StreamLayout> playerLayout() {
  // The player object's: position and rotation synchronised, no speed values.
  game::SyncPositionModel position;
  position.SynchronizeEnabled = true;
  game::SyncRotationModel rotation;
  rotation.SynchronizeEnabled = true;
  return std::make_shared<const net::StreamLayout>(
      game::ks_PlayerSync::StreamLayout(position, rotation));
}

// Integer division puts consecutive indices together: with rooms of 16, clients 0 to 15 get load-0
// and client 16 gets load-1. The index counts across the whole run, so processes driving different
// rooms use different names.
std::string roomName(int index, int roomSize) {
  return "load-" + std::to_string(index / roomSize);
}

// Per room of the slice: every pose and call written by one member reaches
// each other member that was in the room.
void countExpected(const std::vector<std::unique_ptr<LoadPlayer>>& players,
                   const std::vector<bool>& present, int roomSize, SliceResult& result) {
  // Rooms are cut by position in the vector, which matches the room names only if the slice starts
  // at a room boundary. The min covers a smaller last room.
  for (std::size_t first = 0; first < players.size(); first += static_cast<std::size_t>(roomSize)) {
    const std::size_t end = std::min(players.size(), first + static_cast<std::size_t>(roomSize));
    const long members = std::count(present.begin() + static_cast<long>(first),
                                    present.begin() + static_cast<long>(end), true);
    for (std::size_t i = first; i < end; ++i) {
      if (!present[i]) continue;
      // With 16 members present, 50 poses from one of them add 50 * 15 = 750. A member alone in
      // its room adds nothing.
      result.posesExpected += players[i]->posesWritten() * (members - 1);
      result.callsExpected += players[i]->callsSent() * (members - 1);
    }
  }
}

}  // namespace

SliceResult runSlice(const LoadSettings& settings, const SlicePlan& plan) {
  SliceResult result;
  result.clients = plan.clientCount;
  // Declared before the players, so it is destroyed after them.
  engine::SystemClock clock;
  const Window window{plan.setupEndMs, plan.setupEndMs + settings.seconds * 1000.0};
  const auto layout = playerLayout();
  const net::TransportFactory transport = net::enetTransportFactory({});

  std::vector<std::unique_ptr<LoadPlayer>> players;
  for (int n = 0; n < plan.clientCount; ++n) {
    const int index = plan.firstClient + n;
    PlayerPlan player;
    player.index = index;
    player.room = roomName(index, settings.roomSize);
    // The first index of each room (0, 16, 32 for rooms of 16) makes it; the others wait for that
    // client in the loop below.
    player.makesRoom = index % settings.roomSize == 0;
    player.roomSize = settings.roomSize;
    player.level = settings.map;
    // Spawn points are reused in turn: with 5 of them, client 7 gets number 2. The empty check
    // also keeps the modulo from dividing by zero.
    player.spawn = plan.spawns.empty()
                       ? engine::Vector3{0.0f}
                       : plan.spawns[static_cast<std::size_t>(index) % plan.spawns.size()];
    player.callsPerSecond = settings.callsPerSecond;
    net::ClientSettings client;
    client.serverAddress = plan.serverAddress;
    client.nickname = "load" + std::to_string(index);
    client.serializationRate = settings.serializationRate;
    client.sendRate = settings.sendRate;
    players.push_back(
        std::make_unique<LoadPlayer>(clock, transport, client, player, layout, window));
  }

  std::vector<bool> present(players.size(), false);
  const double start = monotonicMs();
  std::size_t connected = 0;
  bool windowOpen = false;
  bool sending = true;
  double passSum = 0.0;
  long passes = 0;
  for (double now = start; now < window.endMs + kDrainMs; now = monotonicMs()) {
    // The + 1 makes the first connection due at once. At 400 per second, 5 are due after 10 ms; a
    // slow round is caught up in the next one.
    const auto due = static_cast<std::size_t>((now - start) / 1000.0 * plan.connectsPerSecond) + 1;
    for (; connected < std::min(due, players.size()); ++connected) players[connected]->connect();
    // Taken once, on the first round at or past the window's start. A client that gets into its
    // room later still counts as absent.
    if (!windowOpen && now >= window.startMs) {
      windowOpen = true;
      for (std::size_t i = 0; i < players.size(); ++i) present[i] = players[i]->inRoom();
    }
    // Only sending ends here; the rounds go on servicing the players until the drain is over.
    if (sending && now > window.endMs) {
      sending = false;
      for (auto& p : players) p->stopSending();
    }
    for (std::size_t i = 0; i < connected; ++i) {
      LoadPlayer& p = *players[i];
      p.service();
      // Position of the room's maker: for i = 37 and rooms of 16, 37 - 5 = 32. Like the expected
      // counts, this needs a slice that starts at a room boundary.
      const std::size_t maker = i - i % static_cast<std::size_t>(settings.roomSize);
      // Runs on every round while the maker is in the room, so joinRoom has to accept repeated
      // calls.
      if (i != maker && players[maker]->inRoom()) p.joinRoom();
    }
    // Measured from the top of the round, so connecting counts too, but the sleep below does not.
    const double pass = monotonicMs() - now;
    if (windowOpen && sending) {
      passSum += pass;
      ++passes;
      result.longestPassMs = std::max(result.longestPassMs, pass);
    }
    if (pass < kIdlePassMs) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  result.meanPassMs = passes > 0 ? passSum / static_cast<double>(passes) : 0.0;

  countExpected(players, present, settings.roomSize, result);
  for (std::size_t i = 0; i < players.size(); ++i) {
    const LoadPlayer& p = *players[i];
    result.inRooms += present[i] ? 1 : 0;
    // A client that was present at the opening and dropped out later counts both as in a room and
    // as lost.
    if (p.lost() || !present[i]) {
      ++result.lost;
      // First by index, not by time; the number given is the run-wide one.
      if (result.firstFailure.empty())
        result.firstFailure = "client " + std::to_string(plan.firstClient + static_cast<int>(i)) +
                              ": " + (p.lost() ? p.reason() : "not in its room in time");
    }
    result.posesWritten += p.posesWritten();
    result.posesRead += p.posesRead();
    result.callsSent += p.callsSent();
    result.callsRead += p.callsRead();
    result.latencies.insert(result.latencies.end(), p.latencies().begin(), p.latencies().end());
  }
  return result;
}

namespace {

class Writer {
 public:
  // Copies the object's raw bytes, so T must be trivially copyable. Strings pick the overload
  // below, which writes an 8-byte length before the characters.
  template <typename T>
  void put(const T& value) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
  }
  void put(const std::string& text) {
    put(static_cast<std::uint64_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
  }
  std::vector<std::uint8_t> out;
};

// Keeps a reference, so the bytes must outlive the reader. The position never passes the end,
// which keeps the size subtractions from wrapping.
class Reader {
 public:
  explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  template <typename T>
  bool get(T& value) {
    if (bytes_.size() - at_ < sizeof(T)) return false;
    std::memcpy(&value, bytes_.data() + at_, sizeof(T));
    at_ += sizeof(T);
    return true;
  }
  bool get(std::string& text) {
    std::uint64_t size = 0;
    // Compared with what remains, because adding a huge size to the position could overflow.
    if (!get(size) || bytes_.size() - at_ < size) return false;
    text.assign(bytes_.begin() + static_cast<long>(at_),
                bytes_.begin() + static_cast<long>(at_ + size));
    at_ += size;
    return true;
  }
  bool done() const { return at_ == bytes_.size(); }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t at_ = 0;
};

}  // namespace

std::vector<std::uint8_t> encodeSlice(const SliceResult& result) {
  Writer writer;
  writer.put(result.clients);
  writer.put(result.inRooms);
  writer.put(result.lost);
  writer.put(result.posesWritten);
  writer.put(result.posesExpected);
  writer.put(result.posesRead);
  writer.put(result.callsSent);
  writer.put(result.callsExpected);
  writer.put(result.callsRead);
  writer.put(result.longestPassMs);
  writer.put(result.meanPassMs);
  writer.put(result.firstFailure);
  writer.put(static_cast<std::uint64_t>(result.latencies.size()));
  for (float latency : result.latencies) writer.put(latency);
  // A member is not moved implicitly on return, so without the move the whole buffer would be
  // copied.
  return std::move(writer.out);
}

bool decodeSlice(const std::vector<std::uint8_t>& bytes, SliceResult& result) {
  Reader reader(bytes);
  std::uint64_t count = 0;
  // Must follow encodeSlice field by field. Reading stops at the first failure, leaving the result
  // partly filled.
  bool ok = reader.get(result.clients) && reader.get(result.inRooms) && reader.get(result.lost) &&
            reader.get(result.posesWritten) && reader.get(result.posesExpected) &&
            reader.get(result.posesRead) && reader.get(result.callsSent) &&
            reader.get(result.callsExpected) && reader.get(result.callsRead) &&
            reader.get(result.longestPassMs) && reader.get(result.meanPassMs) &&
            reader.get(result.firstFailure) && reader.get(count);
  // Bounds the count before the resize, so a damaged one cannot demand a huge allocation: 400
  // bytes of input allow at most 100 latencies.
  if (!ok || count > bytes.size() / sizeof(float)) return false;
  result.latencies.resize(count);
  for (float& latency : result.latencies) ok = ok && reader.get(latency);
  // Leftover bytes mean the two sides disagree on the layout, so they fail the decode as well.
  return ok && reader.done();
}

}  // namespace zorn::load
