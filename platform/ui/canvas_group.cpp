/*
 * Answers what the canvas groups on an object and its ancestors add up to. The three static
 * queries share forGroupsAbove, which walks upwards and hands each enabled group to a callback
 * that can end the walk.
 */
#include "platform/ui/canvas_group.h"

#include <algorithm>

#include "platform/engine/game_object.h"

namespace zorn::ui {

namespace {

// Visits the enabled groups from the object up to the first that ignores its
// parents; stops early when visit returns false.
template <class Visit>
void forGroupsAbove(const engine::GameObject& object, Visit visit) {
  for (const engine::Transform* at = &object.transform(); at != nullptr; at = at->parent()) {
    bool last = false;
    bool goOn = true;
    at->gameObject().forEachComponent<CanvasGroup>([&](CanvasGroup& group) {
      // The component visit itself is not cut short, so once goOn is false the remaining groups on
      // this object are skipped here.
      if (!goOn || !group.enabled()) return;
      goOn = visit(group);
      last = last || group.ignoreParentGroups;
    });
    if (!goOn || last) return;
  }
}

}  // namespace

void CanvasGroup::setAlpha(float alpha) {
  alpha_ = std::clamp(alpha, 0.0f, 1.0f);
}

float CanvasGroup::effectiveAlpha(const engine::GameObject& object) {
  float alpha = 1.0f;
  forGroupsAbove(object, [&](CanvasGroup& group) {
    alpha *= group.alpha();
    return true;
  });
  return alpha;
}

bool CanvasGroup::allowsInteraction(const engine::GameObject& object) {
  bool allowed = true;
  forGroupsAbove(object, [&](CanvasGroup& group) {
    // Overwriting is enough: the walk ends at the first false, so a true group higher up cannot
    // undo it.
    allowed = group.interactable;
    return allowed;
  });
  return allowed;
}

bool CanvasGroup::allowsRaycasts(const engine::GameObject& object) {
  bool allowed = true;
  forGroupsAbove(object, [&](CanvasGroup& group) {
    allowed = group.blocksRaycasts;
    return allowed;
  });
  return allowed;
}

}  // namespace zorn::ui
