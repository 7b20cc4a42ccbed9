// Broken copies of a store file: opening one never throws or crashes,
// every problem is logged with the file, a refused file is kept aside byte
// for byte, and the store goes on saving. Runs in the sanitizer build too.

#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "tests/platform/json_mutations.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zorn::engine {
namespace {

namespace fs = std::filesystem;

// Whether a file beside `path` named like a kept corrupt copy holds `text`.
bool keptAside(const fs::path& path, const std::string& text) {
  for (const auto& entry : fs::directory_iterator(path.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(path.filename().string() + ".corrupt") &&
        fuzz::fileText(entry.path()) == text)
      return true;
  }
  return false;
}

TEST(KeyValueStoreFuzz, BrokenStoreFilesAreReportedKeptAsideAndNeverCrash) {
  const fs::path dir =
      fs::temp_directory_path() / ("zorn-" + std::to_string(::getpid()) + "-kvs-fuzz");
  const fs::path path = dir / "settings.json";
  fs::remove_all(dir);
  std::string original;
  {
    KeyValueStore store(path);
    store.setInt("zorn.settings.quality", 2);
    store.setFloat("zorn.weapon.fov", 62.5f);
    store.setString("zorn.game.username", "Player 7");
    store.setString("zorn.lobby.region", "eu");
    store.setInt("zorn.coins.player7", 1250);
    ASSERT_TRUE(store.save());
    original = fuzz::fileText(path);
  }
  const auto check = [&](const std::string& text, const std::string& what) {
    SCOPED_TRACE(what);
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(path, std::ios::binary) << text;
    LogCapture log;
    try {
      KeyValueStore store(path);
      const bool refused = log.count(LogLevel::Error) > 0;
      for (const LogEntry& entry : log.entries()) {
        EXPECT_NE(entry.message.find(path.string()), std::string::npos) << entry.message;
        EXPECT_LE(entry.message.size(), fuzz::kLongestLine);
      }
      if (!refused) return;
      EXPECT_TRUE(keptAside(path, text)) << "the refused file is lost";
      // A fresh store replaces it.
      store.setInt("fresh", 1);
      ASSERT_TRUE(store.save());
      EXPECT_EQ(KeyValueStore(path).getInt("fresh"), 1);
    } catch (const std::exception& error) {
      ADD_FAILURE() << "threw " << error.what();
    }
  };
  fuzz::forEachSwap(original, 1, 1, check);
  fuzz::forEachRandomCopy(original, 20270103, 200, check);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zorn::engine
