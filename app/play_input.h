#pragma once

// The window's mouse, keyboard and touches played on the same touch
// controls the headless pilots press: WASD or the arrows push the stick, the
// mouse (held in relative mode) drags the look pad, the left button holds
// fire, the right one aims while held, Space taps jump, C or Ctrl crouch,
// Q/E or the wheel switch weapons. Every key also reaches the world's keys
// (R reload, 1-4 weapon slots, V knife, G grenade, N scoreboard, M class,
// Escape the pause menu). The cursor is free while the room menu shows and
// held for mouse look otherwise; free, the mouse is a finger on the widgets.
// Real touches are fingers too.

#include <cstdint>
#include <map>
#include <set>

#include "app/headless_player.h"
#include "platform/engine/input.h"
#include "platform/engine/math.h"
#include "platform/render/gl/window.h"

namespace zorn::engine {
class World;
}
namespace zorn::ui {
class InputField;
}

namespace zorn::app {

// What the input needs of the window: its size and whether it holds the mouse.
struct PlayScreen {
  engine::Vector2 size{1280.0f, 720.0f};  // [pixels]
  bool mouseHeld = false;
};

class PlayInput {
 public:
  // Window pixels map onto canvas units through the world's controls.
  void Handle(const render::WindowEvent& event, const PlayScreen& screen, engine::World& world);
  // Before each fixed frame of the world: the held keys and the mouse's
  // motion since the last frame onto the controls.
  void Feed(engine::World& world, float dt);
  bool QuitWanted() const { return quit_; }
  // Whether the window should hold the cursor for mouse look: while the room
  // menu is closed and the window has the focus; free for the menu.
  bool WantsMouseHeld(engine::World& world) const;
  // The window took or let go of the mouse: what the mouse held stops.
  void MouseHeldChanged();

  // Look pad drag per pixel of mouse motion, in the look input's units
  // (the player's sensitivity setting applies on top: at 2, 0.1 degrees a pixel).
  static constexpr float kMouseLook = 0.05f;

 private:
  engine::Vector2 CanvasPoint(engine::Vector2 pixel, const PlayScreen& screen,
                              engine::World& world) const;
  void LetGo(engine::World& world);
  // The HUD's chat line while it is open for typing, or null.
  static ui::InputField* ChatField(engine::World& world);
  // Any other focused line (the lobby's name, room name, passwords), or null.
  static ui::InputField* FocusedField(engine::World& world);

  HeadlessFingers fingers_;
  std::set<engine::KeyCode> held_;
  engine::Vector2 look_{0.0f};  // [pixels] since the last frame
  bool fire_ = false;
  bool aim_ = false;
  bool aimChanged_ = false;
  int jumps_ = 0;
  int crouches_ = 0;
  int nextWeapons_ = 0;
  int previousWeapons_ = 0;
  bool mouseFingerDown_ = false;
  // Screen fingers by the window's id, as the input's finger ids.
  std::map<std::int64_t, int> fingers_ids_;
  int nextFinger_ = kFirstScreenFinger;
  bool quit_ = false;
  bool focused_ = true;

  static constexpr int kMouseFinger = 60;
  static constexpr int kFirstScreenFinger = 100;
};

}  // namespace zorn::app
