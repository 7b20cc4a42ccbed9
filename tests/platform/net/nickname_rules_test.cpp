/*
 * Puts each nickname through the rule twice: nicknameProblem is asked directly, then a server gets
 * the same name in a Hello and must agree. A refusal closes the connection with the reason and
 * brings no Welcome.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/net/text_rules.h"
#include "tests/platform/net/net_harness.h"

namespace zorn::net {
namespace {

using testing::Harness;
using testing::RawClient;

TEST(NicknameRules, TheServerTakesPlainNamesAndRefusesMarkupSeparatorsAndLongOnes) {
  struct Case {
    std::string nickname;
    std::string refusal;  // empty: taken
  } cases[] = {
      {"Ada", ""},
      {"Ünal (2)", ""},
      {std::string(32, 'x'), ""},
      {"", ""},  // no name yet: the lobby names the player before a room
      {std::string(33, 'x'), "nickname of 33 characters (limit 32)"},
      {"<color=red>Boss</color>", "markup in nickname"},
      {"[Admin] Eve", "markup in nickname"},
      {"{0}", "markup in nickname"},
      {"eve:ada", "':' or '/' in nickname"},
      {"a/b", "':' or '/' in nickname"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nickname);
    EXPECT_EQ(nicknameProblem(c.nickname), c.refusal);
    // A new server per name, so no earlier connection affects the result.
    Harness h;
    RawClient& raw = h.addRaw();
    // Lets the connection come up before the Hello goes out.
    h.run(0.1);
    raw.send(Hello{protocolVersion, "1.0", c.nickname, "id"});
    h.run(0.2);
    if (c.refusal.empty()) {
      EXPECT_FALSE(raw.closed) << raw.closedReason;
      EXPECT_NE(raw.last<Welcome>(), nullptr);
    } else {
      // For 33 letters this reads "nickname refused: nickname of 33 characters (limit 32)".
      EXPECT_EQ(raw.closedReason, "nickname refused: " + c.refusal);
      EXPECT_EQ(raw.last<Welcome>(), nullptr);
    }
  }
}

}  // namespace
}  // namespace zorn::net
