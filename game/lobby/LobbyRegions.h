#pragma once

// The regions the lobby offers: each region's code (what a server announces)
// and its server's address, from the content's "regions" file.

#include <string>
#include <vector>

#include "platform/net/client.h"

namespace zorn::engine {
class Resources;
}

namespace zorn::game {

inline constexpr std::string_view kRegionsResource = "regions";

// The configured regions; empty (with a log line naming the file, the field
// and the problem) when the file is missing or broken.
std::vector<net::Region> LoadRegions(engine::Resources& resources);

}  // namespace zorn::game
