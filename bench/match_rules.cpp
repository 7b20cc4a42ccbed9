// What the match rules add to the relay: a 16-player room's traffic (every
// player's pose ten times a second, a hit from half of them each tenth)
// through the room server with the rules against the same traffic without
// them (the raw baseline), on the loopback transport; and the rules alone,
// per pose update and per damage check (line of sight through the arena's
// walls included).

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "game/config/ks_GameData.h"
#include "game/player/PlayerAssembly.h"
#include "game/rules/MatchRules.h"
#include "platform/engine/clock.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/map/map_loader.h"
#include "platform/net/loopback.h"
#include "platform/net/room_server.h"
#include "platform/net/stream_layout.h"

namespace zorn {
namespace {

using engine::Vector3;
using net::Value;

constexpr int kPlayers = 16;
constexpr float kStep = 0.1f;  // [s] one stream interval

std::shared_ptr<game::ks_GameData> GameData() {
  engine::Resources resources(engine::Resources::defaultRoot());
  return game::ks_GameData::Load(resources);
}

// Each Delta player (even) faces its Recon enemy (the next) 4 m away in the
// open by one of the Delta spawns (every new player object starts within
// reach of one), so every hit is an honest one in sight and the line of
// sight costs what it costs in play (one line through the map).
Vector3 SpawnOf(int player) {
  constexpr float kSpawnX[] = {-30.0f, -22.0f, 22.0f, 30.0f};  // the arena's Delta spawns
  const float z = player % 2 == 0 ? -33.0f : -29.0f;
  return Vector3{kSpawnX[player / 2 % 4] - 2.5f, 1.0f, z};
}

std::unique_ptr<game::StaticGeometry> ArenaWalls() {
  map::MapLoadResult arena = map::loadMap(engine::Resources::defaultRoot() / "maps" / "arena.json");
  return arena.ok() ? game::StaticGeometry::FromMap(*arena.map) : nullptr;
}

std::vector<Value> PoseValues(Vector3 at, std::int32_t sendMs) {
  return {Value(at),
          Value(engine::Quaternion{1, 0, 0, 0}),
          Value(at + Vector3{0.0f, 0.6f, 0.0f}),
          Value(engine::Quaternion{1, 0, 0, 0}),
          Value(std::int32_t{2}),
          Value(true),
          Value(std::int32_t{0}),
          Value(std::int32_t{1}),
          Value(Vector3{3.0f, 0.0f, 0.0f}),
          Value(sendMs)};
}

std::vector<Value> HitValues(const std::string& killer, std::int32_t actor) {
  return {Value(0.0f),  Value(killer),          Value(std::int32_t{0}),      Value(Vector3{0.0f}),
          Value(false), Value(std::int32_t{0}), Value(net::PlayerRef{actor})};
}

// One room of 16 raw clients on an in-process relay. `packed`: the poses
// travel packed in the player's stream layout, as the player sync sends them;
// otherwise boxed, value by value.
class Room16 {
 public:
  Room16(bool rules, bool packed) : server_(*serverEnd_, clock_, Settings(rules)), packed_(packed) {
    for (int i = 0; i < kPlayers; ++i) clients_.push_back(network_.connect());
    Step();
    for (int i = 0; i < kPlayers; ++i)
      Send(i, net::Hello{net::protocolVersion, "1.0", Name(i), "id-" + std::to_string(i)});
    Step();
    net::RoomOptions options;
    options.name = "r";
    options.maxPlayers = kPlayers;
    options.properties = net::Hashtable{{"GameMode", Value(std::string("TDM"))},
                                        {"LevelName", Value(std::string("arena"))}};
    Send(0, net::CreateRoom{options});
    Step();
    for (int i = 1; i < kPlayers; ++i) Send(i, net::JoinRoom{"r", ""});
    Step();
    for (int i = 0; i < kPlayers; ++i)
      Send(i, net::SetProperties{
                  i + 1,
                  net::Hashtable{{"Team", Value(std::string(i % 2 == 0 ? "Delta" : "Recon"))}}});
    Step();
    positions_.resize(kPlayers);
    for (int i = 0; i < kPlayers; ++i) positions_[i] = SpawnOf(i);
  }

  // The next tenth of a second of the room's traffic, encoded as the clients send it.
  void Prepare() {
    clock_.advance(kStep);
    tick_ += 1;
    const auto nowMs = static_cast<std::int32_t>(clock_.nowMilliseconds());
    for (int i = 0; i < kPlayers; ++i) {
      // Back and forth at 5 m/s, as far as the spawn area goes.
      positions_[i].x += (tick_ / 10 % 2 == 0 ? 0.5f : -0.5f);
      auto& client = *clients_[static_cast<std::size_t>(i)];
      std::vector<Value> pose = PoseValues(positions_[i], nowMs - 20);
      if (packed_) pose = {Value(*layout_.pack(pose))};
      client.send(net::Channel::Unreliable,
                  net::encode(net::StreamUpdate{(i + 1) * 1000 + 1, std::move(pose)}));
      // Half the players hit the enemy after them.
      if (i % 2 == 0)
        client.send(net::Channel::Reliable,
                    // Unbuffered: a long run would fill the room's buffer.
                    net::encode(net::CallMethod{(i + 2) * 1000 + 1, "SyncDamage",
                                                net::RpcTarget::AllViaServer, 0,
                                                HitValues(Name(i), i + 1)}));
    }
  }

  void Serve() { server_.service(); }

  // The clients read what the relay sent them.
  void Drain() {
    for (auto& client : clients_) {
      client->poll(events_);
      client->recycle(events_);
    }
  }

  const net::ServerCounters& Counters() const { return server_.counters(); }

 private:
  static net::ServerSettings Settings(bool rules) {
    net::ServerSettings settings;
    // The benchmark's own traffic is far below a real client's rate limit.
    settings.messagesPerSecond = 1e6;
    settings.messageBurst = 1e6;
    if (rules)
      settings.roomRules = game::MatchRulesFactory(GameData(), engine::Resources::defaultRoot());
    return settings;
  }
  static std::string Name(int i) { return "P" + std::to_string(i); }
  template <typename M>
  void Send(int i, const M& message) {
    clients_[static_cast<std::size_t>(i)]->send(net::Channel::Reliable, net::encode(message));
  }
  void Step() {
    clock_.advance(0.01);
    server_.service();
    Drain();
  }

  engine::FakeClock clock_{1.0};
  net::LoopbackNetwork network_{clock_, {}, 1};
  std::unique_ptr<net::ServerTransport> serverEnd_ = network_.listen();
  net::RoomServer server_;
  std::vector<std::unique_ptr<net::ClientTransport>> clients_;
  std::vector<net::TransportEvent> events_;
  std::vector<Vector3> positions_;
  int tick_ = 0;
  bool packed_ = false;
  net::StreamLayout layout_ = game::AssembledPlayerStreamLayout();
};

// raw: the relay alone (the baseline); ours: with the match rules.
void RelayRoomOf16(benchmark::State& state, bool rules, bool packed) {
  engine::LogCapture quiet;
  Room16 room(rules, packed);
  for (auto _ : state) {
    state.PauseTiming();
    room.Drain();
    room.Prepare();
    state.ResumeTiming();
    room.Serve();
  }
  state.counters["refused"] = static_cast<double>(room.Counters().refused);
  // Refused traffic is not relayed: a figure with refusals times a relay that drops it.
  if (room.Counters().refused > 0) state.SkipWithError("the rules refused the honest traffic");
  state.SetItemsProcessed(state.iterations() * (kPlayers + kPlayers / 2));
}
void BM_RelayRoomOf16(benchmark::State& state, bool rules) {
  RelayRoomOf16(state, rules, false);
}
BENCHMARK_CAPTURE(BM_RelayRoomOf16, raw, false);
BENCHMARK_CAPTURE(BM_RelayRoomOf16, ours, true);
void BM_RelayPackedRoomOf16(benchmark::State& state, bool rules) {
  RelayRoomOf16(state, rules, true);
}
BENCHMARK_CAPTURE(BM_RelayPackedRoomOf16, raw, false);
BENCHMARK_CAPTURE(BM_RelayPackedRoomOf16, ours, true);

// The rules alone: one pose update, and one damage check on top of it.
struct RulesAlone {
  RulesAlone()
      : rules(GameData(), net::Hashtable{{"GameMode", Value(std::string("TDM"))}},
              {SpawnOf(0), SpawnOf(1)}, {}, ArenaWalls()) {
    rules.onJoined(1, "P0", false);
    rules.onJoined(2, "P1", false);
    net::Hashtable delta{{"Team", Value(std::string("Delta"))}};
    net::Hashtable recon{{"Team", Value(std::string("Recon"))}};
    rules.onProperties({1, 1, &delta});
    rules.onProperties({2, 2, &recon});
    at = {SpawnOf(0), SpawnOf(1)};  // 5 m apart, in sight
    for (int i = 0; i < 50; ++i) {
      Send(Next(0));
      Send(Next(1));
    }
  }
  // The next update of a player, encoded as the relay shows it (not timed).
  struct Update {
    int player = 0;
    std::int32_t nowMs = 0;
    std::vector<std::uint8_t> bytes;
  };
  Update Next(int player) {
    nowMs += player == 0 ? 100 : 0;
    at[player].x += (nowMs / 1000 % 2 == 0 ? 0.5f : -0.5f);
    return {player, nowMs, net::encodeRelayedValues(PoseValues(at[player], nowMs - 20))};
  }
  net::RuleVerdict Send(const Update& update) {
    const std::int32_t actor = update.player + 1;
    return rules.onStream(
        {actor, update.nowMs, actor * 1000 + 1, actor, false, net::RelayedValues(update.bytes)});
  }
  game::MatchRules rules;
  std::vector<Vector3> at;
  std::int32_t nowMs = 1000;
};

void BM_RulesPoseUpdate(benchmark::State& state) {
  RulesAlone room;
  std::vector<RulesAlone::Update> updates;
  std::size_t next = 0;
  for (auto _ : state) {
    if (next == updates.size()) {
      state.PauseTiming();
      updates.clear();
      for (int i = 0; i < 4096; ++i) updates.push_back(room.Next(0));
      next = 0;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(room.Send(updates[next++]));
  }
}
BENCHMARK(BM_RulesPoseUpdate);

void BM_RulesDamageCheck(benchmark::State& state) {
  RulesAlone room;
  const std::vector<std::uint8_t> hit = net::encodeRelayedValues(HitValues("P0", 1));
  for (auto _ : state) {
    room.nowMs += 100;  // within the carbine's rate
    benchmark::DoNotOptimize(
        room.rules.onCall({1, room.nowMs, 2001, 2, false, "SyncDamage",
                           net::RpcTarget::AllBufferedViaServer, net::RelayedValues(hit)}));
  }
}
BENCHMARK(BM_RulesDamageCheck);

}  // namespace
}  // namespace zorn

BENCHMARK_MAIN();
