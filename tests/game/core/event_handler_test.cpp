/*
 * Tests the game's event bus, whose slots belong to a world. The static raising calls act on the
 * world made current by a World::Scope, so a scope must be open before a slot is fetched. Handlers
 * are added either as an object and method pair, removed by naming the same pair, or through
 * Connect, whose returned Subscription ends the link when it is reset or destroyed. The tests
 * cover call order, duplicates, changes made in the middle of a raise, separation between worlds,
 * and the arguments each raising call passes on.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/core/ks_EventHandler.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace zorn::game {
namespace {

using Lines = std::vector<std::string>;

// A subscriber that follows the house discipline: subscribed while enabled.
class RoundListener : public engine::Component {
 public:
  // The list is borrowed and must outlive the last round end raised while the listener is enabled.
  explicit RoundListener(Lines* out) : out_(out) {}
  void onEnable() override {
    ks_EventHandler::OnRoundEnd().Subscribe(this, &RoundListener::OnRoundEnd);
  }
  // Must name the same object and method as onEnable, because a handler is found for removal by
  // comparing both.
  void onDisable() override {
    ks_EventHandler::OnRoundEnd().Unsubscribe(this, &RoundListener::OnRoundEnd);
  }
  void OnRoundEnd() { out_->push_back(name()); }

 private:
  Lines* out_;
};

// Records its calls in order. F logs itself before running duringF, so a test can change the slot
// from inside a raise and still see that F was called first.
struct Handlers {
  Lines calls;
  std::function<void()> duringF;
  void F() {
    calls.push_back("F");
    if (duringF) duringF();
  }
  void G() { calls.push_back("G"); }
};

// Adds nothing, so its object pointer is of the derived type while its methods still belong to the
// base.
struct DerivedHandlers : Handlers {};

class EventBus : public ::testing::Test {
 protected:
  engine::World world;
  // Declared after the world, so it is built once the world exists and closed before the world is
  // destroyed.
  engine::World::Scope scope{world};
};

TEST_F(EventBus, RaisingWithoutSubscribersDoesNothingAndLogsNothing) {
  engine::LogCapture log;
  ks_EventHandler::OnRoundEndEvent();
  ks_EventHandler::KillEvent("a", "b", "Rifle", "Delta", 1, 1);
  ks_EventHandler::eDamage(ks_OnDamageInfo{});
  // Having nobody to call is normal and must not produce as much as a warning.
  EXPECT_TRUE(log.entries().empty());
  EXPECT_TRUE(ks_EventHandler::OnRoundEnd().IsEmpty());
}

TEST_F(EventBus, SubscribersAreCalledInOrderAndADisabledOneNoMore) {
  Lines calls;
  engine::Ref<RoundListener> first =
      world.createObject("first")->addComponent<RoundListener>(&calls);
  world.createObject("second")->addComponent<RoundListener>(&calls);
  ks_EventHandler::OnRoundEndEvent();
  EXPECT_EQ(calls, (Lines{"first", "second"}));
  calls.clear();
  // Disabling runs onDisable, which takes the listener out of the slot; the object itself still
  // exists.
  first->setEnabled(false);
  ks_EventHandler::OnRoundEndEvent();
  EXPECT_EQ(calls, (Lines{"second"}));
}

// The slot doesn't filter duplicates. Each Subscribe adds an entry and each Unsubscribe takes away
// one, so the calls must be kept in pairs.
TEST_F(EventBus, DoubleSubscribeCallsTwiceAndOneUnsubscribeLeavesOne) {
  Handlers h;
  auto& slot = ks_EventHandler::OnRoundEnd();
  slot.Subscribe(&h, &Handlers::G);
  slot.Subscribe(&h, &Handlers::G);
  ks_EventHandler::OnRoundEndEvent();
  EXPECT_EQ(h.calls, (Lines{"G", "G"}));
  h.calls.clear();
  slot.Unsubscribe(&h, &Handlers::G);
  ks_EventHandler::OnRoundEndEvent();
  EXPECT_EQ(h.calls, (Lines{"G"}));
}

TEST_F(EventBus, UnsubscribeRemovesTheLastEqualHandlerOnlyAndIgnoresAbsentOnes) {
  Handlers h;
  Handlers other;
  auto& slot = ks_EventHandler::OnRoundEnd();
  slot.Subscribe(&h, &Handlers::F);
  slot.Subscribe(&h, &Handlers::G);
  slot.Subscribe(&h, &Handlers::F);
  slot.Unsubscribe(&other, &Handlers::F);  // another object: not equal
  // The list is F, G, F. Taking out the last match leaves F, G; taking out the first would leave
  // G, F and fail the check below.
  slot.Unsubscribe(&h, &Handlers::F);
  ks_EventHandler::OnRoundEndEvent();
  EXPECT_EQ(h.calls, (Lines{"F", "G"}));
  EXPECT_EQ(slot.Count(), 2u);
}

TEST_F(EventBus, HandlerThatUnsubscribesItselfDuringARaiseIsCalledOnceAndNotAgain) {
  Handlers h;
  auto& slot = ks_EventHandler::OnRoundEnd();
  slot.Subscribe(&h, &Handlers::F);
  slot.Subscribe(&h, &Handlers::G);
  // F removes itself while the slot is calling it. G must still run in that raise, so the removal
  // can't make the loop skip the next handler, and the second raise then reaches G alone.
  h.duringF = [&] { slot.Unsubscribe(&h, &Handlers::F); };
  ks_EventHandler::OnRoundEndEvent();
  ks_EventHandler::OnRoundEndEvent();
  EXPECT_EQ(h.calls, (Lines{"F", "G", "G"}));
}

// A raise works through the handlers as they stood when it began. In the first one the new handler
// isn't called and the removed G still is; both changes show in the second, which adds one F for
// each object.
TEST_F(EventBus, ChangesDuringARaiseApplyFromTheNextRaise) {
  Handlers h;
  Handlers late;
  auto& slot = ks_EventHandler::OnRoundEnd();
  slot.Subscribe(&h, &Handlers::F);
  slot.Subscribe(&h, &Handlers::G);
  bool changed = false;
  h.duringF = [&] {
    // Makes the change only once; otherwise every raise would subscribe the late handler again.
    if (changed) return;
    changed = true;
    slot.Subscribe(&late, &Handlers::F);
    slot.Unsubscribe(&h, &Handlers::G);  // already in this raise's list
  };
  ks_EventHandler::OnRoundEndEvent();
  EXPECT_EQ(h.calls, (Lines{"F", "G"}));
  EXPECT_TRUE(late.calls.empty());
  ks_EventHandler::OnRoundEndEvent();
  EXPECT_EQ(h.calls, (Lines{"F", "G", "F"}));
  EXPECT_EQ(late.calls, (Lines{"F"}));
}

TEST_F(EventBus, OperationsDeclaredInABaseClassSubscribeAndUnsubscribe) {
  DerivedHandlers h;
  auto& slot = ks_EventHandler::OnRoundEnd();
  slot.Subscribe(&h, &Handlers::G);
  // Subscribed through a derived pointer and removed through a base pointer. The two must compare
  // equal, or the handler would stay behind.
  slot.Unsubscribe(static_cast<Handlers*>(&h), &Handlers::G);
  EXPECT_TRUE(slot.IsEmpty());
}

TEST_F(EventBus, ConnectionEndsWithItsScopeAndMayOutliveTheWorld) {
  int calls = 0;
  {
    // Lives only to the end of this block, so the raise inside it is counted and the one after it
    // isn't.
    engine::Subscription connection = ks_EventHandler::OnSmallImpact().Connect([&] { ++calls; });
    ks_EventHandler::OnSmallImpactEvent();
  }
  ks_EventHandler::OnSmallImpactEvent();
  EXPECT_EQ(calls, 1);

  // Declared outside the block on purpose: the second world is destroyed at the closing brace
  // while this subscription still refers to it.
  engine::Subscription outliving;
  {
    engine::World other;
    engine::World::Scope otherScope(other);
    outliving = ks_EventHandler::OnSmallImpact().Connect([&] { ++calls; });
  }
  outliving.reset();  // its world is gone: nothing to undo, nothing to crash
  EXPECT_EQ(calls, 1);
}

// Both worlds are alive and both have a subscriber. The inner scope makes the second one current,
// so the raise must go there and leave the first count at 0.
TEST_F(EventBus, EachWorldRaisesOnlyToItsOwnSubscribers) {
  int here = 0;
  int there = 0;
  engine::Subscription mine = ks_EventHandler::OnRoundEnd().Connect([&] { ++here; });
  engine::World other;
  {
    engine::World::Scope otherScope(other);
    engine::Subscription theirs = ks_EventHandler::OnRoundEnd().Connect([&] { ++there; });
    ks_EventHandler::OnRoundEndEvent();
  }
  EXPECT_EQ(here, 0);
  EXPECT_EQ(there, 1);
}

// Uses no fixture, so no world is current. Raising then has nobody to reach and is quietly
// ignored, but a slot can't be handed out without a world to own it, so asking for one throws.
TEST(EventBusWithoutWorld, RaisingReachesNobodyAndSlotsRefuse) {
  ASSERT_EQ(engine::World::current(), nullptr);
  ks_EventHandler::OnRoundEndEvent();
  ks_EventHandler::PlayerLocalShakeEvent(1.0f, 1.0f, 1.0f, false);
  EXPECT_THROW(ks_EventHandler::OnRoundEnd(), std::logic_error);
}

// Every raising operation reaches its own slot with its arguments unchanged.
TEST_F(EventBus, EveryRaisingOperationReachesItsSlotWithItsArguments) {
  Lines got;
  // Keeps the subscriptions alive for the whole test; a dropped one would disconnect at once and
  // its line would be missing.
  std::vector<engine::Subscription> connections;
  auto& s = ks_EventHandler::Of(world);
  // Joins the values with a space after each one, the last included, which is why the expected
  // lines end in a space. Whole floats print without a fraction, so 1.0f becomes "1".
  auto str = [](auto... values) {
    std::string joined;
    ((joined += fmt::format("{} ", values)), ...);
    return joined;
  };
  connections.push_back(s.OnFall.Connect([&](float a) { got.push_back("Fall " + str(a)); }));
  connections.push_back(s.OnKillFeed.Connect(
      [&](const std::string& kl, const std::string& kd, const std::string& hw, const std::string& t,
          int gid, int hs) { got.push_back("KillFeed " + str(kl, kd, hw, t, gid, hs)); }));
  connections.push_back(s.OnPickUp.Connect([&](int a) { got.push_back("PickUp " + str(a)); }));
  connections.push_back(s.OnKitAir.Connect(
      [&](engine::Vector3 p, int type) { got.push_back("KitAir " + str(p.x, p.y, p.z, type)); }));
  connections.push_back(
      s.OnKitAmmo.Connect([&](int b, int c, int p) { got.push_back("KitAmmo " + str(b, c, p)); }));
  connections.push_back(s.OnKill.Connect([&](const LocalKillInfo& k) {
    got.push_back("Kill " + str(k.Killed, k.Weapon, k.HeadShot, k.Score));
  }));
  connections.push_back(s.OnRoundEnd.Connect([&] { got.push_back("RoundEnd "); }));
  connections.push_back(s.OnSmallImpact.Connect([&] { got.push_back("SmallImpact "); }));
  connections.push_back(s.OnDamage.Connect([&](const ks_OnDamageInfo& e) {
    got.push_back("Damage " + str(e.Damage, e.From, e.GunID));
  }));
  connections.push_back(s.OnLocalPlayerDeath.Connect([&] { got.push_back("Death "); }));
  connections.push_back(s.OnLocalPlayerSpawn.Connect([&] { got.push_back("Spawn "); }));
  connections.push_back(s.OnLocalPlayerShake.Connect(
      [&](float a, float d, float i, bool aim) { got.push_back("Shake " + str(a, d, i, aim)); }));
  connections.push_back(s.OnEffectChange.Connect([&](bool a, bool b, bool c, bool d, bool e) {
    got.push_back("Effect " + str(a, b, c, d, e));
  }));
  connections.push_back(s.OnPickUpGun.Connect([&](const ks_OnPickUpInfo& e) {
    got.push_back("PickUpGun " + str(e.ID, e.Clips, e.Bullets));
  }));
  connections.push_back(
      s.OnChangeWeapon.Connect([&](int id) { got.push_back("ChangeWeapon " + str(id)); }));
  connections.push_back(
      s.RemoteActorsChange.Connect([&](engine::Transform* actor, bool spawning, bool real) {
        got.push_back("RemoteActor " + str(actor->gameObject().name(), spawning, real));
      }));

  // The actor event carries a transform, so a named object is needed to show that the right one
  // arrives.
  engine::Ref<engine::GameObject> bot = world.createObject("bot7");
  ks_OnDamageInfo hit;
  hit.Damage = 33.5f;
  hit.From = "Bot";
  hit.GunID = 4;
  ks_OnPickUpInfo pick;
  pick.ID = 3;
  pick.Clips = 2;
  pick.Bullets = 30;

  ks_EventHandler::EventFall(2.5f);
  ks_EventHandler::KillEvent("ann", "bob", "Rifle", "Delta", 5, 20);
  ks_EventHandler::PickUpEvent(25);
  ks_EventHandler::KitAirEvent({1.0f, 2.0f, 3.0f}, 1);
  ks_EventHandler::OnAmmo(30, 2, 1);
  ks_EventHandler::OnKillEvent({"bob", "Rifle", true, 0});
  ks_EventHandler::OnRoundEndEvent();
  ks_EventHandler::OnSmallImpactEvent();
  ks_EventHandler::eDamage(hit);
  ks_EventHandler::PlayerLocalDeathEvent();
  ks_EventHandler::PlayerLocalSpawnEvent();
  // Three different values, so swapped arguments would show, and all exact in binary, so they
  // print as written.
  ks_EventHandler::PlayerLocalShakeEvent(0.25f, 0.5f, 1.75f, true);
  ks_EventHandler::SetEffectChange(true, false, true, false, true);
  // This overload with five flags reports through OnEffectChange and not OnLocalPlayerSpawn, so
  // the expected list has a second Effect line and no second Spawn. The flags are the reverse of
  // the call before, to tell the two apart.
  ks_EventHandler::PlayerLocalSpawnEvent(false, true, false, true, false);
  ks_EventHandler::ePickUpGun(pick);
  ks_EventHandler::ChangeWeaponEvent(6);
  ks_EventHandler::OnRemoteActorChange(&bot->transform(), true, false);

  // Compares the whole list, so an event that reached a wrong slot, or two slots, would fail as
  // surely as one that was lost.
  EXPECT_EQ(got, (Lines{"Fall 2.5 ", "KillFeed ann bob Rifle Delta 5 20 ", "PickUp 25 ",
                        "KitAir 1 2 3 1 ", "KitAmmo 30 2 1 ", "Kill bob Rifle true 0 ", "RoundEnd ",
                        "SmallImpact ", "Damage 33.5 Bot 4 ", "Death ", "Spawn ",
                        "Shake 0.25 0.5 1.75 true ", "Effect true false true false true ",
                        "Effect false true false true false ", "PickUpGun 3 2 30 ",
                        "ChangeWeapon 6 ", "RemoteActor bot7 true false "}));
}

}  // namespace
}  // namespace zorn::game
