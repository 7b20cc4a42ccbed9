/*
 * Keeps one frame's drawing commands in recorded order: the recording calls go through add, which
 * empties the list once the world's frame count has moved on, so nothing has to end a frame.
 */
#include "platform/render/draw_recorder.h"

#include "platform/engine/world.h"

namespace zorn::render {

DrawRecorder& DrawRecorder::of(engine::World& world) {
  DrawRecorder& recorder = world.local<DrawRecorder>();
  recorder.attach(world);
  return recorder;
}

void DrawRecorder::add(DrawCommand command) {
  const std::int64_t frame = world_ != nullptr ? world_->time().frameCount() : 0;
  if (frame != frame_) {
    commands_.clear();
    frame_ = frame;
  }
  command.color = color_;
  commands_.push_back(std::move(command));
}

void DrawRecorder::rect(const DrawRect& rect) {
  add(DrawCommand{DrawCommand::Kind::Rect, rect, {}, {}, 0});
}

void DrawRecorder::texture(const DrawRect& rect, std::string texture) {
  add(DrawCommand{DrawCommand::Kind::Texture, rect, {}, std::move(texture), 0});
}

void DrawRecorder::text(const DrawRect& rect, std::string text, int fontSize) {
  add(DrawCommand{DrawCommand::Kind::Text, rect, {}, std::move(text), fontSize});
}

std::span<const DrawCommand> DrawRecorder::commands(std::int64_t frame) const {
  // The last frame's commands stay stored until the next add, so a caller asking for another frame
  // must get nothing.
  if (frame != frame_) return {};
  return commands_;
}

}  // namespace zorn::render
