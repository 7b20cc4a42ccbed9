#pragma once

// Pointer events: a finger (or a mouse button) going down, moving and going
// up over the widget tree. A component receives what it implements, beside
// engine::Component:
//
//   class Joystick : public engine::Component, public ui::PointerDownHandler,
//                    public ui::DragHandler, public ui::PointerUpHandler { ... };
//
// Routing: the pointer hits the topmost raycast-target graphic under it; each
// kind of event goes to the nearest object, from the hit up through its
// ancestors, with an active and enabled component handling that kind. Up and
// drag events go to the objects that took the down, even when the finger has
// left them; a click only when the finger comes up over the object it went
// down on.

#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace zorn::engine {
class GameObject;
}

namespace zorn::ui {

struct PointerEvent {
  // The finger id of the touch.
  int pointerId = 0;
  // Canvas units.
  engine::Vector2 position{0.0f};
  // Movement since the previous event of this pointer.
  engine::Vector2 delta{0.0f};
  engine::Vector2 pressPosition{0.0f};
  // The topmost graphic's object under the pointer now (none over nothing).
  engine::Ref<engine::GameObject> hit;
  bool dragging = false;
};

class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void onPointerDown(const PointerEvent& event) = 0;
};

class PointerUpHandler {
 public:
  virtual ~PointerUpHandler() = default;
  virtual void onPointerUp(const PointerEvent& event) = 0;
};

class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  virtual void onPointerClick(const PointerEvent& event) = 0;
};

// Begin comes once the finger has moved dragThreshold from where it went down.
class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual void onBeginDrag(const PointerEvent&) {}
  virtual void onDrag(const PointerEvent& event) = 0;
  virtual void onEndDrag(const PointerEvent&) {}
};

}  // namespace zorn::ui
