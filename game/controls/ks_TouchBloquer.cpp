/*
 * Lists each finger that lands on the control in the world's shared ActiveIgnoreTouches, which
 * ks_TouchHelper::GetUsableTouch skips, and strikes it out on the up. held_ lets a hidden control
 * free just its own entries.
 */
#include "game/controls/ks_TouchBloquer.h"

#include <algorithm>

#include "game/controls/ks_TouchHelper.h"
#include "platform/engine/log.h"

namespace zorn::game {

void ks_TouchBloquer::onPointerDown(const ui::PointerEvent& event) {
  std::vector<int>& ignored = ks_TouchHelper::Of(world()).ActiveIgnoreTouches;
  if (std::find(ignored.begin(), ignored.end(), event.pointerId) != ignored.end()) {
    engine::Log::warning("Touch {} is already in the list of active touches to ignore!",
                         event.pointerId);
    return;
  }
  ignored.push_back(event.pointerId);
  held_.push_back(event.pointerId);
  // A new press makes a pending late up stale; left in released_, the id would swallow the real up
  // and keep the finger ignored.
  std::erase(released_, event.pointerId);
}

void ks_TouchBloquer::onPointerUp(const ui::PointerEvent& event) {
  // onDisable has already freed this finger, so its up must neither touch the list nor warn.
  if (std::erase(released_, event.pointerId) > 0) return;
  std::erase(held_, event.pointerId);
  std::vector<int>& ignored = ks_TouchHelper::Of(world()).ActiveIgnoreTouches;
  auto found = std::find(ignored.begin(), ignored.end(), event.pointerId);
  if (found == ignored.end()) {
    engine::Log::warning("Touch {} is not in the list of active touches to ignore!",
                         event.pointerId);
    return;
  }
  ignored.erase(found);
}

void ks_TouchBloquer::onDisable() {
  std::vector<int>& ignored = ks_TouchHelper::Of(world()).ActiveIgnoreTouches;
  for (int id : held_) {
    std::erase(ignored, id);
    released_.push_back(id);
  }
  held_.clear();
}

}  // namespace zorn::game
