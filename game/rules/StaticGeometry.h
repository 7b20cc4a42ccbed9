#pragma once

// The map's static collision as the relay's match rules see it: the same
// solid shapes the clients collide with, in a physics world of their own,
// asked only whether a straight line between two points is clear.

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/engine/math.h"
#include "platform/physics/physics_world.h"

namespace zorn::map {
struct MapData;
}

namespace zorn::game {

class StaticGeometry {
 public:
  // Every solid shape of the map; water and decor (not solid) block nothing.
  static std::unique_ptr<StaticGeometry> FromMap(const map::MapData& map);

  // True when nothing solid lies between the two points. [Units: m]
  // Rooms of several relays on several threads may ask one map's geometry at once.
  bool Clear(engine::Vector3 from, engine::Vector3 to) const;

 private:
  StaticGeometry() = default;
  physics::PhysicsWorld world_;
  mutable std::mutex linecast_;  // the physics world's queries are not safe to run side by side
  // Each solid shape's world box: a line that crosses none is clear without
  // asking the physics world (most lines in the open).
  std::vector<std::array<engine::Vector3, 2>> bounds_;
};

}  // namespace zorn::game
