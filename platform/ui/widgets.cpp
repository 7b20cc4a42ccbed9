/*
 * Builds widget objects in code: a canvas on a new object in the given world, and rectangles as
 * children created in their parent's own world. Both return the new component rather than its
 * object.
 */
#include "platform/ui/widgets.h"

#include "platform/engine/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace zorn::ui {

engine::Ref<Canvas> createCanvas(engine::World& world, std::string name, engine::Vector2 size) {
  engine::Ref<engine::GameObject> object = world.createObject(std::move(name));
  object->addComponent<RectTransform>();
  engine::Ref<Canvas> canvas = object->addComponent<Canvas>();
  canvas->size = size;
  return canvas;
}

engine::Ref<RectTransform> createRect(engine::GameObject& parent, std::string name,
                                      engine::Vector2 anchor, engine::Vector2 offset,
                                      engine::Vector2 size) {
  engine::Ref<engine::GameObject> object =
      parent.world().createObject(std::move(name), parent.ref());
  engine::Ref<RectTransform> rect = object->addComponent<RectTransform>();
  // The pivot keeps its default of 0.5, 0.5, which is why offset measures to the rectangle's
  // centre.
  rect->place(anchor, offset, size);
  return rect;
}

}  // namespace zorn::ui
