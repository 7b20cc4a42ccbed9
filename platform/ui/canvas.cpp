#include "platform/ui/canvas.h"

#include "platform/engine/game_object.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"

namespace zorn::ui {

namespace {

// Whether the groups on this one object let touches through to it and its
// children; `ignoresParents` reports a group that starts afresh.
bool raycastsAllowedHere(const engine::GameObject& object, bool& ignoresParents) {
  bool allowed = true;
  ignoresParents = false;
  object.forEachComponent<CanvasGroup>([&](CanvasGroup& group) {
    if (!group.enabled()) return;
    allowed = allowed && group.blocksRaycasts;
    ignoresParents = ignoresParents || group.ignoreParentGroups;
  });
  return allowed;
}

void raycastTree(const engine::GameObject& object, engine::Vector2 point, bool parentsAllow,
                 engine::Ref<Graphic>& top) {
  if (!object.activeInHierarchy()) return;
  bool ignoresParents = false;
  const bool own = raycastsAllowedHere(object, ignoresParents);
  const bool allowed = own && (parentsAllow || ignoresParents);
  if (allowed) {
    object.forEachComponent<Graphic>([&](Graphic& graphic) {
      if (!graphic.raycastTarget || !graphic.isActiveAndEnabled()) return;
      const engine::Ref<RectTransform> rect = object.getComponent<RectTransform>();
      if (rect && rect->rect().contains(point)) top = engine::Ref<Graphic>(&graphic);
    });
  }
  for (const engine::Transform* child : object.transform().children()) {
    const engine::GameObject& next = child->gameObject();
    // A nested canvas is searched on its own, by its sorting order.
    if (next.getComponent<Canvas>()) continue;
    raycastTree(next, point, allowed, top);
  }
}

}  // namespace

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
  raycastTree(gameObject(), point, above, top);
  return top;
}

void Canvas::lateUpdate() {
  rebuildLayout();
}

}  // namespace zorn::ui
