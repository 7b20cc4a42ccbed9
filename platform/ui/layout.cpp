/*
 * Sizes and places widgets in two passes over the layout components below a root. Components
 * register in a per-world list while enabled, and layoutTree picks those under its root, ordered
 * by depth. Fitters run first, deepest first, so an outer fitter measures inner objects that
 * already have their fitted size. Groups then run from the top down, so a group's own rectangle is
 * settled by its ancestors before it places its children.
 */
#include "platform/ui/layout.h"

#include <algorithm>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/ui/rect_transform.h"

namespace zorn::ui {

namespace {

// Children that are switched off or have no RectTransform take no room and get no spacing. Only
// the child's own switch is checked, so the answer does not depend on whether the ancestors are
// active.
std::vector<RectTransform*> layoutChildren(const engine::GameObject& object) {
  std::vector<RectTransform*> children;
  for (const engine::Transform* child : object.transform().children()) {
    if (!child->gameObject().activeSelf()) continue;
    if (engine::Ref<RectTransform> rect = child->gameObject().getComponent<RectTransform>())
      children.push_back(rect.get());
  }
  return children;
}

// The enabled layout components of a world: the canvas lays out only these
// instead of looking for them on every object of its tree every frame.
struct LayoutMembers {
  std::vector<engine::Ref<HorizontalLayoutGroup>> groups;
  std::vector<engine::Ref<ContentSizeFitter>> fitters;
};

LayoutMembers& members(engine::World& world) {
  return world.local<LayoutMembers>();
}

template <class T>
void forget(std::vector<engine::Ref<T>>& list, const T* member) {
  // Also drops references whose component no longer exists.
  std::erase_if(list,
                [member](const engine::Ref<T>& kept) { return !kept || kept.get() == member; });
}

int depthOf(const engine::GameObject& object) {
  int depth = 0;
  for (const engine::Transform* t = object.transform().parent(); t != nullptr; t = t->parent())
    ++depth;
  return depth;
}

// Members under root (root included) that are active and enabled, ordered
// by depth: deepest first, or from the top down.
template <class T>
std::vector<T*> membersUnder(const std::vector<engine::Ref<T>>& list,
                             const engine::GameObject& root, bool deepestFirst) {
  // The result is a separate list of plain pointers, meant for use within one layout pass and not
  // for keeping.
  std::vector<std::pair<int, T*>> found;
  for (const engine::Ref<T>& member : list) {
    if (!member || !member->enabled() || !member->gameObject().activeInHierarchy()) continue;
    const engine::Transform& own = member->transform();
    // isChildOf is asked only for other objects; the root itself is let in by the address
    // comparison.
    if (&own != &root.transform() && !own.isChildOf(root.transform())) continue;
    found.emplace_back(depthOf(member->gameObject()), member.get());
  }
  // Depth is counted from the top of the hierarchy, not from root, which is enough for comparing.
  // Members at equal depth keep the order in which they were enabled.
  std::stable_sort(found.begin(), found.end(), [deepestFirst](const auto& a, const auto& b) {
    return deepestFirst ? a.first > b.first : a.first < b.first;
  });
  std::vector<T*> ordered;
  ordered.reserve(found.size());
  for (const auto& [depth, member] : found) ordered.push_back(member);
  return ordered;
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
  // Spacing goes between children only. Widths 30, 50 and 20 with spacing 10 give 100 + 20 = 120,
  // and padding of 5 on both sides makes 130; the height is that of the tallest child plus
  // padding.
  if (children.size() > 1) width += spacing * static_cast<float>(children.size() - 1);
  return {width + padding.left + padding.right, height + padding.top + padding.bottom};
}

void HorizontalLayoutGroup::apply() {
  const engine::Ref<RectTransform> own = getComponent<RectTransform>();
  if (!own) return;
  const Vector2 area = own->rect().size;
  const Vector2 needed = preferredSize();
  // Negative when the children do not fit: left alignment then overflows to the right, right
  // alignment to the left, and centre to both sides equally. With an area 200 wide and 130 needed,
  // 70 is free, so with a left padding of 5 the row starts at 5, 40 or 75.
  const float freeWidth = area.x - needed.x;
  float x = padding.left + (horizontalAlignment == Horizontal::Left     ? 0.0f
                            : horizontalAlignment == Horizontal::Center ? freeWidth * 0.5f
                                                                        : freeWidth);
  const float innerHeight = area.y - padding.top - padding.bottom;
  for (RectTransform* child : layoutChildren(gameObject())) {
    // Read before the anchors are changed, because this size is written back as sizeDelta below.
    const Vector2 size = child->rect().size;
    const float free = innerHeight - size.y;
    const float top = padding.top + (verticalAlignment == Vertical::Top      ? 0.0f
                                     : verticalAlignment == Vertical::Middle ? free * 0.5f
                                                                             : free);
    // Pinned to the parent's top-left corner, so the child keeps its size.
    child->anchorMin = child->anchorMax = Vector2{0.0f, 1.0f};
    child->sizeDelta = size;
    // The position is that of the pivot, measured from the top-left corner with y pointing up,
    // hence the minus signs. A child of 50 by 20 with its pivot at the centre, x at 40 and top at
    // 5, goes to (65, -15).
    child->anchoredPosition =
        Vector2{x + size.x * child->pivot.x, -top - size.y * (1.0f - child->pivot.y)};
    x += size.x + spacing;
  }
}

void ContentSizeFitter::apply() {
  const engine::Ref<RectTransform> own = getComponent<RectTransform>();
  const engine::Ref<HorizontalLayoutGroup> group = getComponent<HorizontalLayoutGroup>();
  // The fitter has no measure of its own: without a layout group on the same object it does
  // nothing.
  if (!own || !group) return;
  const Vector2 preferred = group->preferredSize();
  // Axis 0 is the width and 1 the height; an axis not set to PreferredSize keeps its size.
  if (horizontalFit == Fit::PreferredSize) own->setSize(0, preferred.x);
  if (verticalFit == Fit::PreferredSize) own->setSize(1, preferred.y);
}

void HorizontalLayoutGroup::onEnable() {
  members(world()).groups.push_back(engine::Ref<HorizontalLayoutGroup>(this));
}
void HorizontalLayoutGroup::onDisable() {
  forget(members(world()).groups, this);
}
void ContentSizeFitter::onEnable() {
  members(world()).fitters.push_back(engine::Ref<ContentSizeFitter>(this));
}
void ContentSizeFitter::onDisable() {
  forget(members(world()).fitters, this);
}

void layoutTree(engine::GameObject& root) {
  if (!root.activeInHierarchy()) return;
  LayoutMembers& all = members(root.world());
  for (ContentSizeFitter* fitter : membersUnder(all.fitters, root, true)) fitter->apply();
  for (HorizontalLayoutGroup* group : membersUnder(all.groups, root, false)) group->apply();
}

}  // namespace zorn::ui
