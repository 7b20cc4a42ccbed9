#pragma once

// Where bots with no one to fight walk: one point of the navigation mesh per
// 10 m block and floor, spread over the whole map, handed out so that the
// points no bot was sent to for the longest go first. A world-local
// (world.local<BotPatrolPoints>()), remade when the world's mesh changes.

#include <optional>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/random.h"

namespace zorn::nav {
class NavMesh;
}

namespace zorn::game {

class BotPatrolPoints {
 public:
  // [m] Side of the square blocks the points stand for.
  static constexpr float kBlock = 10.0f;
  // [m] Height steps at which a block is searched for floors.
  static constexpr float kFloorStep = 2.5f;
  // Points drawn per pick; the one handed out longest ago wins.
  static constexpr int kDraws = 4;

  // A point far from `from` when the map has one; none without a mesh.
  // `now` [s of game time] stamps the point handed out.
  std::optional<engine::Vector3> Pick(const nav::NavMesh* mesh, engine::Random& random,
                                      engine::Vector3 from, float now);
  const std::vector<engine::Vector3>& Points(const nav::NavMesh* mesh);

 private:
  void Build(const nav::NavMesh& mesh);

  const nav::NavMesh* builtFor_ = nullptr;
  std::vector<engine::Vector3> points_;
  // Game time each point was last handed out; -1: never.
  std::vector<float> handedOut_;
};

}  // namespace zorn::game
