/*
 * Checks the helpers that turn JSON values and library errors into short text for messages, and
 * the one that reads a whole number strictly. Tables pair an input with the exact result,
 * including input that is very deep, badly encoded or out of range.
 */
#include "platform/engine/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zorn::engine {
namespace {

using nlohmann::json;

std::string NestedArrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonExcerpt, QuotesABoundedFlatPartOfTheValue) {
  struct Case {
    const char* name;
    json value;
    std::string expected;
  };
  // Long text is cut after 60 characters, counting the opening quote, hence 59 x and no closing
  // quote. Arrays show three elements, and containers inside the value shrink to dots, so 100000
  // levels still give a few characters.
  const Case cases[] = {
      {"number", json::parse("3.5"), "3.5"},
      {"text", "Laser", "\"Laser\""},
      {"long text", std::string(500, 'x'), "\"" + std::string(59, 'x') + "..."},
      {"empty array", json::array(), "[]"},
      {"flat array", json::parse("[1, 2]"), "[1, 2]"},
      {"long array", json::parse("[1, 2, 3, 4, 5]"), "[1, 2, 3, ...]"},
      {"nested", json::parse(R"([[1], {"a": 1}, "b"])"), "[[...], {...}, \"b\"]"},
      {"object", json::parse(R"({"a": [1], "b": 2})"), "{\"a\": [...], \"b\": 2}"},
      {"deep", json::parse(NestedArrays(100000)), "[[...]]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(jsonExcerpt(c.value), c.expected);
  }
}

TEST(JsonExcerpt, InvalidTextIsQuotedNotThrown) {
  // These bytes are not valid UTF-8, on which the library's dump throws by default.
  EXPECT_NO_THROW(jsonExcerpt(json(std::string("\xff\xfe"))));
}

TEST(JsonWholeNumber, AcceptsWholesWithOrWithoutAPoint) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> expected;
  };
  // 18446744073709551615 is whole but above the largest signed 64-bit value, so it gives nothing,
  // while the smallest one is accepted.
  const Case cases[] = {
      {"3", 3},
      {"3.0", 3},
      {"-7.0", -7},
      {"1e3", 1000},
      {"-0.0", 0},
      {"3.5", {}},
      {"\"3\"", {}},
      {"true", {}},
      {"1e300", {}},
      {"18446744073709551615", {}},
      {"-9223372036854775808", INT64_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(jsonWholeNumber(json::parse(c.text)), c.expected);
  }
}

TEST(JsonErrorText, DropsTheLibrarysTag) {
  try {
    [[maybe_unused]] const json parsed = json::parse("[1e400]");
    FAIL() << "1e400 parsed";
  } catch (const json::exception& error) {
    EXPECT_EQ(jsonErrorText(error), "number overflow parsing '1e400'");
  }
}

}  // namespace
}  // namespace zorn::engine
