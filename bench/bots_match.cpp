// An 8-bot and a 16-bot team match on the arena in one world: the master
// client (a host that watches) over the in-process relay, the whole match
// object, the bot manager and cover registry, the map's navigation mesh. One
// iteration is one second of game time in frames of 1/60 s; the rate counter
// "game_s_per_s" is simulated seconds per wall second (one thread: pin the
// program to one core, `taskset -c N`, for figures to compare). The raw
// baseline is the same world and room without bots (the match, the relay and
// the map stepped alone), so the difference is what the bots cost.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "game/bots/BotTemplate.h"
#include "game/bots/ks_AICoverPoint.h"
#include "game/bots/ks_AIMananger.h"
#include "game/bots/ks_AIShooterAgent.h"
#include "game/config/PropertiesKeys.h"
#include "game/config/ks_GameData.h"
#include "game/core/ks_UpdateManager.h"
#include "game/match/MatchScene.h"
#include "game/match/ks_GameManager.h"
#include "game/match/ks_NexoCallbacks.h"
#include "game/match/ks_RoomMenu.h"
#include "game/match/ks_RoomSettings.h"
#include "game/match/ks_RoundTime.h"
#include "game/match/ks_SpawnPoint.h"
#include "game/player/MapParts.h"
#include "game/weapons/ArmedPlayer.h"
#include "game/weapons/ks_DamageArea.h"
#include "platform/engine/clock.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"
#include "platform/map/map_loader.h"
#include "platform/map/map_navigation.h"
#include "platform/map/map_scene.h"
#include "platform/net/client.h"
#include "platform/net/loopback.h"
#include "platform/net/network_system.h"
#include "platform/net/network_view_component.h"
#include "platform/net/room_server.h"

namespace {

using zorn::engine::GameObject;
using zorn::engine::Ref;
using zorn::engine::World;
using zorn::game::PropertiesKeys;
using zorn::net::Value;
namespace game = zorn::game;
namespace net = zorn::net;
namespace map = zorn::map;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kFramesPerIteration = 60;
// Long enough that no round ends inside the measurement. [s]
constexpr int kRoundSeconds = 3600;

std::filesystem::path ContentRoot() {
  return zorn::engine::Resources::defaultRoot();
}

// One clock_ is shared by the relay, the server, the client and the world, so simulated time moves
// only when Step is called. The network, server, client and scene callback keep references into
// this object, so it must stay where it was constructed.
class BotMatch {
 public:
  // The map and mesh come first because BuildScene reads them once the scene loads. The
  // constructor returns after the warm-up loop, so a caller starts with a match already under way.
  explicit BotMatch(int bots) {
    map::MapLoadResult loaded = map::loadMap(ContentRoot() / "maps" / "arena.json");
    map_ = std::make_shared<const map::MapData>(std::move(*loaded.map));
    mesh_ = std::move(
        zorn::nav::NavMesh::build(map::navigationGeometry(*map_), zorn::nav::NavMeshSettings{})
            .mesh);
    network_ = std::make_unique<net::LoopbackNetwork>(clock_, net::LinkConditions{0.03, 0.0, 0.0});
    serverTransport_ = network_->listen();
    server_ = std::make_unique<net::RoomServer>(*serverTransport_, clock_, net::ServerSettings{});
    net::ClientSettings settings;
    settings.nickname = "Host";
    settings.userId = "bench-host";
    // The connect callback holds this raw pointer. That works because network_ is declared before
    // client_ and is therefore destroyed after it.
    net::LoopbackNetwork* network = network_.get();
    client_ = std::make_unique<net::NetworkClient>(
        clock_, [network](const std::string&) { return network->connect(); }, settings);
    world_ = std::make_unique<World>(zorn::engine::WorldOptions{.name = "bench", .clock = &clock_});
    World& world = *world_;
    world.setLocal(std::make_unique<zorn::engine::Resources>(ContentRoot()));
    world.setLocal(std::make_unique<zorn::engine::KeyValueStore>(std::filesystem::path()));
    net::NetworkSystem::install(world, *client_);
    {
      World::Scope scope(world);
      game::RegisterCombatContent(world);
      game::RegisterBotTemplates(world);
    }
    // Must be registered before the loadScene call below. The same map name goes into the room's
    // SceneNameKey property, which ties the room to this builder.
    world.registerScene(map_->name, [this](World& w) { BuildScene(w); });
    client_->connect();
    // Connect, make the room, load the map and let the bots walk out.
    bool created = false;
    // Both flags fire once. Their conditions stay true for many frames, so without them the room
    // would be requested and the scene loaded again on every frame.
    bool loading = false;
    // 600 frames of 1/60 s make ten simulated seconds. The loop has no early exit, so runs with
    // and without bots get the same warm-up.
    for (int frame = 0; frame < 60 * 10; ++frame) {
      if (!created && client_->isConnectedAndReady()) {
        client_->createRoom(RoomOptions(bots));
        created = true;
      }
      if (!loading && client_->inRoom()) {
        // Paused before the load, so that messages are not handed out while the objects meant to
        // receive them are still being built.
        client_->setMessageQueueRunning(false);
        World::Scope scope(world);
        world.loadScene(game::MatchSceneToLoad(client_->currentRoom()));
        loading = true;
      }
      Step();
    }
  }

  // The order matters: time moves first, then the server handles what is due at the new time, then
  // the world runs. The client has no call of its own here because NetworkSystem was installed in
  // the world.
  void Step() {
    clock_.advance(kFrame);
    server_->service();
    world_->step(kFrame);
  }

  // Each agent adds 1 when its death flag is false and 0 otherwise, so 16 agents with 3 down give
  // 13.
  int LiveBots() const {
    int live = 0;
    for (const auto& agent : world_->findObjectsOfType<game::ks_AIShooterAgent>())
      live += !agent->death;
    return live;
  }

 private:
  net::RoomOptions RoomOptions(int bots) const {
    net::RoomOptions room;
    room.name = "bench";
    // Both runs get a room of 16, since 16 bots give 16 and 0 bots fall back to 16. WithBotsKey is
    // then the only room setting that differs between them. The cast limits the count to 255.
    room.maxPlayers = static_cast<std::uint8_t>(bots > 0 ? bots : 16);
    room.properties = net::Hashtable{
        {std::string(PropertiesKeys::TimeRoomKey), Value(std::int32_t{kRoundSeconds})},
        {std::string(PropertiesKeys::GameModeKey), Value(std::string("TDM"))},
        {std::string(PropertiesKeys::SceneNameKey), Value(map_->name)},
        {std::string(PropertiesKeys::RoomRoundKey), Value(std::int32_t{1})},
        {std::string(PropertiesKeys::TeamSelectionKey), Value(false)},
        {std::string(PropertiesKeys::RoomMaxKills), Value(std::int32_t{0})},
        {std::string(PropertiesKeys::RoomFriendlyFire), Value(false)},
        {std::string(PropertiesKeys::MaxPing), Value(std::int32_t{500})},
        {std::string(PropertiesKeys::WithBotsKey), Value(bots > 0)},
    };
    return room;
  }

  // Runs inside loadScene, not in the constructor's own sequence. It builds the same objects
  // whatever the bot count, so the baseline also carries the AIManager object and its components.
  void BuildScene(World& w) {
    w.createObject("UpdateManager")->addComponent<game::ks_UpdateManager>();
    map::MapSceneOptions options;
    // The hooks have to be in options before buildMapScene reads it; one added later would have no
    // effect on this map.
    game::ks_SpawnPoint::AddMapHook(options);
    game::AddPlayerMapHooks(options);
    game::AddBotMapHooks(options);
    game::AddDamageAreaMapHooks(options);
    {
      // The block ends this capture as soon as the map is built.
      zorn::engine::LogCapture quiet;
      map::buildMapScene(w, *map_, options, mesh_);
    }
    game::AddCombatPool(w);
    Ref<GameObject> object = w.createObject("Match");
    // Scene view ids are assigned by hand and must differ within the scene: 1 for the match, 2 for
    // the bots.
    object->addComponent<net::NetworkViewComponent>()->sceneViewId = 1;
    // This seed and the two on the bot managers are fixed to keep runs comparable.
    object->addComponent<game::ks_GameManager>()->RandomSeed = 1;
    object->addComponent<game::ks_RoundTime>();
    object->addComponent<game::ks_RoomMenu>();
    object->addComponent<game::ks_RoomSettings>();
    object->addComponent<game::ks_NexoCallbacks>();
    Ref<GameObject> bots = w.createObject("AIManager");
    bots->addComponent<net::NetworkViewComponent>()->sceneViewId = 2;
    bots->addComponent<game::ks_AIMananger>()->RandomSeed = 1;
    bots->addComponent<game::ks_AICovertPointManager>()->RandomSeed = 1;
  }

  // Declaration order is part of the design. Members are destroyed in reverse, so the world goes
  // first, then the client, the server, its transport and the network, with the clock last. Each
  // one is gone before the things it refers to.
  zorn::engine::FakeClock clock_;
  std::shared_ptr<const map::MapData> map_;
  std::shared_ptr<const zorn::nav::NavMesh> mesh_;
  std::unique_ptr<net::LoopbackNetwork> network_;
  std::unique_ptr<net::ServerTransport> serverTransport_;
  std::unique_ptr<net::RoomServer> server_;
  std::unique_ptr<net::NetworkClient> client_;
  std::unique_ptr<World> world_;
};

void Run(benchmark::State& state, int bots) {
  // The match's info lines stay out of the measurement and off the screen.
  zorn::engine::LogCapture quiet;
  zorn::engine::Log::setLevel(zorn::engine::LogLevel::Warning);
  // Built outside the timed loop, so connecting, loading and warming up do not count.
  BotMatch match(bots);
  // Some may already be down, waiting for their respawn.
  if (bots > 0 && match.LiveBots() == 0) {
    // After SkipWithError the function must return without entering the timed loop.
    state.SkipWithError("the bots did not spawn");
    return;
  }
  // Iterations continue the same match rather than restarting it, so each one times the next
  // second of play.
  for (auto _ : state)
    for (int frame = 0; frame < kFramesPerIteration; ++frame) match.Step();
  // One iteration is one second of game time.
  state.counters["game_s_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // A single snapshot taken after the last iteration, not an average; it can be below 16 while
  // some bots are down.
  state.counters["live_bots"] = match.LiveBots();
}

void BotsMatchRaw(benchmark::State& state) {
  Run(state, 0);
}

void BotsMatch8(benchmark::State& state) {
  Run(state, 8);
}
BENCHMARK(BotsMatch8)->Name("BotsMatch8/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BotsMatchRaw)->Name("BotsMatch8/raw")->Unit(benchmark::kMillisecond);

void BotsMatch16(benchmark::State& state) {
  Run(state, 16);
}
BENCHMARK(BotsMatch16)->Name("BotsMatch16/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BotsMatchRaw)->Name("BotsMatch16/raw")->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
