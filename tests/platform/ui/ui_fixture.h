#pragma once

// A world with one 1280x720 canvas, the event system and helpers to place
// widgets and tap at points.

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/input.h"
#include "platform/engine/world.h"
#include "platform/ui/ui.h"

namespace zorn::ui::testing {

using engine::GameObject;
using engine::Ref;
using engine::Vector2;
using engine::World;

class UiTest : public ::testing::Test {
 protected:
  UiTest() : scope_(world) {
    canvas = createCanvas(world, "Canvas");
    EventSystem::install(world);
  }

  // A touchable image centred at `center` (canvas units) under `parent`.
  Ref<Image> box(const std::string& name, Vector2 center, Vector2 size = {100.0f, 100.0f},
                 Ref<GameObject> parent = {}) {
    GameObject& under = parent ? *parent : canvas->gameObject();
    // Pinned to the parent's bottom-left corner, so `center` stays in canvas units.
    const Vector2 origin = under.getComponent<RectTransform>()->rect().min;
    Ref<RectTransform> rect = createRect(under, name, {0.0f, 0.0f}, center - origin, size);
    return rect->gameObject().addComponent<Image>();
  }

  template <class W>
  Ref<W> widget(const std::string& name, Vector2 center, Vector2 size = {100.0f, 100.0f}) {
    Ref<Image> image = box(name, center, size);
    return image->gameObject().addComponent<W>();
  }

  void frame(double seconds = 1.0 / 60.0) { world.step(seconds); }
  void tap(int finger, Vector2 at) {
    input().beginTouch(finger, at);
    input().endTouch(finger);
    frame();
  }
  engine::InputState& input() { return world.local<engine::InputState>(); }
  std::string hitName(Vector2 at) {
    Ref<Graphic> hit = EventSystem::of(world)->raycast(at);
    return hit ? hit->gameObject().name() : "";
  }

  World world;
  World::Scope scope_;
  Ref<Canvas> canvas;
};

}  // namespace zorn::ui::testing
