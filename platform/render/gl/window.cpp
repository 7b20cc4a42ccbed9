/*
 * Opens the SDL window with its OpenGL context, turns SDL's event queue into plain WindowEvents,
 * and reads back or presents the drawn frame. open() sets everything up in the order SDL requires
 * and hands back either a window or an error text; the destructor undoes it. pollEvents() drains
 * the queue, using keyOf() and buttonOf() to translate codes and dropping what they cannot map.
 * Sizes are asked of SDL on each call rather than stored, so a resize needs no event of its own.
 */
#include "platform/render/gl/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace zorn::render {

using engine::KeyCode;

namespace {

// Letters, digits and function keys are mapped by offset, so KeyCode must keep A to Z, Alpha0 to
// Alpha9 and F1 to F12 consecutive: SDLK_c lies 2 after SDLK_a and becomes KeyCode::A + 2.
// Anything unlisted gives None, which pollEvents() drops.
KeyCode keyOf(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (key - SDLK_F1));
  switch (key) {
    case SDLK_SPACE:
      return KeyCode::Space;
    case SDLK_RETURN:
      return KeyCode::Return;
    case SDLK_ESCAPE:
      return KeyCode::Escape;
    case SDLK_TAB:
      return KeyCode::Tab;
    case SDLK_BACKSPACE:
      return KeyCode::Backspace;
    case SDLK_DELETE:
      return KeyCode::Delete;
    case SDLK_LSHIFT:
      return KeyCode::LeftShift;
    case SDLK_RSHIFT:
      return KeyCode::RightShift;
    case SDLK_LCTRL:
      return KeyCode::LeftControl;
    case SDLK_RCTRL:
      return KeyCode::RightControl;
    case SDLK_LALT:
      return KeyCode::LeftAlt;
    case SDLK_RALT:
      return KeyCode::RightAlt;
    case SDLK_UP:
      return KeyCode::UpArrow;
    case SDLK_DOWN:
      return KeyCode::DownArrow;
    case SDLK_LEFT:
      return KeyCode::LeftArrow;
    case SDLK_RIGHT:
      return KeyCode::RightArrow;
    default:
      return KeyCode::None;
  }
}

KeyCode buttonOf(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return KeyCode::Mouse0;
    case SDL_BUTTON_RIGHT:
      return KeyCode::Mouse1;
    case SDL_BUTTON_MIDDLE:
      return KeyCode::Mouse2;
    default:
      return KeyCode::None;
  }
}

}  // namespace

// On failure `window` stays null and `error` holds SDL's reason; on success `error` stays empty.
Window::Opened Window::open(const WindowSettings& settings) {
  Opened opened;
  // Touches come as touches; the mouse events SDL would make of them are not wanted.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  // The opposite direction: mouse input must not also arrive as finger events.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    opened.error = std::string("no display: ") + SDL_GetError();
    return opened;
  }
  // The constructor is private, so std::make_unique could not reach it.
  std::unique_ptr<Window> window(new Window());
#if defined(__ANDROID__)
  window->gles_ = true;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
  // Like the profile and version above, these attributes take effect only if set before the window
  // is created.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_Window* sdlWindow = SDL_CreateWindow(
      settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.width,
      settings.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (sdlWindow == nullptr) {
    opened.error = std::string("no window: ") + SDL_GetError();
    SDL_Quit();
    return opened;
  }
  // Stored before the context is tried, so that the destructor has the handle to destroy if that
  // fails.
  window->window_ = sdlWindow;
  window->context_ = SDL_GL_CreateContext(sdlWindow);
  if (window->context_ == nullptr) {
    opened.error = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
    return opened;  // the destructor closes the window
  }
  // Needs a current context, which SDL_GL_CreateContext has just made this one.
  SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);
  opened.window = std::move(window);
  return opened;
}

// The context goes before the window it was made for, and SDL itself last. Either handle may be
// null after a failed open().
Window::~Window() {
  if (context_ != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_ != nullptr) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
  SDL_Quit();
}

int Window::width() const {
  int w = 0;
  int h = 0;
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
  return w;
}

int Window::height() const {
  int w = 0;
  int h = 0;
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
  return h;
}

std::vector<WindowEvent> Window::pollEvents() {
  std::vector<WindowEvent> events;
  SDL_Event event;
  // Mouse pixels are window points; the drawable may be larger (high DPI).
  int pointsWide = 1;
  int pointsHigh = 1;
  SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &pointsWide, &pointsHigh);
  // With 1280 points across a 2560 pixel drawable the factor is 2, so a mouse x of 100 becomes
  // 200. The max keeps a zero window size from dividing by zero.
  const engine::Vector2 toPixels{static_cast<float>(width()) / std::max(pointsWide, 1),
                                 static_cast<float>(height()) / std::max(pointsHigh, 1)};
  // Within the switch, `break` leads on to push_back while `continue` discards the event. Each
  // case that breaks must set `kind`, since its default is Quit.
  while (SDL_PollEvent(&event) != 0) {
    WindowEvent out;
    switch (event.type) {
      case SDL_QUIT:
        out.kind = WindowEvent::Kind::Quit;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event != SDL_WINDOWEVENT_FOCUS_LOST) continue;
        out.kind = WindowEvent::Kind::FocusLost;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // A held key gives one KeyDown only; repeated characters still arrive through
        // SDL_TEXTINPUT.
        if (event.key.repeat != 0) continue;
        out.kind =
            event.type == SDL_KEYDOWN ? WindowEvent::Kind::KeyDown : WindowEvent::Kind::KeyUp;
        out.key = keyOf(event.key.keysym.sym);
        if (out.key == KeyCode::None) continue;
        break;
      case SDL_TEXTINPUT:
        out.kind = WindowEvent::Kind::TextInput;
        out.text = event.text.text;
        break;
      case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID) continue;
        out.kind = WindowEvent::Kind::MouseMove;
        out.position = engine::Vector2{event.motion.x, event.motion.y} * toPixels;
        out.delta = engine::Vector2{event.motion.xrel, event.motion.yrel} * toPixels;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID) continue;
        out.kind = event.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::Kind::MouseDown
                                                     : WindowEvent::Kind::MouseUp;
        out.key = buttonOf(event.button.button);
        if (out.key == KeyCode::None) continue;
        out.position = engine::Vector2{event.button.x, event.button.y} * toPixels;
        break;
      case SDL_MOUSEWHEEL:
        out.kind = WindowEvent::Kind::Wheel;
        // Wheel steps, not pixels, so they are not scaled by toPixels.
        out.delta =
            engine::Vector2{static_cast<float>(event.wheel.x), static_cast<float>(event.wheel.y)};
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP:
        out.kind = event.type == SDL_FINGERDOWN     ? WindowEvent::Kind::FingerDown
                   : event.type == SDL_FINGERMOTION ? WindowEvent::Kind::FingerMove
                                                    : WindowEvent::Kind::FingerUp;
        out.finger = static_cast<std::int64_t>(event.tfinger.fingerId);
        // SDL already gives fingers as fractions of the window, so toPixels must not be applied;
        // `delta` stays zero for them.
        out.position = engine::Vector2{event.tfinger.x, event.tfinger.y};
        break;
      default:
        continue;
    }
    events.push_back(out);
  }
  return events;
}

void Window::setRelativeMouse(bool relative) {
  // SDL returns 0 on success; otherwise relative_ keeps its old value, so relativeMouse() reports
  // the last mode that took hold.
  if (SDL_SetRelativeMouseMode(relative ? SDL_TRUE : SDL_FALSE) == 0) relative_ = relative;
}

// Call before swap(), after which the back buffer's contents are undefined.
std::vector<std::uint8_t> Window::readPixels() const {
  const int w = width();
  const int h = height();
  const auto row = static_cast<std::size_t>(w) * 4;
  std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(h));
  // Rows are packed without padding, matching the buffer of exactly row * h bytes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  std::vector<std::uint8_t> topDown(bottomUp.size());
  // OpenGL delivers the bottom row first, so rows are mirrored: with h = 3, output row 0 comes
  // from row 2, and row 2 from row 0.
  for (int y = 0; y < h; ++y)
    std::memcpy(topDown.data() + static_cast<std::size_t>(y) * row,
                bottomUp.data() + static_cast<std::size_t>(h - 1 - y) * row, row);
  return topDown;
}

void Window::finish() {
  glFinish();
}

void Window::swap() {
  SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

}  // namespace zorn::render
