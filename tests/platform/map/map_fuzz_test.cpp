// Broken copies of every shipped map: the loader never throws or crashes,
// and a copy it refuses gets one error naming the file, the field and the
// problem. Runs in the sanitizer build too.

#include "platform/engine/log.h"
#include "platform/map/map_loader.h"
#include "tests/platform/json_mutations.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zorn::map {
namespace {

namespace fs = std::filesystem;

// Loads one copy: refused with one named error, or read; false when refused.
bool LoadsOrNamesTheProblem(const std::string& text, const std::string& file,
                            const std::string& what) {
  SCOPED_TRACE(file + ": " + what);
  engine::LogCapture log;
  MapLoadResult result;
  try {
    result = parseMap(text, file);
  } catch (const std::exception& error) {
    ADD_FAILURE() << "threw " << error.what();
    return false;
  }
  if (result.ok()) {
    EXPECT_TRUE(log.entries().empty());
    return true;
  }
  EXPECT_EQ(result.error.file, file);
  EXPECT_FALSE(result.error.problem.empty());
  EXPECT_EQ(log.entries().size(), 1u);
  EXPECT_TRUE(log.contains(engine::LogLevel::Error, result.error.message()));
  EXPECT_LE(result.error.message().size(), fuzz::kLongestLine);
  return false;
}

TEST(MapFuzz, BrokenCopiesOfEveryShippedMapFailWithANamedErrorAndNeverCrash) {
  int refused = 0;
  int copies = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(ZORN_SOURCE_DIR) / "content/maps")) {
    if (entry.path().extension() != ".json") continue;
    const std::string original = fuzz::fileText(entry.path());
    const std::string file = "broken-" + entry.path().filename().string();
    const auto check = [&](const std::string& text, const std::string& what) {
      ++copies;
      if (!LoadsOrNamesTheProblem(text, file, what)) ++refused;
    };
    // About sixty values of each map, each swapped in turn.
    const std::size_t stride = fuzz::valueStarts(original).size() / 60 + 1;
    fuzz::forEachSwap(original, stride, stride * 7, check);
    fuzz::forEachRandomCopy(original, 20270102, 100, check);
  }
  EXPECT_GT(refused, copies / 2);  // the edits reach the loader's checks
}

}  // namespace
}  // namespace zorn::map
