#pragma once

// The one window of the client with its OpenGL context: desktop GL 3.3 core,
// or GLES 3.0 on a phone (the shaders compile as either). The only file pair
// that knows the platform's windowing calls; input comes out as plain events.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/input.h"
#include "platform/engine/math.h"

namespace zorn::render {

struct WindowSettings {
  std::string title = "zorn";
  int width = 1280;  // [pixels]
  int height = 720;  // [pixels]
  // Waits for the display's refresh on each swap.
  bool vsync = true;
};

struct WindowEvent {
  enum class Kind {
    Quit,
    FocusLost,
    KeyDown,
    KeyUp,
    MouseMove,
    MouseDown,
    MouseUp,
    Wheel,
    FingerDown,
    FingerMove,
    FingerUp,
    // Typed text (the keyboard's layout applied), in `text`.
    TextInput,
  };
  Kind kind = Kind::Quit;
  engine::KeyCode key = engine::KeyCode::None;  // keys and mouse buttons (Mouse0..2)
  // Mouse: window pixels from the top-left. Fingers: fractions of the window.
  engine::Vector2 position{0.0f};
  // Mouse movement since the last event [pixels]; the wheel's steps in y.
  engine::Vector2 delta{0.0f};
  std::int64_t finger = 0;
  std::string text;  // UTF-8
};

class Window {
 public:
  struct Opened {
    std::unique_ptr<Window> window;
    std::string error;
  };
  static Opened open(const WindowSettings& settings);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The drawable size. [pixels]
  int width() const;
  int height() const;
  // Whether the context is OpenGL ES (shaders take the ES header).
  bool isGles() const { return gles_; }
  // Events since the last call, in order.
  std::vector<WindowEvent> pollEvents();
  // Mouse look: the cursor hidden and held, motion reported as deltas.
  void setRelativeMouse(bool relative);
  bool relativeMouse() const { return relative_; }
  // The frame drawn so far, RGBA rows from the top.
  std::vector<std::uint8_t> readPixels() const;
  void swap();
  // Waits until everything drawn so far is on the frame (for timing).
  void finish();

 private:
  Window() = default;
  void* window_ = nullptr;
  void* context_ = nullptr;
  bool gles_ = false;
  bool relative_ = false;
};

}  // namespace zorn::render
