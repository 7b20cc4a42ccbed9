/*
 * Builds navigation meshes from triangles, closed solids and links with Recast, and answers point,
 * path and ray queries on them with Detour. Settings are validated first; the geometry is then
 * voxelised into one block of Detour tile data, which is wrapped in a mesh and a query object that
 * NavMesh owns from then on. A cached build takes that block from disk when a usable file for the
 * same inputs exists, and otherwise builds and writes it. Queries snap their start onto the mesh
 * and read polygon reference 0 as nothing found. Path and ray queries are const but write to
 * shared scratch buffers, so two of them must not overlap.
 */
#include "platform/nav/nav_mesh.h"

#include <unistd.h>

#include "platform/engine/log.h"
#include "platform/nav/nav_detail.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <fmt/format.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>

namespace zorn::nav {

namespace {

// The free function is a template argument, so the deleter holds no state and every early return
// in the build releases its Recast objects.
template <typename T, void (*Free)(T*)>
struct RecastFree {
  void operator()(T* p) const { Free(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, RecastFree<rcHeightfield, rcFreeHeightField>>;
using CompactHeightfield =
    std::unique_ptr<rcCompactHeightfield,
                    RecastFree<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContourSet = std::unique_ptr<rcContourSet, RecastFree<rcContourSet, rcFreeContourSet>>;
using PolyMesh = std::unique_ptr<rcPolyMesh, RecastFree<rcPolyMesh, rcFreePolyMesh>>;
using PolyMeshDetail =
    std::unique_ptr<rcPolyMeshDetail, RecastFree<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

// Tile data allocated by Detour; freed unless handed to a dtNavMesh.
struct TileData {
  unsigned char* data = nullptr;
  int size = 0;
  TileData() = default;
  TileData(const TileData&) = delete;
  TileData& operator=(const TileData&) = delete;
  // The block must come from Detour's allocator, because dtFree releases it. After release() the
  // pointer is null and dtFree does nothing.
  ~TileData() { dtFree(data); }
  unsigned char* release() { return std::exchange(data, nullptr); }
};

// Area ids select a travel cost in a query filter. Whether a query may enter a polygon is decided
// by its flags instead, which are set separately from these ids.
constexpr unsigned char kWalkablePolyArea = 0;
constexpr unsigned char kLinkPolyArea = 1;
constexpr std::uint32_t kCacheMagic = 0x5a4e4156;  // "ZNAV"
// Raise this when the file layout or the way meshes are built changes. It is both mixed into the
// content hash and stored in the file header, so files of another version are not used.
constexpr std::uint32_t kCacheVersion = 1;

struct Range {
  const char* name;
  float value;
  float lo;
  float hi;
};

NavBuildResult failure(std::string message) {
  NavBuildResult result;
  result.error = std::move(message);
  return result;
}

// Relies on x, y and z lying next to each other as floats; Detour and Recast read and, through
// &v.x, write three floats from this address.
const float* raw(const Vector3& v) {
  return &v.x;
}
Vector3 vec(const float* p) {
  return {p[0], p[1], p[2]};
}

// Fills every solid's inside up to its top, so that no floor is left inside
// it (the ground under a closed box, the space under a ramp). The filling
// span merges with the top's own span and keeps its area, so the top stays
// as walkable as its triangles made it.
bool fillSolids(rcContext& context, const std::vector<NavSolid>& solids, const rcConfig& config,
                rcHeightfield& field) {
  // Clamped as floats first: a far bound must not overflow the conversion.
  const auto index = [](float at, float limit) {
    return static_cast<int>(std::clamp(at, 0.0f, limit));
  };
  // Bounds outside the grid clamp to the edge cells instead of indexing past it. With bmin 0 and a
  // cell size of 0.25, x = 1.1 gives 4.4 and so cell 4.
  const auto cellX = [&](float x) {
    return index(std::floor((x - config.bmin[0]) / config.cs), config.width - 1.0f);
  };
  const auto cellZ = [&](float z) {
    return index(std::floor((z - config.bmin[2]) / config.cs), config.height - 1.0f);
  };
  // The highest voxel a span may reach: the grid's own height, or what Recast's span bit field can
  // hold if that is less.
  const float topVoxel = std::min(std::ceil((config.bmax[1] - config.bmin[1]) / config.ch),
                                  static_cast<float>(RC_SPAN_MAX_HEIGHT));
  const auto voxel = [&](float y) { return (y - config.bmin[1]) / config.ch; };
  for (const NavSolid& solid : solids) {
    // The bounds only narrow the search. Whether a cell is filled is decided by the solid's
    // vertical extent at the cell's centre, hence the half cell added to x and z.
    for (int z = cellZ(solid.boundsMin.z); z <= cellZ(solid.boundsMax.z); ++z) {
      for (int x = cellX(solid.boundsMin.x); x <= cellX(solid.boundsMax.x); ++x) {
        const auto column =
            solid.columnAt(config.bmin[0] + (static_cast<float>(x) + 0.5f) * config.cs,
                           config.bmin[2] + (static_cast<float>(z) + 0.5f) * config.cs);
        // Skips cells whose centre the solid does not cover, and columns that end below the grid's
        // floor, which would otherwise be clamped up into its lowest voxel.
        if (!column || (*column)[1] < config.bmin[1]) continue;
        const int low = index(std::floor(voxel((*column)[0])), topVoxel - 1.0f);
        // The bottom rounds down and the top rounds up, and a span is at least one voxel tall.
        // With a grid floor of 0 and a cell height of 0.25, a column from 0.3 to 1.1 gives 1.2 and
        // 4.4, so the span runs from 1 to 5.
        const int high = std::max(index(std::ceil(voxel((*column)[1])), topVoxel), low + 1);
        // RC_NULL_AREA is the lowest area value. When two merging spans have tops within
        // walkableClimb of each other, Recast keeps the higher area, which is how a walkable top
        // survives the filling.
        if (!rcAddSpan(&context, field, x, z, static_cast<unsigned short>(low),
                       static_cast<unsigned short>(high), RC_NULL_AREA, config.walkableClimb)) {
          return false;
        }
      }
    }
  }
  return true;
}

// Voxelises the geometry into Detour tile data.
std::string buildTileData(const NavGeometry& geometry, const NavMeshSettings& s, TileData& out) {
  // Returns an empty string on success and the problem otherwise. The checks come first because
  // Recast indexes the arrays without testing them. A non-zero triangle count with every index in
  // range also proves that there is a vertex, which the front() call further down needs.
  const int vertexCount = static_cast<int>(geometry.vertices.size());
  const int triangleCount = static_cast<int>(geometry.indices.size() / 3);
  if (triangleCount == 0) return "no triangles";
  if (geometry.indices.size() % 3 != 0) return "index count is not a multiple of three";
  if (!geometry.blocking.empty() &&
      geometry.blocking.size() != static_cast<std::size_t>(triangleCount)) {
    return "blocking flags do not match the triangle count";
  }
  // A negative index has to be refused as well, since indices are signed.
  for (int index : geometry.indices) {
    if (index < 0 || index >= vertexCount)
      return fmt::format("vertex index {} out of range", index);
  }
  for (const Vector3& v : geometry.vertices) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
      return "vertex is not finite";
    }
  }
  for (const NavSolid& solid : geometry.solids) {
    const auto finite = [](const auto& v) {
      return !glm::any(glm::isnan(v)) && !glm::any(glm::isinf(v));
    };
    if (!finite(solid.boundsMin) || !finite(solid.boundsMax) ||
        !std::all_of(solid.planes.begin(), solid.planes.end(), finite)) {
      return "solid is not finite";
    }
  }

  rcConfig config{};
  config.cs = s.cellSize;
  config.ch = s.cellHeight;
  config.walkableSlopeAngle = s.maxSlope;
  // Lengths become voxel counts, rounded to the cautious side: height and radius up, climb down.
  // With a cell height of 0.25, an agent 1.9 tall needs 8 voxels of headroom, and a climb of 0.4
  // allows 1 voxel. The divisions depend on validate() having refused cell sizes near zero.
  config.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
  config.walkableClimb = static_cast<int>(std::floor(s.maxClimb / s.cellHeight));
  config.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
  config.maxEdgeLen = static_cast<int>(s.maxEdgeLength / s.cellSize);
  config.maxSimplificationError = s.maxSimplificationError;
  // Region sizes are given in square metres but counted in cells. With a cell size of 0.25, an
  // area of 2 becomes 2 / 0.0625 = 32 cells, and the fixed merge area of 20 becomes 320.
  config.minRegionArea = static_cast<int>(s.minRegionArea / (s.cellSize * s.cellSize));
  config.mergeRegionArea = static_cast<int>(20.0f / (s.cellSize * s.cellSize));
  config.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  // Recast accepts a sample distance of 0, which turns height sampling off, or one of at least 0.9
  // cells, so smaller settings count as 0.
  config.detailSampleDist =
      s.detailSampleDistance < 0.9f ? 0.0f : s.cellSize * s.detailSampleDistance;
  config.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;

  const float* verts = raw(geometry.vertices.front());
  rcCalcBounds(verts, vertexCount, config.bmin, config.bmax);
  rcCalcGridSize(config.bmin, config.bmax, config.cs, &config.width, &config.height);
  // The grid size is rounded to whole cells, so a lone wall along an axis, or geometry narrower
  // than half a cell, ends up with a width or height of 0.
  if (config.width <= 0 || config.height <= 0) return "geometry has no horizontal extent";
  // The product is taken in 64 bits, as two large int sizes could overflow before the comparison.
  // A square of 1000 m at a cell size of 0.25 has 4000 x 4000 = 16,000,000 cells and just passes.
  if (static_cast<long long>(config.width) * config.height > 16'000'000) {
    return fmt::format("grid of {} x {} cells is too large; raise cellSize", config.width,
                       config.height);
  }

  rcContext context(false);
  Heightfield solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&context, *solid, config.width, config.height, config.bmin,
                                     config.bmax, config.cs, config.ch)) {
    return "out of memory for the height field";
  }
  std::vector<unsigned char> areas(static_cast<std::size_t>(triangleCount), 0);
  rcMarkWalkableTriangles(&context, config.walkableSlopeAngle, verts, vertexCount,
                          geometry.indices.data(), triangleCount, areas.data());
  // Runs after the slope test so that it overrides its result. Blocking triangles are still
  // rasterized and take up space, but their surface starts out as not walkable. An empty list
  // means that no triangle is marked this way.
  for (std::size_t i = 0; i < geometry.blocking.size(); ++i) {
    if (geometry.blocking[i] != 0) areas[i] = RC_NULL_AREA;
  }
  if (!rcRasterizeTriangles(&context, verts, vertexCount, geometry.indices.data(), areas.data(),
                            triangleCount, *solid, config.walkableClimb)) {
    return "could not rasterize the triangles";
  }
  // The solids must be in the height field before the filters run, because those judge each span
  // by the free space above it and by its neighbours.
  if (!fillSolids(context, geometry.solids, config, *solid)) return "could not fill the solids";
  // The order matters. The first filter makes low obstacles walkable when they can be stepped onto
  // from a walkable span; the next two then remove spans beside drops and spans without enough
  // headroom, including ones the first has just added.
  rcFilterLowHangingWalkableObstacles(&context, config.walkableClimb, *solid);
  rcFilterLedgeSpans(&context, config.walkableHeight, config.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&context, config.walkableHeight, *solid);

  CompactHeightfield compact(rcAllocCompactHeightfield());
  if (!compact || !rcBuildCompactHeightfield(&context, config.walkableHeight, config.walkableClimb,
                                             *solid, *compact)) {
    return "could not build the compact height field";
  }
  // The compact field holds all that the later steps read, so the larger structure is freed before
  // they allocate their own.
  solid.reset();
  // Pulls the walkable area back from walls and edges by the agent's radius. A path can then treat
  // the agent as a point, and the regions below must be built from the shrunken area.
  if (!rcErodeWalkableArea(&context, config.walkableRadius, *compact)) {
    return "could not erode the walkable area";
  }
  if (!rcBuildDistanceField(&context, *compact) ||
      !rcBuildRegions(&context, *compact, 0, config.minRegionArea, config.mergeRegionArea)) {
    return "could not build regions";
  }
  ContourSet contours(rcAllocContourSet());
  if (!contours || !rcBuildContours(&context, *compact, config.maxSimplificationError,
                                    config.maxEdgeLen, *contours)) {
    return "could not build contours";
  }
  PolyMesh polys(rcAllocPolyMesh());
  if (!polys || !rcBuildPolyMesh(&context, *contours, config.maxVertsPerPoly, *polys)) {
    return "could not build polygons";
  }
  PolyMeshDetail detail(rcAllocPolyMeshDetail());
  if (!detail || !rcBuildPolyMeshDetail(&context, *polys, *compact, config.detailSampleDist,
                                        config.detailSampleMaxError, *detail)) {
    return "could not build the height detail";
  }
  // Detour refuses a mesh without polygons too, but only with a general failure; this names the
  // cause.
  if (polys->npolys == 0) return "no walkable surface";
  for (int i = 0; i < polys->npolys; ++i) {
    polys->areas[i] = kWalkablePolyArea;
    // Recast leaves the flags at 0, and a polygon without flags passes no query filter. These bits
    // are what the areaMask of the queries is matched against.
    polys->flags[i] = static_cast<unsigned short>(kWalkableArea);
  }

  std::vector<float> linkVerts;
  std::vector<float> linkRadii;
  std::vector<unsigned short> linkFlags;
  std::vector<unsigned char> linkAreas;
  std::vector<unsigned char> linkDirs;
  std::vector<unsigned int> linkIds;
  for (std::size_t i = 0; i < geometry.links.size(); ++i) {
    const NavLink& link = geometry.links[i];
    // Six floats per link, start before end. The link arrays run in parallel, so each pass must
    // add exactly one entry to every one of them.
    linkVerts.insert(linkVerts.end(), {link.start.x, link.start.y, link.start.z, link.end.x,
                                       link.end.y, link.end.z});
    linkRadii.push_back(link.radius);
    linkFlags.push_back(static_cast<unsigned short>(kLinkArea));
    linkAreas.push_back(kLinkPolyArea);
    // 0 makes a one-way link, crossed from start to end only.
    linkDirs.push_back(link.bidirectional ? DT_OFFMESH_CON_BIDIR : 0);
    linkIds.push_back(static_cast<unsigned int>(i));
  }

  dtNavMeshCreateParams params{};
  params.verts = polys->verts;
  params.vertCount = polys->nverts;
  params.polys = polys->polys;
  params.polyAreas = polys->areas;
  params.polyFlags = polys->flags;
  params.polyCount = polys->npolys;
  params.nvp = polys->nvp;
  params.detailMeshes = detail->meshes;
  params.detailVerts = detail->verts;
  params.detailVertsCount = detail->nverts;
  params.detailTris = detail->tris;
  params.detailTriCount = detail->ntris;
  params.offMeshConVerts = linkVerts.data();
  params.offMeshConRad = linkRadii.data();
  params.offMeshConFlags = linkFlags.data();
  params.offMeshConAreas = linkAreas.data();
  params.offMeshConDir = linkDirs.data();
  params.offMeshConUserID = linkIds.data();
  params.offMeshConCount = static_cast<int>(geometry.links.size());
  // These three are in metres, unlike the voxel counts of the same names in config.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.maxClimb;
  rcVcopy(params.bmin, polys->bmin);
  rcVcopy(params.bmax, polys->bmax);
  params.cs = config.cs;
  params.ch = config.ch;
  // The bounding volume tree lets nearest-polygon searches skip most of the tile.
  params.buildBvTree = true;
  if (!dtCreateNavMeshData(&params, &out.data, &out.size)) {
    return "could not create the mesh data (too many vertices for one tile?)";
  }
  return {};
}

// Takes ownership of `data` on success.
std::unique_ptr<NavMesh::Detail> makeDetail(TileData& data, const NavMeshSettings& settings,
                                            std::string& error) {
  auto detail = std::make_unique<NavMesh::Detail>();
  detail->settings = settings;
  detail->mesh.reset(dtAllocNavMesh());
  detail->query.reset(dtAllocNavMeshQuery());
  if (!detail->mesh || !detail->query) {
    error = "out of memory";
    return nullptr;
  }
  // DT_TILE_FREE_DATA makes the mesh free the block when it is destroyed, but only once init has
  // succeeded. Until then TileData still owns it.
  if (dtStatusFailed(detail->mesh->init(data.data, data.size, DT_TILE_FREE_DATA))) {
    error = "mesh data is not valid";
    return nullptr;
  }
  // Must follow directly on the successful init: without it the block would be freed twice. If the
  // query setup below fails, the mesh frees the block along with itself.
  data.release();
  if (dtStatusFailed(detail->query->init(detail->mesh.get(), kMaxQueryNodes))) {
    error = "could not set up queries";
    return nullptr;
  }
  const dtNavMesh& mesh = *detail->mesh;
  // The whole map is a single tile, so tile 0 carries the header for all of it.
  const dtMeshTile* tile = mesh.getTile(0);
  if (tile == nullptr || tile->header == nullptr) {
    error = "mesh data has no tile";
    return nullptr;
  }
  // Detour stores each link as a polygon of its own; the count reported to callers covers ground
  // polygons only.
  detail->polygons = tile->header->polyCount - tile->header->offMeshConCount;
  detail->boundsMin = vec(tile->header->bmin);
  detail->boundsMax = vec(tile->header->bmax);
  return detail;
}

// FNV-1a over the raw bytes, continuing from the hash passed in. T must not contain padding, whose
// bytes could differ between equal values.
template <typename T>
void hashBytes(std::uint64_t& hash, const T* data, std::size_t count) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < count * sizeof(T); ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001b3ull;
  }
}

// Keeps the top 24 of 32 random bits, which a float holds exactly. The largest result is 16777215
// / 16777216, so 1 is never returned.
float random01(std::mt19937& random) {
  return static_cast<float>(random() >> 8) * (1.0f / 16777216.0f);
}

// Area seen from above: only x and z count, and the absolute value makes the winding irrelevant.
float triangleArea2D(const float* a, const float* b, const float* c) {
  return std::abs((b[0] - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (b[2] - a[2])) * 0.5f;
}

}  // namespace

std::string validate(const NavMeshSettings& s) {
  const Range ranges[] = {
      {"agentRadius", s.agentRadius, 0.0f, 5.0f},
      {"agentHeight", s.agentHeight, 1e-3f, 10.0f},
      {"maxClimb", s.maxClimb, 0.0f, 10.0f},
      {"maxSlope", s.maxSlope, 0.0f, 89.0f},
      {"cellSize", s.cellSize, 0.05f, 1.0f},
      {"cellHeight", s.cellHeight, 0.02f, 1.0f},
      {"minRegionArea", s.minRegionArea, 0.0f, 1000.0f},
      {"maxEdgeLength", s.maxEdgeLength, 0.0f, 100.0f},
      {"maxSimplificationError", s.maxSimplificationError, 0.1f, 3.0f},
      {"detailSampleDistance", s.detailSampleDistance, 0.0f, 32.0f},
      {"detailSampleMaxError", s.detailSampleMaxError, 0.0f, 16.0f},
  };
  for (const Range& r : ranges) {
    // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
    // refused as well.
    if (!(r.value >= r.lo && r.value <= r.hi)) {
      return fmt::format("{} = {} is outside [{}, {}]", r.name, r.value, r.lo, r.hi);
    }
  }
  if (s.maxClimb >= s.agentHeight) return "maxClimb must be below agentHeight";
  return {};
}

float NavPath::length() const {
  float total = 0.0f;
  // Starting at 1 gives a length of 0 for a path with no corner or just one. Corners (0,0,0),
  // (3,0,0) and (3,0,4) give 3 + 4 = 7.
  for (std::size_t i = 1; i < corners.size(); ++i)
    total += engine::distance(corners[i - 1], corners[i]);
  return total;
}

NavMesh::NavMesh(std::unique_ptr<Detail> detail) : detail_(std::move(detail)) {}
// Defined here because destroying the unique_ptr needs the complete Detail type.
NavMesh::~NavMesh() = default;

NavBuildResult NavMesh::build(const NavGeometry& geometry, const NavMeshSettings& settings) {
  if (std::string problem = validate(settings); !problem.empty()) {
    return failure("navigation settings: " + problem);
  }
  TileData data;
  if (std::string problem = buildTileData(geometry, settings, data); !problem.empty()) {
    return failure("navigation mesh: " + problem);
  }
  std::string error;
  auto detail = makeDetail(data, settings, error);
  if (!detail) return failure("navigation mesh: " + error);
  NavBuildResult result;
  result.mesh.reset(new NavMesh(std::move(detail)));
  return result;
}

// Covers what the mesh is built from. A setting or geometry field that affects the build must be
// added here too, or a cached mesh made with its old value would be loaded.
std::uint64_t NavMesh::contentHash(const NavGeometry& geometry, const NavMeshSettings& settings) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  hashBytes(hash, &kCacheVersion, 1);
  const float fields[] = {settings.agentRadius,
                          settings.agentHeight,
                          settings.maxClimb,
                          settings.maxSlope,
                          settings.cellSize,
                          settings.cellHeight,
                          settings.minRegionArea,
                          settings.maxEdgeLength,
                          settings.maxSimplificationError,
                          settings.detailSampleDistance,
                          settings.detailSampleMaxError};
  hashBytes(hash, fields, std::size(fields));
  // The counts keep the arrays apart: the same bytes divided differently between two of them
  // should not give the same hash.
  const std::uint64_t counts[] = {geometry.vertices.size(), geometry.indices.size(),
                                  geometry.blocking.size(), geometry.links.size()};
  hashBytes(hash, counts, std::size(counts));
  hashBytes(hash, geometry.vertices.data(), geometry.vertices.size());
  hashBytes(hash, geometry.indices.data(), geometry.indices.size());
  hashBytes(hash, geometry.blocking.data(), geometry.blocking.size());
  for (const NavLink& link : geometry.links) {
    // Copied out field by field, since a struct ending in a bool may carry padding bytes.
    const float values[] = {
        link.start.x, link.start.y, link.start.z, link.end.x,
        link.end.y,   link.end.z,   link.radius,  link.bidirectional ? 1.f : 0.f};
    hashBytes(hash, values, std::size(values));
  }
  for (const NavSolid& solid : geometry.solids) {
    const std::uint64_t planes = solid.planes.size();
    hashBytes(hash, &planes, 1);
    hashBytes(hash, solid.planes.data(), solid.planes.size());
    hashBytes(hash, &solid.boundsMin, 1);
    hashBytes(hash, &solid.boundsMax, 1);
  }
  return hash;
}

NavBuildResult NavMesh::buildCached(const NavGeometry& geometry, const NavMeshSettings& settings,
                                    const std::filesystem::path& cacheDirectory) {
  if (std::string problem = validate(settings); !problem.empty()) {
    return failure("navigation settings: " + problem);
  }
  const std::uint64_t hash = contentHash(geometry, settings);
  const std::filesystem::path file = cacheDirectory / fmt::format("{:016x}.navmesh", hash);

  // File layout: magic, version, hash, size, then the tile data.
  std::ifstream in(file, std::ios::binary);
  if (in) {
    std::uint32_t magic = 0, version = 0, size = 0;
    std::uint64_t storedHash = 0;
    in.read(reinterpret_cast<char*>(&magic), sizeof magic);
    in.read(reinterpret_cast<char*>(&version), sizeof version);
    in.read(reinterpret_cast<char*>(&storedHash), sizeof storedHash);
    in.read(reinterpret_cast<char*>(&size), sizeof size);
    // The size is checked before it is used to allocate; the limit is 64 MiB. The stored hash
    // catches a file that lies under the wrong name.
    if (in && magic == kCacheMagic && version == kCacheVersion && storedHash == hash && size > 0 &&
        size < (64u << 20)) {
      TileData data;
      data.data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
      data.size = static_cast<int>(size);
      in.read(reinterpret_cast<char*>(data.data), size);
      // The data must end exactly where the header says; a file with bytes left over is rejected
      // like one that is too short.
      if (in && in.peek() == std::char_traits<char>::eof()) {
        std::string error;
        if (auto detail = makeDetail(data, settings, error)) {
          NavBuildResult result;
          result.mesh.reset(new NavMesh(std::move(detail)));
          result.loadedFromCache = true;
          return result;
        }
      }
    }
    // Reached when the file opened but failed one of the checks. Control then falls through to a
    // normal build, which tries to replace the file; a missing file gets there without a warning.
    engine::Log::warning("Navigation cache file {} is unreadable; rebuilding", file.string());
  }
  in.close();

  TileData data;
  if (std::string problem = buildTileData(geometry, settings, data); !problem.empty()) {
    return failure("navigation mesh: " + problem);
  }
  std::error_code ec;
  // An error here needs no handling of its own, because opening the temp file then fails and is
  // reported below.
  std::filesystem::create_directories(cacheDirectory, ec);
  // A temp file of its own, so two processes building the same mesh never write one file.
  const std::filesystem::path temp = fmt::format("{}.tmp.{}", file.string(), ::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    const std::uint32_t size = static_cast<std::uint32_t>(data.size);
    out.write(reinterpret_cast<const char*>(&kCacheMagic), sizeof kCacheMagic);
    out.write(reinterpret_cast<const char*>(&kCacheVersion), sizeof kCacheVersion);
    out.write(reinterpret_cast<const char*>(&hash), sizeof hash);
    out.write(reinterpret_cast<const char*>(&size), sizeof size);
    out.write(reinterpret_cast<const char*>(data.data), data.size);
    // Closing flushes the buffered bytes, so a full disk shows up in the stream state before the
    // rename. The rename then puts the finished file in place in one step, and a reader never sees
    // half of it.
    out.close();
    if (out) std::filesystem::rename(temp, file, ec);
    // A failed write costs only the cache entry; the freshly built mesh is still returned.
    if (!out || ec) {
      std::filesystem::remove(temp, ec);
      engine::Log::warning("Navigation cache file {} could not be written", file.string());
    }
  }
  std::string error;
  // Comes after the write because it hands the block to Detour, which also changes it in place
  // when it links the polygons.
  auto detail = makeDetail(data, settings, error);
  if (!detail) return failure("navigation mesh: " + error);
  NavBuildResult result;
  result.mesh.reset(new NavMesh(std::move(detail)));
  return result;
}

std::optional<Vector3> NavMesh::samplePosition(const Vector3& point, float maxDistance,
                                               std::uint32_t areaMask) const {
  if (!(maxDistance > 0.0f)) return std::nullopt;
  const dtQueryFilter filter = makeFilter(areaMask);
  const float extents[3] = {maxDistance, maxDistance, maxDistance};
  dtPolyRef ref = 0;
  Vector3 nearest{0.0f};
  if (dtStatusFailed(
          detail_->query->findNearestPoly(raw(point), extents, &filter, &ref, &nearest.x)) ||
      ref == 0) {
    return std::nullopt;
  }
  // The search covers a box, whose corners reach further than maxDistance. With a distance of 2, a
  // point off by 1.5 on each axis lies inside the box but about 2.6 away, and is refused.
  if (engine::distance(point, nearest) > maxDistance) return std::nullopt;
  return nearest;
}

std::optional<Vector3> NavMesh::randomPoint(const Vector3& center, float radius,
                                            std::mt19937& random, std::uint32_t areaMask) const {
  const dtQueryFilter filter = makeFilter(areaMask);
  const dtNavMeshQuery& query = *detail_->query;
  dtPolyRef startRef = 0;
  Vector3 start{0.0f};
  if (dtStatusFailed(
          query.findNearestPoly(raw(center), kPathSnapExtents, &filter, &startRef, &start.x)) ||
      startRef == 0) {
    return std::nullopt;
  }
  if (!(radius > 0.0f)) return start;

  constexpr int kMaxPolys = 256;
  dtPolyRef refs[kMaxPolys];
  int count = 0;
  // Walks outward from the start polygon, so it returns only polygons connected to it, not ones
  // across a gap. At most 256 are considered.
  query.findPolysAroundCircle(startRef, &start.x, radius, &filter, refs, nullptr, nullptr, &count,
                              kMaxPolys);
  // Polygon areas, so every square metre is equally likely.
  float areas[kMaxPolys];
  float total = 0.0f;
  const dtNavMesh& mesh = *detail_->mesh;
  for (int i = 0; i < count; ++i) {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    mesh.getTileAndPolyByRefUnsafe(refs[i], &tile, &poly);
    float area = 0.0f;
    // Link polygons have no surface; their area stays 0, which gives them no share of the pick.
    if (poly->getType() == DT_POLYTYPE_GROUND) {
      const float* v0 = &tile->verts[poly->verts[0] * 3];
      // Splits the convex polygon into a fan of triangles around its first corner. A rectangle of
      // 2 x 3 m gives two triangles of 3 each.
      for (int j = 2; j < poly->vertCount; ++j) {
        area += triangleArea2D(v0, &tile->verts[poly->verts[j - 1] * 3],
                               &tile->verts[poly->verts[j] * 3]);
      }
    }
    areas[i] = area;
    total += area;
  }
  if (total <= 0.0f) return start;

  const float radiusSquared = radius * radius;
  // Polygons may stick out of the circle, so points outside it are thrown away and drawn again.
  // After 32 misses the snapped centre is returned.
  for (int attempt = 0; attempt < 32; ++attempt) {
    float pick = random01(random) * total;
    int chosen = count - 1;
    // Areas 2, 0 and 6 with a pick of 4: 4 is not below 2, leaving 2; that is not below 0; it is
    // below 6, so the third is chosen. If rounding lets the pick run past the end, the last
    // polygon stands.
    for (int i = 0; i < count; ++i) {
      if (pick < areas[i]) {
        chosen = i;
        break;
      }
      pick -= areas[i];
    }
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    mesh.getTileAndPolyByRefUnsafe(refs[chosen], &tile, &poly);
    float verts[DT_VERTS_PER_POLYGON * 3];
    float triAreas[DT_VERTS_PER_POLYGON];
    for (int j = 0; j < poly->vertCount; ++j)
      dtVcopy(&verts[j * 3], &tile->verts[poly->verts[j] * 3]);
    float point[3];
    dtRandomPointInConvexPoly(verts, poly->vertCount, triAreas, random01(random), random01(random),
                              point);
    const float dx = point[0] - start.x;
    const float dz = point[2] - start.z;
    if (dx * dx + dz * dz > radiusSquared) continue;
    Vector3 onMesh{0.0f};
    // Puts the point at the height of the detailed surface, since the polygon itself is only a
    // flat approximation.
    if (dtStatusFailed(query.closestPointOnPoly(refs[chosen], point, &onMesh.x, nullptr))) continue;
    return onMesh;
  }
  return start;
}

NavPath NavMesh::findPath(const Vector3& from, const Vector3& to, std::uint32_t areaMask) const {
  NavPath path;
  findPath(from, to, path, areaMask);
  return path;
}

void NavMesh::findPath(const Vector3& from, const Vector3& to, NavPath& path,
                       std::uint32_t areaMask) const {
  // Reset first, so that each early return leaves an invalid path without corners, even when the
  // caller reuses an old one.
  path.status = PathStatus::Invalid;
  path.corners.clear();
  const dtQueryFilter filter = makeFilter(areaMask);
  const dtNavMeshQuery& query = *detail_->query;
  dtPolyRef startRef = 0, endRef = 0;
  Vector3 start{0.0f}, end{0.0f};
  query.findNearestPoly(raw(from), kPathSnapExtents, &filter, &startRef, &start.x);
  query.findNearestPoly(raw(to), kPathSnapExtents, &filter, &endRef, &end.x);
  if (startRef == 0 || endRef == 0) return;

  dtPolyRef* polys = detail_->path.data();
  int polyCount = 0;
  const dtStatus status = query.findPath(startRef, endRef, &start.x, &end.x, &filter, polys,
                                         &polyCount, kMaxPathPolygons);
  if (dtStatusFailed(status) || polyCount == 0) return;
  // Also partial when the route filled the polygon buffer, since it then stops short of the end
  // polygon. The end is moved to the closest point of the last polygon reached, so that the
  // corners stay inside the corridor.
  const bool partial = dtStatusDetail(status, DT_PARTIAL_RESULT) || polys[polyCount - 1] != endRef;
  if (partial) query.closestPointOnPoly(polys[polyCount - 1], &end.x, &end.x, nullptr);

  float* straight = detail_->straight.data();
  int cornerCount = 0;
  if (dtStatusFailed(query.findStraightPath(&start.x, &end.x, polys, polyCount, straight, nullptr,
                                            nullptr, &cornerCount, kMaxPathPolygons))) {
    return;
  }
  path.corners.resize(static_cast<std::size_t>(cornerCount));
  std::memcpy(path.corners.data(), straight, sizeof(float) * 3 * cornerCount);
  path.status = partial ? PathStatus::Partial : PathStatus::Complete;
}

NavRaycastHit NavMesh::raycast(const Vector3& from, const Vector3& to,
                               std::uint32_t areaMask) const {
  NavRaycastHit result;
  const dtQueryFilter filter = makeFilter(areaMask);
  const dtNavMeshQuery& query = *detail_->query;
  dtPolyRef startRef = 0;
  Vector3 start{0.0f};
  query.findNearestPoly(raw(from), kPathSnapExtents, &filter, &startRef, &start.x);
  // With no mesh near the start, the ray counts as blocked on the spot.
  if (startRef == 0) {
    result.hit = true;
    result.position = from;
    return result;
  }
  float t = 0.0f;
  Vector3 normal{0.0f};
  dtPolyRef* visited = detail_->path.data();
  int visitedCount = 0;
  query.raycast(startRef, &start.x, raw(to), &filter, &t, &normal.x, visited, &visitedCount,
                kMaxPathPolygons);
  // Detour sets t to a huge value when nothing is hit, so anything up to 1 is a wall between start
  // and end. A t of 0.25 on a ray of 8 m puts the hit 2 m along it.
  result.hit = t <= 1.0f;
  const float along = result.hit ? t : 1.0f;
  Vector3 position = start + (to - start) * along;
  if (visitedCount > 0) {
    // The ray is traced in the horizontal plane, so the height on the straight line can be off;
    // this takes it from the last polygon visited.
    query.closestPointOnPoly(visited[visitedCount - 1], &position.x, &position.x, nullptr);
  }
  result.position = position;
  result.normal = result.hit ? normal : Vector3{0.0f};
  result.distance = std::hypot(position.x - start.x, position.z - start.z);
  return result;
}

int NavMesh::polygonCount() const {
  return detail_->polygons;
}
Vector3 NavMesh::boundsMin() const {
  return detail_->boundsMin;
}
Vector3 NavMesh::boundsMax() const {
  return detail_->boundsMax;
}
const NavMeshSettings& NavMesh::settings() const {
  return detail_->settings;
}

}  // namespace zorn::nav
