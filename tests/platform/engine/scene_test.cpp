/*
 * Checks how a World swaps scenes, both at once and spread over frames. The fixture registers two
 * small scene builders whose recorder components write hook calls into the world's journal, and it
 * collects the names that the scene-loaded callback reports. A test then loads scenes, drains the
 * journal and compares the exact order of hooks. Because the journal belongs to the world and
 * keeps growing until it is taken, a test has to drain it before the part it wants to look at.
 */
#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "tests/platform/engine/journal.h"

namespace zorn::engine {
namespace {

using Lines = std::vector<std::string>;

// Member order matters: the subscription's callback pushes into loaded, and members are destroyed
// in reverse, so the subscription goes before both the list and the world.
struct SceneTest : ::testing::Test {
  World world{{.sceneLoadFrames = 3}};
  Lines loaded;
  Subscription subscription =
      world.onSceneLoaded([this](const std::string& name) { loaded.push_back(name); });

  void SetUp() override {
    world.registerScene(
        "Lobby", [](World& w) { testing::addRecorder(*w.createObject("LobbyRoot"), "lobby"); });
    // This check reads the whole undrained journal, so a test that loads Map twice must take the
    // journal in between, or the first load's map:awake fails the second build.
    world.registerScene("Map", [](World& w) {
      Ref<GameObject> root = w.createObject("MapRoot");
      testing::addRecorder(*root, "map");
      // Built objects wait: nothing is awake while the scene is being built.
      for (const std::string& line : w.local<testing::Journal>().lines)
        EXPECT_NE(line, "map:awake");
      EXPECT_FALSE(w.find("MapRoot"));
    });
  }
};

// Outside a frame the load finishes before loadScene returns. The old scene is disabled and
// destroyed before the new one awakes.
TEST_F(SceneTest, SyncLoadReplacesTheSceneAndAwakesTheNewOneWhole) {
  ASSERT_TRUE(world.loadScene("Lobby"));
  EXPECT_EQ(world.activeSceneName(), "Lobby");
  EXPECT_EQ(testing::takeJournal(world), (Lines{"lobby:awake", "lobby:onEnable"}));
  ASSERT_TRUE(world.loadScene("Map"));
  EXPECT_EQ(testing::takeJournal(world),
            (Lines{"lobby:onDisable", "lobby:onDestroy", "map:awake", "map:onEnable"}));
  EXPECT_FALSE(world.find("LobbyRoot"));
  EXPECT_TRUE(world.find("MapRoot"));
  EXPECT_EQ(world.find("MapRoot")->sceneName(), "Map");
  EXPECT_EQ(loaded, (Lines{"Lobby", "Map"}));
}

// Only the tail of the journal is compared, since the frame's ordinary hooks come first. The size
// assertion keeps size() - 4 from wrapping around on a short list.
TEST_F(SceneTest, LoadAskedDuringAFrameHappensAtItsEnd) {
  struct Loader : Component {
    void update() override { world().loadScene("Map"); }
  };
  world.loadScene("Lobby");
  world.find("LobbyRoot")->addComponent<Loader>();
  testing::takeJournal(world);
  world.step(0.02);
  const Lines lines = testing::takeJournal(world);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[lines.size() - 4], "lobby:onDisable");
  EXPECT_EQ(lines.back(), "map:onEnable");
  EXPECT_EQ(world.activeSceneName(), "Map");
}

// Two loads are made so that the kept tree outlives a second switch as well, not just the one
// right after the call.
TEST_F(SceneTest, KeptObjectsSurviveLoadsWithTheirChildren) {
  world.loadScene("Lobby");
  Ref<GameObject> session = world.createObject("Session");
  Ref<GameObject> child = world.createObject("Notices", session);
  world.dontDestroyOnLoad(child);  // keeps the root
  world.loadScene("Map");
  world.loadScene("Lobby");
  EXPECT_TRUE(session);
  EXPECT_TRUE(child);
  EXPECT_EQ(session->sceneName(), "DontDestroyOnLoad");
}

TEST_F(SceneTest, AsyncLoadReportsProgressAndWaitsForActivation) {
  world.loadScene("Lobby");
  std::shared_ptr<SceneLoad> load = world.loadSceneAsync("Map");
  ASSERT_TRUE(load);
  // Holding activation back must happen before stepping, since the load could otherwise activate
  // once its three frames are over.
  load->setAllowSceneActivation(false);
  bool completed = false;
  load->onCompleted([&] { completed = true; });
  std::vector<float> progress;
  for (int i = 0; i < 5; ++i) {
    world.step(0.02);
    progress.push_back(load->progress());
    EXPECT_EQ(world.activeSceneName(), "Lobby");
  }
  // Loading fills the range up to 0.9 over sceneLoadFrames, so with 3 frames each step adds 0.3.
  // Steps four and five stay at 0.9 while activation is held, and 1.0 appears only after the
  // switch.
  EXPECT_NEAR(progress[0], 0.3f, 1e-5f);
  EXPECT_NEAR(progress[1], 0.6f, 1e-5f);
  EXPECT_NEAR(progress[4], 0.9f, 1e-5f);
  EXPECT_FALSE(load->done());
  EXPECT_TRUE(world.find("LobbyRoot"));

  load->setAllowSceneActivation(true);
  world.step(0.02);
  EXPECT_TRUE(load->done());
  EXPECT_TRUE(completed);
  EXPECT_FLOAT_EQ(load->progress(), 1.0f);
  EXPECT_EQ(world.activeSceneName(), "Map");
  EXPECT_FALSE(world.find("LobbyRoot"));
  EXPECT_EQ(loaded.back(), "Map");
}

TEST_F(SceneTest, AsyncLoadsActivateOneAfterAnotherInOrder) {
  std::shared_ptr<SceneLoad> first = world.loadSceneAsync("Lobby");
  std::shared_ptr<SceneLoad> second = world.loadSceneAsync("Map");
  // Six steps are twice sceneLoadFrames, which leaves three for each load even if the second waits
  // for the first.
  for (int i = 0; i < 6; ++i) world.step(0.02);
  EXPECT_TRUE(first->done());
  EXPECT_TRUE(second->done());
  EXPECT_EQ(loaded, (Lines{"Lobby", "Map"}));
}

TEST_F(SceneTest, TemplatesInstantiatedByABuilderWakeWithTheScene) {
  Ref<GameObject> spawn = world.createTemplate("Spawn");
  testing::addRecorder(*spawn, "spawn");
  world.registerScene("Arena", [](World& w) {
    w.instantiate("Spawn", {1, 0, 0}, quat::identity);
    w.instantiate("Spawn");
    testing::addRecorder(*w.createObject("Match"), "match");
    // Neither the new instances nor the template's own recorder can be found by type here, as the
    // scene is still being built.
    EXPECT_FALSE(w.findObjectOfType<testing::Recorder>());
  });
  world.loadScene("Arena");
  EXPECT_EQ(testing::takeJournal(world),
            (Lines{"spawn:awake", "spawn:onEnable", "spawn:awake", "spawn:onEnable", "match:awake",
                   "match:onEnable"}));
  // Two spawns and one match make three; the recorder on the template itself is not counted.
  EXPECT_EQ(world.findObjectsOfType<testing::Recorder>().size(), 3u);
  EXPECT_EQ(world.find("Spawn")->sceneName(), "Arena");
}

// Both calls log one error, hence the count of 2, and the synchronous one must not unload Lobby
// before it finds that the name is missing.
TEST_F(SceneTest, UnknownSceneIsLoggedAndNothingChanges) {
  LogCapture capture;
  world.loadScene("Lobby");
  EXPECT_FALSE(world.loadScene("Nowhere"));
  EXPECT_EQ(world.loadSceneAsync("Nowhere"), nullptr);
  EXPECT_EQ(capture.count(LogLevel::Error), 2u);
  EXPECT_TRUE(capture.contains("Scene not found: Nowhere"));
  EXPECT_EQ(world.activeSceneName(), "Lobby");
}

TEST_F(SceneTest, DroppedSubscriptionStopsCallbacks) {
  subscription.reset();
  world.loadScene("Lobby");
  EXPECT_TRUE(loaded.empty());
}

}  // namespace
}  // namespace zorn::engine
