#pragma once

// Detour state behind NavMesh, shared with the agents of this library only.

#include "platform/nav/nav_mesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <memory>
#include <vector>

namespace zorn::nav {

struct NavMeshDeleter {
  void operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }
};
struct NavQueryDeleter {
  void operator()(dtNavMeshQuery* query) const { dtFreeNavMeshQuery(query); }
};

inline constexpr int kMaxPathPolygons = 512;
inline constexpr int kMaxQueryNodes = 4096;
// Half size of the box in which path ends are snapped onto the mesh [m].
inline constexpr float kPathSnapExtents[3] = {2.0f, 4.0f, 2.0f};

struct NavMesh::Detail {
  NavMeshSettings settings;
  std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh;
  std::unique_ptr<dtNavMeshQuery, NavQueryDeleter> query;
  int polygons = 0;
  Vector3 boundsMin{0.0f};
  Vector3 boundsMax{0.0f};
  // Scratch for queries; the mesh is used from one thread.
  std::vector<dtPolyRef> path = std::vector<dtPolyRef>(kMaxPathPolygons);
  std::vector<float> straight = std::vector<float>(kMaxPathPolygons * 3);
};

inline dtQueryFilter makeFilter(std::uint32_t areaMask) {
  dtQueryFilter filter;
  filter.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffffu));
  filter.setExcludeFlags(0);
  return filter;
}

}  // namespace zorn::nav
