/*
 * Gathers window events and plays them onto the on-screen touch controls. Handle passes keys and
 * touches to the world's InputState at once, but look motion, fire, aim and tap counts wait in
 * members until Feed spends them. WantsMouseHeld says whether the cursor should be grabbed; the
 * window's answer comes back as PlayScreen::mouseHeld, which decides whether the mouse looks and
 * fires or acts as a finger. MouseHeldChanged belongs after each such switch.
 */
#include "app/play_input.h"

#include "app/play_extras.h"

#include "game/config/ks_GameData.h"
#include "game/controls/TouchControls.h"
#include "game/hud/ks_UIReferences.h"
#include "game/weapons/WeaponInput.h"
#include "platform/engine/world.h"
#include "platform/ui/canvas.h"

namespace zorn::app {

using engine::KeyCode;
using engine::Vector2;
using Control = game::TouchControls::Control;
using Kind = render::WindowEvent::Kind;

Vector2 PlayInput::CanvasPoint(Vector2 pixel, const PlayScreen& screen,
                               engine::World& world) const {
  Vector2 canvas{1280.0f, 720.0f};
  if (engine::Ref<game::TouchControls> controls = world.findObjectOfType<game::TouchControls>();
      controls && controls->Canvas)
    canvas = controls->Canvas->size;
  // A size under one pixel is raised to 1, so the division below cannot meet zero.
  const Vector2 size = glm::max(screen.size, Vector2{1.0f});
  // Pixels count down from the top, canvas units up from the bottom: with both at 1280x720, pixel
  // (320, 180) becomes (320, 540).
  return Vector2{pixel.x / size.x * canvas.x, (1.0f - pixel.y / size.y) * canvas.y};
}

ui::InputField* PlayInput::ChatField(engine::World& world) {
  engine::World::Scope scope(world);
  const game::ks_GameData* data = game::ks_GameData::Instance();
  engine::Ref<game::ks_UIReferences> hud = game::ks_UIReferences::Instance();
  if (data == nullptr || !data->isChating || !hud || !hud->ChatInputField) return nullptr;
  // An open chat is not enough: without focus on the field the keys still go to play.
  return hud->ChatInputField->isFocused() ? hud->ChatInputField.get() : nullptr;
}

void PlayInput::LetGo(engine::World& world) {
  engine::InputState& input = world.local<engine::InputState>();
  fingers_.LiftAll(input);
  // The key-up events of these may never arrive once the focus is gone, so each key is released
  // here; otherwise the player would keep walking.
  for (KeyCode key : held_) input.releaseKey(key);
  held_.clear();
  fire_ = false;
  if (mouseFingerDown_) input.endTouch(kMouseFinger);
  mouseFingerDown_ = false;
}

void PlayInput::Handle(const render::WindowEvent& event, const PlayScreen& screen,
                       engine::World& world) {
  engine::InputState& input = world.local<engine::InputState>();
  switch (event.kind) {
    case Kind::Quit:
      quit_ = true;
      break;
    case Kind::FocusLost:
      LetGo(world);
      focused_ = false;
      break;
    case Kind::TextInput:
      if (ui::InputField* field = ChatField(world)) field->typeText(event.text);
      break;
    case Kind::KeyDown:
      // While the chat line is open keys are text; Enter still reaches the chat.
      if (ui::InputField* field = ChatField(world)) {
        if (event.key == KeyCode::Backspace) field->backspace();
        if (event.key == KeyCode::Return || event.key == KeyCode::Escape) input.pressKey(event.key);
        // Leaves before held_ and the tap counters, so typing a W or a space neither walks nor
        // jumps.
        break;
      }
      held_.insert(event.key);
      input.pressKey(event.key);
      if (event.key == KeyCode::Space) ++jumps_;
      if (event.key == KeyCode::C || event.key == KeyCode::LeftControl) ++crouches_;
      if (event.key == KeyCode::E) ++nextWeapons_;
      if (event.key == KeyCode::Q) ++previousWeapons_;
      break;
    case Kind::KeyUp:
      // Not gated by the chat line, so a key pressed before the chat opened still comes up.
      held_.erase(event.key);
      input.releaseKey(event.key);
      break;
    case Kind::MouseMove:
      if (screen.mouseHeld)
        look_ += event.delta;
      else if (mouseFingerDown_)
        input.moveTouch(kMouseFinger, CanvasPoint(event.position, screen, world));
      break;
    case Kind::MouseDown:
    case Kind::MouseUp: {
      const bool down = event.kind == Kind::MouseDown;
      if (screen.mouseHeld) {
        if (event.key == KeyCode::Mouse0) fire_ = down;
        if (event.key == KeyCode::Mouse1 && aim_ != down) {
          aim_ = down;
          aimChanged_ = true;
        }
      } else if (event.key == KeyCode::Mouse0) {
        // A click into a window that lost the focus takes the mouse back.
        focused_ = true;
        // mouseFingerDown_ pairs each endTouch with a beginTouch: a release whose press came while
        // the mouse was held for looking ends no touch.
        if (down && !mouseFingerDown_)
          input.beginTouch(kMouseFinger, CanvasPoint(event.position, screen, world));
        if (!down && mouseFingerDown_) input.endTouch(kMouseFinger);
        mouseFingerDown_ = down;
      }
      break;
    }
    case Kind::Wheel:
      if (event.delta.y > 0.0f) ++nextWeapons_;
      if (event.delta.y < 0.0f) ++previousWeapons_;
      break;
    case Kind::FingerDown:
    case Kind::FingerMove:
    case Kind::FingerUp: {
      // Finger positions are fractions of the window: (0.5, 0.5) at 1280x720 is pixel (640, 360).
      const Vector2 pixel = event.position * screen.size;
      const Vector2 point = CanvasPoint(pixel, screen, world);
      auto known = fingers_ids_.find(event.finger);
      if (event.kind == Kind::FingerDown) {
        // A finger that is already known keeps its number; new ones count up from 100, clear of
        // the mouse's 60.
        const int id = known != fingers_ids_.end() ? known->second : nextFinger_++;
        fingers_ids_[event.finger] = id;
        input.beginTouch(id, point);
      } else if (known != fingers_ids_.end()) {
        if (event.kind == Kind::FingerMove) {
          input.moveTouch(known->second, point);
        } else {
          input.endTouch(known->second);
          fingers_ids_.erase(known);
        }
      }
      break;
    }
  }
}

bool PlayInput::WantsMouseHeld(engine::World& world) const {
  engine::World::Scope scope(world);
  engine::Ref<game::ks_UIReferences> hud = game::ks_UIReferences::Instance();
  // focused_ falls with FocusLost and rises again on a left button event while the mouse is free,
  // so the cursor is not grabbed before the player clicks.
  return focused_ && hud && !hud->isMenuActive() && !ExtrasPanelOpen(world);
}

void PlayInput::MouseHeldChanged() {
  // The trigger and the look stop where the cursor is let go.
  fire_ = false;
  look_ = Vector2{0.0f};
}

void PlayInput::Feed(engine::World& world, float dt) {
  engine::Ref<game::TouchControls> controls = world.findObjectOfType<game::TouchControls>();
  // Returns before anything is spent, so look motion, taps and an aim change wait until the
  // controls exist.
  if (!controls) return;
  engine::InputState& input = world.local<engine::InputState>();
  auto axis = [this](KeyCode plus, KeyCode plusArrow, KeyCode minus, KeyCode minusArrow) {
    const bool up = held_.contains(plus) || held_.contains(plusArrow);
    const bool down = held_.contains(minus) || held_.contains(minusArrow);
    // Opposite keys cancel to 0, and W together with the up arrow still gives 1, not 2.
    return static_cast<float>(up) - static_cast<float>(down);
  };
  Vector2 stick{axis(KeyCode::D, KeyCode::RightArrow, KeyCode::A, KeyCode::LeftArrow),
                axis(KeyCode::W, KeyCode::UpArrow, KeyCode::S, KeyCode::DownArrow)};
  // W and D give (1, 1), length 1.41, which becomes (0.71, 0.71), so a diagonal pushes no harder
  // than a straight line.
  if (glm::length(stick) > 1.0f) stick = glm::normalize(stick);
  fingers_.Stick(input, *controls, stick);
  // Mouse down is screen down; the look pad's up is a look upwards.
  fingers_.Look(input, *controls, Vector2{look_.x, -look_.y} * kMouseLook, dt);
  // Spent here; motion left over would turn the view again on the next call.
  look_ = Vector2{0.0f};
  fingers_.Hold(input, *controls, Control::Fire, fire_);
  // The aim button toggles; held right button means aimed.
  if (aimChanged_ && world.local<game::WeaponInput>().isAim != aim_)
    fingers_.Tap(input, *controls, Control::Aim);
  aimChanged_ = false;
  auto taps = [&](int& count, Control control) {
    // Presses since the last call merge: a count of 3 makes one tap, and the count returns to 0.
    if (count > 0) fingers_.Tap(input, *controls, control);
    count = 0;
  };
  taps(jumps_, Control::Jump);
  taps(crouches_, Control::Crouch);
  taps(nextWeapons_, Control::NextWeapon);
  taps(previousWeapons_, Control::PreviousWeapon);
}

}  // namespace zorn::app
