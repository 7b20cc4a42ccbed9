/*
 * Starts the window's two renderers, draws a client world through them and saves the drawn frame
 * as a PNG. InitPlayRenderers has to succeed before DrawPlayFrame is used; a frame then goes in
 * layers: scene, glows, recorded draw commands, widget trees. WriteScreenshot reads the window's
 * own pixels, so it needs a frame already drawn.
 */
#include "app/play_frame.h"

#include <fmt/format.h>

#include "platform/engine/world.h"
#include "platform/render/draw_recorder.h"
#include "platform/render/gl/map_mesh.h"
#include "platform/render/gl/png_image.h"

namespace zorn::app {

bool InitPlayRenderers(render::Window& window, const map::MapData& map, const std::string& fonts,
                       render::SceneRenderer& scene, render::UiRenderer& ui, std::string& error) {
  // The check stops at the first renderer that fails, so `error` keeps that one's reason and the
  // map's mesh is not set.
  if (!scene.init(window.isGles(), error) || !ui.init(window.isGles(), fonts, error)) return false;
  scene.setStaticMesh(render::mapMesh(map));
  return true;
}

void DrawPlayFrame(render::SceneRenderer& scene, render::UiRenderer& ui, render::Window& window,
                   engine::World& world, const PlayView& view) {
  scene.draw(view.camera, view.boxes, window.width(), window.height());
  scene.drawGlows(view.camera, view.glows, window.width(), window.height());
  // Asks for the commands of the world's current frame count; they go under the widget trees drawn
  // next.
  ui.drawCommands(render::DrawRecorder::of(world).commands(world.time().frameCount()),
                  window.width(), window.height());
  ui.draw(world, window.width(), window.height());
}

std::string WriteScreenshot(render::Window& window, const std::string& path, double matchSeconds,
                            const PlayView& view) {
  render::RgbaImage image{window.width(), window.height(), window.readPixels()};
  if (std::string problem = render::writePng(path, image); !problem.empty())
    return fmt::format("{}: {}", path, problem);
  fmt::print("zorn play: wrote {} ({}x{}) at {:.2f} s of match, {}\n", path, image.width,
             image.height, matchSeconds, view.firstPerson ? "first person" : "over the map");
  return {};
}

}  // namespace zorn::app
