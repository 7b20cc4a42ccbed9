#pragma once

// What the window shows of one client world: the picture of the camera
// that renders (the local player's eye, with the held gun in view; over the
// map while no other camera renders), and every other player and bot as a
// body with a head and a gun in its team's colour.

#include <array>
#include <vector>

#include "platform/engine/math.h"
#include "platform/render/gl/scene_renderer.h"

namespace zorn::engine {
class World;
}

namespace zorn::app {

struct PlayView {
  render::Camera camera;
  std::vector<render::BoxInstance> boxes;
  std::vector<render::GlowInstance> glows;
  // Whether the camera is the local player's eye.
  bool firstPerson = false;
};

// `mapBounds`: the map's world box, for the overview camera.
PlayView CollectPlayView(engine::World& world, const std::array<engine::Vector3, 2>& mapBounds);

}  // namespace zorn::app
