#pragma once

// The map's static shapes as coloured triangles for the scene renderer: one
// colour per surface kind, flat normals.

#include <vector>

#include "platform/engine/math.h"
#include "platform/map/map_data.h"
#include "platform/render/gl/scene_renderer.h"

namespace zorn::render {

engine::Vector3 surfaceColor(map::SurfaceKind surface);
std::vector<SceneVertex> mapMesh(const map::MapData& map);

}  // namespace zorn::render
