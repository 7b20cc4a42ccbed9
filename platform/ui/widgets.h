#pragma once

// Building widget trees in code (scene builders, templates, tests).

#include <string>

#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace zorn::engine {
class GameObject;
class World;
}  // namespace zorn::engine

namespace zorn::ui {

class Canvas;
class RectTransform;

// A root object with a Canvas of this size and its RectTransform.
engine::Ref<Canvas> createCanvas(engine::World& world, std::string name,
                                 engine::Vector2 size = {1280.0f, 720.0f});
// A child of `parent` with a RectTransform pinned to the parent's point
// `anchor` (fractions), its centre `offset` away, of `size`.
engine::Ref<RectTransform> createRect(engine::GameObject& parent, std::string name,
                                      engine::Vector2 anchor = {0.5f, 0.5f},
                                      engine::Vector2 offset = {0.0f, 0.0f},
                                      engine::Vector2 size = {100.0f, 100.0f});

}  // namespace zorn::ui
