/*
 * Maps a screen pixel to canvas units, then to an offset from a widget's pivot. The conversion
 * climbs the widget's parents to find its canvas on each call, so no result is kept between calls.
 */
#include "platform/ui/screen_point.h"

#include <algorithm>

#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/ui/canvas.h"

namespace zorn::ui {

namespace {

const Canvas* rootCanvasOf(const engine::GameObject& object) {
  const Canvas* root = nullptr;
  for (const engine::Transform* at = &object.transform(); at != nullptr; at = at->parent()) {
    engine::Ref<Canvas> canvas = at->gameObject().getComponent<Canvas>();
    // No early exit: a later match replaces an earlier one, so the one nearest the top wins.
    if (canvas && canvas->isRootCanvas()) root = canvas.get();
  }
  return root;
}

}  // namespace

Vector2 screenToCanvasPoint(const RectTransform& widget, Vector2 screenPoint,
                            const engine::Screen& screen) {
  const Canvas* canvas = rootCanvasOf(widget.gameObject());
  if (canvas == nullptr) return screenPoint;
  // At least 1 per axis, so a zero-sized screen never divides by zero.
  const Vector2 pixels{static_cast<float>(std::max(screen.width, 1)),
                       static_cast<float>(std::max(screen.height, 1))};
  return screenPoint * canvas->size / pixels;
}

LocalPoint screenPointToLocalPoint(const RectTransform& widget, Vector2 screenPoint,
                                   const engine::Screen& screen) {
  const Vector2 onCanvas = screenToCanvasPoint(widget, screenPoint, screen);
  const Rect own = widget.rect();
  // With min.x 200, width 100 and pivot 0.5 the pivot is at 250, so x 270 gives 20.
  return LocalPoint{onCanvas - (own.min + own.size * widget.pivot), own.contains(onCanvas)};
}

}  // namespace zorn::ui
