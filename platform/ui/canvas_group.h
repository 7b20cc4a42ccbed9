#pragma once

// Opacity and input switches for a whole subtree (a panel that fades, a menu
// that must not take touches while hidden). Groups nest: alphas multiply and
// a false switch anywhere above wins, down to a group that ignores its
// parents' groups.

#include "platform/engine/component.h"

namespace zorn::ui {

class CanvasGroup final : public engine::Component {
 public:
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  float alpha() const { return alpha_; }
  // Clamped to 0..1.
  void setAlpha(float alpha);

  // Product of the active groups' alphas from this object up.
  static float effectiveAlpha(const engine::GameObject& object);
  // False when an active group on the object or above is not interactable.
  static bool allowsInteraction(const engine::GameObject& object);
  // False when an active group on the object or above does not block raycasts.
  static bool allowsRaycasts(const engine::GameObject& object);

 private:
  float alpha_ = 1.0f;
};

}  // namespace zorn::ui
