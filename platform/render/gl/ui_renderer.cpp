/*
 * Draws the UI as textured rectangles through one shader. draw walks the canvases' widget trees,
 * drawCommands replays recorded drawing and drawFills paints plain rectangles, each between begin
 * and end. Their shapes end in quad, which gathers vertices in batch_ until the texture changes
 * and flush sends them, so later rectangles cover earlier ones. scale_ turns canvas units into
 * pixels and has to be set before a tree or a text is drawn. Fonts, rendered texts and sprites are
 * cached, and init must have succeeded before the first drawing.
 */
#include "platform/render/gl/ui_renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/render/gl/png_image.h"
#include "platform/render/gl/rich_text.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace zorn::render {

using engine::Vector2;

namespace {

// Pixels from the bottom-left corner become clip space: on a screen 800 wide, x = 400 lands at 0
// and x = 800 at 1.
const char* kVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  fragColor = texture(uTexture, vUv) * vColor;
}
)";

// Position, texture coordinate and colour of a UI vertex.
constexpr int kFloatsPerVertex = 8;
// Labels not drawn for this many frames give their texture back.
constexpr std::uint64_t kLabelFrames = 120;
// A placeholder sprite's plate and outline: alphas, and the outline's width [pixels].
constexpr float kPlateAlpha = 0.18f;
constexpr float kOutlineAlpha = 0.6f;
constexpr float kOutline = 2.0f;

// Leaves the new texture bound, which does not disturb a batch being gathered, as flush binds its
// own before drawing. The filter is set because GL's default expects mipmaps, and none are made
// here.
unsigned makeTexture(int width, int height, const void* rgba) {
  unsigned texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

}  // namespace

// One rendered piece of text, owning its texture, which stays 0 when rendering failed; lastFrame
// tells draw when to drop it.
struct UiRenderer::Label {
  unsigned texture = 0;
  int width = 0;  // [pixels]
  int height = 0;
  std::uint64_t lastFrame = 0;
  ~Label() {
    if (texture != 0) glDeleteTextures(1, &texture);
  }
};

UiRenderer::UiRenderer() = default;

UiRenderer::~UiRenderer() {
  // The GL context must still be current here, and fonts are closed before TTF_Quit ends the
  // library they belong to. After an init that failed half way, the handles not yet made are 0 and
  // are skipped.
  labels_.clear();
  for (auto& [name, texture] : sprites_)
    if (texture != 0) glDeleteTextures(1, &texture);
  for (auto& [key, font] : fonts_) TTF_CloseFont(static_cast<TTF_Font*>(font));
  if (ttfStarted_) TTF_Quit();
  if (white_ != 0) glDeleteTextures(1, &white_);
  if (vbo_ != 0) glDeleteBuffers(1, &vbo_);
  if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
}

bool UiRenderer::init(bool gles, const std::string& fontFolder, std::string& error) {
  if (!program_.build(kVertex, kFragment, gles, error)) return false;
  if (TTF_Init() != 0) {
    error = std::string("no font engine: ") + TTF_GetError();
    return false;
  }
  ttfStarted_ = true;
  fontFolder_ = fontFolder;
  if (font(14, false) == nullptr) {
    error = "no font in " + fontFolder + ": " + TTF_GetError();
    return false;
  }
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // A vertex is 2 + 2 + 4 floats, 32 bytes, with its parts at bytes 0, 8 and 16; the order matches
  // the shader's locations and what quad appends.
  constexpr GLsizei kStride = sizeof(float) * kFloatsPerVertex;
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kStride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kStride,
                        reinterpret_cast<const void*>(sizeof(float) * 2));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kStride,
                        reinterpret_cast<const void*>(sizeof(float) * 4));
  glBindVertexArray(0);
  // Plain colours are drawn with this one white pixel, so they share the shader and the batching
  // with pictures.
  const std::uint8_t white[4] = {255, 255, 255, 255};
  white_ = makeTexture(1, 1, white);
  return true;
}

void* UiRenderer::font(int pixelSize, bool bold) {
  pixelSize = std::clamp(pixelSize, 4, 256);
  const auto key = std::make_pair(pixelSize, bold);
  if (auto found = fonts_.find(key); found != fonts_.end()) return found->second;
  const std::string file = fontFolder_ + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
  TTF_Font* opened = TTF_OpenFont(file.c_str(), pixelSize);
  // A missing bold face falls back to the regular one, stored under the regular key only, so the
  // destructor closes it once.
  if (opened == nullptr && bold) return font(pixelSize, false);
  if (opened != nullptr) fonts_.emplace(key, opened);
  return opened;
}

// Returns the cached rendering of a text, making it at first use. The text is rendered white and
// tinted later by quad, so one texture serves different colours. A failed rendering is cached too,
// with texture 0, so it is not tried again each frame and the result is not null.
UiRenderer::Label* UiRenderer::label(const std::string& text, int pixelSize, bool bold) {
  const auto key = std::make_tuple(text, pixelSize, bold);
  auto found = labels_.find(key);
  if (found == labels_.end()) {
    auto made = std::make_unique<Label>();
    if (TTF_Font* face = static_cast<TTF_Font*>(font(pixelSize, bold))) {
      SDL_Surface* drawn =
          TTF_RenderUTF8_Blended(face, text.c_str(), SDL_Color{255, 255, 255, 255});
      // On a little-endian machine this format lies in memory as R, G, B, A bytes, the order
      // makeTexture tells GL to expect.
      SDL_Surface* rgba =
          drawn ? SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_ABGR8888, 0) : nullptr;
      if (rgba != nullptr) {
        // Rows may be padded; the texture takes them packed.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
        for (int y = 0; y < rgba->h; ++y)
          std::copy_n(static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch, rgba->w * 4,
                      pixels.data() + static_cast<std::size_t>(y) * rgba->w * 4);
        made->texture = makeTexture(rgba->w, rgba->h, pixels.data());
        made->width = rgba->w;
        made->height = rgba->h;
      }
      if (rgba != nullptr) SDL_FreeSurface(rgba);
      if (drawn != nullptr) SDL_FreeSurface(drawn);
    }
    found = labels_.emplace(key, std::move(made)).first;
  }
  found->second->lastFrame = frame_;
  return found->second.get();
}

// Gives the texture of a named picture, or 0 when there is none to show. Missing and unreadable
// files are stored as 0 as well, so the disk is not asked and the warning not logged again while
// the entry stays.
unsigned UiRenderer::spriteTexture(const std::string& name) {
  if (spriteFolder_.empty() || name.empty()) return 0;
  if (auto found = sprites_.find(name); found != sprites_.end()) return found->second;
  unsigned texture = 0;
  const std::filesystem::path file = spriteFolder_ / (name + ".png");
  std::error_code missing;
  if (std::filesystem::is_regular_file(file, missing)) {
    std::string error;
    const RgbaImage image = readPng(file, error);
    if (error.empty() && image.width > 0 && image.height > 0)
      texture = makeTexture(image.width, image.height, image.pixels.data());
    else
      engine::Log::warning("Sprite {}: {}", file.string(), error);
  }
  sprites_.emplace(name, texture);
  return texture;
}

void UiRenderer::quad(Vector2 min, Vector2 size, const ui::Color& color, unsigned texture,
                      Vector2 uvMax) {
  // One batch per run of quads on the same texture: a draw call each costs
  // more than its pixels on a software rasteriser.
  if (texture != batchTexture_) flush();
  // Changed only after the flush, which still needs the old texture for the quads gathered so far.
  batchTexture_ = texture;
  // Texture rows run top down: v = 0 at the top edge.
  const float x0 = min.x;
  const float y0 = min.y;
  const float x1 = min.x + size.x;
  const float y1 = min.y + size.y;
  // v grows downwards: the bottom edge shows row uvMax.y, the top row 0 (a
  // fill from the left crops u only).
  const float u = uvMax.x;
  const float v = uvMax.y;
  // Two triangles; with uvMax (0.5, 1) the right-hand corners stop at u = 0.5, so the quad shows
  // the picture's left half.
  const float corners[6][4] = {{x0, y0, 0, v}, {x1, y0, u, v}, {x0, y1, 0, 0},
                               {x0, y1, 0, 0}, {x1, y0, u, v}, {x1, y1, u, 0}};
  for (const auto& corner : corners)
    batch_.insert(batch_.end(),
                  {corner[0], corner[1], corner[2], corner[3], color.r, color.g, color.b, color.a});
}

// Has to run between begin and end, since it relies on the program and vertex array bound there. A
// quad is 48 floats, hence 6 vertices.
void UiRenderer::flush() {
  if (batch_.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.size() * sizeof(float)),
               batch_.data(), GL_STREAM_DRAW);
  glBindTexture(GL_TEXTURE_2D, batchTexture_);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch_.size() / kFloatsPerVertex));
  batch_.clear();
}

void UiRenderer::fill(Vector2 min, Vector2 size, const ui::Color& color) {
  quad(min, size, color, white_);
}

void UiRenderer::drawImage(Vector2 min, Vector2 size, const ui::Color& color,
                           const std::string& sprite, float shown) {
  if (const unsigned texture = spriteTexture(sprite); texture != 0) {
    // Width and u shrink together, so the picture is cut off rather than squeezed: 200 pixels at
    // 0.25 give 50 pixels showing its left quarter.
    quad(min, Vector2{size.x * shown, size.y}, color, texture, Vector2{shown, 1.0f});
    return;
  }
  size.x *= shown;
  // A sprite without a picture, white, is a placeholder: a faint plate with
  // its outline, so the scene shows through the buttons and pads.
  const bool placeholder = !sprite.empty() && color.r > 0.99f && color.g > 0.99f && color.b > 0.99f;
  if (!placeholder) {
    fill(min, size, color);
    return;
  }
  fill(min, size, ui::Color{1.0f, 1.0f, 1.0f, color.a * kPlateAlpha});
  outline(min, size, ui::Color{1.0f, 1.0f, 1.0f, color.a * kOutlineAlpha}, kOutline);
}

void UiRenderer::outline(Vector2 min, Vector2 size, const ui::Color& edge, float width) {
  // At most half of either side, so opposite bars do not overlap on a small rectangle. The side
  // bars fit between the other two, or the translucent corners would be blended twice: 100 by 40
  // at width 2 gives sides 36 high.
  const float w = std::min({width, size.x * 0.5f, size.y * 0.5f});
  fill(min, Vector2{size.x, w}, edge);
  fill(Vector2{min.x, min.y + size.y - w}, Vector2{size.x, w}, edge);
  fill(Vector2{min.x, min.y + w}, Vector2{w, size.y - 2.0f * w}, edge);
  fill(Vector2{min.x + size.x - w, min.y + w}, Vector2{w, size.y - 2.0f * w}, edge);
}

void UiRenderer::begin(int width, int height) {
  glViewport(0, 0, width, height);
  // The scene pass leaves depth testing on, while UI quads all lie at one depth and rely on
  // drawing order alone.
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_.id());
  glUniform2f(program_.uniform("uScreen"), static_cast<float>(width), static_cast<float>(height));
  glUniform1i(program_.uniform("uTexture"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
}

void UiRenderer::end() {
  // The last batch has no texture change to send it, and it still needs the vertex array and
  // blending.
  flush();
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

void UiRenderer::drawFills(std::span<const Fill> fills, int width, int height) {
  begin(width, height);
  for (const Fill& rect : fills) fill(rect.min, rect.size, rect.color);
  end();
}

void UiRenderer::drawCommands(std::span<const DrawCommand> commands, int width, int height) {
  if (commands.empty()) return;
  begin(width, height);
  // Recorded commands are in pixels, while drawText multiplies by scale_, which may still hold the
  // last canvas's factor.
  scale_ = Vector2{1.0f};
  for (const DrawCommand& command : commands) {
    const Vector2 min{command.rect.x, command.rect.y};
    const Vector2 size{command.rect.width, command.rect.height};
    switch (command.kind) {
      case DrawCommand::Kind::Rect:
        fill(min, size, command.color);
        break;
      case DrawCommand::Kind::Texture:
        if (const unsigned texture = spriteTexture(command.content); texture != 0)
          quad(min, size, command.color, texture);
        else
          fill(min, size, command.color);
        break;
      case DrawCommand::Kind::Text:
        drawText(command.content, command.fontSize, command.color, 1.0f, ui::Rect{min, size});
        break;
    }
  }
  end();
}

void UiRenderer::draw(const engine::World& world, int width, int height) {
  // The clock for label ages and the caret's blink; drawCommands and drawFills do not move it.
  ++frame_;
  begin(width, height);
  std::vector<engine::Ref<ui::Canvas>> canvases = ui::Canvas::enabledCanvases(world);
  // Nested canvases are reached through their parents in drawObject. Null references go as well,
  // before the sort reads through them.
  std::erase_if(canvases, [](const auto& canvas) { return !canvas || !canvas->isRootCanvas(); });
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const auto& a, const auto& b) { return a->sortingOrder < b->sortingOrder; });
  for (const engine::Ref<ui::Canvas>& canvas : canvases) {
    // A canvas 800 wide in a window of 1600 gives 2; the lower bound of 1 avoids dividing by an
    // empty size.
    scale_ = Vector2{static_cast<float>(width) / std::max(canvas->size.x, 1.0f),
                     static_cast<float>(height) / std::max(canvas->size.y, 1.0f)};
    openLists_.clear();
    drawObject(canvas->gameObject(), ui::Rect{Vector2{0.0f}, canvas->size});
    // Comes after the whole tree, so an open list covers its canvas's other widgets; canvases
    // sorted later still cover it.
    drawOpenLists();
  }
  end();
  // Comes after end, when no waiting batch refers to these textures any more. A label last used in
  // frame 10 goes in frame 131.
  std::erase_if(labels_, [this](const auto& entry) {
    return entry.second->lastFrame + kLabelFrames < frame_;
  });
}

// Draws an object and then its children, each placed inside the rectangle worked out for its
// parent. Without a RectTransform the parent's rectangle is passed on unchanged, and a root canvas
// keeps the one draw gave it.
void UiRenderer::drawObject(const engine::GameObject& object, const ui::Rect& parent) {
  if (!object.activeInHierarchy()) return;
  ui::Rect rect = parent;
  engine::Ref<ui::Canvas> canvas = object.getComponent<ui::Canvas>();
  if (engine::Ref<ui::RectTransform> transform = object.getComponent<ui::RectTransform>();
      transform && !(canvas && canvas->isRootCanvas()))
    rect = transform->rectIn(parent);
  const float alpha = ui::CanvasGroup::effectiveAlpha(object);
  // Skips only this object's own picture and text; the children are still visited, each with its
  // own effective alpha.
  if (alpha > 0.004f) {
    if (engine::Ref<ui::Image> image = object.getComponent<ui::Image>();
        image && image->enabled()) {
      ui::Color color = image->color();
      color.a *= alpha;
      const float shown = image->type == ui::Image::Type::Filled ? image->fillAmount() : 1.0f;
      if (color.a > 0.004f && shown > 0.0f && rect.size.x > 0.0f && rect.size.y > 0.0f)
        drawImage(rect.min * scale_, rect.size * scale_, color, image->sprite, shown);
    }
    if (engine::Ref<ui::Text> text = object.getComponent<ui::Text>();
        text && text->enabled() && !text->text.empty())
      drawText(text->text, text->fontSize, text->color(), alpha, rect);
  }
  for (const engine::Transform* child : object.transform().children())
    drawObject(child->gameObject(), rect);
  // Comes last, so that knobs, arrows and carets lie over the children.
  if (alpha > 0.004f) drawWidgetParts(object, rect, alpha);
}

void UiRenderer::drawWidgetParts(const engine::GameObject& object, const ui::Rect& rect,
                                 float alpha) {
  const Vector2 min = rect.min * scale_;
  const Vector2 size = rect.size * scale_;
  if (engine::Ref<ui::Slider> slider = object.getComponent<ui::Slider>();
      slider && slider->enabled()) {
    // A track across the middle filled up to the value (unless the slider
    // has its own fill image), and a knob where a touch would put the value.
    const float track = std::max(4.0f, size.y * 0.18f);
    const float y = min.y + (size.y - track) * 0.5f;
    // A slider of 200 by 40 pixels gets a track 7.2 high and a knob of 32; at a normalized value
    // of 0.5 the knob's left edge is 84 from the slider's.
    const float knob = std::max(track * 2.5f, size.y * 0.8f);
    const float at = min.x + size.x * slider->normalizedValue();
    if (!slider->fill) {
      fill(Vector2{min.x, y}, Vector2{size.x, track}, ui::Color{0.1f, 0.1f, 0.12f, 0.85f * alpha});
      fill(Vector2{min.x, y}, Vector2{at - min.x, track},
           ui::Color{0.30f, 0.62f, 0.95f, alpha * (slider->isInteractable() ? 1.0f : 0.4f)});
    }
    const Vector2 corner{at - knob * 0.5f, min.y + (size.y - knob) * 0.5f};
    fill(corner, Vector2{knob}, ui::Color{0.92f, 0.94f, 0.97f, alpha});
    outline(corner, Vector2{knob}, ui::Color{0.1f, 0.1f, 0.12f, alpha}, 1.5f);
  }
  if (engine::Ref<ui::Dropdown> dropdown = object.getComponent<ui::Dropdown>();
      dropdown && dropdown->enabled()) {
    // The arrow at the right end: a stack of bars narrowing downwards (up when open).
    const float h = std::min(size.y * 0.3f, 12.0f);
    const float cx = min.x + size.x - h * 1.6f;
    const float cy = min.y + size.y * 0.5f;
    // Closed with h = 12, the bars are 24, 18, 12, 6 and 1 pixels wide from top to bottom; the
    // last would vanish without the minimum of 1.
    for (int i = 0; i < 5; ++i) {
      const float t = static_cast<float>(i) / 4.0f;
      const float half = h * (dropdown->isExpanded() ? t : 1.0f - t);
      const float row = cy + h * 0.5f - h * t - 1.0f;
      fill(Vector2{cx - half, row}, Vector2{std::max(half * 2.0f, 1.0f), h / 5.0f + 0.5f},
           ui::Color{0.85f, 0.88f, 0.93f, alpha});
    }
    // Queued rather than drawn, as siblings drawn later would cover the list.
    if (dropdown->isExpanded()) openLists_.push_back(&object);
  }
  if (engine::Ref<ui::InputField> field = object.getComponent<ui::InputField>();
      field && field->enabled() && field->isFocused()) {
    outline(min, size, ui::Color{0.35f, 0.68f, 1.0f, alpha}, 2.0f);
    // The caret after the text, blinking twice a second.
    if ((frame_ / 15) % 2 == 0) {
      float width = 0.0f;
      int fontSize = 14;
      ui::Rect textRect = rect;
      if (field->textComponent) {
        fontSize = field->textComponent->fontSize;
        textRect = ui::findRect(field->textComponent->gameObject())->rect();
        // Measured with the same run sizes and cached labels as drawText, so the caret follows
        // what is on screen.
        for (const TextRun& run : parseRichText(field->textComponent->text, ui::Color{}, fontSize))
          if (Label* drawn =
                  label(run.text, static_cast<int>(std::lround(run.size * scale_.y)), run.bold))
            width += static_cast<float>(drawn->width);
      }
      const Vector2 textMin = textRect.min * scale_;
      const Vector2 textSize = textRect.size * scale_;
      const float height = static_cast<float>(fontSize) * scale_.y * 1.1f;
      // drawText centres the line, so its end lies at half of box plus text: 200 and 60 give 130,
      // and the caret stands at 131.
      const float x = std::round(textMin.x + (textSize.x + width) * 0.5f + 1.0f);
      fill(Vector2{x, textMin.y + (textSize.y - height) * 0.5f}, Vector2{2.0f, height},
           ui::Color{1.0f, 1.0f, 1.0f, alpha});
    }
  }
}

// Paints the lists drawWidgetParts queued for this canvas. Their opacity is fixed; the widget's
// own alpha decides only whether a list is queued.
void UiRenderer::drawOpenLists() {
  for (const engine::GameObject* object : openLists_) {
    engine::Ref<ui::Dropdown> dropdown = object->getComponent<ui::Dropdown>();
    if (!dropdown) continue;
    const int fontSize = dropdown->captionText ? dropdown->captionText->fontSize : 16;
    for (int i = 0; i < static_cast<int>(dropdown->options.size()); ++i) {
      const ui::Rect option = dropdown->optionRect(i);
      const bool chosen = i == dropdown->value();
      fill(option.min * scale_, option.size * scale_,
           chosen ? ui::Color{0.20f, 0.42f, 0.70f, 0.97f} : ui::Color{0.10f, 0.12f, 0.16f, 0.97f});
      outline(option.min * scale_, option.size * scale_, ui::Color{0.3f, 0.33f, 0.4f, 1.0f}, 1.0f);
      drawText(ui::Text::escapeRichText(dropdown->options[static_cast<std::size_t>(i)]), fontSize,
               ui::Color{}, 1.0f, option);
    }
  }
  openLists_.clear();
}

// Works in two passes: the first gathers runs into lines and measures them, the second places
// them, as centring needs the finished widths and heights. fontSize is in canvas units, while the
// result, the widest line, is in pixels.
float UiRenderer::drawText(const std::string& text, int fontSize, const ui::Color& color,
                           float alpha, const ui::Rect& rect) {
  // Lines of runs, each run its own texture, the block centred in the rectangle.
  struct Placed {
    Label* label;
    ui::Color color;
    float x;
  };
  struct Line {
    std::vector<Placed> runs;
    float width = 0.0f;
    float height = 0.0f;
  };
  std::vector<Line> lines(1);
  for (const TextRun& run : parseRichText(text, color, fontSize)) {
    if (run.newLine) lines.emplace_back();
    const int pixels = static_cast<int>(std::lround(run.size * scale_.y));
    Label* drawn = label(run.text, pixels, run.bold);
    if (drawn->texture == 0) continue;
    Line& line = lines.back();
    ui::Color tinted = run.color;
    tinted.a *= alpha;
    line.runs.push_back(Placed{drawn, tinted, line.width});
    line.width += static_cast<float>(drawn->width);
    line.height = std::max(line.height, static_cast<float>(drawn->height));
  }
  float total = 0.0f;
  for (const Line& line : lines) total += line.height;
  const Vector2 min = rect.min * scale_;
  const Vector2 size = rect.size * scale_;
  // y grows upwards, so lines are placed from the block's top edge down: in a box 100 high, two
  // lines of 20 start at 70 and have their bottoms at 50 and 30.
  float top = min.y + size.y * 0.5f + total * 0.5f;
  float widest = 0.0f;
  for (const Line& line : lines) {
    widest = std::max(widest, line.width);
    // Whole pixels keep the glyphs sharp under linear filtering.
    const float left = std::round(min.x + (size.x - line.width) * 0.5f);
    top -= line.height;
    for (const Placed& run : line.runs)
      quad(Vector2{left + run.x, std::round(top)},
           Vector2{static_cast<float>(run.label->width), static_cast<float>(run.label->height)},
           run.color, run.label->texture);
  }
  return widest;
}

}  // namespace zorn::render
