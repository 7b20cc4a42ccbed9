// A match refuses to start on broken content: each shipped file read only
// once the clients play, broken in the ways content breaks, gives one named
// error before anything runs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/headless_match.h"
#include "game/config/ks_GameData.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"

namespace zorn::app {
namespace {

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;

const fs::path kShippedContent = fs::path(ZORN_SOURCE_DIR) / "content";

std::string ReadText(const fs::path& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// The document with the value of its first key written as `value`.
std::string WithFirstValue(const std::string& text, const std::string& value) {
  nlohmann::json document = nlohmann::json::parse(text);
  document.begin().value() = "@first@";
  std::string written = document.dump(2);
  written.replace(written.find("\"@first@\""), 9, value);
  return written;
}

TEST(MatchContent, EachBrokenFileGivesOneNamedErrorBeforeTheMatch) {
  const fs::path root =
      fs::temp_directory_path() / ("zorn-" + std::to_string(::getpid()) + "-match-content");
  const char* files[] = {"localization/Localization.json", "localization/German.json",
                         "weapons/models.json", "bots/weapons.json"};
  struct Break {
    const char* name;
    std::string (*apply)(const std::string&);
  };
  const Break breaks[] = {
      {"truncated", [](const std::string& t) { return t.substr(0, t.size() / 2); }},
      {"huge number", [](const std::string& t) { return WithFirstValue(t, "1e400"); }},
      {"deep nesting",
       [](const std::string& t) {
         return WithFirstValue(t, std::string(100000, '[') + std::string(100000, ']'));
       }},
      {"wrong type", [](const std::string& t) { return WithFirstValue(t, "true"); }},
  };
  engine::Resources shipped(kShippedContent);
  const std::shared_ptr<game::ks_GameData> data = game::ks_GameData::Load(shipped);
  ASSERT_NE(data, nullptr);
  {
    LogCapture log;
    EXPECT_EQ(UnusableMatchContent(kShippedContent, *data), "");
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
  }
  for (const char* file : files) {
    for (const Break& b : breaks) {
      SCOPED_TRACE(std::string(file) + ", " + b.name);
      fs::remove_all(root);
      fs::copy(kShippedContent, root, fs::copy_options::recursive);
      std::ofstream(root / file) << b.apply(ReadText(kShippedContent / file));
      LogCapture log;
      EXPECT_NE(UnusableMatchContent(root, *data), "");
      // A broken language is also named as left out of the table.
      const bool language = std::string(file) == "localization/German.json";
      EXPECT_EQ(log.count(LogLevel::Error), language ? 2u : 1u);
      ASSERT_FALSE(log.entries().empty());
      EXPECT_NE(log.entries()[0].message.find(fs::path(file).filename().string()),
                std::string::npos)
          << log.entries()[0].message;
    }
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace zorn::app
