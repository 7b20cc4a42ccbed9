#pragma once

#include "platform/engine/component.h"

namespace zorn::ui {

// Base of the widgets a player operates. A widget that is not interactable
// still takes the touch (nothing behind it reacts) but ignores it.
class Selectable : public engine::Component {
 public:
  bool interactable = true;

  // Interactable, active and enabled, and no canvas group above says otherwise.
  bool isInteractable() const;
};

}  // namespace zorn::ui
