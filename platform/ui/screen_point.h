#pragma once

// From the screen's pixels to a widget's own frame: a touch or a projected
// world point (a camera's worldToScreenPoint) placed on a widget. The root
// canvas stretches over the whole screen, so pixels scale into canvas units
// by the canvas's size over the screen's.

#include "platform/engine/camera.h"
#include "platform/ui/rect_transform.h"

namespace zorn::ui {

struct LocalPoint {
  // Relative to the widget's pivot, in canvas units.
  Vector2 point{0.0f};
  // Whether it lies on the widget's rectangle (edges included).
  bool inside = false;
};

// The screen point (pixels, origin bottom-left) in canvas units of the
// widget's root canvas; unchanged when the widget is under no canvas.
Vector2 screenToCanvasPoint(const RectTransform& widget, Vector2 screenPoint,
                            const engine::Screen& screen);
LocalPoint screenPointToLocalPoint(const RectTransform& widget, Vector2 screenPoint,
                                   const engine::Screen& screen);

}  // namespace zorn::ui
