/*
 * Shows a recorded match in a window, or simulates to one moment and writes that single frame to
 * an image. The record becomes a session, the requested view is checked, and the map, window and
 * renderers are set up, with a failure in these steps ending the run. Each pass of the loop turns
 * window events into pause, speed and seek requests, converts the wall time gone by into whole
 * match steps, and draws the chosen client's world once.
 */
#include "app/play_replay.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/headless_record.h"
#include "app/play_frame.h"
#include "app/play_particles.h"
#include "app/play_replay_controls.h"
#include "app/play_view.h"
#include "app/replay_session.h"
#include "app/replay_view.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"
#include "platform/map/map_loader.h"
#include "platform/net/client.h"
#include "platform/render/draw_recorder.h"
#include "platform/render/gl/scene_renderer.h"
#include "platform/render/gl/ui_renderer.h"
#include "platform/render/gl/window.h"

namespace zorn::app {
namespace {

// Frames of catching up in one display frame; past them the replay falls
// behind the wall (at high speed on a slow machine) rather than freeze.
constexpr int kMaxStepsPerFrame = 64;

// Gives 2 after printing, so a setup step can end the run in one return statement.
int fail(const std::string& message) {
  fmt::print(stderr, "zorn play: {}\n", message);
  return 2;
}

}  // namespace

int RunPlayReplay(const PlayReplayOptions& options) {
  DecodedRecord loaded = LoadRecord(options.record, ContentHash(engine::Resources::defaultRoot()));
  if (!loaded.record) return fail(fmt::format("{}: {}", options.record, loaded.error));
  const auto print = [](const std::string& line) { fmt::print("{}\n", line); };
  ReplaySession::Opened opened = ReplaySession::open(std::move(*loaded.record), print);
  if (!opened.session) return fail(fmt::format("{}: {}", options.record, opened.error));
  ReplaySession& session = *opened.session;
  const bool screenshot = !options.screenshot.empty();
  // `after` matters only to a screenshot: plain viewing passes 0.0, so its default of 5 s plays no
  // part in the check.
  if (const std::string why =
          ViewRequestError(options.view, std::nullopt, screenshot ? options.after : 0.0,
                           session.players(), session.length(), "--after");
      !why.empty())
    return fail(fmt::format("{}: {}", options.record, why));
  // Views count from 1 and clients from 0, so view 3 shows client 2.
  const int client = options.view - 1;
  map::MapLoadResult map =
      map::loadMap(engine::Resources::defaultRoot() / "maps" / (session.options().map + ".json"));
  if (!map.ok()) return fail(map.error.message());

  render::Window::Opened window = render::Window::open(render::WindowSettings{
      fmt::format("zorn replay: {} on {}", session.options().mode, map.map->displayName),
      options.width, options.height, !screenshot});
  if (!window.window) return fail(window.error);
  render::SceneRenderer scene;
  render::UiRenderer ui;
  std::string error;
  if (!InitPlayRenderers(*window.window, *map.map, options.fonts, scene, ui, error))
    return fail(error);
  const auto bounds = map.map->bounds();
  fmt::print("zorn play: replay of {} as {} ({:.2f} s of match){}\n", options.record,
             session.match().client(client).nickname(), session.length(),
             screenshot ? fmt::format(", screenshot at {} s", options.after) : "");

  // A screenshot needs no wall clock: the match is simulated to its time.
  if (screenshot) session.seek(options.after);
  ReplayControls controls;
  // Effects follow one match: a seek starts them again with the match it lands in.
  std::optional<PlayParticles> particles;
  particles.emplace();
  using Clock = std::chrono::steady_clock;
  // Read after loading and renderer setup, so the first pass owes no match time for them.
  Clock::time_point last = Clock::now();
  double owed = 0.0;  // match seconds the wall has given and the steps not yet taken
  render::Window& shown = *window.window;
  while (!controls.QuitWanted()) {
    for (const render::WindowEvent& event : shown.pollEvents())
      controls.Handle(event, session.time());
    if (const std::optional<double> to = controls.TakeSeek()) {
      session.seek(*to);
      // The collector's play counts and start times belong to the match as it was before the seek,
      // so an empty one takes its place.
      particles.emplace();
      owed = 0.0;
    }
    const Clock::time_point now = Clock::now();
    // At double speed 0.02 s of wall time adds 0.04 s of match; while paused it adds nothing.
    owed += controls.MatchTimeFor(std::chrono::duration<double>(now - last).count());
    last = now;
    for (int steps = 0; owed >= HeadlessMatch::kFrame && steps < kMaxStepsPerFrame; ++steps) {
      // Once the session is done this changes nothing, so the last state stays on screen until the
      // viewer quits or seeks back.
      session.step();
      particles->Observe(session.match().world(client));
      owed -= HeadlessMatch::kFrame;
    }
    // With 200 frames owed, 64 are taken above, 136 remain and 64 are kept for the next pass. A
    // remainder below one frame passes through unchanged, so no time is lost to rounding.
    owed = std::min(owed, HeadlessMatch::kFrame * kMaxStepsPerFrame);
    engine::World& world = session.match().world(client);
    world.local<engine::Screen>() = engine::Screen{shown.width(), shown.height()};
    PlayView view = CollectPlayView(world, bounds);
    particles->Collect(world, view);
    DrawPlayFrame(scene, ui, shown, world, view);
    if (screenshot) {
      if (std::string problem = WriteScreenshot(shown, options.screenshot, session.time(), view);
          !problem.empty())
        return fail(problem);
      return 0;
    }
    shown.swap();
    // The display's refresh paces the swap; a short nap keeps a paused replay cool.
    if (controls.Paused()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Leaving early is no error in itself. A seek back builds a new check, so this reports what the
  // latest run of the match found.
  if (session.divergence()) {
    fmt::print(stderr, "zorn play: the replay diverged from the record at {}\n",
               *session.divergence());
    return 1;
  }
  fmt::print("zorn play: replay left at {:.2f} s of match\n", session.time());
  return 0;
}

}  // namespace zorn::app
