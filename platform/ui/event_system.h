#pragma once

// Routes the world's touches to the widget trees. Installed once per world;
// at the start of each frame, before any component's update, it turns the
// touches of the world's engine::InputState into pointer events (see
// pointer.h) on the canvases of the running scenes:
//
//   ui::EventSystem::install(world);
//   input.beginTouch(0, {640, 100});   // next frame: down on what is there
//
// A tap that begins and ends within one frame is still a down, an up and a
// click. A finger that disappears without ending (input reset) is cancelled:
// up and end of drag, no click.

#include <map>

#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/system.h"
#include "platform/ui/pointer.h"

namespace zorn::engine {
class GameObject;
class World;
}  // namespace zorn::engine

namespace zorn::ui {

class Graphic;

class EventSystem : public engine::System {
 public:
  explicit EventSystem(engine::World& world) : world_(&world) {}

  // The world's event system, made on first call.
  static EventSystem& install(engine::World& world);
  // None when not installed.
  static EventSystem* of(const engine::World& world);

  // [Units: canvas units] A press becomes a drag once it has moved this far.
  float dragThreshold = 10.0f;

  // The topmost touchable graphic under a point over every root canvas,
  // higher sortingOrder first (later canvases first among equals).
  engine::Ref<Graphic> raycast(engine::Vector2 point) const;
  bool isPointerDown(int pointerId) const { return pointers_.contains(pointerId); }

  // What frameStart does for each touch; a platform layer with its own
  // events (a mouse) may call these directly. A down for a pointer already
  // down cancels the old press first; moves and ups of unknown pointers are ignored.
  void pointerDown(int pointerId, engine::Vector2 position);
  void pointerMove(int pointerId, engine::Vector2 position);
  void pointerUp(int pointerId, engine::Vector2 position);
  void pointerCancel(int pointerId);

  void frameStart(engine::World& world) override;

 private:
  struct Pointer {
    PointerEvent event;
    // Objects that took the down, the click candidate and the drag.
    engine::Ref<engine::GameObject> pressed;
    engine::Ref<engine::GameObject> clickable;
    engine::Ref<engine::GameObject> dragged;
  };

  void release(int pointerId, engine::Vector2 position, bool click);
  // An open drop-down list takes a press first: on an option it picks that
  // option (true: the press goes no further), anywhere off the widget it
  // closes the list.
  bool pickFromOpenList(engine::Vector2 position);
  // A press anywhere but on a focused input field ends its editing.
  void unfocusFieldsBut(const engine::Ref<engine::GameObject>& pressed);

  engine::World* world_;
  std::map<int, Pointer> pointers_;
};

}  // namespace zorn::ui
