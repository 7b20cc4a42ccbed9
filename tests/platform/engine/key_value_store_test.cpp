/*
 * Checks the key-value store through real files in a temporary folder of the test's own. Most
 * tests follow one path: set values, save or let the store close, then open a second store on the
 * same path and read back what reached the disk. Others put damaged text, leftover temporary files
 * or a directory in place first and watch the log through a LogCapture. Sharing is tested with two
 * stores in one process and with two forked writers. The last two tests need no fixture, as they
 * cover the in-memory store and the choice of the default path.
 */
#include "platform/engine/key_value_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/engine/log.h"

namespace zorn::engine {
namespace {

namespace fs = std::filesystem;

class KeyValueStoreTest : public ::testing::Test {
 protected:
  // The process id, seed and test name keep parallel runs out of each other's folder. Nothing is
  // created here, so a first save has to make the missing "nested" folder itself.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           (("zorn-" + std::to_string(::getpid()) + "-kvs-") +
            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    path_ = dir_ / "nested" / "settings.json";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The store makes its own folders when it saves, but a file planted by hand needs them created
  // first.
  void writeFile(const std::string& text) {
    fs::create_directories(path_.parent_path());
    std::ofstream(path_) << text;
  }
  static std::string readFile(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  fs::path dir_;
  fs::path path_;
};

TEST_F(KeyValueStoreTest, EveryTypeRoundTripsThroughTheFile) {
  {
    KeyValueStore store(path_);
    store.setInt("zorn.settings.quality", -7);
    // 0.3 has no exact binary form, so the exact comparison below fails if the file holds too few
    // digits to restore the same float.
    store.setFloat("zorn.settings.volume", 0.3f);
    store.setFloat("whole", 1.0f);
    store.setString("zorn.game.username", "Ann \"the\" ünïcode");
    ASSERT_TRUE(store.save());
  }
  KeyValueStore reloaded(path_);
  EXPECT_EQ(reloaded.getInt("zorn.settings.quality"), -7);
  EXPECT_EQ(reloaded.getFloat("zorn.settings.volume"), 0.3f);
  // A float that happens to be whole stays a float, not an int.
  EXPECT_EQ(reloaded.getFloat("whole", -1.0f), 1.0f);
  // Types are not converted on reading: a stored float asked for as an int gives the caller's
  // default, even when its value is whole.
  EXPECT_EQ(reloaded.getInt("whole", -1), -1);
  EXPECT_EQ(reloaded.getString("zorn.game.username"), "Ann \"the\" ünïcode");
  EXPECT_EQ(reloaded.size(), 4u);
}

TEST_F(KeyValueStoreTest, ReadsGiveTheDefaultForAbsentOrOtherTypedKeysAndNeverWrite) {
  KeyValueStore store(path_);
  EXPECT_EQ(store.getInt("missing", 42), 42);
  EXPECT_EQ(store.getFloat("missing", 2.5f), 2.5f);
  EXPECT_EQ(store.getString("missing", "Null"), "Null");
  // A string of digits is still a string, so the numeric reads below give their default of 9 and
  // not 5.
  store.setString("text", "5");
  EXPECT_EQ(store.getInt("text", 9), 9);
  EXPECT_EQ(store.getFloat("text", 9.0f), 9.0f);
  store.deleteAll();
  ASSERT_TRUE(store.save());
  EXPECT_FALSE(store.hasKey("missing"));
  EXPECT_FALSE(store.hasUnsavedChanges());
}

TEST_F(KeyValueStoreTest, ReadingAStoreLeavesTheFileUntouched) {
  writeFile(R"({"a": 1})");
  // Closing a store writes pending changes, so the inner block must end before the time is
  // compared. A read that marked the store as changed would show up here.
  const auto before = fs::last_write_time(path_);
  {
    KeyValueStore store(path_);
    EXPECT_EQ(store.getInt("a"), 1);
    EXPECT_EQ(store.getInt("b", 3), 3);
  }
  EXPECT_EQ(fs::last_write_time(path_), before);
  // The text is compared as well, since a quick rewrite could fall within the resolution of the
  // file time.
  EXPECT_EQ(readFile(path_), R"({"a": 1})");
}

// Each block opens a new store, so what it sees comes from the file and not from memory. The
// second delete also has to remove a key that was loaded rather than set in that store.
TEST_F(KeyValueStoreTest, DeleteKeyAndDeleteAllArePersisted) {
  {
    KeyValueStore store(path_);
    store.setInt("a", 1);
    store.setInt("b", 2);
    store.save();
    store.deleteKey("a");
    store.save();
  }
  {
    KeyValueStore store(path_);
    EXPECT_FALSE(store.hasKey("a"));
    EXPECT_TRUE(store.hasKey("b"));
    store.deleteAll();
    store.save();
  }
  EXPECT_EQ(KeyValueStore(path_).size(), 0u);
}

// The temporary store dies at the end of its statement without a call to save(), so the write has
// to come from its destructor.
TEST_F(KeyValueStoreTest, PendingChangesAreSavedWhenTheStoreCloses) {
  { KeyValueStore(path_).setInt("Kick", 1); }
  EXPECT_EQ(KeyValueStore(path_).getInt("Kick"), 1);
}

TEST_F(KeyValueStoreTest, SaveLeavesNoTemporaryFileBehind) {
  KeyValueStore store(path_);
  store.setInt("a", 1);
  ASSERT_TRUE(store.save());
  int files = 0;
  // Counts whatever is in the folder. The store file alone gives 1; a temporary or lock file left
  // beside it would give 2.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(path_.parent_path())) ++files;
  EXPECT_EQ(files, 1);
}

TEST_F(KeyValueStoreTest, CorruptFilesAreReportedKeptAsideAndReplacedByAnEmptyStore) {
  struct Case {
    const char* name;
    const char* text;
    const char* problem;
  };
  // In the first and last case "a" is well formed, yet the store must come up empty: a file that
  // fails to parse is refused as a whole. 1e400 is past the largest double, about 1.8e308.
  const Case cases[] = {
      {"truncated", R"({"a": 1, "b":)", "parse error at line 1"},
      {"not an object", R"([1, 2])", "top level is not an object"},
      {"binary", "\x01\x02garbage", "parse error"},
      {"number beyond a double", R"({"a": 1, "b": 1e400})", "number overflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Start without the last case's ".corrupt" file, or this copy would be given a numbered name
    // and the check on the plain name would read old text.
    fs::remove_all(dir_);
    writeFile(c.text);
    // Loading happens in the constructor, so the capture has to exist before the store to see its
    // errors.
    LogCapture log;
    KeyValueStore store(path_);
    EXPECT_EQ(store.size(), 0u);
    EXPECT_TRUE(log.contains(LogLevel::Error, path_.string()));
    EXPECT_TRUE(log.contains(LogLevel::Error, c.problem));
    fs::path aside = path_;
    aside += ".corrupt";
    // The copy must match the bad file's text exactly, so that its contents can still be recovered
    // by hand.
    EXPECT_EQ(readFile(aside), c.text);
    store.setInt("fresh", 1);
    ASSERT_TRUE(store.save());
    EXPECT_EQ(KeyValueStore(path_).getInt("fresh"), 1);
  }
}

// Opening is enough to set a bad file aside. The first open takes ".corrupt"; the second finds
// that name in use and goes on to ".corrupt.1", so both texts survive.
TEST_F(KeyValueStoreTest, AnEarlierCorruptCopyIsNotOverwritten) {
  LogCapture log;
  writeFile("{first");
  { KeyValueStore store(path_); }
  writeFile("{second");
  { KeyValueStore store(path_); }
  fs::path first = path_, second = path_;
  first += ".corrupt";
  second += ".corrupt.1";
  EXPECT_EQ(readFile(first), "{first");
  EXPECT_EQ(readFile(second), "{second");
}

// A file that parses but holds some unusable entries loses just those entries. Lists and booleans
// have no matching type, and 99999999999 is beyond the largest 32-bit int, 2147483647. The
// original is still copied aside, because the next save would drop those entries from the file.
TEST_F(KeyValueStoreTest, UnsupportedEntriesAreDroppedWithTheirKeyAndTheRestKept) {
  writeFile(R"({"good": 3, "list": [1], "flag": true, "huge": 99999999999, "name": "x"})");
  LogCapture log;
  KeyValueStore store(path_);
  EXPECT_EQ(store.getInt("good"), 3);
  EXPECT_EQ(store.getString("name"), "x");
  EXPECT_FALSE(store.hasKey("list"));
  EXPECT_TRUE(log.contains(LogLevel::Error, "key \"list\""));
  EXPECT_TRUE(log.contains(LogLevel::Error, "key \"flag\""));
  EXPECT_TRUE(log.contains(LogLevel::Error, "key \"huge\""));
  fs::path aside = path_;
  aside += ".corrupt";
  EXPECT_TRUE(fs::exists(aside));
}

TEST_F(KeyValueStoreTest, AFailedSaveKeepsTheValuesAndReportsTheFile) {
  // A directory where the store file should be makes the rename fail.
  fs::create_directories(path_);
  LogCapture log;
  KeyValueStore store(path_);
  store.setInt("a", 1);
  EXPECT_FALSE(store.save());
  // A failed save must not clear the pending mark, or the later retry would have nothing to write.
  EXPECT_TRUE(store.hasUnsavedChanges());
  EXPECT_EQ(store.getInt("a"), 1);
  EXPECT_TRUE(log.contains(LogLevel::Error, path_.string()));
  // With the directory gone, the same store can save what it kept, without the value being set
  // again.
  fs::remove_all(path_);
  EXPECT_TRUE(store.save());
}

// Saving also tidies up after other writers. A name qualifies when it is this store's file name,
// then ".tmp.", then a number; "other.json" fails the first part and "notes" the last.
TEST_F(KeyValueStoreTest, SaveRemovesTempFilesLeftByWritersThatDied) {
  fs::create_directories(path_.parent_path());
  const fs::path folder = path_.parent_path();
  // What a save killed between writing its temp file and renaming it leaves.
  for (const char* name : {"settings.json.tmp.4194000", "settings.json.tmp.1"})
    std::ofstream(folder / name) << R"({"half": )";
  // Not this store's temp files: left alone.
  for (const char* name : {"other.json.tmp.4194000", "settings.json.tmp.notes"})
    std::ofstream(folder / name) << "keep";

  LogCapture log;
  KeyValueStore store(path_);
  store.setInt("a", 1);
  ASSERT_TRUE(store.save());
  EXPECT_FALSE(fs::exists(folder / "settings.json.tmp.4194000"));
  EXPECT_FALSE(fs::exists(folder / "settings.json.tmp.1"));
  EXPECT_TRUE(fs::exists(folder / "other.json.tmp.4194000"));
  EXPECT_TRUE(fs::exists(folder / "settings.json.tmp.notes"));
  // One warning for each of the two files removed, and none for the two left alone.
  EXPECT_EQ(log.count(LogLevel::Warning), 2u);
  EXPECT_EQ(KeyValueStore(path_).getInt("a"), 1);
}

// A save merges this store's own changes into what the file holds by then, instead of writing its
// whole memory over it. The first save leaves shared 2, doomed 1 and first 1; the second adds
// "second" and removes "doomed". Its own copy of "shared" is still 1 but was never set there, so
// the 2 stays.
TEST_F(KeyValueStoreTest, WritersOfOneFileKeepEachOthersKeys) {
  {
    KeyValueStore seed(path_);
    seed.setInt("shared", 1);
    seed.setInt("doomed", 1);
    seed.save();
  }
  // Both load the same file, then change it independently.
  KeyValueStore first(path_);
  KeyValueStore second(path_);
  first.setInt("first", 1);
  first.setInt("shared", 2);
  second.setString("second", "b");
  second.deleteKey("doomed");
  ASSERT_TRUE(first.save());
  ASSERT_TRUE(second.save());

  KeyValueStore reloaded(path_);
  EXPECT_EQ(reloaded.getInt("first"), 1);
  EXPECT_EQ(reloaded.getString("second"), "b");
  EXPECT_EQ(reloaded.getInt("shared"), 2);  // second never changed it
  EXPECT_FALSE(reloaded.hasKey("doomed"));
  // The later writer also holds what the earlier one saved.
  EXPECT_EQ(second.getInt("first"), 1);

  // A store that deleted everything takes the others' keys with it.
  second.deleteAll();
  // Order matters: deleteAll() wipes what came before it, also keys on disk from the other store,
  // while a key set afterwards survives. Hence a size of 1.
  second.setInt("after", 1);
  ASSERT_TRUE(second.save());
  KeyValueStore cleared(path_);
  EXPECT_EQ(cleared.size(), 1u);
  EXPECT_EQ(cleared.getInt("after"), 1);
}

// Both children read, merge and replace the same file at once. Without exclusion between them, one
// could overwrite keys the other saved after its read, and the final count would fall short.
TEST_F(KeyValueStoreTest, TwoProcessesSavingAtOnceKeepAllTheirKeys) {
  constexpr int kWriters = 2;
  constexpr int kSaves = 40;
  { KeyValueStore(path_).setInt("seed", 1); }
  std::vector<pid_t> writers;
  for (int writer = 0; writer < kWriters; ++writer) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      KeyValueStore store(path_);
      bool ok = true;
      for (int i = 0; i < kSaves; ++i) {
        store.setInt("w" + std::to_string(writer) + "." + std::to_string(i), i);
        // save() stands on the left so that it still runs after an earlier failure; the other way
        // round, one failure would skip the remaining writes.
        ok = store.save() && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
    writers.push_back(pid);
  }
  for (pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit code, so WIFEXITED is checked before the code is
    // read.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  KeyValueStore reloaded(path_);
  // One seed key plus 2 writers times 40 saves makes 81.
  EXPECT_EQ(reloaded.size(), static_cast<std::size_t>(1 + kWriters * kSaves));
  for (int writer = 0; writer < kWriters; ++writer)
    for (int i = 0; i < kSaves; ++i)
      EXPECT_EQ(reloaded.getInt("w" + std::to_string(writer) + "." + std::to_string(i), -1), i);
}

// JSON has no form for NaN or infinity, so such a value has to be stopped when it is set; once
// written, it could not be read back as a number.
TEST_F(KeyValueStoreTest, NonFiniteFloatsAreRefusedAtSetAndTheFileStaysReadable) {
  const float cases[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
  for (const float value : cases) {
    SCOPED_TRACE(value);
    fs::remove_all(dir_);
    {
      KeyValueStore store(path_);
      store.setFloat("zorn.settings.volume", 0.5f);
      LogCapture log;
      store.setFloat("zorn.settings.volume", value);
      store.setFloat("fresh", value);
      // Two refused sets give two errors. The first must leave the old 0.5 in place, the second
      // must not create its key.
      EXPECT_EQ(log.count(LogLevel::Error), 2u);
      EXPECT_TRUE(log.contains(LogLevel::Error, "\"fresh\""));
      EXPECT_EQ(store.getFloat("zorn.settings.volume"), 0.5f);
      EXPECT_FALSE(store.hasKey("fresh"));
      ASSERT_TRUE(store.save());
    }
    // A fresh capture around the reload shows that the file loads without a single message.
    LogCapture log;
    KeyValueStore reloaded(path_);
    EXPECT_EQ(reloaded.getFloat("zorn.settings.volume"), 0.5f);
    EXPECT_TRUE(log.entries().empty());
  }
}

TEST(KeyValueStoreInMemory, KeepsValuesWithoutAFile) {
  KeyValueStore store = KeyValueStore::inMemory();
  store.setInt("a", 1);
  // With no file behind it, save() still reports success and clears the pending mark, so callers
  // need no special case.
  EXPECT_TRUE(store.save());
  EXPECT_FALSE(store.hasUnsavedChanges());
  EXPECT_EQ(store.getInt("a"), 1);
  EXPECT_TRUE(store.path().empty());
}

TEST(KeyValueStoreDefaultPath, FollowsTheEnvironment) {
  const char* savedStore = std::getenv("ZORN_STORE");
  const char* savedData = std::getenv("XDG_DATA_HOME");
  // Copied into strings because setenv and unsetenv may invalidate the pointers that getenv
  // returned. Those pointers serve afterwards just to tell whether a variable was set.
  std::string keepStore = savedStore ? savedStore : "";
  std::string keepData = savedData ? savedData : "";

  ::setenv("ZORN_STORE", "/tmp/zorn-x/store.json", 1);
  EXPECT_EQ(KeyValueStore::defaultPath(), fs::path("/tmp/zorn-x/store.json"));
  ::unsetenv("ZORN_STORE");
  ::setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
  // ZORN_STORE names the file itself, while XDG_DATA_HOME names a base folder to which
  // "zorn/settings.json" is added.
  EXPECT_EQ(KeyValueStore::defaultPath(), fs::path("/tmp/xdg/zorn/settings.json"));
  ::unsetenv("XDG_DATA_HOME");
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    EXPECT_EQ(KeyValueStore::defaultPath(), fs::path(home) / ".local/share/zorn/settings.json");
  }

  // Both variables are unset by now, so one that was absent at the start needs no restoring.
  if (savedStore) ::setenv("ZORN_STORE", keepStore.c_str(), 1);
  if (savedData) ::setenv("XDG_DATA_HOME", keepData.c_str(), 1);
}

}  // namespace
}  // namespace zorn::engine
