/*
 * Checks how a dispatcher ticks managed components in four passes: fixed, slow, regular and late.
 * Components enter its lists through their enable and creation hooks and leave through disable,
 * destroy or being freed. The test classes write each received tick into a journal kept per world,
 * and the tests step frames and compare that journal with the expected order. Reading the journal
 * with takeJournal also empties it, so every comparison covers what happened since the last one.
 * Much of the checking concerns lists that change while a pass is walking them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/core/ks_UpdateManager.h"
#include "platform/engine/log.h"
#include "tests/game/core/core_fixture.h"

namespace zorn::game {
namespace {

using testing::CoreWorld;
using testing::note;
using testing::takeJournal;
using Lines = std::vector<std::string>;

// Writes "<object>:<tick>" for every tick it receives.
template <class Self, class Base = ks_ManagedBehaviour>
class Noting : public Managed<Self, Base> {
 protected:
  // The object name leads the line, so tests that spawn several components of one class can still
  // tell who ticked and in what order.
  void noteTick(const char* tick) { note(this->world(), this->name() + ":" + tick); }
};

class NoTicks : public Noting<NoTicks> {};
class OnlyFixed : public Noting<OnlyFixed> {
 public:
  void OnFixedUpdate() override { noteTick("fixed"); }
};
class Regular : public Noting<Regular> {
 public:
  void OnUpdate() override {
    noteTick("update");
    // The callback runs after the tick is noted, so a component that disables itself here still
    // shows up in the journal for this pass.
    if (onUpdate) onUpdate(*this);
  }
  std::function<void(Regular&)> onUpdate;
};
// Overrides nothing itself; its base does.
class RegularChild : public Managed<RegularChild, Regular> {};
class SlowOnly : public Noting<SlowOnly> {
 public:
  void OnSlowUpdate() override {
    noteTick("slow");
    // Stores game time in a list owned by the world, so a test can check when slow passes ran as
    // well as how many there were.
    world().local<std::vector<float>>().push_back(world().time().time());
  }
};
class AllFour : public Noting<AllFour> {
 public:
  void OnUpdate() override { noteTick("update"); }
  void OnFixedUpdate() override { noteTick("fixed"); }
  void OnLateUpdate() override { noteTick("late"); }
  void OnSlowUpdate() override { noteTick("slow"); }
};
// Leaves registration alone while enabled and disabled, as the room menu does.
class StaysRegistered : public Noting<StaysRegistered> {
 public:
  void onEnable() override {}
  void onDisable() override {}
  void OnUpdate() override { noteTick("update"); }
  void OnFixedUpdate() override { noteTick("fixed"); }
};
// Its disable and destroy hooks never reach the base, so its entries outlive it.
class ForgetsDestroy : public Noting<ForgetsDestroy> {
 public:
  void onDisable() override {}
  void onDestroy() override {}
  void OnUpdate() override { noteTick("update"); }
};
// Derives without naming itself: its own override cannot be seen.
class Unnamed : public ks_ManagedBehaviour {
 public:
  void OnUpdate() override {}
};

// The order is regular, fixed, slow, late, which differs from the order in which the passes run.
// The brace lists in the tests depend on it.
struct Counts {
  int regular, fixed, slow, late;
  friend bool operator==(const Counts&, const Counts&) = default;
};

Counts countsOf(const ks_UpdateManager& m) {
  return {m.regularUpdateArrayCount, m.fixedUpdateArrayCount, m.slowUpdateArrayCount,
          m.lateUpdateArrayCount};
}

// The dispatcher holds counts beside its lists, and both have to change together. This catches an
// add or remove that updates one without the other.
void expectCountsMatchLists(const ks_UpdateManager& m) {
  EXPECT_EQ(m.regularUpdateArrayCount, static_cast<int>(m.regularArray.size()));
  EXPECT_EQ(m.fixedUpdateArrayCount, static_cast<int>(m.fixedArray.size()));
  EXPECT_EQ(m.slowUpdateArrayCount, static_cast<int>(m.slowArray.size()));
  EXPECT_EQ(m.lateUpdateArrayCount, static_cast<int>(m.lateArray.size()));
}

// Registration depends on which ticks the class or one of its bases overrides. RegularChild
// overrides nothing but inherits OnUpdate from Regular, so it joins the regular list, while the
// plain base class joins none.
TEST(UpdateDispatch, ClassJoinsExactlyTheListsItsChainOverrides) {
  struct Case {
    const char* name;
    std::function<void(CoreWorld&)> add;
    Counts expected;
  };
  const std::vector<Case> cases = {
      {"none", [](CoreWorld& w) { w.spawn<NoTicks>("a"); }, {0, 0, 0, 0}},
      {"fixed only", [](CoreWorld& w) { w.spawn<OnlyFixed>("a"); }, {0, 1, 0, 0}},
      {"regular", [](CoreWorld& w) { w.spawn<Regular>("a"); }, {1, 0, 0, 0}},
      {"inherited regular", [](CoreWorld& w) { w.spawn<RegularChild>("a"); }, {1, 0, 0, 0}},
      {"slow only", [](CoreWorld& w) { w.spawn<SlowOnly>("a"); }, {0, 0, 1, 0}},
      {"all four", [](CoreWorld& w) { w.spawn<AllFour>("a"); }, {1, 1, 1, 1}},
      {"base class", [](CoreWorld& w) { w.spawn<ks_ManagedBehaviour>("a"); }, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CoreWorld w;
    c.add(w);
    EXPECT_EQ(countsOf(*w.manager), c.expected);
    // The size field is the length of the longest list and not the sum: a component in all four
    // lists gives 1, not 4.
    EXPECT_EQ(w.manager->size,
              std::max({c.expected.regular, c.expected.fixed, c.expected.slow, c.expected.late}));
    expectCountsMatchLists(*w.manager);
  }
}

TEST(UpdateDispatch, ClassThatDoesNotNameItselfIsReportedAndTicksAsItsBase) {
  CoreWorld w;
  engine::LogCapture log;
  w.spawn<Unnamed>("a");
  EXPECT_TRUE(log.contains(engine::LogLevel::Error, "without Managed<"));
  // The OnUpdate override of Unnamed is not seen, so it gets the entries of its base, which are
  // none.
  EXPECT_EQ(countsOf(*w.manager), (Counts{0, 0, 0, 0}));
}

// The default maximum of 5 s keeps long test frames, such as the 3 s one in the slow-pass test,
// from being cut short.
engine::WorldOptions stepsOf(float fixedStep, float maximumFrame = 5.0f) {
  engine::WorldOptions options;
  options.fixedDeltaTime = fixedStep;
  options.maximumDeltaTime = maximumFrame;
  return options;
}

TEST(UpdateDispatch, FrameRunsFixedStepsThenSlowThenRegularThenLate) {
  CoreWorld w(stepsOf(0.25f));
  w.spawn<AllFour>("a");
  w.spawn<AllFour>("b");
  // Half a second holds two fixed steps of 0.25 s and also reaches the slow interval. Each pass
  // goes through all its components before the next begins, so b's fixed tick comes before a's
  // second one.
  w.world.step(0.5);
  EXPECT_EQ(takeJournal(w.world), (Lines{"a:fixed", "b:fixed", "a:fixed", "b:fixed", "a:slow",
                                         "b:slow", "a:update", "b:update", "a:late", "b:late"}));
}

TEST(UpdateDispatch, NothingIsDispatchedBeforeTheDispatcherStarts) {
  CoreWorld w;
  w.spawn<AllFour>("a");
  ASSERT_FALSE(w.manager->Initializate);
  // The passes are called directly, before any frame has let the dispatcher start. The component
  // is already listed, so the silence comes from the dispatcher's own start check.
  w.manager->fixedUpdate();
  w.manager->update();
  w.manager->lateUpdate();
  EXPECT_TRUE(takeJournal(w.world).empty());
  // A dispatcher on an inactive object never starts, so nothing ticks.
  w.managerObject->setActive(false);
  w.spawn<Regular>("b");
  w.world.step(0.1);
  EXPECT_TRUE(takeJournal(w.world).empty());
}

TEST(UpdateDispatch, ComponentThatStartsDisabledGetsOnlyFixedAndLateUntilDisabledAgain) {
  CoreWorld w(stepsOf(0.25f));
  engine::Ref<engine::GameObject> object = w.world.createObject("a");
  object->setActive(false);
  engine::Ref<AllFour> ticker = object->addComponent<AllFour>();
  // Disabling the component before its object is activated separates the two hooks: the creation
  // hook registers it, but the enable hook that would add the frame entries does not run.
  ticker->setEnabled(false);
  object->setActive(true);  // creation hook runs; no enable hook for a disabled component
  EXPECT_TRUE(ticker->isRegister);
  // Listed for the physics-step and late passes; kept out of the others while disabled.
  EXPECT_EQ(countsOf(*w.manager), (Counts{0, 1, 0, 1}));

  w.world.step(0.5);  // slow pass due, yet not delivered
  EXPECT_EQ(takeJournal(w.world), (Lines{"a:fixed", "a:fixed", "a:late"}));

  ticker->setEnabled(true);
  w.world.step(0.25);
  EXPECT_EQ(takeJournal(w.world), (Lines{"a:fixed", "a:update", "a:late"}));

  ticker->setEnabled(false);
  EXPECT_FALSE(ticker->isRegister);
  EXPECT_EQ(countsOf(*w.manager), (Counts{0, 0, 0, 0}));
  // The disable hook takes the component out of the fixed and late lists too, so even a frame long
  // enough for three fixed steps notes nothing.
  w.world.step(0.75);
  EXPECT_TRUE(takeJournal(w.world).empty());
}

TEST(UpdateDispatch, SlowPassRunsOnTheFirstFrameDueAtMostOncePerFrameWithoutCatchUp) {
  CoreWorld w(stepsOf(0.02f));
  w.spawn<SlowOnly>("a");
  auto& slowTimes = w.world.local<std::vector<float>>();
  for (int frame = 0; frame < 4; ++frame) w.world.step(0.1);
  EXPECT_TRUE(slowTimes.empty());
  w.world.step(0.1);  // game time 0.5
  ASSERT_EQ(slowTimes.size(), 1u);
  EXPECT_FLOAT_EQ(slowTimes[0], 0.5f);

  // Frames of 0.3 s: due at 1.0, reached at 1.1; then due at 1.6, reached at 1.7.
  w.world.step(0.3);
  w.world.step(0.3);
  w.world.step(0.3);
  w.world.step(0.3);
  ASSERT_EQ(slowTimes.size(), 3u);
  EXPECT_NEAR(slowTimes[1], 1.1f, 1e-5f);
  EXPECT_NEAR(slowTimes[2], 1.7f, 1e-5f);

  // A frame spanning many intervals makes one pass, and the next is timed from it.
  w.world.step(3.0);
  ASSERT_EQ(slowTimes.size(), 4u);
  w.world.step(0.4);
  EXPECT_EQ(slowTimes.size(), 4u);
  w.world.step(0.1);
  EXPECT_EQ(slowTimes.size(), 5u);
}

// The slow timer of a dispatcher created at 2.0 s counts from then. If it counted from zero, the
// first frame would already be overdue and would tick at 2.1 instead of 2.5.
TEST(UpdateDispatch, FirstSlowPassOfALateDispatcherWaitsItsInterval) {
  engine::World world(stepsOf(0.02f));
  engine::World::Scope scope(world);
  world.step(2.0);  // a scene loaded after two seconds of play
  world.createObject("UpdateManager")->addComponent<ks_UpdateManager>();
  world.createObject("a")->addComponent<SlowOnly>();
  auto& slowTimes = world.local<std::vector<float>>();
  for (int frame = 0; frame < 4; ++frame) world.step(0.1);
  EXPECT_TRUE(slowTimes.empty());
  world.step(0.1);
  ASSERT_EQ(slowTimes.size(), 1u);
  EXPECT_NEAR(slowTimes[0], 2.5f, 1e-5f);
}

// Disabling and enabling moves a component to the end of the list. The pass that is under way
// would meet it there a second time, so it has to remember who was already ticked. Both cases
// expect one line for a.
TEST(UpdateDispatch, AComponentTicksAtMostOncePerPass) {
  struct Case {
    const char* name;
    bool reEnableItself;  // else a later component disables and re-enables the earlier one
    Lines expected;
  };
  const Case cases[] = {
      {"re-enabled by a later component", false, {"a:update", "b:update", "c:update"}},
      {"re-enabled by itself", true, {"a:update", "b:update", "c:update"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CoreWorld w;
    engine::Ref<Regular> a = w.spawn<Regular>("a");
    engine::Ref<Regular> b = w.spawn<Regular>("b");
    w.spawn<Regular>("c");
    Regular& toggler = c.reEnableItself ? *a : *b;
    toggler.onUpdate = [target = a](Regular&) {
      target->setEnabled(false);
      target->setEnabled(true);
    };
    w.world.step(0.1);
    EXPECT_EQ(takeJournal(w.world), c.expected);
    // Next frame it is back in its new place, once.
    toggler.onUpdate = nullptr;
    w.world.step(0.1);
    // The move to the end is lasting: a now comes after b and c, and is ticked once.
    EXPECT_EQ(takeJournal(w.world), (Lines{"b:update", "c:update", "a:update"}));
  }
}

TEST(UpdateDispatch, EmptySlowListLeavesTheSlowTimerAlone) {
  CoreWorld w;
  w.spawn<Regular>("a");
  for (int frame = 0; frame < 20; ++frame) w.world.step(0.1);
  // Two seconds pass without any slow component, and the timer stays at 0. When one joins, the
  // next frame at 2.1 s is therefore overdue and ticks it at once, which sets the timer to 2.1.
  EXPECT_FLOAT_EQ(w.manager->lastSlowCall, 0.0f);
  w.spawn<SlowOnly>("b");
  takeJournal(w.world);
  w.world.step(0.1);
  EXPECT_EQ(takeJournal(w.world), (Lines{"b:slow", "a:update"}));
  EXPECT_NEAR(w.manager->lastSlowCall, 2.1f, 1e-5f);
}

// Every cycle goes through both ways of switching off, the component's own flag and its object's
// active state. A missed removal or a double add would raise a count above 1.
TEST(UpdateDispatch, RepeatedEnableAndDisableLeavesOneEntryPerList) {
  CoreWorld w;
  engine::Ref<AllFour> ticker = w.spawn<AllFour>("a");
  for (int cycle = 0; cycle < 3; ++cycle) {
    ticker->setEnabled(false);
    ticker->setEnabled(true);
    ticker->gameObject().setActive(false);
    ticker->gameObject().setActive(true);
  }
  EXPECT_EQ(countsOf(*w.manager), (Counts{1, 1, 1, 1}));
  expectCountsMatchLists(*w.manager);
  w.world.step(0.02);
  // A frame of 0.02 s is far below the half-second slow interval, so the slow tick is absent
  // although the component is listed for it.
  EXPECT_EQ(takeJournal(w.world), (Lines{"a:fixed", "a:update", "a:late"}));
}

// The pass checks the list's current length as it goes, so an entry appended by a tick is reached
// before the pass ends. Code that spawns from a tick has to expect an update in the same frame.
TEST(UpdateDispatch, ComponentAddedDuringAPassIsReachedInThatPass) {
  CoreWorld w;
  engine::Ref<Regular> spawner = w.spawn<Regular>("a");
  spawner->onUpdate = [&w](Regular& self) {
    CoreWorld& world = w;
    self.onUpdate = nullptr;  // ends this closure: only locals from here on
    world.spawn<Regular>("b");
  };
  w.world.step(0.1);
  EXPECT_EQ(takeJournal(w.world), (Lines{"a:update", "b:update"}));
}

// Removing an entry at or before the current position shifts the rest down, and a plain index
// would then jump over the next component. When c disables itself and a, d still has to be ticked.
// When b disables a and c, c is left out because its turn had not come, and d follows.
TEST(UpdateDispatch, RemovalDuringAPassSkipsNoOtherComponent) {
  struct Case {
    const char* name;
    int remover;               // index of the object whose tick disables others
    std::vector<int> removed;  // indices disabled by that tick, in order
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"itself", 0, {0}, {"a:update", "b:update", "c:update", "d:update"}},
      {"a later one", 0, {1}, {"a:update", "c:update", "d:update"}},
      {"an earlier one", 1, {0}, {"a:update", "b:update", "c:update", "d:update"}},
      {"itself and an earlier one", 2, {2, 0}, {"a:update", "b:update", "c:update", "d:update"}},
      {"earlier and later", 1, {0, 2}, {"a:update", "b:update", "d:update"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CoreWorld w;
    std::vector<engine::Ref<Regular>> tickers;
    for (const char* name : {"a", "b", "c", "d"}) tickers.push_back(w.spawn<Regular>(name));
    std::vector<engine::Ref<Regular>> targets;
    for (int index : c.removed) targets.push_back(tickers[static_cast<std::size_t>(index)]);
    tickers[static_cast<std::size_t>(c.remover)]->onUpdate = [targets](Regular&) {
      for (const auto& target : targets) target->setEnabled(false);
    };
    w.world.step(0.1);
    EXPECT_EQ(takeJournal(w.world), c.expected);
    // The removed components leave the count as well, so removing two of the four gives 2.
    EXPECT_EQ(w.manager->regularUpdateArrayCount, 4 - static_cast<int>(c.removed.size()));
  }
}

TEST(UpdateDispatch, ClassesThatSkipTheBaseEnableHooksStayRegisteredUntilDestroyed) {
  CoreWorld w(stepsOf(0.1f));
  engine::Ref<StaysRegistered> menu = w.spawn<StaysRegistered>("menu");
  menu->setEnabled(false);
  EXPECT_TRUE(menu->isRegister);
  w.world.step(0.1);
  // Disabled: no frame tick, but the physics step does not look at the enabled state.
  EXPECT_EQ(takeJournal(w.world), (Lines{"menu:fixed"}));
  w.world.destroy(menu->gameObject().ref());
  // The class replaces the enable and disable hooks but keeps the base destroy hook, and that one
  // clears its entries once the destroy is carried out.
  w.world.step(0.1);
  EXPECT_EQ(countsOf(*w.manager), (Counts{0, 0, 0, 0}));
}

// Such a component leaves the frame pass while disabled and comes back at its
// registration place, ticked at most once a pass however often it is toggled.
TEST(UpdateDispatch, AStayingComponentKeepsItsPlaceAcrossDisableAndEnable) {
  struct Case {
    const char* name;
    bool toggledByEarlier;  // else by a later component, after the menu ticked
    bool endsEnabled;
    Lines firstFrame;
  };
  const Case cases[] = {
      {"re-enabled by an earlier one", true, true, {"a:update", "menu:update", "c:update"}},
      {"disabled by an earlier one", true, false, {"a:update", "c:update"}},
      {"re-enabled by a later one", false, true, {"a:update", "menu:update", "c:update"}},
      {"disabled by a later one", false, false, {"a:update", "menu:update", "c:update"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CoreWorld w;
    engine::Ref<Regular> a = w.spawn<Regular>("a");
    engine::Ref<StaysRegistered> menu = w.spawn<StaysRegistered>("menu");
    engine::Ref<Regular> later = w.spawn<Regular>("c");
    Regular& toggler = c.toggledByEarlier ? *a : *later;
    // The menu is switched off, on, and then into the state the case asks for. A true ending makes
    // the last call a repeat, which must not add a second tick.
    toggler.onUpdate = [menu, endsEnabled = c.endsEnabled](Regular&) {
      menu->setEnabled(false);
      menu->setEnabled(true);
      menu->setEnabled(endsEnabled);
    };
    const auto frameTicks = [&w] {
      Lines lines = takeJournal(w.world);
      // Fixed ticks are dropped because the physics step also reaches a disabled menu, and this
      // test is about the order within the frame pass.
      std::erase_if(lines, [](const std::string& line) { return line.ends_with(":fixed"); });
      return lines;
    };
    w.world.step(0.1);
    EXPECT_EQ(frameTicks(), c.firstFrame);
    toggler.onUpdate = nullptr;
    // In the cases that ended disabled this brings the menu back. It returns between a and c,
    // whereas a component using the base hooks would go to the end.
    menu->setEnabled(true);
    w.world.step(0.1);
    EXPECT_EQ(frameTicks(), (Lines{"a:update", "menu:update", "c:update"}));
    expectCountsMatchLists(*w.manager);
  }
}

TEST(UpdateDispatch, ComponentWhoseHooksSkipTheBaseLeavesTheListsWhenFreed) {
  CoreWorld w;
  engine::Ref<ForgetsDestroy> stale = w.spawn<ForgetsDestroy>("stale");
  w.spawn<Regular>("b");
  w.world.destroy(stale->gameObject().ref());
  w.world.step(0.1);  // still listed during this frame, freed at its end
  EXPECT_EQ(takeJournal(w.world), (Lines{"stale:update", "b:update"}));
  // Neither the disable nor the destroy hook removed the entry, so it is the freeing of the
  // component at frame end that takes it out and leaves b alone.
  EXPECT_EQ(w.manager->regularUpdateArrayCount, 1);
  w.world.step(0.1);
  EXPECT_EQ(takeJournal(w.world), (Lines{"b:update"}));
}

TEST(UpdateDispatch, AComponentIsListedByOneDispatcherAtATime) {
  CoreWorld w;
  engine::Ref<Regular> ticker = w.spawn<Regular>("a");
  engine::Ref<ks_UpdateManager> other =
      w.world.createObject("other")->addComponent<ks_UpdateManager>();
  // Adding the component to a second dispatcher takes it out of the first. If both kept it, it
  // would be ticked twice a frame, and its destruction would have to clear two sets of lists.
  other->AddItemToArray(ticker.get());
  EXPECT_EQ(w.manager->regularUpdateArrayCount, 0);
  EXPECT_EQ(other->regularUpdateArrayCount, 1);
  w.world.destroyImmediate(ticker->gameObject().ref());
  EXPECT_EQ(other->regularUpdateArrayCount, 0);
}

TEST(UpdateDispatch, RemoveAndDestroyTakesTheComponentOutAtOnceAndItsObjectAtFrameEnd) {
  CoreWorld w;
  engine::Ref<AllFour> ticker = w.spawn<AllFour>("a");
  engine::Ref<engine::GameObject> object = ticker->gameObject().ref();
  // The lists are emptied inside the call, while the object lives on until the frame ends. That is
  // why the following step notes no tick and the reference compares equal to null only after it.
  ks_UpdateManager::RemoveSpecificItemAndDestroyIt(ticker.get());
  EXPECT_EQ(countsOf(*w.manager), (Counts{0, 0, 0, 0}));
  w.world.step(0.1);
  EXPECT_TRUE(takeJournal(w.world).empty());
  EXPECT_TRUE(object == nullptr);
}

// The component counts as registered although no dispatcher was there to list it, and one created
// later does not go looking for it. A disable and enable resets the flag and makes it register
// with the dispatcher that now exists.
TEST(UpdateDispatch, WithoutADispatcherComponentsStayUntickedUntilReEnabled) {
  engine::World world;
  engine::World::Scope scope(world);
  engine::Ref<Regular> early = world.createObject("early")->addComponent<Regular>();
  EXPECT_TRUE(early->isRegister);
  EXPECT_FALSE(ks_UpdateManager::instance());
  engine::Ref<ks_UpdateManager> manager =
      world.createObject("UpdateManager")->addComponent<ks_UpdateManager>();
  world.step(0.1);
  EXPECT_TRUE(takeJournal(world).empty());
  early->setEnabled(false);
  early->setEnabled(true);
  world.step(0.1);
  EXPECT_EQ(takeJournal(world), (Lines{"early:update"}));
  EXPECT_TRUE(ks_UpdateManager::instance() == manager);
}

TEST(UpdateDispatch, EachWorldHasItsOwnDispatcher) {
  CoreWorld first;
  CoreWorld second;
  engine::Ref<Regular> inFirst;
  {
    // Opening a scope on the first world makes the calls without a world argument answer for it,
    // although the second CoreWorld was built later. The second spawn waits until this scope has
    // closed.
    engine::World::Scope scope(first.world);
    inFirst = first.spawn<Regular>("one");
    EXPECT_TRUE(ks_UpdateManager::instance() == first.manager);
  }
  second.spawn<Regular>("two");
  EXPECT_EQ(first.manager->regularUpdateArrayCount, 1);
  EXPECT_EQ(second.manager->regularUpdateArrayCount, 1);
  EXPECT_TRUE(ks_UpdateManager::instance(first.world) == first.manager);
  EXPECT_TRUE(ks_UpdateManager::instance(second.world) == second.manager);
}

TEST(UpdateDispatch, ANewDispatcherIsFoundOnceTheCachedOneIsDestroyed) {
  CoreWorld w;
  EXPECT_TRUE(ks_UpdateManager::instance() == w.manager);
  // The lookup keeps the dispatcher it found, so it has to notice that this one is gone and search
  // again. Otherwise new components would have nowhere to register.
  w.world.destroyImmediate(w.managerObject);
  EXPECT_FALSE(ks_UpdateManager::instance());
  engine::Ref<ks_UpdateManager> next =
      w.world.createObject("next")->addComponent<ks_UpdateManager>();
  EXPECT_TRUE(ks_UpdateManager::instance() == next);
  w.spawn<Regular>("a");
  w.world.step(0.1);
  EXPECT_EQ(takeJournal(w.world), (Lines{"a:update"}));
}

TEST(UpdateDispatch, DestroyedDispatcherEmptiesItsListsAndCountsSoALatePassReadsNothing) {
  CoreWorld w;
  w.spawn<AllFour>("a");
  w.world.step(0.1);
  takeJournal(w.world);
  // The destroy hook as the engine runs it, then the passes a caller might still make.
  w.manager->onDestroy();
  EXPECT_EQ(countsOf(*w.manager), (Counts{0, 0, 0, 0}));
  expectCountsMatchLists(*w.manager);
  w.manager->fixedUpdate();
  w.manager->update();
  w.manager->lateUpdate();
  EXPECT_TRUE(takeJournal(w.world).empty());
}

// The original is marked as registered when it is copied. If the copy took that mark over and
// skipped its own registration, the count would stay at 1 and the copy would get no ticks.
TEST(UpdateDispatch, CopiesOfARegisteredComponentRegisterOnTheirOwn) {
  CoreWorld w;
  engine::Ref<Regular> original = w.spawn<Regular>("a");
  engine::Ref<engine::GameObject> copy = w.world.instantiate(original->gameObject().ref());
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->getComponent<Regular>()->isRegister);
  EXPECT_EQ(w.manager->regularUpdateArrayCount, 2);
}

}  // namespace
}  // namespace zorn::game
