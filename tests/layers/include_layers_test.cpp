// Layers point down: platform <- game <- app, and inside game each folder
// includes only itself and the folders below it. Third-party engines stay
// behind the platform: no game or app file names a Bullet, ENet or Detour
// header, nor the platform's own headers that wrap them.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorn {
namespace {

namespace fs = std::filesystem;

// The game's folders from the bottom; lobby and controls share a rank and
// may not include each other.
constexpr std::array<std::pair<std::string_view, int>, 11> kGameRanks{{
    {"core", 0},
    {"config", 1},
    {"match", 2},
    {"player", 3},
    {"weapons", 4},
    {"lobby", 5},
    {"controls", 5},
    {"hud", 6},
    {"bots", 7},
    {"rules", 8},
    {"extras", 9},
}};

// These are compared as prefixes of the include path: "bt" catches btBulletDynamicsCommon.h and
// "Detour" catches DetourNavMeshQuery.h. An entry ending in a slash matches only headers inside
// that folder.
constexpr std::array<std::string_view, 7> kThirdPartyEngines{
    "bt", "Bullet", "LinearMath/", "enet/", "Detour", "Recast", "recastnavigation/"};

// Platform headers that include a third-party engine, for their library only.
constexpr std::array<std::string_view, 3> kPlatformPrivate{
    "platform/nav/nav_detail.h", "platform/physics/world_impl.h", "platform/net/enet_host.h"};

// A folder missing from the table yields no rank, which the caller reports as a problem. A new
// game folder therefore needs an entry in the table before its files may include game headers.
std::optional<int> GameRank(std::string_view folder) {
  for (const auto& [name, rank] : kGameRanks)
    if (name == folder) return rank;
  return std::nullopt;
}

// "game/hud/ks_KillFeed.h" -> {"game", "hud"}.
std::pair<std::string, std::string> TopFolders(std::string_view path) {
  const auto first = path.find('/');
  // A path without a slash, such as btBulletDynamicsCommon.h, comes back whole as the first part,
  // with an empty folder.
  if (first == std::string_view::npos) return {std::string(path), ""};
  const auto second = path.find('/', first + 1);
  // For "game/hud/ks_KillFeed.h" the slashes are at 4 and 8, so the folder is the 8 - 4 - 1 = 3
  // characters after the first slash. A file lying directly in game/ gets an empty folder, which
  // has no rank.
  return {std::string(path.substr(0, first)),
          second == std::string_view::npos
              ? ""
              : std::string(path.substr(first + 1, second - first - 1))};
}

// Why `file` (relative to the source root) may not include `target`, or none.
std::optional<std::string> LayerProblem(std::string_view file, std::string_view target) {
  const auto [layer, folder] = TopFolders(file);
  const auto [targetLayer, targetFolder] = TopFolders(target);
  // The platform is settled before the engine checks below, because its own files are the ones
  // that may include Bullet, ENet and Detour.
  if (layer == "platform") {
    if (targetLayer == "game" || targetLayer == "app" || targetLayer == "tests")
      return "the platform includes " + targetLayer + "/";
    return std::nullopt;
  }
  if (layer != "game" && layer != "app") return std::nullopt;
  for (std::string_view engine : kThirdPartyEngines)
    if (target.starts_with(engine)) return "a third-party engine header outside the platform";
  // Unlike the engine prefixes, these must match the whole path, so other headers in the same
  // platform folders stay open to the game.
  for (std::string_view wrapper : kPlatformPrivate)
    if (target == wrapper) return "a header private to its platform library";
  if (targetLayer == "tests") return "the code includes tests/";
  // The app is the top layer, so once engines, private headers and tests are ruled out it may
  // include the rest. This has to come after those checks, or they would not apply to app files.
  if (layer == "app") return std::nullopt;
  if (targetLayer == "app") return "the game includes app/";
  // Platform, standard and library headers such as nlohmann/json.hpp have no rank and end here as
  // allowed.
  if (targetLayer != "game") return std::nullopt;
  const std::optional<int> rank = GameRank(folder);
  if (!rank) return "game/" + folder + " has no place in the layer order";
  const std::optional<int> targetRank = GameRank(targetFolder);
  if (!targetRank) return "game/" + targetFolder + " has no place in the layer order";
  // The comparison is strict, so equal ranks do not pass: lobby and controls are both 5 and are
  // refused in both directions. A folder including itself is let through by name.
  if (folder == targetFolder || *targetRank < *rank) return std::nullopt;
  return "game/" + folder + " includes game/" + targetFolder + ", which is not below it";
}

// Tries the rule on made-up pairs without reading the disk, so a failure here points to the rule
// and not to the source tree.
TEST(IncludeLayers, TheRuleAllowsDownwardIncludesOnly) {
  struct Case {
    const char* file;
    const char* target;
    bool allowed;
  };
  const Case cases[] = {
      {"game/bots/ks_AIMananger.h", "game/match/BotStatistics.h", true},
      {"game/bots/ks_AIMananger.h", "game/bots/BotTemplate.h", true},
      {"game/hud/Scoreboard.cpp", "platform/ui/text.h", true},
      {"game/core/ks_NexoHelper.h", "nlohmann/json.hpp", true},
      {"app/headless_match.cpp", "game/bots/ks_AIMananger.h", true},
      {"platform/physics/world_impl.h", "btBulletDynamicsCommon.h", true},
      {"game/hud/Scoreboard.h", "game/bots/ks_AIMananger.h", false},
      {"game/match/ks_GameManager.cpp", "game/player/ks_PlayerSync.h", false},
      {"game/lobby/ks_WeaponsUI.cpp", "game/controls/TouchControls.h", false},
      {"game/controls/TouchControls.cpp", "game/lobby/ks_WeaponsUI.h", false},
      {"game/extras/RateGame.cpp", "game/config/PropertiesKeys.h", true},
      {"game/extras/RateGame.cpp", "platform/services/feedback.h", true},
      {"game/bots/ks_AIMananger.cpp", "game/extras/RateGame.h", false},
      {"game/hud/Scoreboard.cpp", "game/extras/shop.h", false},
      {"platform/services/house_ads.cpp", "platform/ui/canvas.h", true},
      {"platform/services/analytics.cpp", "game/extras/AnalyticsManager.h", false},
      {"game/store/Ads.cpp", "game/core/ks_EventHandler.h", false},
      {"game/core/ks_UpdateManager.cpp", "app/headless_match.h", false},
      {"platform/engine/world.cpp", "game/core/ks_ManagedBehaviour.h", false},
      {"game/weapons/ks_Bullet.cpp", "btBulletDynamicsCommon.h", false},
      {"app/server_command.cpp", "enet/enet.h", false},
      {"game/bots/ks_AIShooterAgent.cpp", "DetourNavMeshQuery.h", false},
      {"game/bots/ks_AIShooterAgent.cpp", "platform/nav/nav_detail.h", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " -> " + c.target);
    EXPECT_EQ(!LayerProblem(c.file, c.target).has_value(), c.allowed);
  }
}

TEST(IncludeLayers, NoFileOfTheTreeIncludesAFolderAboveItsOwn) {
  const fs::path root = ZORN_SOURCE_DIR;
  // The pattern accepts both quotes and angle brackets and spaces around the hash, and captures
  // the bare path. It is anchored to the start of the line, so an include after // is not matched.
  const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
  std::vector<std::string> problems;
  std::size_t files = 0;
  // The tests folder is not scanned, since tests may include from every layer.
  for (const char* top : {"platform", "game", "app"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const fs::path& path = entry.path();
      if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp"))
        continue;
      ++files;
      // The rule splits on forward slashes, so the path is made relative to the root and put in
      // generic form on every platform.
      const std::string file = path.lexically_relative(root).generic_string();
      std::ifstream in(path);
      std::string line;
      // The counter sits in the loop header, so lines skipped by continue are counted too and the
      // reported number matches the file.
      for (int number = 1; std::getline(in, line); ++number) {
        std::smatch match;
        if (!std::regex_search(line, match, include)) continue;
        if (auto problem = LayerProblem(file, match[1].str()))
          problems.push_back(file + ":" + std::to_string(number) + ": " + *problem);
      }
    }
  }
  // A wrong root or an empty tree would yield no problems and look like a pass; the minimum count
  // rules that out.
  EXPECT_GT(files, 100u) << "the scan missed the tree under " << root;
  // Problems are collected and reported one by one, so a single run lists every bad include.
  for (const std::string& problem : problems) ADD_FAILURE() << problem;
}

}  // namespace
}  // namespace zorn
