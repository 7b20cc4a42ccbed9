/*
 * Finds the topmost graphic under a point in one canvas's tree and keeps a per-world list of
 * enabled canvases. onEnable and onDisable maintain that list, and enabledCanvases hands out a
 * filtered copy of it. raycast works out the canvas's own rectangle and whether the groups above
 * it let hits in; raycastTree then carries both down the tree, deriving an object's rectangle from
 * its parent's just before testing it. The layout that lateUpdate refreshes decides what those
 * rectangles are.
 */
#include "platform/ui/canvas.h"

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"

namespace zorn::ui {

namespace {

// The layout parts of one object, found by exact class in one pass: the
// walk below visits every object of the tree per touch, and comparing class
// records is far cheaper than a lookup by type name.
struct Parts {
  const RectTransform* rect = nullptr;
  const CanvasGroup* group = nullptr;
  bool canvas = false;
};

// Takes the first RectTransform and the first enabled CanvasGroup. A disabled group is passed over
// as if absent, while a canvas is noted without asking whether it is enabled.
Parts PartsOf(const engine::GameObject& object) {
  static const engine::ComponentType& rectType = engine::componentTypeOf<RectTransform>();
  static const engine::ComponentType& groupType = engine::componentTypeOf<CanvasGroup>();
  static const engine::ComponentType& canvasType = engine::componentTypeOf<Canvas>();
  Parts parts;
  for (std::size_t i = 0; i < object.componentCount(); ++i) {
    const engine::Component& component = object.component(i);
    const engine::ComponentType* type = &component.componentType();
    if (type == &rectType && parts.rect == nullptr)
      parts.rect = static_cast<const RectTransform*>(&component);
    else if (type == &groupType && parts.group == nullptr && component.enabled())
      parts.group = static_cast<const CanvasGroup*>(&component);
    else if (type == &canvasType)
      parts.canvas = true;
  }
  return parts;
}

// Depth first in draw order; `rect` is the object's own, children's are
// worked out on the way down.
void raycastTree(const engine::GameObject& object, const Parts& parts, const Rect& rect,
                 engine::Vector2 point, bool parentsAllow, engine::Ref<Graphic>& top) {
  if (!object.activeInHierarchy()) return;
  bool allowed = parentsAllow;
  // A group can also restore hits: with parentsAllow false, a group whose blocksRaycasts and
  // ignoreParentGroups are both true makes allowed true again. This is why the walk goes on into
  // the children even where allowed is false.
  if (parts.group != nullptr)
    allowed = parts.group->blocksRaycasts && (parentsAllow || parts.group->ignoreParentGroups);
  // Own graphics are tested before the children, and each later hit overwrites top, so the last
  // one in draw order wins. The children are visited even when the point misses this rectangle, so
  // a child that sticks out of its parent can still be hit.
  if (allowed && parts.rect != nullptr && rect.contains(point)) {
    for (std::size_t i = 0; i < object.componentCount(); ++i) {
      auto* graphic = dynamic_cast<Graphic*>(&object.component(i));
      if (graphic != nullptr && graphic->raycastTarget && graphic->isActiveAndEnabled())
        top = engine::Ref<Graphic>(graphic);
    }
  }
  for (const engine::Transform* child : object.transform().children()) {
    const engine::GameObject& next = child->gameObject();
    const Parts childParts = PartsOf(next);
    // A nested canvas is searched on its own, by its sorting order.
    if (childParts.canvas) continue;
    const Rect childRect = childParts.rect != nullptr ? childParts.rect->rectIn(rect) : rect;
    raycastTree(next, childParts, childRect, point, allowed, top);
  }
}

}  // namespace

namespace {

struct EnabledCanvases {
  std::vector<engine::Ref<Canvas>> list;
};

}  // namespace

void Canvas::onEnable() {
  world().local<EnabledCanvases>().list.push_back(engine::Ref<Canvas>(this));
}

void Canvas::onDisable() {
  // References whose canvas is already gone are swept out along with this one.
  std::erase_if(world().local<EnabledCanvases>().list,
                [this](const engine::Ref<Canvas>& kept) { return !kept || kept.get() == this; });
}

std::vector<engine::Ref<Canvas>> Canvas::enabledCanvases(const engine::World& world) {
  const EnabledCanvases* enabled = world.findLocal<EnabledCanvases>();
  if (enabled == nullptr) return {};
  // The caller gets its own list, so canvases enabled or disabled while it iterates do not disturb
  // the loop.
  std::vector<engine::Ref<Canvas>> live;
  live.reserve(enabled->list.size());
  for (const engine::Ref<Canvas>& canvas : enabled->list)
    if (canvas && canvas->gameObject().activeInHierarchy()) live.push_back(canvas);
  return live;
}

bool Canvas::isRootCanvas() const {
  for (const engine::Transform* at = transform().parent(); at != nullptr; at = at->parent())
    if (at->gameObject().getComponent<Canvas>()) return false;
  return true;
}

void Canvas::rebuildLayout() {
  layoutTree(gameObject());
}

engine::Ref<Graphic> Canvas::raycast(engine::Vector2 point) const {
  engine::Ref<Graphic> top;
  if (!isActiveAndEnabled()) return top;
  // Groups above the canvas itself count too.
  const bool above = gameObject().transform().parent() == nullptr ||
                     CanvasGroup::allowsRaycasts(gameObject().transform().parent()->gameObject());
  const engine::Ref<RectTransform> own = getComponent<RectTransform>();
  const Rect rect = own ? own->rect() : Rect{};
  raycastTree(gameObject(), PartsOf(gameObject()), rect, point, above, top);
  return top;
}

void Canvas::lateUpdate() {
  rebuildLayout();
}

}  // namespace zorn::ui
