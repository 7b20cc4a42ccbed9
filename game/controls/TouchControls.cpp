/*
 * Builds a match scene's touch controls and adapts them for the movement controller.
 * BuildTouchControls creates the canvas, the stick, a child hub object with the look pad and
 * ks_TouchHelper, and last the buttons, because their listeners capture the helper and weapon
 * switcher made before them. A press runs from TouchButton through a listener to ks_TouchHelper or
 * the switcher, while stick and look values are polled through TouchMoveInput. TouchControls keeps
 * handles to the pieces and works out the canvas points where a simulated finger reaches them.
 */
#include "game/controls/TouchControls.h"

#include <algorithm>
#include <string>

#include "game/controls/SettingsEffects.h"
#include "game/controls/TouchButton.h"
#include "game/controls/ks_Joystick.h"
#include "game/controls/ks_TouchBloquer.h"
#include "game/controls/ks_TouchHelper.h"
#include "game/controls/ks_TouchPad.h"
#include "game/controls/ks_WeaponMobileSwitcher.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widgets.h"

namespace zorn::game {

using engine::Ref;
using engine::Vector2;
using Control = TouchControls::Control;

// ---------------------------------------------------------------- move input

TouchMoveInput& TouchMoveInput::Of(engine::World& world) {
  // Created on first use and then shared, so its address stays the same for the world and
  // ks_TouchHelper::BindPlayer can compare a controller's Joystick with it.
  if (TouchMoveInput* input = world.findLocal<TouchMoveInput>()) return *input;
  return world.setLocal(std::make_unique<TouchMoveInput>(world));
}

ks_Joystick* TouchMoveInput::stick() const {
  // The search runs only while the cached handle is empty, which includes the time after a scene's
  // stick is destroyed, so a newly built stick is picked up.
  if (!stick_) stick_ = world_->findObjectOfType<ks_Joystick>();
  return stick_.get();
}

float TouchMoveInput::Horizontal() const {
  ks_Joystick* joystick = stick();
  return joystick != nullptr ? joystick->Horizontal() : 0.0f;
}

float TouchMoveInput::Vertical() const {
  ks_Joystick* joystick = stick();
  return joystick != nullptr ? joystick->Vertical() : 0.0f;
}

engine::Vector2 TouchMoveInput::Look() const {
  engine::Ref<ks_TouchPad> pad = ks_TouchPad::Instance(*world_);
  return pad ? pad->GetInput(1.0f) : Vector2{0.0f};
}

// ---------------------------------------------------------------- controls

Ref<ui::RectTransform> TouchControls::RectOf(Control control) const {
  return Rects[static_cast<std::size_t>(control)];
}

Vector2 TouchControls::Center(Control control) const {
  Ref<ui::RectTransform> rect = RectOf(control);
  return rect ? rect->rect().center() : Vector2{0.0f};
}

Vector2 TouchControls::LookPoint() const {
  const Vector2 size = Canvas ? Canvas->size : Vector2{1280.0f, 720.0f};
  return Vector2{size.x * 0.5f, size.y * 0.55f};
}

Vector2 TouchControls::StickPoint(Vector2 value) const {
  Ref<ui::RectTransform> rect = RectOf(Control::Joystick);
  if (!rect || !Joystick) return Vector2{0.0f};
  const ui::Rect area = rect->rect();
  const float length = std::min(glm::length(value), 1.0f);
  Vector2 raw{0.0f};
  if (length > 0.0f) {
    // Undoes the stick's dead-zone rescaling: with DeadZone 0.1, a wanted length of 0.5 needs a
    // raw length of 0.1 + 0.5 * 0.9 = 0.55. On the 240-unit background that puts the finger 0.55 *
    // 120 = 66 units from the centre.
    const float dz = Joystick->DeadZone;
    raw = glm::normalize(value) * (dz + length * (1.0f - dz));
  }
  return area.center() + raw * area.size * 0.5f;
}

namespace {

// One row of the button table: offset runs from the anchor, a fraction of the canvas size, to the
// button's centre. Fire, at {1, 0} with {-150, 170}, is centred at (1130, 170) on a 1280 x 720
// canvas.
struct Placement {
  Control control;
  const char* name;
  Vector2 anchor;
  Vector2 offset;
  Vector2 size;
};

// Thumb reach on a phone held in landscape: fire under the right thumb, the
// other actions around it, menus and weapon switch along the top.
constexpr Placement kButtons[] = {
    {Control::Fire, "Fire", {1, 0}, {-150, 170}, {170, 170}},
    {Control::Aim, "Aim", {1, 0}, {-330, 120}, {110, 110}},
    {Control::Reload, "Reload", {1, 0}, {-150, 360}, {100, 100}},
    {Control::Jump, "Jump", {1, 0}, {-300, 290}, {110, 110}},
    {Control::Crouch, "Crouch", {1, 0}, {-460, 80}, {100, 100}},
    {Control::Kit, "Kit", {1, 0}, {-460, 230}, {90, 90}},
    {Control::Pause, "Pause", {0, 1}, {60, -60}, {80, 80}},
    {Control::PushToTalk, "PushToTalk", {0, 1}, {60, -170}, {90, 90}},
    {Control::NextWeapon, "NextWeapon", {1, 1}, {-70, -70}, {100, 80}},
    {Control::PreviousWeapon, "PreviousWeapon", {1, 1}, {-330, -70}, {100, 80}},
    {Control::Scoreboard, "Scoreboard", {0, 1}, {160, -60}, {80, 80}},
    {Control::ChangeClass, "ChangeClass", {0, 1}, {260, -60}, {80, 80}},
};

constexpr Vector2 kStickCenter{200.0f, 200.0f};
constexpr Vector2 kStickSize{240.0f, 240.0f};
constexpr Vector2 kKnobSize{100.0f, 100.0f};

// ks_TouchBloquer sits on the same object as TouchButton, so the finger that presses the button is
// also kept from turning the camera.
Ref<TouchButton> makeButton(TouchControls& controls, const Placement& placement) {
  Ref<ui::RectTransform> rect = ui::createRect(controls.gameObject(), placement.name,
                                               placement.anchor, placement.offset, placement.size);
  rect->gameObject().addComponent<ui::Image>()->sprite = std::string(placement.name) + "Button";
  rect->gameObject().addComponent<ks_TouchBloquer>();
  controls.Rects[static_cast<std::size_t>(placement.control)] = rect;
  return rect->gameObject().addComponent<TouchButton>();
}

void buildStick(TouchControls& controls) {
  Ref<ui::RectTransform> back =
      ui::createRect(controls.gameObject(), "Joystick", {0, 0}, kStickCenter, kStickSize);
  // The stick reads its finger from the background's lower-left corner.
  back->pivot = Vector2{0.0f};
  // Moving the pivot to the corner would shift the background, so the position moves by half the
  // size: 200 - 120 = 80, and it still covers 80 to 320 on both axes.
  back->anchoredPosition = kStickCenter - kStickSize * 0.5f;
  engine::GameObject& object = back->gameObject();
  object.addComponent<ui::Image>()->sprite = "JoystickBackground";
  Ref<ui::RectTransform> knob = ui::createRect(object, "Stick", {0.5f, 0.5f}, {0, 0}, kKnobSize);
  Ref<ui::Image> knobImage = knob->gameObject().addComponent<ui::Image>();
  knobImage->sprite = "JoystickStick";
  // The knob lies over the background but has no pointer handlers; the finger must hit the
  // background, where ks_Joystick listens.
  knobImage->raycastTarget = false;
  object.addComponent<ks_TouchBloquer>();
  Ref<ks_Joystick> stick = object.addComponent<ks_Joystick>();
  stick->StickRect = knob;
  controls.Joystick = stick;
  controls.Rects[static_cast<std::size_t>(Control::Joystick)] = back;
}

}  // namespace

Ref<TouchControls> BuildTouchControls(engine::World& world, Vector2 canvasSize) {
  Ref<ui::Canvas> canvas = ui::createCanvas(world, "TouchControls", canvasSize);
  Ref<TouchControls> controls = canvas->gameObject().addComponent<TouchControls>();
  controls->Canvas = canvas;
  buildStick(*controls);

  Ref<ui::RectTransform> preview =
      ui::createRect(canvas->gameObject(), "WeaponPreview", {1, 1}, {-200, -70}, {140, 80});
  Ref<ui::Image> previewImage = preview->gameObject().addComponent<ui::Image>();
  // With no raycast and no ks_TouchBloquer, a finger on the preview does not land on it and can
  // still drive the look pad.
  previewImage->raycastTarget = false;
  Ref<ks_WeaponMobileSwitcher> switcher =
      preview->gameObject().addComponent<ks_WeaponMobileSwitcher>();
  switcher->PreviewImage = previewImage;
  controls->Switcher = switcher;

  // The hub sits on its own child: it hides the canvas above it until the first spawn.
  Ref<engine::GameObject> hub = world.createObject("TouchHelper", canvas->gameObject().ref());
  controls->TouchPad = hub->addComponent<ks_TouchPad>();
  hub->addComponent<SettingsEffects>();
  // Its awake looks for the canvas on the parent, so the hub has to be a child of the canvas
  // before this component is added.
  Ref<ks_TouchHelper> helper = hub->addComponent<ks_TouchHelper>();
  controls->Helper = helper;

  for (const Placement& placement : kButtons) {
    Ref<TouchButton> button = makeButton(*controls, placement);
    // The button is captured by reference only because press is called within this iteration; the
    // stored listener copies helper and action and tests the handle, so a press after the hub is
    // gone does nothing.
    auto press = [&](auto action) {
      button->onPress.addListener([helper, action] {
        if (helper) action(*helper);
      });
    };
    switch (placement.control) {
      case Control::Fire:
        press([](ks_TouchHelper& h) { h.OnFireClicked(); });
        // Fire is held, not clicked: the flag that OnFireClicked sets stays up until the last
        // finger leaves the button or the button is hidden.
        button->onRelease.addListener([helper] {
          if (helper) helper->SetFireDown(false);
        });
        break;
      case Control::Aim:
        press([](ks_TouchHelper& h) { h.SetAim(); });
        break;
      case Control::Reload:
        press([](ks_TouchHelper& h) { h.OnReloadClicked(); });
        break;
      case Control::Jump:
        press([](ks_TouchHelper& h) { h.OnJumpClicked(); });
        break;
      case Control::Crouch:
        press([](ks_TouchHelper& h) { h.OnCrouchClicked(); });
        break;
      case Control::Kit:
        press([](ks_TouchHelper& h) { h.OnKitClicked(); });
        break;
      case Control::Pause:
        press([](ks_TouchHelper& h) { h.OnPauseClick(); });
        break;
      case Control::PushToTalk:
        press([](ks_TouchHelper& h) { h.EnableMicro(true); });
        button->onRelease.addListener([helper] {
          if (helper) helper->EnableMicro(false);
        });
        // Shown only when the player's voice asks for push-to-talk.
        button->gameObject().setActive(false);
        helper->PushToTalkButton = button->gameObject().ref();
        break;
      case Control::NextWeapon:
      case Control::PreviousWeapon: {
        const bool next = placement.control == Control::NextWeapon;
        button->onPress.addListener([switcher, next] {
          if (switcher) switcher->ChangeWeapon(next);
        });
        break;
      }
      case Control::Scoreboard:
        press([](ks_TouchHelper& h) { h.OnScoreboardHeld(true); });
        button->onRelease.addListener([helper] {
          if (helper) helper->OnScoreboardHeld(false);
        });
        break;
      case Control::ChangeClass:
        press([](ks_TouchHelper& h) { h.OnChangeClassClick(); });
        break;
      // The stick has no row in kButtons, as buildStick makes it; the case keeps the switch
      // covering every Control.
      case Control::Joystick:
        break;
    }
  }
  return controls;
}

}  // namespace zorn::game
