/*
 * Lays a panel's children out as full-width rows, writing anchors, pivot, position and size
 * straight into each child's rect on every call.
 */
#include "game/hud/RowStack.h"

#include "platform/engine/game_object.h"

namespace zorn::game {

void StackRows(ui::RectTransform& panel, float height) {
  engine::Transform& parent = panel.transform();
  float y = 0.0f;
  for (std::size_t i = 0; i < parent.childCount(); ++i) {
    engine::GameObject& child = parent.child(i).gameObject();
    // Skipped children take no space: with height 28 and the second child inactive, the third
    // lands at -28.
    if (!child.activeSelf() || child.isDestroying()) continue;
    engine::Ref<ui::RectTransform> rect = child.getComponent<ui::RectTransform>();
    if (!rect) continue;
    rect->anchorMin = {0.0f, 1.0f};
    rect->anchorMax = {1.0f, 1.0f};
    rect->pivot = {0.5f, 1.0f};
    rect->anchoredPosition = {0.0f, -y};
    rect->sizeDelta = {0.0f, height};
    y += height;
  }
}

}  // namespace zorn::game
