/*
 * Chooses the navigation mesh cache folder from environment variables, the most specific first,
 * without creating it or checking that it exists.
 */
#include "app/navigation_cache.h"

#include <cstdlib>
#include <string>

namespace zorn::app {

std::filesystem::path navigationCacheDirectory() {
  // Unset and empty read alike, so either falls through to the next choice.
  auto variable = [](const char* name) -> std::string {
    const char* value = std::getenv(name);
    return value ? value : "";
  };
  if (std::string dir = variable("ZORN_NAV_CACHE"); !dir.empty()) return dir;
  if (std::string cache = variable("XDG_CACHE_HOME"); !cache.empty())
    return std::filesystem::path(cache) / "zorn" / "navmesh";
  if (std::string home = variable("HOME"); !home.empty())
    return std::filesystem::path(home) / ".cache" / "zorn" / "navmesh";
  return {};
}

}  // namespace zorn::app
