#pragma once

// The root of a widget tree: its rectangle is the screen. Once a frame (late
// update) it runs the layout of its tree; the event system asks it what is
// under a point. Draw order is the tree order, depth first: a later sibling
// is drawn over an earlier one and takes the touch first. Among canvases the
// higher sortingOrder is on top.

#include "platform/engine/component.h"
#include "platform/engine/math.h"

#include <vector>

namespace zorn::ui {

class Graphic;

class Canvas final : public engine::Component {
 public:
  // [Units: canvas units, the screen's points]
  engine::Vector2 size{1280.0f, 720.0f};
  int sortingOrder = 0;

  // False for a canvas nested in another: it is part of that canvas's tree.
  bool isRootCanvas() const;
  // Sizes fitted objects, then places the children of layout groups.
  void rebuildLayout();
  // The topmost graphic under `point` that takes touches: raycastTarget set,
  // active and enabled, not under a canvas group that lets touches through.
  engine::Ref<Graphic> raycast(engine::Vector2 point) const;

  void lateUpdate() override;
  void onEnable() override;
  void onDisable() override;

  // The world's enabled canvases on active objects, in the order they were
  // enabled; kept as they come and go, so a frame never searches the world.
  static std::vector<engine::Ref<Canvas>> enabledCanvases(const engine::World& world);
};

}  // namespace zorn::ui
