#pragma once

// One frame of the window: a client world's view drawn by the scene
// renderer with its widget trees over it, and the frame as a screenshot.

#include <string>

#include "app/play_view.h"
#include "platform/render/gl/scene_renderer.h"
#include "platform/render/gl/ui_renderer.h"
#include "platform/render/gl/window.h"

namespace zorn::engine {
class World;
}
namespace zorn::map {
struct MapData;
}

namespace zorn::app {

// The window's scene and widget renderers, the map's shapes as the scene's
// static mesh; false with `error` set when one cannot start.
bool InitPlayRenderers(render::Window& window, const map::MapData& map, const std::string& fonts,
                       render::SceneRenderer& scene, render::UiRenderer& ui, std::string& error);

void DrawPlayFrame(render::SceneRenderer& scene, render::UiRenderer& ui, render::Window& window,
                   engine::World& world, const PlayView& view);

// Writes the frame drawn to `path` as a PNG and says so; empty on success,
// else why not.
std::string WriteScreenshot(render::Window& window, const std::string& path, double matchSeconds,
                            const PlayView& view);

}  // namespace zorn::app
