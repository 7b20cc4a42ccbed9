/*
 * Lists a finger's id in the world's shared ignore list while it is down on this object, and takes
 * it out on release. ks_TouchHelper::GetUsableTouch passes over the listed ids.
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
  // An id is stored at most once, so the single erase in onPointerUp is enough to free the finger.
  ignored.push_back(event.pointerId);
}

void ks_TouchBloquer::onPointerUp(const ui::PointerEvent& event) {
  std::vector<int>& ignored = ks_TouchHelper::Of(world()).ActiveIgnoreTouches;
  auto found = std::find(ignored.begin(), ignored.end(), event.pointerId);
  if (found == ignored.end()) {
    engine::Log::warning("Touch {} is not in the list of active touches to ignore!",
                         event.pointerId);
    return;
  }
  ignored.erase(found);
}

}  // namespace zorn::game
