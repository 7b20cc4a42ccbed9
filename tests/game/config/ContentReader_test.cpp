/*
 * Feeds small JSON objects to a ContentReader and checks the values it stores and the errors it
 * logs. Object() matches the fields of the JSON with a list of handlers, made by Bind for plain
 * variables or written as lambdas for other cases. A bad field is logged once with file name and
 * path, and failed() then reports true. Each case uses a new reader and a new log capture, since
 * both gather state.
 */
#include "game/config/ContentReader.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine/log.h"

namespace zorn::game {
namespace {

using engine::LogCapture;
using engine::LogLevel;
using nlohmann::json;

// Leaves out 1 on purpose of the cases below: a number between two members must be refused, not
// just one beyond the last.
enum class TestKind { Zero = 0, Two = 2 };

TEST(ContentReader, WholeNumbersAreReadWithOrWithoutAPoint) {
  struct Case {
    const char* text;
    int expected;         // when `problem` is empty
    const char* problem;  // else what the one error line says
  };
  // 1e2 has an exponent but is the whole number 100, so it is accepted. 3e9 is whole too but
  // exceeds a 32-bit int, and 1e300 exceeds every built-in integer type, so the range has to be
  // checked before converting.
  const Case cases[] = {
      {"3", 3, ""},
      {"3.0", 3, ""},
      {"-2.0", -2, ""},
      {"1e2", 100, ""},
      {"3.5", 0, "f.json: /Count: expected a whole number, found 3.5"},
      {"\"3\"", 0, "f.json: /Count: expected a whole number, found string"},
      {"3e9", 0, "f.json: /Count: number out of range"},
      {"1e300", 0, "f.json: /Count: number out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LogCapture log;
    ContentReader r{"f.json"};
    int count = 0;
    r.Object(json::parse(std::string(R"({"Count": )") + c.text + "}"), {r.Bind("Count", count)});
    if (*c.problem == '\0') {
      EXPECT_FALSE(r.failed());
      EXPECT_EQ(count, c.expected);
      EXPECT_TRUE(log.entries().empty());
    } else {
      EXPECT_TRUE(r.failed());
      // Exactly one error: a bad value must not be reported a second time on the way out of
      // Object().
      ASSERT_EQ(log.count(LogLevel::Error), 1u);
      EXPECT_EQ(log.entries()[0].message, c.problem);
    }
  }
}

TEST(ContentReader, EnumerationsTakeWholeNumbersAndQuoteABoundedExcerpt) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    std::string problem;
  };
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  // The excerpt is cut at 60 characters: for the long text that is the opening quote and 59 x,
  // followed by the dots. Nested arrays are shortened after two levels, so the message stays small
  // at a depth of 200000.
  const Case cases[] = {
      {"name", "\"Two\"", true, ""},
      {"number with a point", "2.0", true, ""},
      {"fraction", "2.5", false, "f.json: /TestKind: expected a whole number, found 2.5"},
      {"unknown number", "1", false, "f.json: /TestKind: expected one of Zero, Two, found 1"},
      {"deep nesting", deep, false, "f.json: /TestKind: expected one of Zero, Two, found [[...]]"},
      {"long text", "\"" + std::string(100000, 'x') + "\"", false,
       "f.json: /TestKind: expected one of Zero, Two, found \"" + std::string(59, 'x') + "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    ContentReader r{"f.json"};
    // Starts at Zero while the good cases expect Two, so a value that was never written cannot
    // pass.
    TestKind kind = TestKind::Zero;
    r.Object(json::parse(R"({"TestKind": )" + c.text + "}"),
             {{"TestKind", [&](const json& value) {
                 r.ReadEnum(value, kind, {{TestKind::Zero, "Zero"}, {TestKind::Two, "Two"}});
               }}});
    EXPECT_EQ(r.failed(), !c.ok);
    if (c.ok) {
      EXPECT_EQ(kind, TestKind::Two);
    } else {
      ASSERT_EQ(log.count(LogLevel::Error), 1u);
      EXPECT_EQ(log.entries()[0].message, c.problem);
    }
  }
}

// get<std::string>() on the number 5 throws inside the handler. Object() has to catch that at the
// field, log it under the field's path and go on with the next one; otherwise the exception would
// end the whole read.
TEST(ContentReader, ALibraryErrorInAFieldIsThatFieldsProblem) {
  LogCapture log;
  ContentReader r{"f.json"};
  std::string name;
  int other = 0;
  r.Object(json::parse(R"({"Odd": 5, "Other": 1})"),
           {{"Odd", [&](const json& value) { name = value.get<std::string>(); }},
            r.Bind("Other", other)});
  EXPECT_TRUE(r.failed());
  EXPECT_EQ(other, 1);  // the rest is still read and checked
  ASSERT_EQ(log.count(LogLevel::Error), 1u);
  // The JSON library starts its messages with a bracketed exception id; the expected text has the
  // path followed directly by the description, without that id.
  EXPECT_TRUE(log.contains(LogLevel::Error, "f.json: /Odd: type must be string"));
}

}  // namespace
}  // namespace zorn::game
