// The relay's master-only list is read from the calls' declarations: every
// call declared in game/ is one of the match's calls, so a new call sent by
// the master alone cannot be left off the list.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "game/rules/MatchAuthority.h"

namespace zorn::game {
namespace {

namespace fs = std::filesystem;

// Each declared call's name and who may send it, from the game's sources.
std::map<std::string, std::string> DeclaredCalls() {
  const std::regex declaration(
      R"re(name\s*=\s*"([^"]+)"\s*;\s*static\s+constexpr\s+(?:net::)?CallFrom\s+from\s*=\s*(?:net::)?CallFrom::(\w+))re");
  std::map<std::string, std::string> calls;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(ZORN_SOURCE_DIR) / "game")) {
    if (!entry.is_regular_file() || entry.path().extension() != ".h") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    for (std::sregex_iterator it(source.begin(), source.end(), declaration), end; it != end; ++it)
      calls[(*it)[1]] = (*it)[2];
  }
  return calls;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(MatchAuthority, EveryDeclaredCallIsAMatchCallAndEveryMasterCallIsMasterOnly) {
  const std::map<std::string, std::string> declared = DeclaredCalls();
  ASSERT_GE(declared.size(), std::tuple_size_v<MatchCalls>);  // the scan found them
  std::vector<std::string> known;
  for (const net::CallFrom from :
       {net::CallFrom::Anyone, net::CallFrom::Master, net::CallFrom::Owner, net::CallFrom::Service})
    for (std::string& name : MatchMethodsFrom(from)) known.push_back(std::move(name));
  const std::vector<std::string> masterOnly = MatchMasterOnlyMethods();
  for (const auto& [name, from] : declared) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Contains(known, name)) << "declared in game/ but missing from MatchCalls";
    EXPECT_EQ(Contains(masterOnly, name), from == "Master");
  }
  EXPECT_EQ(known.size(), declared.size());
}

}  // namespace
}  // namespace zorn::game
