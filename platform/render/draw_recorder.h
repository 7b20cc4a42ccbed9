#pragma once

// Immediate-mode drawing over the scene: components record, every frame,
// rectangles (plain or with a named texture, tinted) and texts at screen
// points; the windowed client replays the frame's list after the widget
// trees, in the order recorded. Headless worlds keep the list only for tests
// to read. Coordinates are pixels of the world's Screen, origin bottom-left,
// y up (as the cameras' screen points).
//
//   DrawRecorder& draw = DrawRecorder::of(world);
//   draw.setColor({0, 0, 0, 0.5f});
//   draw.rect({x, y, w, h});
//   draw.text({x, y, w, h}, "Ada", 14);

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/color.h"
#include "platform/engine/math.h"

namespace zorn::engine {
class World;
}

namespace zorn::render {

struct DrawRect {
  float x = 0.0f;  // [Units: pixels] left edge
  float y = 0.0f;  // [Units: pixels] bottom edge
  float width = 0.0f;
  float height = 0.0f;
};

struct DrawCommand {
  enum class Kind { Rect, Texture, Text };
  Kind kind = Kind::Rect;
  DrawRect rect;
  engine::Color color = engine::Color::white();
  // The texture's resource name (Texture) or the text, rich-text tags read (Text).
  std::string content;
  int fontSize = 14;  // [Units: pixels] (Text)
};

class DrawRecorder {
 public:
  // The world's recorder (a world local).
  static DrawRecorder& of(engine::World& world);

  // The tint of what is recorded next; white until set again.
  void setColor(const engine::Color& color) { color_ = color; }
  const engine::Color& color() const { return color_; }

  void rect(const DrawRect& rect);
  void texture(const DrawRect& rect, std::string texture);
  // Centred in `rect`.
  void text(const DrawRect& rect, std::string text, int fontSize);

  // What the frame `frame` recorded (the world's frame count); empty when it
  // recorded nothing.
  std::span<const DrawCommand> commands(std::int64_t frame) const;
  // Binds the recorder to the world's clock: a new frame starts a new list.
  void attach(const engine::World& world) { world_ = &world; }

 private:
  void add(DrawCommand command);

  const engine::World* world_ = nullptr;
  std::int64_t frame_ = -1;
  engine::Color color_ = engine::Color::white();
  std::vector<DrawCommand> commands_;
};

}  // namespace zorn::render
