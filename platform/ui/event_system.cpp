/*
 * Turns touches into down, up, click and drag calls on the widgets under them. frameStart
 * refreshes the layout and feeds each touch to the pointer methods. pointerDown raycasts once and
 * binds the press to the nearest live handlers at or above the hit object; later moves and the
 * release go to those bound objects, wherever the finger is by then. `pointers_` holds one entry
 * per finger that is down, and release, shared by up and cancel, removes it. Handlers may call
 * back into this class, so state is copied out of the map before they run.
 */
#include "platform/ui/event_system.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <set>
#include <vector>

#include "platform/engine/input.h"
#include "platform/engine/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"

namespace zorn::ui {

namespace {

// Handler interfaces are separate from Component, so the cast crosses over to the component side
// of the same object to read its state. A handler that is no component counts as not live.
template <class Handler>
bool handlerIsLive(Handler& handler) {
  const auto* component = dynamic_cast<const engine::Component*>(&handler);
  return component != nullptr && component->isActiveAndEnabled();
}

// The object nearest to `start` (itself, then up) with a live Handler.
template <class Handler>
engine::Ref<engine::GameObject> handlerObject(const engine::Ref<engine::GameObject>& start) {
  if (!start) return {};
  for (engine::Transform* at = &start->transform(); at != nullptr; at = at->parent()) {
    bool found = false;
    at->gameObject().forEachComponent<Handler>(
        [&](Handler& handler) { found = found || handlerIsLive(handler); });
    if (found) return at->gameObject().ref();
  }
  return {};
}

// Liveness is tested right before each call, so a handler disabled by an earlier one on the same
// object is skipped.
template <class Handler, class Call>
void send(const engine::Ref<engine::GameObject>& target, Call call) {
  if (!target) return;
  target->forEachComponent<Handler>([&](Handler& handler) {
    if (handlerIsLive(handler)) call(handler);
  });
}

engine::Ref<engine::GameObject> objectOf(const engine::Ref<Graphic>& graphic) {
  return graphic ? graphic->gameObject().ref() : engine::Ref<engine::GameObject>();
}

}  // namespace

EventSystem& EventSystem::install(engine::World& world) {
  if (EventSystem* existing = of(world)) return *existing;
  return world.addSystem(std::make_unique<EventSystem>(world));
}

EventSystem* EventSystem::of(const engine::World& world) {
  return world.system<EventSystem>();
}

engine::Ref<Graphic> EventSystem::raycast(engine::Vector2 point) const {
  std::vector<engine::Ref<Canvas>> canvases = Canvas::enabledCanvases(*world_);
  // A nested canvas is covered by the raycast of its root, so testing it by itself would break the
  // order.
  std::erase_if(canvases,
                [](const engine::Ref<Canvas>& canvas) { return !canvas->isRootCanvas(); });
  // Later canvases are drawn later, so among equal orders they are on top.
  std::reverse(canvases.begin(), canvases.end());
  // The sort must be stable to keep the reversed order among equals: A, B, C enabled in turn with
  // orders 0, 5, 5 are tried as C, B, A.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const auto& a, const auto& b) { return a->sortingOrder > b->sortingOrder; });
  for (const engine::Ref<Canvas>& canvas : canvases) {
    if (engine::Ref<Graphic> hit = canvas->raycast(point)) return hit;
  }
  return {};
}

void EventSystem::pointerDown(int pointerId, engine::Vector2 position) {
  // The old press gets its up and end of drag before its entry is reused, so no widget is left
  // held.
  if (pointers_.contains(pointerId)) pointerCancel(pointerId);
  // The entry is made before the list is asked, so a finger that picked an option counts as down
  // and its next move is not taken for a new press.
  Pointer& pointer = pointers_[pointerId];
  pointer.event.pointerId = pointerId;
  pointer.event.position = pointer.event.pressPosition = position;
  // Down but bound to nothing: its moves and its up reach no widget.
  if (pickFromOpenList(position)) return;
  pointer.event.hit = objectOf(raycast(position));
  // Fields lose focus before the down is sent, so its handlers already see the old editing ended.
  unfocusFieldsBut(handlerObject<PointerClickHandler>(pointer.event.hit));
  // The three searches are independent: a press on a button inside a draggable panel can bind the
  // button for down and click and the panel for drag.
  pointer.pressed = handlerObject<PointerDownHandler>(pointer.event.hit);
  pointer.clickable = handlerObject<PointerClickHandler>(pointer.event.hit);
  pointer.dragged = handlerObject<DragHandler>(pointer.event.hit);
  // A copy, as a handler can cancel this pointer and so erase the map entry.
  const PointerEvent event = pointer.event;
  send<PointerDownHandler>(pointer.pressed,
                           [&](PointerDownHandler& handler) { handler.onPointerDown(event); });
}

void EventSystem::pointerMove(int pointerId, engine::Vector2 position) {
  auto found = pointers_.find(pointerId);
  if (found == pointers_.end()) return;
  Pointer& pointer = found->second;
  // A resting finger sends nothing.
  if (position == pointer.event.position) return;
  pointer.event.delta = position - pointer.event.position;
  pointer.event.position = position;
  pointer.event.hit = objectOf(raycast(position));
  if (!pointer.dragged) return;
  // Held outside the map so that the target is still known if onBeginDrag erases the entry.
  const engine::Ref<engine::GameObject> dragged = pointer.dragged;
  // Distance is measured from the press point, not summed along the path. With a threshold of 10
  // and a press at (0, 0), a move to (6, 0) sends nothing and one to (6, 8), length 10, begins the
  // drag.
  if (!pointer.event.dragging &&
      glm::length(position - pointer.event.pressPosition) >= dragThreshold) {
    pointer.event.dragging = true;
    const PointerEvent event = pointer.event;
    send<DragHandler>(dragged, [&](DragHandler& handler) { handler.onBeginDrag(event); });
  }
  // A handler may have cancelled this pointer.
  found = pointers_.find(pointerId);
  // The move that begins a drag also sends the first onDrag, with the delta of that last step
  // only.
  if (found == pointers_.end() || !found->second.event.dragging) return;
  const PointerEvent event = found->second.event;
  send<DragHandler>(dragged, [&](DragHandler& handler) { handler.onDrag(event); });
}

void EventSystem::pointerUp(int pointerId, engine::Vector2 position) {
  release(pointerId, position, true);
}

void EventSystem::pointerCancel(int pointerId) {
  auto found = pointers_.find(pointerId);
  if (found == pointers_.end()) return;
  release(pointerId, found->second.event.position, false);
}

void EventSystem::release(int pointerId, engine::Vector2 position, bool click) {
  auto found = pointers_.find(pointerId);
  if (found == pointers_.end()) return;
  // The entry leaves the map before any handler runs, so a handler that cancels the same pointer
  // finds nothing and the up is not sent twice.
  Pointer pointer = std::move(found->second);
  pointers_.erase(found);
  pointer.event.delta = position - pointer.event.position;
  pointer.event.position = position;
  // A cancelled pointer has no hit object.
  pointer.event.hit = click ? objectOf(raycast(position)) : engine::Ref<engine::GameObject>();
  const PointerEvent event = pointer.event;
  // When no object took the down, the up goes to the click candidate.
  send<PointerUpHandler>(pointer.pressed ? pointer.pressed : pointer.clickable,
                         [&](PointerUpHandler& handler) { handler.onPointerUp(event); });
  // Handler objects are compared, not graphics: pressing a button's label and releasing on its
  // icon is still a click. Sliding off and back on also counts.
  if (click && pointer.clickable &&
      handlerObject<PointerClickHandler>(event.hit) == pointer.clickable)
    send<PointerClickHandler>(pointer.clickable,
                              [&](PointerClickHandler& handler) { handler.onPointerClick(event); });
  if (event.dragging)
    send<DragHandler>(pointer.dragged, [&](DragHandler& handler) { handler.onEndDrag(event); });
}

bool EventSystem::pickFromOpenList(engine::Vector2 position) {
  for (const engine::Ref<Dropdown>& dropdown : world_->findObjectsOfType<Dropdown>()) {
    if (!dropdown || !dropdown->isExpanded()) continue;
    if (const int option = dropdown->optionAt(position); option >= 0) {
      dropdown->setValue(option);
      return true;
    }
    const engine::Ref<RectTransform> rect = dropdown->getComponent<RectTransform>();
    // A press on the widget itself leaves the list open for onPointerClick to close. Hiding it
    // here would make that click open it again.
    if (!rect || !rect->rect().contains(position)) dropdown->hide();
  }
  return false;
}

void EventSystem::unfocusFieldsBut(const engine::Ref<engine::GameObject>& pressed) {
  for (const engine::Ref<InputField>& field : world_->findObjectsOfType<InputField>())
    if (field && field->isFocused() && field->gameObject().ref() != pressed) field->deactivate();
}

// Layout comes first because the raycasts below read the widgets' rectangles. Touches follow in
// the order of the input state, and pointers without a touch are cancelled last.
void EventSystem::frameStart(engine::World& world) {
  // Widgets added or moved since the last late update are hit where they are now.
  for (const engine::Ref<Canvas>& canvas : Canvas::enabledCanvases(world))
    if (canvas->isRootCanvas()) canvas->rebuildLayout();
  const engine::InputState* input = world.findLocal<engine::InputState>();
  std::set<int> present;
  if (input != nullptr) {
    for (const engine::Touch& touch : input->touches()) {
      // Noted for every phase, so the sweep at the end cancels only fingers absent from this
      // frame's touches.
      present.insert(touch.fingerId);
      switch (touch.phase) {
        case engine::TouchPhase::Began:
          pointerDown(touch.fingerId, touch.position);
          break;
        case engine::TouchPhase::Moved:
        case engine::TouchPhase::Stationary:
          // A finger first seen after its start (fed mid-frame, or the system
          // installed while it was down) goes down where it is now.
          if (!isPointerDown(touch.fingerId))
            pointerDown(touch.fingerId, touch.position);
          else
            pointerMove(touch.fingerId, touch.position);
          break;
        case engine::TouchPhase::Ended:
          // Down and up inside one frame: the down was never seen.
          if (!isPointerDown(touch.fingerId)) pointerDown(touch.fingerId, touch.position);
          // The up is sent in the same frame, which gives a one-frame tap its click.
          pointerUp(touch.fingerId, touch.position);
          break;
        case engine::TouchPhase::Canceled:
          pointerCancel(touch.fingerId);
          break;
      }
    }
  }
  // Ids are collected first because pointerCancel erases from `pointers_`, which would invalidate
  // the iterator of a loop over it. Without an input state, `present` is empty and every pointer
  // is cancelled.
  std::vector<int> gone;
  for (const auto& [id, pointer] : pointers_)
    if (!present.contains(id)) gone.push_back(id);
  for (int id : gone) pointerCancel(id);
}

}  // namespace zorn::ui
