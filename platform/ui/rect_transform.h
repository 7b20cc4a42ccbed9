#pragma once

// Layout data of a widget: where its rectangle sits inside its parent's.
// Canvas units: origin at the bottom-left of the screen, x right, y up, one
// unit per screen point (touch positions use the same units). The rectangle
// is worked out from the chain of parents each time it is asked for, so a
// moved parent moves its children at once. Rotation and scale are not
// modelled: widgets are axis-aligned.
//
//   anchors: fractions of the parent's rectangle (min = max pins a point);
//   pivot: the point of this rectangle that anchoredPosition places;
//   sizeDelta: the size beyond the anchors' span (the size itself when the
//   anchors coincide).

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace zorn::ui {

using engine::Vector2;

struct Rect {
  Vector2 min{0.0f};
  Vector2 size{0.0f};

  Vector2 max() const { return min + size; }
  Vector2 center() const { return min + size * 0.5f; }
  // Edges included, so a point on a shared border hits both neighbours and
  // the one drawn on top wins.
  bool contains(Vector2 point) const {
    return point.x >= min.x && point.y >= min.y && point.x <= min.x + size.x &&
           point.y <= min.y + size.y;
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

class RectTransform final : public engine::Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{0.0f};
  Vector2 sizeDelta{100.0f, 100.0f};

  // This rectangle in canvas units. A canvas object's rectangle is the screen.
  Rect rect() const;
  // The rectangle of the nearest ancestor with a RectTransform (a zero
  // rectangle at the origin when there is none).
  Rect parentRect() const;
  // The pivot point in canvas units.
  Vector2 position() const;
  // Moves the rectangle so its pivot lands on `point` (canvas units).
  void setPosition(Vector2 point);
  // Resizes along an axis (0 = x, 1 = y) to `size` whatever the anchors span.
  void setSize(int axis, float size);

  // Pins the rectangle to the parent's point `anchor` with this size, its
  // pivot `offset` away from that point.
  void place(Vector2 anchor, Vector2 offset, Vector2 size);
  // Stretches it over the whole parent.
  void stretch();

  // This rectangle inside a parent rectangle, for tree walks that already
  // know it (a root canvas's own rectangle is the screen instead).
  Rect rectIn(const Rect& parent) const;
};

// The nearest RectTransform on this object or an ancestor's.
engine::Ref<RectTransform> findRect(const engine::GameObject& object);

}  // namespace zorn::ui
