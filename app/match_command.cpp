// `zorn match`: until the relay service and the game land, a headless run of
// the engine runtime: each player is a world of its own, stepped side by side
// at a fixed frame time, with drones spawned from a template that move, live
// on a routine and are destroyed again.

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/commands.h"
#include "platform/engine/clock.h"
#include "platform/engine/world.h"

namespace zorn::app {
namespace {

using engine::Component;
using engine::GameObject;
using engine::Ref;
using engine::Routine;
using engine::Vector3;
using engine::World;

struct MatchOptions {
  std::string map = "Desert";
  std::string mode = "TDM";
  int players = 1;
  int bots = 4;
  double time = 10.0;
  std::uint32_t seed = 1;
  bool realtime = false;
};

// What one world saw, kept in the world itself.
struct DemoStats {
  std::string client;
  int spawned = 0;
  int expired = 0;
  long fixedSteps = 0;
};

void report(World& world, const std::string& line) {
  fmt::print("[{:6.2f}s] {}: {}\n", world.time().time(), world.local<DemoStats>().client, line);
}

std::string describe(const Vector3& v) {
  return fmt::format("({:.1f}, {:.1f}, {:.1f})", v.x, v.y, v.z);
}

class Mover : public Component {
 public:
  Vector3 velocity{0.0f};
  void update() override {
    transform().setPosition(transform().position() + velocity * world().time().deltaTime());
  }
  void fixedUpdate() override { world().local<DemoStats>().fixedSteps += 1; }
};

class Lifetime : public Component {
 public:
  float seconds = 3.0f;
  void start() override { startRoutine(live()); }

 private:
  Routine live() {
    co_await engine::wait::seconds(seconds);
    world().local<DemoStats>().expired += 1;
    report(world(), fmt::format("{} expired at {}", name(), describe(transform().position())));
    world().destroy(gameObject().ref());
  }
};

class Spawner : public Component {
 public:
  int maxAlive = 4;
  std::uint32_t seed = 1;

  void start() override {
    random_.seed(seed);
    invokeRepeating("Spawn", 0.5f, 1.0f, [this] { spawn(); });
  }

 private:
  void spawn() {
    if (static_cast<int>(world().findObjectsOfType<Mover>().size()) >= maxAlive) return;
    std::uniform_real_distribution<float> spread(-10.0f, 10.0f);
    std::uniform_real_distribution<float> life(1.5f, 4.0f);
    const Vector3 at{spread(random_), 0.0f, spread(random_)};
    Ref<GameObject> drone = world().instantiate("Drone", at, engine::quat::identity);
    if (!drone) return;
    DemoStats& stats = world().local<DemoStats>();
    stats.spawned += 1;
    drone->setName(fmt::format("Drone {}", stats.spawned));
    drone->getComponent<Mover>()->velocity = Vector3{spread(random_), 0.0f, spread(random_)} * 0.2f;
    drone->getComponent<Lifetime>()->seconds = life(random_);
    report(world(), fmt::format("spawned {} at {}", drone->name(), describe(at)));
  }

  std::mt19937 random_;
};

void setUpWorld(World& world, const MatchOptions& options, int client) {
  world.local<DemoStats>().client = world.name();
  Ref<GameObject> drone = world.createTemplate("Drone");
  drone->addComponent<Mover>();
  drone->addComponent<Lifetime>();
  world.createObject("Body", drone);

  const std::uint32_t seed = options.seed + static_cast<std::uint32_t>(client);
  const int bots = options.bots;
  world.registerScene(options.map, [seed, bots](World& w) {
    Ref<Spawner> spawner = w.createObject("Spawner")->addComponent<Spawner>();
    spawner->seed = seed;
    spawner->maxAlive = bots > 0 ? bots : 1;
  });
  world.loadScene(options.map);
}

void runMatch(const MatchOptions& options) {
  fmt::print(
      "zorn match: the relay service is not built yet; running the engine demo instead\n"
      "  map {}, mode {}, players {}, bots {}, time {} s, seed {}, {}\n",
      options.map, options.mode, options.players, options.bots, options.time, options.seed,
      options.realtime ? "real time" : "faster than real time");

  engine::SystemClock wall;
  std::vector<std::unique_ptr<World>> worlds;
  const int players = options.players > 0 ? options.players : 1;
  for (int client = 1; client <= players; ++client) {
    auto world = std::make_unique<World>(engine::WorldOptions{
        .name = fmt::format("client {}", client), .clock = options.realtime ? &wall : nullptr});
    setUpWorld(*world, options, client);
    worlds.push_back(std::move(world));
  }

  constexpr double kFrame = 1.0 / 60.0;
  const auto started = std::chrono::steady_clock::now();
  long frames = 0;
  auto anyQuit = [&worlds] {
    for (const auto& world : worlds)
      if (world->quitRequested()) return true;
    return false;
  };
  while (worlds.front()->time().time() < options.time && !anyQuit()) {
    for (auto& world : worlds) {
      if (options.realtime) {
        world->step();
      } else {
        world->step(kFrame);
      }
    }
    ++frames;
    if (options.realtime) std::this_thread::sleep_for(std::chrono::duration<double>(kFrame));
  }
  const double wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  int spawned = 0;
  int expired = 0;
  long fixedSteps = 0;
  std::size_t alive = 0;
  for (auto& world : worlds) {
    const DemoStats& stats = world->local<DemoStats>();
    spawned += stats.spawned;
    expired += stats.expired;
    fixedSteps += stats.fixedSteps;
    alive += world->findObjectsOfType<Mover>().size();
  }
  fmt::print(
      "zorn match: engine demo done: worlds {}, frames {}, game time {:.2f} s, wall time {:.3f} s, "
      "spawned {}, expired {}, alive {}, drone fixed steps {}\n",
      worlds.size(), frames, worlds.front()->time().time(), wallSeconds, spawned, expired, alive,
      fixedSteps);
}

}  // namespace

void addMatchCommand(CLI::App& app) {
  auto options = std::make_shared<MatchOptions>();
  CLI::App* command = app.add_subcommand("match", "play a headless match (for now: engine demo)");
  command->add_option("--map", options->map, "map scene to load")->capture_default_str();
  command->add_option("--mode", options->mode, "game mode")
      ->check(CLI::IsMember({"TDM", "FFA", "CTF", "DM"}))
      ->capture_default_str();
  command->add_option("--players", options->players, "headless human clients")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  command->add_option("--bots", options->bots, "bots in the room")
      ->check(CLI::Range(0, 64))
      ->capture_default_str();
  command->add_option("--time", options->time, "round length in seconds")
      ->check(CLI::Range(1.0, 3600.0))
      ->capture_default_str();
  command->add_option("--seed", options->seed, "random seed")->capture_default_str();
  command->add_flag("--realtime", options->realtime, "pace frames to the wall clock");
  command->callback([options] { runMatch(*options); });
}

}  // namespace zorn::app
