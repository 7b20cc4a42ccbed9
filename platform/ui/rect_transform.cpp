/*
 * Works out widget rectangles on demand by recursion: rect() asks for the nearest ancestor's
 * rect(), which does the same, until a root canvas or the lack of a parent ends the chain. Nothing
 * is cached, so each call walks the ancestors again. The setters only rewrite the layout fields
 * that the next rect() reads.
 */
#include "platform/ui/rect_transform.h"

#include "platform/engine/game_object.h"
#include "platform/ui/canvas.h"

namespace zorn::ui {

namespace {

const RectTransform* parentRectOf(const engine::GameObject& object) {
  for (const engine::Transform* at = object.transform().parent(); at != nullptr;
       at = at->parent()) {
    if (engine::Ref<RectTransform> found = at->gameObject().getComponent<RectTransform>())
      return found.get();
  }
  return nullptr;
}

}  // namespace

Rect RectTransform::parentRect() const {
  const RectTransform* parent = parentRectOf(gameObject());
  return parent != nullptr ? parent->rect() : Rect{};
}

// With a parent 1280 wide starting at 0, both anchors 0.5, pivot 0.5, sizeDelta 100 and no offset,
// lo and hi are 640 and min.x is 640 - 50 = 590.
Rect RectTransform::rectIn(const Rect& parent) const {
  const Vector2 lo = parent.min + anchorMin * parent.size;
  const Vector2 hi = parent.min + anchorMax * parent.size;
  const Vector2 size = hi - lo + sizeDelta;
  const Vector2 pivotPoint = lo + (hi - lo) * pivot + anchoredPosition;
  return Rect{pivotPoint - size * pivot, size};
}

Rect RectTransform::rect() const {
  if (engine::Ref<Canvas> canvas = getComponent<Canvas>(); canvas && canvas->isRootCanvas())
    return Rect{Vector2{0.0f}, canvas->size};
  return rectIn(parentRect());
}

Vector2 RectTransform::position() const {
  const Rect own = rect();
  return own.min + own.size * pivot;
}

void RectTransform::setPosition(Vector2 point) {
  // In rectIn a shift of anchoredPosition moves the pivot by the same amount, since neither the
  // size nor the parent depends on it.
  anchoredPosition += point - position();
}

void RectTransform::setSize(int axis, float size) {
  const Rect parent = parentRect();
  const int i = axis == 0 ? 0 : 1;
  // Anchors 0 and 1 in a parent 200 wide with size 150 give a sizeDelta of -50.
  sizeDelta[i] = size - (anchorMax[i] - anchorMin[i]) * parent.size[i];
}

void RectTransform::place(Vector2 anchor, Vector2 offset, Vector2 size) {
  anchorMin = anchorMax = anchor;
  anchoredPosition = offset;
  sizeDelta = size;
}

void RectTransform::stretch() {
  anchorMin = Vector2{0.0f};
  anchorMax = Vector2{1.0f};
  anchoredPosition = Vector2{0.0f};
  sizeDelta = Vector2{0.0f};
}

engine::Ref<RectTransform> findRect(const engine::GameObject& object) {
  if (engine::Ref<RectTransform> own = object.getComponent<RectTransform>()) return own;
  const RectTransform* parent = parentRectOf(object);
  return engine::Ref<RectTransform>(const_cast<RectTransform*>(parent));
}

}  // namespace zorn::ui
