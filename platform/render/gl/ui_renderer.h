#pragma once

// Draws a world's widget trees over the scene: every root canvas, lowest
// sortingOrder first, each stretched over the window; in each, the tree in
// order (a later sibling over an earlier one). Images are filled rectangles
// in their colour (a Filled image shows its fill amount from the left; a
// white sprite, whose picture is not loaded, a faint outlined plate),
// texts are drawn with the shipped font and their rich-text tags; canvas
// groups fade their subtrees. Labels are kept as textures while they show.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/math.h"
#include "platform/render/draw_recorder.h"
#include "platform/render/gl/gl_program.h"
#include "platform/ui/color.h"

namespace zorn::engine {
class GameObject;
class World;
}  // namespace zorn::engine
namespace zorn::ui {
struct Rect;
}

namespace zorn::render {

class UiRenderer {
 public:
  UiRenderer();
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Needs the window's context; `fontFolder` holds DejaVuSans.ttf and
  // DejaVuSans-Bold.ttf. False with the reason.
  bool init(bool gles, const std::string& fontFolder, std::string& error);
  // Where a sprite NAME is read from, as NAME.png (white shapes the widget's
  // colour tints); a name without a file stays a plate. None: every sprite is.
  void setSpriteFolder(std::filesystem::path folder) { spriteFolder_ = std::move(folder); }
  void draw(const engine::World& world, int width, int height);

  // Plain rectangles in window pixels from the bottom-left, without a tree.
  struct Fill {
    engine::Vector2 min{0.0f};
    engine::Vector2 size{0.0f};
    ui::Color color;
  };
  void drawFills(std::span<const Fill> fills, int width, int height);
  // A frame of immediate-mode commands in window pixels, in their order;
  // textures, not loaded yet, show as their tint.
  void drawCommands(std::span<const DrawCommand> commands, int width, int height);

 private:
  void begin(int width, int height);
  void end();
  void fill(engine::Vector2 min, engine::Vector2 size, const ui::Color& color);
  struct Label;
  struct Font;
  void drawObject(const engine::GameObject& object, const ui::Rect& parent);
  // `sprite`: the picture the image names, drawn from its file, or as a
  // placeholder plate while white; `shown`: the share shown from the left.
  void drawImage(engine::Vector2 min, engine::Vector2 size, const ui::Color& color,
                 const std::string& sprite, float shown);
  // The sprite's texture, 0 when it has no file (looked for once).
  unsigned spriteTexture(const std::string& name);
  // Returns the widest line's width. [pixels]
  float drawText(const std::string& text, int fontSize, const ui::Color& color, float alpha,
                 const ui::Rect& rect);
  // The widgets' own parts over their plates: a slider's track and knob, a
  // drop-down's arrow, an input field's caret while it is focused.
  void drawWidgetParts(const engine::GameObject& object, const ui::Rect& rect, float alpha);
  // Open drop-down lists, over everything of their canvas.
  void drawOpenLists();
  void outline(engine::Vector2 min, engine::Vector2 size, const ui::Color& color, float width);
  Label* label(const std::string& text, int pixelSize, bool bold);
  void* font(int pixelSize, bool bold);
  // Queues a textured quad; drawn at the next texture change or the end.
  // `uvMax`: the share of the texture shown, from its top-left.
  void quad(engine::Vector2 min, engine::Vector2 size, const ui::Color& color, unsigned texture,
            engine::Vector2 uvMax = engine::Vector2{1.0f});
  void flush();

  GlProgram program_;
  unsigned vao_ = 0;
  unsigned vbo_ = 0;
  unsigned white_ = 0;
  std::vector<float> batch_;
  unsigned batchTexture_ = 0;
  std::string fontFolder_;
  std::filesystem::path spriteFolder_;
  std::map<std::string, unsigned, std::less<>> sprites_;
  bool ttfStarted_ = false;
  std::map<std::pair<int, bool>, void*> fonts_;
  std::map<std::tuple<std::string, int, bool>, std::unique_ptr<Label>> labels_;
  std::uint64_t frame_ = 0;
  // Canvas units to pixels for the canvas being drawn.
  engine::Vector2 scale_{1.0f};
  // The drop-downs of the canvas being drawn whose list is open.
  std::vector<const engine::GameObject*> openLists_;
};

}  // namespace zorn::render
