#pragma once

// Navigation mesh: built once from walkable triangles, then queried for
// nearest points, random points, paths and straight-line walks on the mesh.
// Units are metres and degrees; Y is up.

#include "platform/engine/math.h"
#include "platform/nav/nav_solid.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace zorn::nav {

using engine::Vector3;

// Area bits for query masks. Polygons built from geometry carry `kWalkableArea`;
// off-mesh links (ladders) carry `kLinkArea`.
inline constexpr std::uint32_t kWalkableArea = 1u << 0;
inline constexpr std::uint32_t kLinkArea = 1u << 1;
inline constexpr std::uint32_t kAllAreas = 0xffffu;

// How the mesh is voxelised. Each field documents its unit and the range that
// validate() accepts.
struct NavMeshSettings {
  float agentRadius = 0.5f;             // [m] clearance from walls. [0, 5]
  float agentHeight = 2.0f;             // [m] headroom needed. (0, 10]
  float maxClimb = 0.4f;                // [m] highest step walked up. [0, agentHeight)
  float maxSlope = 45.0f;               // [deg] steepest walkable ground. [0, 89]
  float cellSize = 0.2f;                // [m] horizontal voxel size. [0.05, 1]
  float cellHeight = 0.1f;              // [m] vertical voxel size. [0.02, 1]
  float minRegionArea = 2.0f;           // [m^2] smaller islands are dropped. [0, 1000]
  float maxEdgeLength = 12.0f;          // [m] longest polygon edge along walls. [0, 100]
  float maxSimplificationError = 1.3f;  // [cells] wall outline tolerance. [0.1, 3]
  float detailSampleDistance = 6.0f;    // [cells] height detail spacing; 0 = none. 0 or [0.9, 32]
  float detailSampleMaxError = 1.0f;    // [cell heights] height detail tolerance. [0, 16]
};

// The first problem found in `settings`, or an empty string when they are usable.
std::string validate(const NavMeshSettings& settings);

// A one-way or two-way jump between two points of the mesh (a ladder, a drop).
struct NavLink {
  Vector3 start;
  Vector3 end;
  float radius = 0.5f;  // [m] how close to `start` an agent must be to take it.
  bool bidirectional = true;
};

// Input triangles: three indices per triangle into `vertices`. A triangle
// (a, b, c) faces along cross(b - a, c - a); one that faces up no steeper than
// maxSlope is walkable, every other one only blocks.
struct NavGeometry {
  std::vector<Vector3> vertices;
  std::vector<int> indices;
  // Optional, one per triangle: non-zero marks a triangle that only blocks,
  // even where it faces up (the top of a crate nobody should stand on).
  std::vector<std::uint8_t> blocking;
  std::vector<NavLink> links;
  // Closed volumes whose inside is never walked: only their tops stay floors.
  std::vector<NavSolid> solids;
};

enum class PathStatus { Complete, Partial, Invalid };

// Straight-path corners from start to end (both included).
struct NavPath {
  PathStatus status = PathStatus::Invalid;
  std::vector<Vector3> corners;
  float length() const;
};

struct NavRaycastHit {
  bool hit = false;        // the walk was blocked by a mesh edge before `to`
  Vector3 position{0.0f};  // where the walk stopped (`to` projected when not blocked)
  Vector3 normal{0.0f};    // wall normal at the hit, zero when not blocked
  float distance = 0.0f;   // [m] horizontal distance walked
};

class NavMesh;

struct NavBuildResult {
  std::unique_ptr<NavMesh> mesh;
  std::string error;  // set when mesh is null
  bool loadedFromCache = false;
  bool ok() const { return mesh != nullptr; }
};

class NavMesh {
 public:
  // Voxelises `geometry` and builds a single-tile mesh.
  static NavBuildResult build(const NavGeometry& geometry, const NavMeshSettings& settings);
  // Like build(), but reuses a mesh stored in `cacheDirectory` under a hash of
  // the geometry and settings, and stores a freshly built one there. A cache
  // file that cannot be read is rebuilt, never trusted.
  static NavBuildResult buildCached(const NavGeometry& geometry, const NavMeshSettings& settings,
                                    const std::filesystem::path& cacheDirectory);
  // Hash of everything that shapes the mesh; the cache key.
  static std::uint64_t contentHash(const NavGeometry& geometry, const NavMeshSettings& settings);

  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  // Nearest mesh point within `maxDistance` of `point` (searched in a box of
  // that half size), or none.
  std::optional<Vector3> samplePosition(const Vector3& point, float maxDistance,
                                        std::uint32_t areaMask = kAllAreas) const;
  // A point of the mesh within `radius` (horizontally) of the mesh point
  // nearest to `center`, spread by area; none when `center` is off the mesh.
  std::optional<Vector3> randomPoint(const Vector3& center, float radius, std::mt19937& random,
                                     std::uint32_t areaMask = kAllAreas) const;
  // Path between the mesh points nearest to `from` and `to`. Partial when `to`
  // cannot be reached (the path ends at the closest reachable point); Invalid
  // with no corners when either end is off the mesh.
  NavPath findPath(const Vector3& from, const Vector3& to,
                   std::uint32_t areaMask = kAllAreas) const;
  // Same, reusing `path`'s storage.
  void findPath(const Vector3& from, const Vector3& to, NavPath& path,
                std::uint32_t areaMask = kAllAreas) const;
  // Walks along the mesh surface from `from` toward `to`; blocked at once
  // (at `from`) when `from` is off the mesh.
  NavRaycastHit raycast(const Vector3& from, const Vector3& to,
                        std::uint32_t areaMask = kAllAreas) const;

  int polygonCount() const;
  Vector3 boundsMin() const;
  Vector3 boundsMax() const;
  const NavMeshSettings& settings() const;

  // Engine-side state; defined in nav_detail.h, for this library only.
  struct Detail;
  Detail& detail() const { return *detail_; }

 private:
  explicit NavMesh(std::unique_ptr<Detail> detail);
  std::unique_ptr<Detail> detail_;
};

}  // namespace zorn::nav
