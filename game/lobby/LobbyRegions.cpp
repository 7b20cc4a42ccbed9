/*
 * Turns the regions resource into a list of net::Region. LoadRegions reads the JSON into
 * RegionEntry values, whose fields ReadContent checks, and builds the list only if the reader
 * reported no failure.
 */
#include "game/lobby/LobbyRegions.h"

#include <nlohmann/json.hpp>

#include "game/config/ContentReader.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/net/enet_settings.h"

namespace zorn::game {

namespace {

struct RegionEntry {
  std::string Code;
  std::string Address;
};

void ReadContent(ContentReader& r, const nlohmann::json& j, RegionEntry& region) {
  if (!r.Object(j, {r.Bind("Code", region.Code), r.Bind("Address", region.Address)})) return;
  r.Check(!region.Code.empty(), "Code", "must not be empty");
  // Needed only for the parse check; the address itself is kept as text.
  net::Endpoint endpoint;
  std::string error;
  // Numeric only: a region's address is never looked up by name.
  r.Check(net::parseEndpoint(region.Address, endpoint, error), "Address",
          "must be a numeric IPv4 address and port");
}

}  // namespace

std::vector<net::Region> LoadRegions(engine::Resources& resources) {
  const std::shared_ptr<const engine::JsonResource> file = resources.loadJson(kRegionsResource);
  if (file == nullptr) {
    engine::Log::error("The regions file \"{}\" did not load", kRegionsResource);
    return {};
  }
  ContentReader reader(file->path.filename().string());
  std::vector<RegionEntry> entries;
  reader.Object(file->json, {reader.Bind("Regions", entries)});
  // One bad entry empties the whole list, so callers never get just a part of the configured
  // regions.
  if (reader.failed()) return {};
  std::vector<net::Region> regions;
  for (RegionEntry& entry : entries)
    regions.push_back({std::move(entry.Code), std::move(entry.Address)});
  return regions;
}

}  // namespace zorn::game
