/*
 * Turns the ground polygons of the mesh's tile 0 into plain outlines with a centre and an island
 * number. A first pass joins polygons that are linked, and a second numbers the joined groups as
 * it copies the ground polygons out.
 */
#include "platform/nav/nav_mesh_polygons.h"

#include "platform/nav/nav_detail.h"

#include <numeric>

namespace zorn::nav {

namespace {

// Union-find over the tile's polygon indices.
int rootOf(std::vector<int>& parent, int i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

}  // namespace

std::vector<NavPolygon> polygonsOf(const NavMesh& mesh) {
  const dtNavMesh& detour = *mesh.detail().mesh;
  const dtNavMeshQuery& query = *mesh.detail().query;
  const dtMeshTile* tile = detour.getTile(0);
  std::vector<NavPolygon> polygons;
  if (tile == nullptr || tile->header == nullptr) return polygons;
  const int count = tile->header->polyCount;
  const dtPolyRef base = detour.getPolyRefBase(tile);

  std::vector<int> parent(static_cast<std::size_t>(count));
  std::iota(parent.begin(), parent.end(), 0);
  for (int i = 0; i < count; ++i) {
    const dtPoly& poly = tile->polys[i];
    for (unsigned int link = poly.firstLink; link != DT_NULL_LINK; link = tile->links[link].next) {
      const int other = static_cast<int>(detour.decodePolyIdPoly(tile->links[link].ref));
      // The join ignores a link's direction. Polygons of other types take part too, so two grounds
      // joined through an off-mesh connection share an island although the connection itself is
      // not returned.
      if (other >= 0 && other < count) parent[rootOf(parent, i)] = rootOf(parent, other);
    }
  }

  std::vector<int> islandOfRoot(static_cast<std::size_t>(count), -1);
  int islands = 0;
  for (int i = 0; i < count; ++i) {
    const dtPoly& poly = tile->polys[i];
    if (poly.getType() != DT_POLYTYPE_GROUND) continue;
    NavPolygon out;
    Vector3 middle{0.0f};
    for (int j = 0; j < poly.vertCount; ++j) {
      const float* v = &tile->verts[poly.verts[j] * 3];
      out.vertices.emplace_back(v[0], v[1], v[2]);
      middle += out.vertices.back();
    }
    middle /= static_cast<float>(poly.vertCount);
    // The corners' average can lie off the surface; it stays as the height if the query fails.
    float height = middle.y;
    if (dtStatusSucceed(query.getPolyHeight(base | static_cast<dtPolyRef>(i), &middle.x, &height)))
      middle.y = height;
    out.centre = middle;
    int& island = islandOfRoot[static_cast<std::size_t>(rootOf(parent, i))];
    // Numbers follow the first ground polygon met: with 0 and 2 linked and 1 alone, they get 0, 0
    // and 1.
    if (island < 0) island = islands++;
    out.island = island;
    polygons.push_back(std::move(out));
  }
  return polygons;
}

}  // namespace zorn::nav
