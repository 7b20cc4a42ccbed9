/*
 * Decides whether input may act on a widget, asking the canvas groups only when the widget itself
 * is ready.
 */
#include "platform/ui/selectable.h"

#include "platform/engine/game_object.h"
#include "platform/ui/canvas_group.h"

namespace zorn::ui {

bool Selectable::isInteractable() const {
  return interactable && isActiveAndEnabled() && CanvasGroup::allowsInteraction(gameObject());
}

}  // namespace zorn::ui
