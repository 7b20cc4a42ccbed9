/*
 * Checks that handles behave like typed, nullable references to objects and components. They
 * convert to base types and cast back, compare and hash by identity, and read as none once their
 * target is destroyed, whichever copy is asked. The last tests look at finding components by exact
 * class, by base class and by an interface outside the Component hierarchy.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "platform/engine/world.h"

namespace zorn::engine {
namespace {

struct Weapon : Component {
  int ammo = 30;
};
// Being final, it has no subclasses, so only a Rifle itself can match a search for Rifle.
struct Rifle final : Weapon {};
struct Knife : Weapon {};

TEST(Handles, ConvertUpwardsAndCastDownwards) {
  World world;
  Ref<Rifle> rifle = world.createObject("a")->addComponent<Rifle>();
  Ref<Weapon> weapon = rifle;
  Ref<Component> component = rifle;
  EXPECT_EQ(weapon, rifle);
  EXPECT_EQ(component->name(), "a");
  EXPECT_EQ(weapon.as<Rifle>(), rifle);
  // A cast to the wrong sibling type gives none instead of failing.
  EXPECT_FALSE(weapon.as<Knife>());
  EXPECT_EQ(weapon->ammo, 30);
  EXPECT_EQ(&*weapon, rifle.get());
}

TEST(Handles, EveryHandleToADestroyedTargetReadsAsNone) {
  World world;
  Ref<GameObject> object = world.createObject("a");
  Ref<Weapon> weapon = object->addComponent<Weapon>();
  Ref<Weapon> copy = weapon;
  Ref<Component> base = weapon;
  const std::uint64_t key = weapon.key();
  world.destroyImmediate(object);
  // Two of these handles are converted after the target is gone, and conversion must not revive
  // them.
  for (const Ref<Component>& ref : {Ref<Component>(weapon), Ref<Component>(copy), base}) {
    EXPECT_TRUE(ref == nullptr);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(!ref);
    EXPECT_EQ(ref.get(), nullptr);
  }
  EXPECT_EQ(weapon.key(), key) << "identity stays for bookkeeping";
  EXPECT_EQ(Ref<Weapon>(), nullptr);
}

TEST(Handles, HashByIdentityForSetsAndMaps) {
  World world;
  Ref<GameObject> a = world.createObject("a");
  Ref<GameObject> b = world.createObject("b");
  // Three entries with one repeated leave two.
  std::unordered_set<Ref<GameObject>> seen{a, b, a};
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen.contains(b));
}

TEST(Handles, ExactClassAndBaseClassLookupsAgree) {
  World world;
  Ref<GameObject> object = world.createObject("a");
  Ref<Knife> knife = object->addComponent<Knife>();
  Ref<Rifle> rifle = object->addComponent<Rifle>();
  EXPECT_EQ(object->getComponent<Rifle>(), rifle);
  // Both components are Weapons, and the one added first is returned.
  EXPECT_EQ(object->getComponent<Weapon>(), knife);
  EXPECT_EQ(object->getComponents<Weapon>().size(), 2u);
  EXPECT_EQ(knife->getComponent<Rifle>(), rifle);
}

struct Listener {
  virtual ~Listener() = default;
  virtual void heard(int value) = 0;
};
// Listener is not a Component, so it can be reached only through the real type of the object.
struct Ear : Component, Listener {
  int total = 0;
  void heard(int value) override { total += value; }
};

TEST(Handles, ForEachComponentReachesInterfacesBesideComponent) {
  World world;
  Ref<GameObject> object = world.createObject("a");
  Ref<Ear> first = object->addComponent<Ear>();
  object->addComponent<Weapon>();
  Ref<Ear> second = object->addComponent<Ear>();
  int visited = 0;
  object->forEachComponent<Listener>([&](Listener& listener) {
    listener.heard(5);
    ++visited;
  });
  // The Weapon between the two is skipped.
  EXPECT_EQ(visited, 2);
  EXPECT_EQ(first->total, 5);
  EXPECT_EQ(second->total, 5);
}

}  // namespace
}  // namespace zorn::engine
