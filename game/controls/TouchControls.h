#pragma once

// The touch controls of a match scene, built in code on one canvas: the
// movement stick (bottom left), the look pad (every free finger), and the
// fire, aim, reload, jump, crouch, kit, pause, push-to-talk and weapon
// switch buttons. Hidden until the local player first spawns.
//
//   ui::EventSystem::install(world);
//   engine::Ref<TouchControls> controls = BuildTouchControls(world);
//   input.beginTouch(3, controls->Center(TouchControls::Control::Fire));
//
// A headless pilot presses them through the world's engine::InputState
// touches, exactly as a finger would.

#include <array>

#include "game/player/ks_FirstPersonController.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace zorn::engine {
class World;
}
namespace zorn::ui {
class Canvas;
class RectTransform;
}  // namespace zorn::ui

namespace zorn::game {

class ks_Joystick;
class ks_TouchHelper;
class ks_TouchPad;
class ks_WeaponMobileSwitcher;

// What the movement controller reads: the stick's axes and the look pad's
// drag times the frame time (the controller applies sensitivity and inversion).
// One per world; it finds the scene's stick and pad when asked.
class TouchMoveInput : public IMoveInput {
 public:
  explicit TouchMoveInput(engine::World& world) : world_(&world) {}
  static TouchMoveInput& Of(engine::World& world);

  float Horizontal() const override;
  float Vertical() const override;
  engine::Vector2 Look() const override;

 private:
  ks_Joystick* stick() const;
  engine::World* world_;
  mutable engine::Ref<ks_Joystick> stick_;
};

// Sits on the controls' canvas and names its pieces.
class TouchControls : public engine::Component {
 public:
  enum class Control {
    Joystick,
    Fire,
    Aim,
    Reload,
    Jump,
    Crouch,
    Kit,
    Pause,
    PushToTalk,
    NextWeapon,
    PreviousWeapon,
    Scoreboard,
    ChangeClass,
  };
  static constexpr std::size_t kControls = 13;

  engine::Ref<ui::Canvas> Canvas;
  engine::Ref<ks_TouchHelper> Helper;
  engine::Ref<ks_Joystick> Joystick;
  engine::Ref<ks_TouchPad> TouchPad;
  engine::Ref<ks_WeaponMobileSwitcher> Switcher;
  // Rectangles by Control.
  std::array<engine::Ref<ui::RectTransform>, kControls> Rects;

  engine::Ref<ui::RectTransform> RectOf(Control control) const;
  // The control's centre in canvas (touch) units.
  engine::Vector2 Center(Control control) const;
  // A point on the look area: right of the stick, clear of every button.
  engine::Vector2 LookPoint() const;
  // Where a finger on the stick gives this value (x sideways, y forward;
  // longer than 1 is cut to 1), dead zone included.
  engine::Vector2 StickPoint(engine::Vector2 value) const;
};

// Builds the controls' canvas (1280 x 720 canvas units unless given) in the
// world's active scene.
engine::Ref<TouchControls> BuildTouchControls(engine::World& world,
                                              engine::Vector2 canvasSize = {1280.0f, 720.0f});

}  // namespace zorn::game
