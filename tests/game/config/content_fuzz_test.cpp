// Broken copies of the shipped game data and localization files: the
// loaders never throw or crash, every problem is logged with the file it is
// in, and a copy they refuse is refused with an error. Runs in the sanitizer
// build too.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "game/config/ks_GameData.h"
#include "game/config/ks_Localization.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "tests/platform/json_mutations.h"

namespace zorn::game {
namespace {

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;

// A content folder of copies of some shipped files, one of them broken per try.
class ContentFuzz : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zorn-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Copies `files` (relative to the content folder) and returns their texts.
  std::vector<std::string> Copy(const std::vector<std::string>& files) {
    std::vector<std::string> texts;
    for (const std::string& file : files) {
      texts.push_back(fuzz::fileText(fs::path(ZORN_SOURCE_DIR) / "content" / file));
      Write(file, texts.back());
    }
    return texts;
  }
  void Write(const std::string& file, const std::string& text) {
    fs::create_directories((dir_ / file).parent_path());
    std::ofstream(dir_ / file, std::ios::binary | std::ios::trunc) << text;
  }
  // Every error names the file it is about, in a line of bounded length.
  void ExpectNamedErrors(const LogCapture& log) {
    for (const engine::LogEntry& entry : log.entries()) {
      EXPECT_LE(entry.message.size(), fuzz::kLongestLine);
      if (entry.level == LogLevel::Error) {
        EXPECT_NE(entry.message.find(dir_.string()), std::string::npos) << entry.message;
      }
    }
  }

  fs::path dir_;
};

TEST_F(ContentFuzz, BrokenGameDataFailsWithANamedErrorAndNeverCrashes) {
  const std::string original = Copy({"GameData.json"}).front();
  const auto check = [&](const std::string& text, const std::string& what) {
    SCOPED_TRACE(what);
    Write("GameData.json", text);
    LogCapture log;
    engine::Resources resources(dir_);
    try {
      if (ks_GameData::Load(resources) == nullptr) {
        EXPECT_TRUE(log.contains(LogLevel::Error, "GameData.json")) << "refused without a word";
      }
    } catch (const std::exception& error) {
      ADD_FAILURE() << "threw " << error.what();
    }
    ExpectNamedErrors(log);
  };
  fuzz::forEachSwap(original, 3, 1, check);
  fuzz::forEachRandomCopy(original, 20270104, 150, check);
}

TEST_F(ContentFuzz, BrokenLocalizationFailsWithANamedErrorAndNeverCrashes) {
  const std::vector<std::string> files = {"localization/Localization.json",
                                          "localization/English.json", "localization/German.json"};
  const std::vector<std::string> originals = Copy(files);
  for (std::size_t broken = 0; broken < files.size(); ++broken) {
    const auto check = [&](const std::string& text, const std::string& what) {
      SCOPED_TRACE(files[broken] + ": " + what);
      Write(files[broken], text);
      LogCapture log;
      engine::Resources resources(dir_);
      try {
        if (ks_Localization::Load(resources) == nullptr) {
          EXPECT_GT(log.count(LogLevel::Error), 0u) << "refused without a word";
        }
      } catch (const std::exception& error) {
        ADD_FAILURE() << "threw " << error.what();
      }
      ExpectNamedErrors(log);
    };
    // About forty values of each file, each swapped in turn.
    const std::size_t stride = fuzz::valueStarts(originals[broken]).size() / 40 + 1;
    fuzz::forEachSwap(originals[broken], stride, stride * 7, check);
    fuzz::forEachRandomCopy(originals[broken], 20270105 + static_cast<std::uint32_t>(broken), 60,
                            check);
    Write(files[broken], originals[broken]);
  }
}

}  // namespace
}  // namespace zorn::game
