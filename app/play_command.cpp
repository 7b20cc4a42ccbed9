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
#include <vector>

#include "app/commands.h"
#include "app/headless_match.h"
#include "app/play_extras.h"
#include "app/play_frame.h"
#include "app/play_input.h"
#include "app/play_pacing.h"
#include "app/play_particles.h"
#include "app/play_replay.h"
#include "app/play_sound.h"
#include "app/play_view.h"
#include "app/room_command_options.h"
#include "game/config/ks_GameData.h"
#include "platform/anim/animator.h"
#include "platform/audio/sdl/sdl_audio_output.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"
#include "platform/map/map_loader.h"
#include "platform/net/client.h"
#include "platform/net/text_rules.h"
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
  // Straight into a room of these options, as `zorn match` makes it, instead
  // of the lobby.
  bool noLobby = false;
  // The player's name: the lobby skips its name window.
  std::string name;
  // Set: plays this record back from player `view`'s camera instead.
  std::string replay;
  int view = 1;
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
  if (!options.name.empty()) {
    if (options.noLobby) return fail("--name is the lobby's: it goes without --no-lobby");
    // The lobby's name window refuses these too.
    if (options.name.find_first_of("[{") != std::string::npos)
      return fail(fmt::format("--name \"{}\": a name may not contain [ or {{", options.name));
    if (const std::string problem = net::nicknameProblem(options.name); !problem.empty())
      return fail(fmt::format("--name \"{}\": {}", options.name, problem));
  }
  if (!options.replay.empty())
    return RunPlayReplay(PlayReplayOptions{options.replay, options.view, width, height,
                                           options.fonts, options.screenshot, options.after});
  HeadlessMatchOptions settings = options.matchOptions();
  settings.waitForPlayers = 1;
  settings.lobbyByHand = !options.noLobby;
  // The window draws the map it was given: the lobby offers that one.
  if (settings.lobbyByHand)
    settings.gameData = [map = options.map](game::ks_GameData& data) {
      std::erase_if(data.AllScenes, [&](const auto& scene) { return scene.RealSceneName != map; });
    };
  HeadlessMatch::Made made = HeadlessMatch::make(settings);
  if (!made.match) return fail(made.error);
  HeadlessMatch& match = *made.match;
  // The map's shapes as the scene loads them, for the renderer's static mesh.
  map::MapLoadResult loaded =
      map::loadMap(engine::Resources::defaultRoot() / "maps" / (options.map + ".json"));
  if (!loaded.ok()) return fail(loaded.error.message());

  const bool screenshot = !options.screenshot.empty();
  render::Window::Opened opened = render::Window::open(render::WindowSettings{
      options.noLobby ? fmt::format("zorn: {} on {}", options.mode, loaded.map->displayName)
                      : std::string("zorn"),
      width, height, !screenshot});
  if (!opened.window) return fail(opened.error);
  render::Window& window = *opened.window;
  render::SceneRenderer scene;
  render::UiRenderer ui;
  std::string error;
  if (!InitPlayRenderers(window, *loaded.map, options.fonts, scene, ui, error)) return fail(error);
  ui.setSpriteFolder(engine::Resources::defaultRoot() / "sprites");
  const auto bounds = loaded.map->bounds();

  // The window's player keeps his settings, starts and coins between runs
  // (not a screenshot run, which leaves the player's files alone).
  if (!screenshot) match.setNextClientStore(engine::KeyValueStore::defaultPath());
  const int self = match.addClient();
  if (!options.name.empty()) match.client(self).setNickname(options.name);
  // The person plays: the pilot keeps its hands off the controls.
  if (!options.pilot) match.setScripted(self, false);
  PlayInput input;
  PlayParticles particles;
  // Sound in a played window; a screenshot run stays silent.
  std::unique_ptr<audio::SdlAudioOutput> speaker;
  std::unique_ptr<PlaySound> sound;
  if (!screenshot) {
    audio::SdlAudioOutput::Opened audio = audio::SdlAudioOutput::open();
    if (audio.output) {
      speaker = std::move(audio.output);
      sound = std::make_unique<PlaySound>(*speaker, engine::Resources::defaultRoot() / "sounds");
    } else {
      fmt::print("zorn play: no sound ({})\n", audio.error);
    }
  }
  PlayExtrasSettings extras = options.extras;
  // A screenshot run leaves no reports in the player's data folder.
  extras.analyticsFile = !screenshot;
  const std::string relay = options.server.empty() ? "in-process" : options.server;
  const std::string shotNote =
      screenshot ? fmt::format(", screenshot after {} s", options.after) : "";
  if (options.noLobby)
    fmt::print("zorn play: map {}, mode {}, bots {}, relay {}{}\n", options.map, options.mode,
               options.bots, relay, shotNote);
  else
    fmt::print("zorn play: the lobby, map {}, relay {}{}\n", options.map, relay, shotNote);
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
    // Straight in a room, the main menu after the results ends the run; with
    // the lobby the person goes on from there. A lost connection ends both.
    if ((options.noLobby && match.isInLobby(self)) || !match.isActive(self)) break;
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
    if (sound) sound->Hear(match.world(self), view.camera);
    DrawPlayFrame(scene, ui, window, match.world(self), view);
    if (shoot) {
      if (std::string problem = WriteScreenshot(window, options.screenshot, match.time(), view);
          !problem.empty())
        return fail(problem);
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
  command->add_flag("--no-lobby", options->noLobby,
                    "start straight in a room of --map --mode --bots --time --kills instead of "
                    "the lobby (the run ends with the match)");
  command->add_option("--name", options->name,
                      "the player's name in the lobby (its name window is skipped)");
  command->add_flag("--pilot", options->pilot,
                    "let the headless pilot play this client (walks, aims and fires by itself)");
  command->add_option("--replay", options->replay,
                      "play this record of `zorn match --record` back (Space pause, +/- speed, "
                      "arrows seek)");
  command->add_option("--view", options->view, "with --replay: the player (from 1) to watch")
      ->capture_default_str();
  command->add_option("--fonts", options->fonts, "folder of DejaVuSans.ttf")->capture_default_str();
  command->callback([options] {
    if (const int code = runPlay(*options); code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace zorn::app
