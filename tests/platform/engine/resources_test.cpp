/*
 * Tests how content is found, loaded and cached, using a small content folder written for each
 * test. A name is first resolved to a file inside the root, then read and parsed, and a good
 * result is kept in the cache and shared by later loads. Asynchronous requests go through the same
 * stages in bounded steps, driven either by Resources::update() or by calling step() on the
 * request. The last tests cover where the content root itself comes from.
 */
#include "platform/engine/resources.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace zorn::engine {
namespace {

namespace fs = std::filesystem;

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            (("zorn-" + std::to_string(::getpid()) + "-res-") +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "localization");
    write("GameData.json", R"({"UseLobbyChat": false})");
    write("localization/Localization.json", R"({"Languages": []})");
    write("localization/en.json", R"({"LanguageName": "English"})");
    write("notes.txt", "hello");
    // The colon after "b" is missing on the third line, which is the line the error message has to
    // name.
    write("Broken.json", "{\n  \"a\": 1,\n  \"b\" 2\n}");
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const std::string& name, const std::string& text) {
    std::ofstream(root_ / name, std::ios::binary) << text;
  }

  fs::path root_;
};

TEST_F(ResourcesTest, NamesResolveInsideTheContentFolder) {
  Resources resources(root_);
  struct Case {
    const char* name;
    const char* file;  // relative to the root; empty when the name must not resolve
  };
  // A bare name may match a .json or a .txt file, and "Localization" is found in its subfolder
  // without a path. Absolute names and names with ".." are refused, even
  // "localization/../GameData", which would lead back inside the root.
  const Case cases[] = {
      {"GameData", "GameData.json"},
      {"Localization", "localization/Localization.json"},
      {"localization/en", "localization/en.json"},
      {"notes", "notes.txt"},
      {"notes.txt", "notes.txt"},
      {"Missing", ""},
      {"../outside", ""},
      {"localization/../GameData", ""},
      {"/etc/passwd", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path expected = *c.file ? root_ / c.file : fs::path();
    EXPECT_EQ(resources.resolve(c.name), expected);
  }
}

TEST_F(ResourcesTest, LoadsJsonAndTextAndCachesThem) {
  Resources resources(root_);
  auto data = resources.loadJson("GameData");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->json["UseLobbyChat"], false);
  EXPECT_EQ(data->path, root_ / "GameData.json");
  EXPECT_EQ(resources.loadText("notes")->text, "hello");

  // The cache answers even after the file changes on disk.
  write("GameData.json", R"({"UseLobbyChat": true})");
  // Compares pointers: both calls must return the same object, not merely equal contents.
  EXPECT_EQ(resources.loadJson("GameData"), data);
  resources.clearCache();
  // After clearCache() the file is read again, so the changed value appears.
  EXPECT_EQ(resources.loadJson("GameData")->json["UseLobbyChat"], true);
}

TEST_F(ResourcesTest, MissingOrMalformedResourcesAreNoneWithOneLogLine) {
  Resources resources(root_);
  LogCapture log;
  EXPECT_EQ(resources.loadJson("Missing"), nullptr);
  EXPECT_TRUE(log.contains(LogLevel::Error, "Resource Missing not found"));
  EXPECT_EQ(resources.loadText("../GameData"), nullptr);

  // Drops the messages about the missing names, so that the count below covers the broken file
  // alone.
  log.clear();
  EXPECT_EQ(resources.loadJson("Broken"), nullptr);
  ASSERT_EQ(log.count(LogLevel::Error), 1u);
  EXPECT_TRUE(log.contains("Broken.json"));
  EXPECT_TRUE(log.contains("line 3"));
  // A failed parse must not leave an entry behind, or later loads would be answered from the cache
  // with a bad result.
  EXPECT_FALSE(resources.isCached("Broken"));
}

TEST_F(ResourcesTest, AsyncLoadAdvancesByStepsWithProgress) {
  // Big enough to need several steps.
  std::string big = "[";
  while (big.size() < Resources::kStepBytes * 3) big += "12345678,";
  // The loop leaves a trailing comma, which JSON does not allow; a last element and the bracket
  // complete the array.
  big += "0]";
  write("Big.json", big);

  Resources resources(root_);
  auto request = resources.loadJsonAsync("Big");
  // Making the request does no visible work: it is unfinished, at progress 0, until the first
  // update.
  EXPECT_FALSE(request->isDone());
  EXPECT_EQ(request->progress(), 0.0f);
  EXPECT_EQ(resources.pendingCount(), 1u);

  int steps = 0;
  float last = 0.0f;
  while (!request->isDone()) {
    resources.update();
    ++steps;
    EXPECT_GE(request->progress(), last);
    last = request->progress();
    // Stops the test if a request never finishes, instead of looping for ever.
    ASSERT_LT(steps, 100);
  }
  // The file is longer than three times kStepBytes, so fewer than three updates would mean that a
  // step did too much at once.
  EXPECT_GE(steps, 3);
  EXPECT_EQ(request->progress(), 1.0f);
  ASSERT_NE(request->json(), nullptr);
  EXPECT_TRUE(request->json()->json.is_array());
  EXPECT_EQ(resources.pendingCount(), 0u);
  // Now cached: a second request is done at once and a sync load shares it.
  EXPECT_TRUE(resources.loadJsonAsync("Big")->isDone());
  // The synchronous load returns the very object that the request produced.
  EXPECT_EQ(resources.loadJson("Big"), request->json());
}

TEST_F(ResourcesTest, ARoutineWaitsOnAnAsyncLoadOneStepAFrame) {
  // Spaces are legal before a JSON value, so they make the file long while it still parses to the
  // array [1].
  write("Big.json", "[" + std::string(Resources::kStepBytes * 2, ' ') + "1]");
  Resources resources(root_);
  World world;
  std::shared_ptr<const JsonResource> loaded;
  // The coroutine reaches its captures through this closure, so the closure has to stay in scope
  // until the routine has finished.
  auto load = [&]() -> Routine {
    auto request = resources.loadJsonAsync("Big");
    // The condition does the loading itself: each frame's check advances the request by one step
    // and ends the wait when step() returns true. Nothing calls update() here.
    co_await wait::until([&] { return request->step(); });
    loaded = request->json();
  };
  world.startRoutine(load());
  int frames = 0;
  while (loaded == nullptr) {
    world.step(1.0 / 60.0);
    ASSERT_LT(++frames, 10);
  }
  EXPECT_GE(frames, 2);
  EXPECT_EQ(loaded->json[0], 1);
}

TEST_F(ResourcesTest, AsyncLoadOfABadResourceEndsDoneWithNone) {
  Resources resources(root_);
  LogCapture log;
  auto missing = resources.loadJsonAsync("Missing");
  // A name that does not resolve is finished at once, as there is nothing to step through. A file
  // that exists but is malformed fails later, during the steps. In both cases a finished request
  // can hold null, so callers have to check the result as well as isDone().
  EXPECT_TRUE(missing->isDone());
  EXPECT_EQ(missing->json(), nullptr);

  auto broken = resources.loadJsonAsync("Broken");
  while (!broken->step()) {
  }
  EXPECT_EQ(broken->json(), nullptr);
  EXPECT_TRUE(log.contains(LogLevel::Error, "Broken.json"));

  auto text = resources.loadTextAsync("notes");
  while (!text->step()) {
  }
  EXPECT_EQ(text->text()->text, "hello");
}

// The request is held by shared pointer and must not reach back into the Resources that made it.
// It is stepped directly, since no update() can drive it any more.
TEST_F(ResourcesTest, ARequestOutlivingItsResourcesStillFinishes) {
  std::shared_ptr<ResourceRequest> request;
  {
    Resources resources(root_);
    request = resources.loadTextAsync("notes");
  }
  while (!request->step()) {
  }
  EXPECT_TRUE(request->isDone());
}

TEST(ResourcesDefaultRoot, FindsTheSourceTreeContent) {
  ::unsetenv("ZORN_CONTENT");
  // Both sides are normalised first, because the same folder can be spelled with symbolic links or
  // "..".
  EXPECT_EQ(fs::weakly_canonical(Resources::defaultRoot()),
            fs::weakly_canonical(fs::path(ZORN_SOURCE_DIR) / "content"));
  ::setenv("ZORN_CONTENT", "/tmp/elsewhere", 1);
  // The variable is taken as it stands; this test never creates the folder.
  EXPECT_EQ(Resources::defaultRoot(), fs::path("/tmp/elsewhere"));
  ::unsetenv("ZORN_CONTENT");
}

// The order: ZORN_CONTENT, the install prefix of the program, the source tree.
TEST_F(ResourcesTest, RootComesFromTheEnvironmentThenTheInstallPrefixThenTheSourceTree) {
  const fs::path prefix = root_ / "prefix";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share" / "zorn");
  // The program file is never created. The prefix follows from the path alone: <prefix>/bin/zorn
  // leads to <prefix>/share/zorn.
  const fs::path installed = prefix / "bin" / "zorn";
  const fs::path elsewhere = root_ / "elsewhere" / "bin" / "zorn";
  const fs::path source = "/src/zorn/content";
  struct Case {
    const char* what;
    std::string environment;
    fs::path program;
    // The share folder exists throughout, so it is GameData.json inside it that decides whether an
    // install counts as having content.
    bool gameDataInstalled;
    fs::path expected;
  };
  const Case cases[] = {
      {"the environment wins", "/opt/content", installed, true, "/opt/content"},
      {"an installed copy", "", installed, true, prefix / "share" / "zorn"},
      {"an install without content", "", installed, false, source},
      {"a build-tree program", "", elsewhere, true, source},
      {"no program path", "", fs::path(), true, source},
  };
  for (const Case& c : cases) {
    // The cases share one prefix, so the file from the case before has to go first.
    fs::remove(prefix / "share" / "zorn" / "GameData.json");
    if (c.gameDataInstalled) std::ofstream(prefix / "share" / "zorn" / "GameData.json") << "{}";
    EXPECT_EQ(Resources::findRoot(c.environment, c.program, source), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace zorn::engine
