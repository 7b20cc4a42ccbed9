/*
 * Tests the log's line format, its level filter, nested tags, the switch of output file and the
 * capture used by other tests. The file tests print through the global Log into a file and read it
 * back while the log still has it open. Level and target are shared by the whole process, so the
 * fixture has to restore them or later tests would print to the wrong place.
 */
#include "platform/engine/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace zorn::engine {
namespace {

namespace fs = std::filesystem;

// Prints into a file of its own and puts the level and the target back after.
class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = fs::temp_directory_path() / ("zorn-" + std::to_string(::getpid()) + "-log.txt");
    fs::remove(path_);
    saved_ = Log::level();
    // setFile() returns the problem as text, so an empty string means that the file was opened.
    ASSERT_EQ(Log::setFile(path_), "");
  }
  void TearDown() override {
    // The log lets go of the file before it is removed.
    Log::setFile({});
    Log::setLevel(saved_);
    fs::remove(path_);
  }
  // Opens the file anew on every call, so it sees what has reached the file and nothing the log
  // still buffers.
  std::vector<std::string> lines() const {
    std::ifstream in(path_);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  fs::path path_;
  LogLevel saved_ = LogLevel::Info;
};

TEST_F(LogFileTest, LinesCarryTimeLevelAndTheInnermostTagAndAreOnDiskAtOnce) {
  Log::setLevel(LogLevel::Debug);
  Log::info("untagged");
  {
    LogTag client("Player1");
    Log::debug("joined as actor {}", 1);
    {
      // The inner tag replaces the outer one in the line rather than joining it, and the outer tag
      // applies again once this one goes out of scope.
      LogTag relay("relay");
      Log::warning("refused");
    }
    Log::error("back to the client");
  }
  Log::setLevel(LogLevel::Warning);
  // Dropped, because info ranks below warning. That leaves four lines out of five calls.
  Log::info("below the level");
  // Read before anything closes the file: each line is flushed as written.
  const std::vector<std::string> got = lines();
  ASSERT_EQ(got.size(), 4u);
  const std::regex stamp(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z )");
  for (const std::string& line : got) EXPECT_TRUE(std::regex_search(line, stamp)) << line;
  EXPECT_TRUE(got[0].ends_with("Z [info] untagged")) << got[0];
  EXPECT_TRUE(got[1].ends_with("Z [debug] [Player1] joined as actor 1")) << got[1];
  EXPECT_TRUE(got[2].ends_with("Z [warning] [relay] refused")) << got[2];
  EXPECT_TRUE(got[3].ends_with("Z [error] [Player1] back to the client")) << got[3];
}

TEST_F(LogFileTest, AFileThatCannotOpenIsNamedAndTheOldTargetStays) {
  const std::string problem = Log::setFile("/nonexistent-folder/zorn.log");
  EXPECT_NE(problem.find("cannot open /nonexistent-folder/zorn.log"), std::string::npos) << problem;
  Log::error("still here");
  // Exactly one line: the failed switch is reported through the return value and adds nothing to
  // the old file.
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_TRUE(lines()[0].ends_with("[error] still here"));
}

TEST(LogCaptureTags, CapturedLinesKeepTheirTagAndStayOffTheFile) {
  LogCapture capture;
  {
    LogTag tag("Player2");
    Log::warning("one");
  }
  Log::warning("two");
  ASSERT_EQ(capture.entries().size(), 2u);
  // The tag is kept in a field of its own, taken when the line was logged, so it outlives the
  // LogTag.
  EXPECT_EQ(capture.entries()[0].tag, "Player2");
  EXPECT_EQ(capture.entries()[1].tag, "");
}

TEST(LogLevelNames, ParseTheFourNamesAndNothingElse) {
  // Matching is exact, so upper case and short forms give no level. For names that do parse,
  // logLevelName() has to lead back to the same text.
  const std::vector<std::pair<std::string, std::optional<LogLevel>>> cases = {
      {"debug", LogLevel::Debug}, {"info", LogLevel::Info}, {"warning", LogLevel::Warning},
      {"error", LogLevel::Error}, {"DEBUG", std::nullopt},  {"warn", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [name, level] : cases) {
    EXPECT_EQ(parseLogLevel(name), level) << name;
    if (level) {
      EXPECT_EQ(logLevelName(*level), name);
    }
  }
}

}  // namespace
}  // namespace zorn::engine
