#include <gtest/gtest.h>

#include "platform/engine/scene_part.h"
#include "platform/engine/world.h"

namespace zorn::engine {
namespace {

// An interface a scene part offers beside Component.
class Radar {
 public:
  virtual ~Radar() = default;
  virtual int Blips() const = 0;
};

struct RadarDish : Component, Radar {
  int blips = 3;
  int Blips() const override { return blips; }
};

// Holds the radar across frames, as game components do, and reads it each frame.
struct RadarScreen : Component {
  ScenePart<Radar> radar;
  int frames = 0;
  int lastBlips = -1;
  void update() override {
    ++frames;
    lastBlips = radar ? radar->Blips() : -1;
  }
};

// Not a component: a world-local service.
struct RadarService : Radar {
  int Blips() const override { return 9; }
};

TEST(ScenePartHandle, ReadsAsNoneOnceItsTargetIsDestroyedEvenWhenItsSlotIsReused) {
  World world;
  Ref<GameObject> dish = world.createObject("dish");
  RadarDish* target = dish->addComponent<RadarDish>().get();
  ScenePart<Radar> held(target);
  ScenePart<Radar> copy = held;
  ASSERT_TRUE(held);
  EXPECT_EQ(held->Blips(), 3);
  EXPECT_TRUE(held == target);

  world.destroyImmediate(dish);
  // A new part in the freed slot must not answer for the old one.
  world.createObject("other")->addComponent<RadarDish>()->blips = 7;
  for (const ScenePart<Radar>* part : {&held, &copy}) {
    EXPECT_FALSE(*part);
    EXPECT_EQ(part->get(), nullptr);
    EXPECT_TRUE(*part == nullptr);
  }
  // find() looks again and remembers the part the world offers now.
  EXPECT_EQ(held.find(world)->Blips(), 7);
  EXPECT_TRUE(held);
  EXPECT_FALSE(ScenePart<Radar>());
}

TEST(ScenePartHandle, AComponentHoldingOneSurvivesItsTargetsDestruction) {
  World world;
  Ref<GameObject> dish = world.createObject("dish");
  dish->addComponent<RadarDish>();
  Ref<RadarScreen> screen = world.createObject("screen")->addComponent<RadarScreen>();
  screen->radar.resolve(world);
  world.step(0.02);
  EXPECT_EQ(screen->lastBlips, 3);

  world.destroy(dish);  // at the end of the frame
  world.step(0.02);
  world.step(0.02);
  EXPECT_EQ(screen->lastBlips, -1);
  EXPECT_GE(screen->frames, 3);
  EXPECT_FALSE(screen->radar);
}

TEST(ScenePartHandle, FindSkipsInactivePartsUnlessAskedAndHoldsWorldLocals) {
  World world;
  Ref<GameObject> dish = world.createObject("dish");
  dish->addComponent<RadarDish>();
  dish->setActive(false);
  ScenePart<Radar> part;
  EXPECT_EQ(part.find(world), nullptr);
  EXPECT_NE(part.find(world, true), nullptr);

  RadarService service;
  const ScenePart<Radar> local = ScenePart<Radar>::worldLocal(service);
  EXPECT_EQ(local->Blips(), 9);
  // A plain object cannot be held by generation: it reads as none.
  EXPECT_FALSE(ScenePart<Radar>(&service));
}

}  // namespace
}  // namespace zorn::engine
