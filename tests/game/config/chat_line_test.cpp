// A chat line is cut in characters, never inside one, and keeps nothing a
// terminal, a log or the text drawing would read as a command.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/config/ChatLine.h"

namespace zorn::game {
namespace {

struct ChatLineCase {
  const char* name;
  std::string typed;
  std::size_t limit;
  std::optional<std::string> clean;
};

TEST(ChatLine, IsCleanedTrimmedAndCutInCharacters) {
  const std::vector<ChatLineCase> cases{
      {"plain", "hello", 10, "hello"},
      {"cut at the limit", "abcdef", 3, "abc"},
      {"two-byte characters count once", "ééééé", 3, "ééé"},
      {"four-byte characters count once", "😀😀😀", 2, "😀😀"},
      {"blanks around", "   hi there  ", 20, "hi there"},
      {"trailing blank left by the cut", "ab cd", 3, "ab"},
      {"only blanks", "    ", 10, std::nullopt},
      {"empty", "", 10, std::nullopt},
      {"C0 controls and DEL", "a\x1b[2Jb\x7f\n", 10, "a[2Jb"},
      {"C1 control",
       "a\xc2\x9b"
       "b",
       10, "ab"},
      {"broken UTF-8 dropped",
       "a\xc3"
       "b\xe2\x82",
       10, "ab"},
      {"overlong form dropped",
       "a\xc0\xaf"
       "b",
       10, "ab"},
      {"surrogate dropped",
       "a\xed\xa0\x80"
       "b",
       10, "ab"},
  };
  for (const ChatLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CleanChatLine(c.typed, c.limit), c.clean);
  }
  EXPECT_EQ(ChatCharacterCount("aé😀"), 3u);
}

}  // namespace
}  // namespace zorn::game
