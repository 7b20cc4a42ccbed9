#pragma once

// The fire controls of one client world: what the touch fire, aim and reload
// buttons report. The touch controls feed it; until they exist the headless
// pilot and tests do. The drawn gun reads the held flags every frame and hears
// the two button events while it is enabled.
//
//   WeaponInput& input = world.local<WeaponInput>();
//   input.PressFire();    // FireDown = true, then OnFireClick
//   input.ReleaseFire();

#include "game/core/Event.h"

namespace zorn::game {

struct WeaponInput {
  // The fire button is held.
  bool FireDown = false;
  // The aim button is held (or toggled on).
  bool isAim = false;
  // The fire button went down.
  Event<void()> OnFireClick;
  // The reload button was pressed.
  Event<void()> OnReload;

  void PressFire() {
    FireDown = true;
    OnFireClick.Raise();
  }
  void ReleaseFire() { FireDown = false; }
  void PressReload() { OnReload.Raise(); }
};

}  // namespace zorn::game
