#pragma once

// The match HUD built in code on a canvas, so the headless match and a
// windowed client share one tree: the controller with every page and panel,
// the player panel (health, ammunition, scores, clock, pick-up prompt,
// loadout strip), the character selector, and empty holders that other
// pieces attach to.

#include "game/hud/ks_UIReferences.h"
#include "game/lobby/ks_PlayerSelector.h"
#include "platform/ui/canvas.h"

namespace zorn::game {

struct HudLayout {
  engine::Ref<ks_UIReferences> Controller;
  engine::Ref<ks_PlayerUIBank> PlayerUI;
  engine::Ref<ks_PlayerSelector> Selector;
  // Holders for pieces built elsewhere: the touch controls, the crosshair
  // and the round clock's panel. Each is a stretched rectangle.
  engine::Ref<engine::GameObject> ControlsRoot;
  engine::Ref<engine::GameObject> CrosshairRoot;
  engine::Ref<engine::GameObject> RoundTimerRoot;
};

// Name of the template of one left-side notifier line.
inline constexpr const char* kLeftNotifierTemplate = "HudLeftNotifier";

// Builds the HUD on `canvas` and wires its buttons to the controller. The
// controller wakes once every reference is in place.
HudLayout BuildHud(ui::Canvas& canvas);

}  // namespace zorn::game
