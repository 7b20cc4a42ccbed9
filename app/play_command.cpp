// `zorn play`: the match of `zorn match` with one client in a window, played
// by a person against the room's bots, in real time at the display's rate
// with the match's fixed frame.

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "app/commands.h"
#include "app/headless_match.h"
#include "app/play_extras.h"
#include "app/play_input.h"
#include "app/play_pacing.h"
#include "app/play_particles.h"
#include "app/play_view.h"
#include "app/room_command_options.h"
#include "game/config/ks_GameData.h"
#include "platform/anim/animator.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"
#include "platform/map/map_loader.h"
#include "platform/render/gl/map_mesh.h"
#include "platform/render/gl/png_image.h"
#include "platform/render/gl/scene_renderer.h"
#include "platform/render/gl/ui_renderer.h"
#include "platform/render/gl/window.h"

namespace zorn::app {
namespace {

// A person's match is longer than a headless check, with bots to fight.
struct PlayOptions : RoomCommandOptions {
  PlayOptions() {
    bots = 4;
    time = 300.0;
    kills = 20;
  }
  std::string screenshot;
  double after = 5.0;
  std::string size = "1280x720";
  std::string fonts = "/usr/share/fonts/truetype/dejavu";
  PlayExtrasSettings extras;
  // The headless pilot plays this client too (a demo; screenshots of a fight).
  bool pilot = false;
};

// Frames of catching up in one display frame; past them the match is let
// fall behind the wall rather than freeze the window.
constexpr int kMaxStepsPerFrame = 8;

bool parseSize(const std::string& text, int& width, int& height) {
  return std::sscanf(text.c_str(), "%dx%d", &width, &height) == 2 && width >= 64 && height >= 64 &&
         width <= 7680 && height <= 4320;
}

int fail(const std::string& message) {
  fmt::print(stderr, "zorn play: {}\n", message);
  return 2;
}

int runPlay(const PlayOptions& options) {
  int width = 0;
  int height = 0;
  if (!parseSize(options.size, width, height))
    return fail(
        fmt::format("--size \"{}\" is not WIDTHxHEIGHT (64x64 to 7680x4320)", options.size));
  HeadlessMatchOptions settings = options.matchOptions();
  settings.waitForPlayers = 1;
  HeadlessMatch::Made made = HeadlessMatch::make(settings);
  if (!made.match) return fail(made.error);
  HeadlessMatch& match = *made.match;
  // The map's shapes as the scene loads them, for the renderer's static mesh.
  map::MapLoadResult loaded =
      map::loadMap(engine::Resources::defaultRoot() / "maps" / (options.map + ".json"));
  if (!loaded.ok()) return fail(loaded.error.message());

  const bool screenshot = !options.screenshot.empty();
  render::Window::Opened opened = render::Window::open(
      render::WindowSettings{fmt::format("zorn: {} on {}", options.mode, loaded.map->displayName),
                             width, height, !screenshot});
  if (!opened.window) return fail(opened.error);
  render::Window& window = *opened.window;
  render::SceneRenderer scene;
  render::UiRenderer ui;
  std::string error;
  if (!scene.init(window.isGles(), error) || !ui.init(window.isGles(), options.fonts, error))
    return fail(error);
  scene.setStaticMesh(render::mapMesh(*loaded.map));
  const auto bounds = loaded.map->bounds();

  const int self = match.addClient();
  // The person plays: the pilot keeps its hands off the controls.
  if (!options.pilot) match.setScripted(self, false);
  PlayInput input;
  PlayParticles particles;
  PlayExtrasSettings extras = options.extras;
  // A screenshot run leaves no reports in the player's data folder.
  extras.analyticsFile = !screenshot;
  fmt::print("zorn play: map {}, mode {}, bots {}, relay {}{}\n", options.map, options.mode,
             options.bots, options.server.empty() ? "in-process" : options.server,
             screenshot ? fmt::format(", screenshot after {} s", options.after) : "");
  // A screenshot of the in-process match needs no wall clock: frames as
  // fast as they come, the same frames every run. Over UDP time is real.
  const bool realtime = !screenshot || !options.server.empty();
  using Clock = std::chrono::steady_clock;
  Clock::time_point start = Clock::now();
  const double frame = HeadlessMatch::kFrame;
  int framesShown = 0;
  bool lock60 = true;
  {
    engine::World::Scope scope(match.world(self));
    if (const game::ks_GameData* data = game::ks_GameData::Instance()) lock60 = data->Lock60FPS;
  }
  // The window draws this client's bodies.
  match.world(self).local<anim::BodyDrawing>().drawn = true;
  FramePacer pacer(FrameCap(lock60));
  // The pacer's own clock: `start` moves when the match falls behind.
  const Clock::time_point loopStart = Clock::now();
  auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - loopStart).count(); };
  while (!input.QuitWanted()) {
    const PlayScreen screen{
        engine::Vector2{static_cast<float>(window.width()), static_cast<float>(window.height())},
        window.relativeMouse()};
    for (const render::WindowEvent& event : window.pollEvents())
      input.Handle(event, screen, match.world(self));
    match.world(self).local<engine::Screen>() = engine::Screen{window.width(), window.height()};
    if (input.QuitWanted()) break;
    if (const bool held = !screenshot && input.WantsMouseHeld(match.world(self));
        held != window.relativeMouse()) {
      window.setRelativeMouse(held);
      input.MouseHeldChanged();
    }
    // Back on the main menu after the results, or the connection lost: the match is over.
    if (match.isInLobby(self) || !match.isActive(self)) break;
    if (realtime) {
      const double wall = std::chrono::duration<double>(Clock::now() - start).count();
      int steps = 0;
      while (match.time() + frame <= wall && steps < kMaxStepsPerFrame) {
        if (!options.pilot) input.Feed(match.world(self), static_cast<float>(frame));
        match.run(frame);
        particles.Observe(match.world(self));
        ++steps;
      }
      if (steps == kMaxStepsPerFrame && match.time() + frame <= wall)
        start = Clock::now() - std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(match.time()));
    } else {
      if (!options.pilot) input.Feed(match.world(self), static_cast<float>(frame));
      match.run(frame);
      particles.Observe(match.world(self));
    }
    PlaceExtras(match.world(self), extras);
    const bool shoot = screenshot && match.time() >= options.after;
    if (!realtime && !shoot) continue;
    PlayView view = CollectPlayView(match.world(self), bounds);
    particles.Collect(match.world(self), view);
    scene.draw(view.camera, view.boxes, window.width(), window.height());
    scene.drawGlows(view.camera, view.glows, window.width(), window.height());
    engine::World& shown = match.world(self);
    ui.drawCommands(render::DrawRecorder::of(shown).commands(shown.time().frameCount()),
                    window.width(), window.height());
    ui.draw(shown, window.width(), window.height());
    if (shoot) {
      render::RgbaImage image{window.width(), window.height(), window.readPixels()};
      if (std::string problem = render::writePng(options.screenshot, image); !problem.empty())
        return fail(fmt::format("{}: {}", options.screenshot, problem));
      fmt::print("zorn play: wrote {} ({}x{}) at {:.2f} s of match, {}\n", options.screenshot,
                 image.width, image.height, match.time(),
                 view.firstPerson ? "first person" : "over the map");
      return 0;
    }
    window.swap();
    ++framesShown;
    pacer.Shown(seconds());
    // Capped (Lock60FPS): wait for the next frame's turn; else the display's
    // refresh paces the swap.
    if (const double wait = pacer.WaitBefore(seconds()); wait > 0.0)
      std::this_thread::sleep_for(std::chrono::duration<double>(std::min(wait, 0.02)));
  }
  fmt::print("scoreboard:\n");
  for (const std::string& line : match.scoreboardLines()) fmt::print("  {}\n", line);
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  fmt::print("zorn play: {:.1f} s of match, {} frames shown ({:.0f} per second)\n", match.time(),
             framesShown, wall > 0.0 ? framesShown / wall : 0.0);
  return 0;
}

}  // namespace

void addPlayCommand(CLI::App& app) {
  auto options = std::make_shared<PlayOptions>();
  CLI::App* command =
      app.add_subcommand("play", "play a match in a window against bots, or on a server");
  addRoomCommandOptions(*command, *options);
  command->add_option("--screenshot", options->screenshot,
                      "write the frame to this PNG file after --after seconds and exit");
  command->add_option("--after", options->after, "seconds of match before the screenshot")
      ->check(CLI::Range(0.0, 3600.0))
      ->capture_default_str();
  command->add_option("--size", options->size, "window size in pixels, WIDTHxHEIGHT")
      ->capture_default_str();
  command->add_option("--store-page", options->extras.storePage,
                      "the game's store page the rating window opens");
  command->add_flag("--pilot", options->pilot,
                    "let the headless pilot play this client (walks, aims and fires by itself)");
  command->add_option("--fonts", options->fonts, "folder of DejaVuSans.ttf")->capture_default_str();
  command->callback([options] {
    if (const int code = runPlay(*options); code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace zorn::app
