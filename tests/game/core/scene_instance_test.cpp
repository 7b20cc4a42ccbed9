/*
 * Checks how one component per type is looked up, kept and given up within a world. Get searches
 * the scene on first use and then returns the kept component until it is destroyed or released,
 * while Claim fills the place without a search. Calls without a world argument work on the world
 * whose Scope is open, so most tests open one first.
 */
#include "game/core/SceneInstance.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace zorn::game {
namespace {

using engine::Ref;
using engine::World;

struct Hub : engine::Component {};
struct Counter {
  int count = 0;
};

TEST(SceneInstance, FindsByTypeOncePerWorldAndAgainOnceTheObjectIsGone) {
  World world;
  World::Scope scope(world);
  Ref<engine::GameObject> first = world.createObject("First");
  Ref<Hub> hub = first->addComponent<Hub>();
  first->setActive(false);
  // Inactive objects count unless the lookup asks for active ones only.
  EXPECT_EQ(SceneInstance<Hub>::Get().get(), hub.get());
  EXPECT_FALSE((SceneInstance<Hub, SceneSearch::ActiveOnly>::Get()));

  Ref<Hub> later = world.createObject("Later")->addComponent<Hub>();
  EXPECT_EQ(SceneInstance<Hub>::Get(world).get(), hub.get()) << "the kept one stays";
  world.destroyImmediate(first);
  // Destroying the kept component empties the place, and the next Get finds the second Hub by a
  // new search.
  EXPECT_EQ(SceneInstance<Hub>::Get().get(), later.get());

  World other;
  EXPECT_FALSE(SceneInstance<Hub>::Get(other)) << "kept per world";
}

// B claims first, so A's claim is ignored, and so is A's release because A does not hold the
// place. Only B's release leads to a new search.
TEST(SceneInstance, TheFirstToClaimKeepsThePlaceUntilItReleasesIt) {
  World world;
  World::Scope scope(world);
  Ref<Hub> a = world.createObject("A")->addComponent<Hub>();
  Ref<Hub> b = world.createObject("B")->addComponent<Hub>();
  SceneInstance<Hub>::Claim(*b);
  SceneInstance<Hub>::Claim(*a);
  EXPECT_EQ(SceneInstance<Hub>::Get().get(), b.get());
  SceneInstance<Hub>::Release(*a);
  EXPECT_EQ(SceneInstance<Hub>::Get().get(), b.get());
  SceneInstance<Hub>::Release(*b);
  EXPECT_EQ(SceneInstance<Hub>::Get().get(), a.get()) << "searched again: A comes first";
}

TEST(SceneInstance, OutsideAWorldThereIsNoInstanceAndStaticsThrow) {
  EXPECT_FALSE(SceneInstance<Hub>::Get());
  EXPECT_THROW(WorldStatics<Counter>("the counter"), std::logic_error);
  World world;
  World::Scope scope(world);
  // Inside a scope the helper reaches the same object as the world's own local storage, so the
  // write is visible there.
  WorldStatics<Counter>("the counter").count = 3;
  EXPECT_EQ(world.local<Counter>().count, 3);
}

}  // namespace
}  // namespace zorn::game
