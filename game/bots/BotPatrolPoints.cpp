#include "game/bots/BotPatrolPoints.h"

#include <cmath>

#include "platform/nav/nav_mesh.h"

namespace zorn::game {

namespace {

// [m] A bot sent this close to where it stands would not walk at all.
constexpr float kMinPatrolDistance = 12.0f;
// [m] Two floors of one block closer than this are one.
constexpr float kSameFloor = 2.0f;

bool InBlock(engine::Vector3 p, float x, float z) {
  return p.x >= x && p.x < x + BotPatrolPoints::kBlock && p.z >= z &&
         p.z < z + BotPatrolPoints::kBlock;
}

}  // namespace

void BotPatrolPoints::Build(const nav::NavMesh& mesh) {
  builtFor_ = &mesh;
  points_.clear();
  const engine::Vector3 low = mesh.boundsMin();
  const engine::Vector3 high = mesh.boundsMax();
  const float half = kBlock * 0.5f;
  for (float x = std::floor(low.x / kBlock) * kBlock; x < high.x; x += kBlock)
    for (float z = std::floor(low.z / kBlock) * kBlock; z < high.z; z += kBlock) {
      const std::size_t firstOfBlock = points_.size();
      // The centre first, then the quarters: a block walkable only in a
      // corner has its nearest mesh point outside it when seen from the centre.
      const engine::Vector2 spots[] = {{half, half},
                                       {half * 0.5f, half * 0.5f},
                                       {half * 1.5f, half * 0.5f},
                                       {half * 0.5f, half * 1.5f},
                                       {half * 1.5f, half * 1.5f}};
      for (const engine::Vector2 spot : spots)
        for (float y = low.y; y <= high.y + kFloorStep; y += kFloorStep) {
          const float reach = spot.x == half && spot.y == half ? half : half * 0.5f;
          const std::optional<engine::Vector3> on = mesh.samplePosition(
              engine::Vector3{x + spot.x, y, z + spot.y}, reach, nav::kWalkableArea);
          if (!on || !InBlock(*on, x, z)) continue;
          bool known = false;
          for (std::size_t i = firstOfBlock; i < points_.size(); ++i)
            known = known || std::abs(points_[i].y - on->y) < kSameFloor;
          if (!known) points_.push_back(*on);
        }
    }
  handedOut_.assign(points_.size(), -1.0f);
}

const std::vector<engine::Vector3>& BotPatrolPoints::Points(const nav::NavMesh* mesh) {
  if (mesh != nullptr && mesh != builtFor_) Build(*mesh);
  return points_;
}

std::optional<engine::Vector3> BotPatrolPoints::Pick(const nav::NavMesh* mesh,
                                                     engine::Random& random, engine::Vector3 from,
                                                     float now) {
  if (Points(mesh).empty()) return std::nullopt;
  const int count = static_cast<int>(points_.size());
  int best = -1;
  for (int draw = 0; draw < kDraws; ++draw) {
    const int i = random.range(0, count);
    if (glm::distance(points_[static_cast<std::size_t>(i)], from) < kMinPatrolDistance) continue;
    if (best < 0 ||
        handedOut_[static_cast<std::size_t>(i)] < handedOut_[static_cast<std::size_t>(best)])
      best = i;
  }
  if (best < 0) best = random.range(0, count);
  handedOut_[static_cast<std::size_t>(best)] = now;
  const engine::Vector3 point = points_[static_cast<std::size_t>(best)];
  // Somewhere in the block, not always its one point: bots sent to one block
  // walk other lines and reach its edges.
  const engine::Vector3 offset{(random.value() - 0.5f) * kBlock, 0.0f,
                               (random.value() - 0.5f) * kBlock};
  const std::optional<engine::Vector3> near =
      mesh != nullptr ? mesh->samplePosition(point + offset, kSameFloor, nav::kWalkableArea)
                      : std::nullopt;
  return near && std::abs(near->y - point.y) < kSameFloor ? *near : point;
}

}  // namespace zorn::game
