/*
 * Checks two separate helpers: the rich text parser, through a table of labels and the runs they
 * should give, and the PNG code, through a round trip on disk followed by failing calls.
 */
#include "platform/render/gl/rich_text.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "platform/render/gl/png_image.h"

namespace zorn::render {
namespace {

using engine::Color;

// What one run should hold, in the order the table's braces fill it. newLine marks a run that
// starts a new line, so in the "lines" case it is set on "two" and not on "one".
struct Expected {
  std::string text;
  Color color;
  bool bold;
  int size;
  bool newLine;
};

struct Case {
  const char* name;
  const char* input;
  std::vector<Expected> runs;
};

// White and 14 are the base style passed to the parser, and runs fall back to it outside tags.
// Tags that cannot be understood stay in the text as typed, while a stray closing tag is dropped.
TEST(RichText, TagsSplitTheLabelIntoStyledRuns) {
  const Color white = Color::white();
  const Color red{1.0f, 0.0f, 0.0f, 1.0f};
  const std::vector<Case> cases = {
      {"plain", "100/100", {{"100/100", white, false, 14, false}}},
      {"bold then plain",
       "<b>NAME:</b> 3",
       {{"NAME:", white, true, 14, false}, {" 3", white, false, 14, false}}},
      {"nested colour and size",
       "a<color=#FF0000FF>b<size=20>c</size></color>",
       {{"a", white, false, 14, false},
        {"b", red, false, 14, false},
        {"c", red, false, 20, false}}},
      {"named colour", "<color=red>x</color>", {{"x", red, false, 14, false}}},
      {"unknown tags stay text", "<3 <sprite=1>", {{"<3 <sprite=1>", white, false, 14, false}}},
      {"a broken colour stays text", "<color=#12>x", {{"<color=#12>x", white, false, 14, false}}},
      {"a closing tag too many is harmless", "</b>x", {{"x", white, false, 14, false}}},
      {"lines", "one\ntwo", {{"one", white, false, 14, false}, {"two", white, false, 14, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TextRun> runs = parseRichText(c.input, white, 14);
    // Stops before the loop could index past the shorter list.
    ASSERT_EQ(runs.size(), c.runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].text, c.runs[i].text);
      EXPECT_EQ(runs[i].color, c.runs[i].color);
      EXPECT_EQ(runs[i].bold, c.runs[i].bold);
      EXPECT_EQ(runs[i].size, c.runs[i].size);
      EXPECT_EQ(runs[i].newLine, c.runs[i].newLine);
    }
  }
}

TEST(PngImage, WrittenPixelsReadBackAndAFailedWriteLeavesNoFile) {
  // The process id keeps test processes running side by side out of each other's files.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zorn-png-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  RgbaImage image{3, 2, {}};
  // The 24 bytes run from 0 to 230 without wrapping and all differ, so swapped channels or rows
  // would show. Unequal width and height likewise expose a mix-up of the two.
  for (int i = 0; i < 3 * 2 * 4; ++i) image.pixels.push_back(static_cast<std::uint8_t>(i * 10));
  ASSERT_EQ(writePng(dir / "shot.png", image), "");
  std::string error;
  const RgbaImage read = readPng(dir / "shot.png", error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(read.width, 3);
  EXPECT_EQ(read.height, 2);
  EXPECT_EQ(read.pixels, image.pixels);

  EXPECT_NE(writePng(dir / "missing" / "shot.png", image), "");
  // The failed write must not have created the absent parent directory either.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  EXPECT_NE(writePng(dir / "empty.png", RgbaImage{}), "");
  readPng(dir / "nothing.png", error);
  EXPECT_NE(error, "");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zorn::render
