/*
 * Turns shipped maps or hand-made shapes into navigation meshes for the tests. A map's name passes
 * through loadShippedMap, navigationGeometry and buildMesh, which buildMapMesh chains together.
 * Failures are recorded with EXPECT, since ASSERT cannot be used in functions that return a value.
 */
#pragma once

#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/map/map_loader.h"
#include "platform/map/map_navigation.h"
#include "platform/nav/nav_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zorn::nav::testing {

inline map::MapData loadShippedMap(const std::string& name) {
  map::MapLoadResult loaded = map::loadMap(
      (zorn::engine::Resources::defaultRoot() / "maps" / (std::string(name) + ".json")).string());
  EXPECT_TRUE(loaded.ok()) << loaded.error.message();
  // A failed load gives an empty map, so the missing one is never dereferenced.
  return loaded.ok() ? std::move(*loaded.map) : map::MapData{};
}

// The names of every map file the game ships, sorted.
inline std::vector<std::string> shippedMapNames() {
  std::vector<std::string> names;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(ZORN_SOURCE_DIR) + "/content/maps")) {
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  }
  // directory_iterator promises no order, so sorting keeps the result the same everywhere.
  std::sort(names.begin(), names.end());
  return names;
}

inline std::unique_ptr<NavMesh> buildMesh(const NavGeometry& geometry,
                                          const NavMeshSettings& settings = {}) {
  NavBuildResult built = NavMesh::build(geometry, settings);
  EXPECT_TRUE(built.ok()) << built.error;
  return std::move(built.mesh);
}

inline std::unique_ptr<NavMesh> buildMapMesh(const std::string& name) {
  return buildMesh(map::navigationGeometry(loadShippedMap(name)));
}

// Two 10 x 10 m floors with a 3 m gap between them along x: nothing on the
// west floor can reach the east one.
inline NavGeometry twoIslands() {
  map::MapData islands;
  map::Shape west;
  // A centre at y = -0.5 puts the top of the 1 m slab at y = 0. The west floor spans x = -11.5 to
  // -1.5, the east one 1.5 to 11.5.
  west.position = {-6.5f, -0.5f, 0.0f};
  west.size = {10.0f, 1.0f, 10.0f};
  map::Shape east = west;
  east.position.x = 6.5f;
  islands.shapes = {west, east};
  return map::navigationGeometry(islands);
}

}  // namespace zorn::nav::testing
