/*
 * Checks that a World keeps its objects, clock and per-type locals apart from those of another
 * World alive at the same time, and that World::current() names the one whose code is running.
 * Components and static accessors reach their world through that pointer, so the tests read it
 * from inside awake() and update() as well as under a World::Scope. The locals are the shared
 * store underneath: the singleton cache and the input state both live there, so one static
 * accessor gives a different answer in each world.
 */
#include <gtest/gtest.h>

#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace zorn::engine {
namespace {

struct Counter {
  int value = 0;
};
struct Named {
  explicit Named(std::string n) : name(std::move(n)) {}
  std::string name;
};

TEST(World, LocalsArePerWorldAndMadeOnFirstUse) {
  World a;
  World b;
  a.local<Counter>().value = 3;
  EXPECT_EQ(a.local<Counter>().value, 3);
  EXPECT_EQ(b.local<Counter>().value, 0);
  // findLocal() only looks and gives null for a type never stored. Named has no default
  // constructor, so it goes in through setLocal(), where a second call replaces the first value.
  EXPECT_EQ(a.findLocal<Named>(), nullptr);
  b.setLocal(std::make_unique<Named>("bus"));
  EXPECT_EQ(b.findLocal<Named>()->name, "bus");
  b.setLocal(std::make_unique<Named>("replaced"));
  EXPECT_EQ(b.findLocal<Named>()->name, "replaced");
}

TEST(World, CurrentIsTheWorldBeingSteppedOrScoped) {
  struct SeesWorld : Component {
    void awake() override { atAwake = World::current(); }
    void update() override { atUpdate = World::current(); }
    World* atAwake = nullptr;
    World* atUpdate = nullptr;
  };
  EXPECT_EQ(World::current(), nullptr);
  World a;
  World b;
  Ref<SeesWorld> seen = b.createObject("x")->addComponent<SeesWorld>();
  // awake() has already run inside addComponent(), with b current although no step or scope is
  // open here.
  EXPECT_EQ(seen->atAwake, &b);
  b.step(0.02);
  EXPECT_EQ(seen->atUpdate, &b);
  EXPECT_EQ(World::current(), nullptr);
  {
    World::Scope outer(a);
    EXPECT_EQ(World::current(), &a);
    {
      World::Scope inner(b);
      EXPECT_EQ(World::current(), &b);
    }
    // Leaving the inner scope brings back the world that was current before it, not null.
    EXPECT_EQ(World::current(), &a);
  }
  EXPECT_EQ(World::current(), nullptr);
}

TEST(World, WorldsSideBySideKeepTheirOwnObjectsAndTime) {
  World a({.name = "client 1"});
  World b({.name = "client 2"});
  Ref<GameObject> inA = a.createObject("thing");
  b.createObject("thing");
  b.createObject("other");
  a.step(0.1);
  EXPECT_EQ(a.objectCount(), 1u);
  EXPECT_EQ(b.objectCount(), 2u);
  EXPECT_EQ(b.time().frameCount(), 0);
  EXPECT_EQ(a.find("thing"), inA);
  EXPECT_FALSE(b.find("thing") == inA);
  LogCapture capture;
  b.destroy(inA);
  // Stepping b gives a removal put off to the frame a chance to happen, so inA being alive
  // afterwards shows the request was refused.
  b.step(0.1);
  EXPECT_TRUE(inA);
  EXPECT_TRUE(capture.contains(LogLevel::Error, "belongs to another world"));
}

TEST(World, QuitIsAskedForByTheGameAndLeftToTheLoop) {
  struct Quits : Component {
    void update() override { world().requestQuit(); }
  };
  World world;
  world.createObject("a")->addComponent<Quits>();
  EXPECT_FALSE(world.quitRequested());
  world.step(0.02);
  EXPECT_TRUE(world.quitRequested());
}

// The game's scene singletons: found lazily by type, cached per world.
struct Manager : Component {
  struct Cache {
    Ref<Manager> instance;
  };
  static Ref<Manager> Instance() {
    // Needs a current world, so callers must be inside a step or hold a Scope. A Ref to a
    // destroyed object tests false, which sends the next call back to the search instead of
    // returning a dead manager.
    Cache& cache = World::current()->local<Cache>();
    if (!cache.instance) cache.instance = World::current()->findObjectOfType<Manager>();
    return cache.instance;
  }
  int round = 0;
};

TEST(World, CachedSingletonsArePerWorldAndRefoundAfterASceneLoad) {
  World a;
  World b;
  for (World* world : {&a, &b}) {
    world->registerScene("Map", [](World& w) { w.createObject("Match")->addComponent<Manager>(); });
    world->loadScene("Map");
  }
  Ref<Manager> first;
  {
    World::Scope scope(a);
    first = Manager::Instance();
    first->round = 3;
  }
  {
    World::Scope scope(b);
    EXPECT_EQ(Manager::Instance()->round, 0);
  }
  // The reload destroys the first Manager, so its round of 3 goes with it and the one found next
  // starts at 0.
  a.loadScene("Map");
  World::Scope scope(a);
  EXPECT_FALSE(first);
  ASSERT_TRUE(Manager::Instance());
  EXPECT_EQ(Manager::Instance()->round, 0);
}

}  // namespace
}  // namespace zorn::engine

namespace zorn::engine {
namespace {

// A key pressed between frames is "down" for exactly the next frame's update.
TEST(World, InputEdgesLastOneFrameOfTheWorld) {
  struct ReadsSpace : Component {
    void update() override {
      downs.push_back(World::current()->local<InputState>().getKeyDown(KeyCode::Space));
    }
    std::vector<bool> downs;
  };
  World world;
  Ref<ReadsSpace> reader = world.createObject("reader")->addComponent<ReadsSpace>();
  world.local<InputState>().pressKey(KeyCode::Space);
  world.step(0.02);
  world.step(0.02);
  EXPECT_EQ(reader->downs, (std::vector<bool>{true, false}));
  EXPECT_TRUE(world.local<InputState>().getKey(KeyCode::Space));
}

}  // namespace
}  // namespace zorn::engine
