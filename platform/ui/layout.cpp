#include "platform/ui/layout.h"

#include <algorithm>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/ui/rect_transform.h"

namespace zorn::ui {

namespace {

std::vector<RectTransform*> layoutChildren(const engine::GameObject& object) {
  std::vector<RectTransform*> children;
  for (const engine::Transform* child : object.transform().children()) {
    if (!child->gameObject().activeSelf()) continue;
    if (engine::Ref<RectTransform> rect = child->gameObject().getComponent<RectTransform>())
      children.push_back(rect.get());
  }
  return children;
}

void fitTree(engine::GameObject& object) {
  if (!object.activeSelf()) return;
  for (const engine::Transform* child : object.transform().children()) fitTree(child->gameObject());
  if (engine::Ref<ContentSizeFitter> fitter = object.getComponent<ContentSizeFitter>();
      fitter && fitter->enabled())
    fitter->apply();
}

void arrangeTree(engine::GameObject& object) {
  if (!object.activeSelf()) return;
  if (engine::Ref<HorizontalLayoutGroup> group = object.getComponent<HorizontalLayoutGroup>();
      group && group->enabled())
    group->apply();
  for (const engine::Transform* child : object.transform().children())
    arrangeTree(child->gameObject());
}

}  // namespace

engine::Vector2 HorizontalLayoutGroup::preferredSize() const {
  float width = 0.0f;
  float height = 0.0f;
  const std::vector<RectTransform*> children = layoutChildren(gameObject());
  for (const RectTransform* child : children) {
    const Vector2 size = child->rect().size;
    width += size.x;
    height = std::max(height, size.y);
  }
  if (children.size() > 1) width += spacing * static_cast<float>(children.size() - 1);
  return {width + padding.left + padding.right, height + padding.top + padding.bottom};
}

void HorizontalLayoutGroup::apply() {
  const engine::Ref<RectTransform> own = getComponent<RectTransform>();
  if (!own) return;
  const Vector2 area = own->rect().size;
  const Vector2 needed = preferredSize();
  const float freeWidth = area.x - needed.x;
  float x = padding.left + (horizontalAlignment == Horizontal::Left     ? 0.0f
                            : horizontalAlignment == Horizontal::Center ? freeWidth * 0.5f
                                                                        : freeWidth);
  const float innerHeight = area.y - padding.top - padding.bottom;
  for (RectTransform* child : layoutChildren(gameObject())) {
    const Vector2 size = child->rect().size;
    const float free = innerHeight - size.y;
    const float top = padding.top + (verticalAlignment == Vertical::Top      ? 0.0f
                                     : verticalAlignment == Vertical::Middle ? free * 0.5f
                                                                             : free);
    // Pinned to the parent's top-left corner, so the child keeps its size.
    child->anchorMin = child->anchorMax = Vector2{0.0f, 1.0f};
    child->sizeDelta = size;
    child->anchoredPosition =
        Vector2{x + size.x * child->pivot.x, -top - size.y * (1.0f - child->pivot.y)};
    x += size.x + spacing;
  }
}

void ContentSizeFitter::apply() {
  const engine::Ref<RectTransform> own = getComponent<RectTransform>();
  const engine::Ref<HorizontalLayoutGroup> group = getComponent<HorizontalLayoutGroup>();
  if (!own || !group) return;
  const Vector2 preferred = group->preferredSize();
  if (horizontalFit == Fit::PreferredSize) own->setSize(0, preferred.x);
  if (verticalFit == Fit::PreferredSize) own->setSize(1, preferred.y);
}

void layoutTree(engine::GameObject& root) {
  fitTree(root);
  arrangeTree(root);
}

}  // namespace zorn::ui
