/*
 * Keeps a per-world list of cover points and answers nearest-point and random-point queries over
 * it. Points add themselves on awake and take themselves out on destroy; because the list sits in
 * world-local storage and not in the registry component, a point can register before a registry
 * exists. Queries read the list through AllCovers, which first drops dead references, and compare
 * straight-line distances, not walking paths. When the registry goes, it empties the list for the
 * whole world.
 */
#include "game/bots/ks_AICoverPoint.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "game/core/SceneInstance.h"
#include "platform/engine/world.h"

namespace zorn::game {

namespace {

// The world's cover points, in registration order.
struct CoverList {
  std::vector<engine::Ref<ks_AICoverPoint>> points;
};

using Registry = SceneInstance<ks_AICovertPointManager>;

CoverList& Covers(engine::World& world) {
  return world.local<CoverList>();
}

// Points that died since they registered take no part in a query.
void Prune(std::vector<engine::Ref<ks_AICoverPoint>>& points) {
  std::erase_if(points, [](const engine::Ref<ks_AICoverPoint>& p) { return !p; });
}

// An exclusive bound like any other passed to Nearest, so even the forced query returns null when
// there are no points or all lie this far out.
constexpr float kForcedRange = 100000.0f;

}  // namespace

void ks_AICoverPoint::awake() {
  Register();
}

void ks_AICoverPoint::onDestroy() {
  std::vector<engine::Ref<ks_AICoverPoint>>& points = Covers(world()).points;
  // Matches by address and does nothing when the point is absent, so it does not matter whether
  // the registry has already cleared the list.
  std::erase_if(points, [this](const engine::Ref<ks_AICoverPoint>& p) { return p.get() == this; });
}

void ks_AICoverPoint::Register() {
  std::vector<engine::Ref<ks_AICoverPoint>>& points = Covers(world()).points;
  Prune(points);
  // A second call must not add a duplicate, which would give this point double weight in the
  // random draws of GetCoverOnRadius.
  const bool known =
      std::any_of(points.begin(), points.end(),
                  [this](const engine::Ref<ks_AICoverPoint>& p) { return p.get() == this; });
  if (!known) points.emplace_back(this);
  if (!CoverManager) CoverManager = Registry::Slot(world());
}

const std::vector<engine::Ref<ks_AICoverPoint>>& ks_AICovertPointManager::AllCovers() {
  return AllCovers(CurrentWorld("cover registry"));
}

std::vector<engine::Ref<ks_AICoverPoint>>& ks_AICovertPointManager::AllCovers(
    engine::World& world) {
  // The result is the live list, not a copy: a point that registers or dies, or another call here,
  // can change it, so don't keep iterators across such steps.
  std::vector<engine::Ref<ks_AICoverPoint>>& points = Covers(world).points;
  Prune(points);
  return points;
}

ks_AICovertPointManager* ks_AICovertPointManager::Instance() {
  return Registry::Get().get();
}

void ks_AICovertPointManager::awake() {
  Registry::Claim(*this);
}

void ks_AICovertPointManager::onDestroy() {
  // A manager that finds another one in the slot leaves both the slot and the points alone, since
  // they serve that other manager.
  engine::Ref<ks_AICovertPointManager>& registry = Registry::Slot(world());
  // The points belong to the scene going with the registry.
  if (registry.get() == this || !registry) {
    Covers(world()).points.clear();
    registry = {};
  }
}

ks_AICoverPoint* ks_AICovertPointManager::Nearest(engine::Vector3 from, float below,
                                                  const ks_AICoverPoint* except) const {
  ks_AICoverPoint* best = nullptr;
  // Infinity lets the first point inside the bound win. With a bound of 50 and distances 60, 12,
  // 8, 8 the third point is returned; with none inside, null.
  float bestDistance = std::numeric_limits<float>::infinity();
  for (const engine::Ref<ks_AICoverPoint>& point : AllCovers(world())) {
    if (point.get() == except) continue;
    const float d = glm::distance(from, point->transform().position());
    // Strictly closer: the first registered wins a tie.
    if (d < below && d < bestDistance) {
      best = point.get();
      bestDistance = d;
    }
  }
  return best;
}

ks_AICoverPoint* ks_AICovertPointManager::GetCloseCover(const engine::GameObject& target) const {
  return Nearest(target.transform().position(), MaxDistance, nullptr);
}

ks_AICoverPoint* ks_AICovertPointManager::GetCloseCover(const engine::GameObject& target,
                                                        const ks_AICoverPoint* except) const {
  return Nearest(target.transform().position(), MaxDistance, except);
}

ks_AICoverPoint* ks_AICovertPointManager::GetCloseCoverForced(
    const engine::GameObject& target) const {
  return Nearest(target.transform().position(), kForcedRange, nullptr);
}

ks_AICoverPoint* ks_AICovertPointManager::GetCoverOnRadius(const engine::GameObject& target,
                                                           float radius) {
  // Seeded on the first query, not at construction, so a RandomSeed set in between counts.
  if (!seeded_) {
    random_->seed(RandomSeed);
    seeded_ = true;
  }
  const std::vector<engine::Ref<ks_AICoverPoint>>& all = AllCovers(world());
  if (all.empty()) return nullptr;
  const engine::Vector3 from = target.transform().position();
  std::vector<ks_AICoverPoint*> near;
  for (const engine::Ref<ks_AICoverPoint>& point : all)
    if (glm::distance(from, point->transform().position()) <= radius) near.push_back(point.get());
  if (near.empty())
    return all[static_cast<std::size_t>(random_->range(0, static_cast<int>(all.size())))].get();
  return near[static_cast<std::size_t>(random_->range(0, static_cast<int>(near.size())))];
}

void AddBotMapHooks(map::MapSceneOptions& options) {
  options.hooks["CoverPoint"] = [](engine::GameObject& object, const map::MapObject& placed) {
    // Crouch is set after the component is added; awake only registers the point and never reads
    // it, so the order does no harm.
    object.addComponent<ks_AICoverPoint>()->Crouch = placed.flag("Crouch", false);
  };
}

}  // namespace zorn::game
