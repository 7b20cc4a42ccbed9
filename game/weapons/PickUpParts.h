#pragma once

// What a ground weapon asks of the HUD, and what the HUD's pick-up button
// asks of the ground weapon. Each side finds the other by interface.

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace zorn::game {

// A weapon lying on the ground that the local player stands at.
class IWeaponPickUp {
 public:
  virtual ~IWeaponPickUp() = default;
  virtual void PickUp() = 0;
};

// The HUD's pick-up prompt.
class IPickUpPrompt {
 public:
  virtual ~IPickUpPrompt() = default;
  virtual void SetPickUp(bool show, int id, engine::Ref<engine::Component> gun, bool equiped) = 0;
};

}  // namespace zorn::game
