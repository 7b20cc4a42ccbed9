// `zorn play` under a virtual X server: a few seconds against bots, then the
// frame is checked for the scene (sky, floor, wall) and the HUD's health text.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/hud/HudLayout.h"
#include "game/lobby/LobbyScene.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/render/gl/png_image.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/widgets.h"
#include "tests/play/play_program.h"

namespace zorn {
namespace {

namespace fs = std::filesystem;

class PlayScreenshot : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zorn-play-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program with `arguments`; its exit status, its output in `output`.
  int play(const std::string& arguments, std::string& output, bool display) const {
    return RunZorn(dir_, "play " + arguments, output, display);
  }

  fs::path dir_;
};

// The health text's rectangle as the HUD lays it out. [canvas units]
ui::Rect HealthTextRect() {
  engine::World world;
  engine::World::Scope scope(world);
  engine::Ref<ui::Canvas> canvas = ui::createCanvas(world, "Hud");
  game::BuildHud(*canvas);
  for (const engine::Ref<ui::Text>& text : world.findObjectsOfType<ui::Text>(true))
    if (text->gameObject().name() == "HealthText") return ui::findRect(text->gameObject())->rect();
  return {};
}

// A widget's rectangle in the lobby's tree, by name. [canvas units]
ui::Rect LobbyWidgetRect(const std::string& name) {
  engine::World world;
  engine::World::Scope scope(world);
  game::BuildLobbyScene(world);
  for (const engine::Ref<ui::RectTransform>& rect :
       world.findObjectsOfType<ui::RectTransform>(true))
    if (rect->gameObject().name() == name) return rect->rect();
  return {};
}

struct Pixel {
  int r, g, b;
};

Pixel At(const render::RgbaImage& image, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
  return Pixel{image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
}

// Share of the pixels in rows [top, bottom) that `test` accepts.
template <typename F>
double Share(const render::RgbaImage& image, int top, int bottom, F test) {
  int hits = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < image.width; ++x) hits += test(At(image, x, y)) ? 1 : 0;
  return static_cast<double>(hits) / (static_cast<double>(bottom - top) * image.width);
}

TEST_F(PlayScreenshot, AFewSecondsWithBotsShowTheSceneAndTheHealthText) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run is not installed: no X server for the window";
  if (std::system("xvfb-run -a true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no X server could be started (xvfb-run -a true failed)";
  const fs::path shot = dir_ / "shot.png";
  std::string output;
  ASSERT_EQ(
      play("--no-lobby --bots 4 --seed 3 --after 5 --size 1280x720 --screenshot " + shot.string(),
           output, true),
      0)
      << output;
  EXPECT_NE(output.find("first person"), std::string::npos) << output;
  std::string error;
  const render::RgbaImage image = render::readPng(shot, error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(image.width, 1280);
  ASSERT_EQ(image.height, 720);

  // Sky: blue over red and green, in the top rows.
  const double sky = Share(image, 0, 120, [](Pixel p) { return p.b > p.r + 30 && p.b > p.g + 10; });
  EXPECT_GT(sky, 0.3) << "sky";
  // Floor (dirt, concrete): warm, red over blue, in the bottom rows.
  const double floor = Share(image, 500, 720, [](Pixel p) { return p.r > p.b + 12 && p.r >= p.g; });
  EXPECT_GT(floor, 0.2) << "floor";
  // Walls: near-grey concrete, lit, around the horizon.
  const double walls = Share(image, 250, 450, [](Pixel p) {
    const int high = std::max({p.r, p.g, p.b});
    const int low = std::min({p.r, p.g, p.b});
    return high > 30 && high - low < 16;
  });
  EXPECT_GT(walls, 0.05) << "walls";

  // The health text draws glyphs: pixels far from the region's background.
  const ui::Rect rect = HealthTextRect();
  ASSERT_GT(rect.size.x, 0.0f);
  const int x0 = static_cast<int>(rect.min.x);
  const int x1 = static_cast<int>(rect.max().x);
  const int y0 = 720 - static_cast<int>(rect.max().y);
  const int y1 = 720 - static_cast<int>(rect.min.y);
  const Pixel corner = At(image, x0, y0);
  int glyph = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const Pixel p = At(image, x, y);
      glyph += std::abs(p.r - corner.r) + std::abs(p.g - corner.g) + std::abs(p.b - corner.b) > 90;
    }
  EXPECT_GT(glyph, 40) << "health text";

  // The stick's ring is its sprite's picture, not a plate: lit on the ring
  // (canvas 200, 200; radius about 110), the scene at its rectangle's corner.
  auto canvasPixel = [&](int x, int y) { return At(image, x, 720 - y); };
  auto brightness = [](Pixel p) { return p.r + p.g + p.b; };
  const Pixel ring = canvasPixel(200 + 111, 200);
  const Pixel rectCorner = canvasPixel(200 - 116, 200 - 116);
  const Pixel beyond = canvasPixel(200 - 128, 200 - 128);
  EXPECT_GT(brightness(ring), brightness(rectCorner) + 60) << "stick ring";
  EXPECT_LT(std::abs(brightness(rectCorner) - brightness(beyond)), 40) << "stick corner";
}

// The pilot fights the bots of a free-for-all: a frame of the fight shows a
// muzzle flash's (or a tracer's) pale hot yellow, which nothing else in the
// scene or the HUD uses.
TEST_F(PlayScreenshot, FiringAtABotShowsTheMuzzleFlash) {
  if (std::system("xvfb-run -a true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no X server could be started (xvfb-run -a true failed)";
  auto flashPixels = [](const render::RgbaImage& image) {
    int count = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const Pixel p = At(image, x, y);
        count += p.r > 235 && p.g > 205 && p.g < 249 && p.b > 100 && p.b < 180;
      }
    return count;
  };
  const fs::path shot = dir_ / "fight.png";
  int most = 0;
  int shots = 0;
  // A flash shows for a few frames of each shot: some of these frames, a
  // fifth of a second apart while the pilot fights, catch one.
  for (double after = 8.0; after < 13.0 && most < 12; after += 0.35) {
    std::string output;
    ASSERT_EQ(
        play(fmt::format(
                 "--no-lobby --mode FFA --bots 6 --seed 3 --pilot --after {:.2f} --screenshot {}",
                 after, shot.string()),
             output, true),
        0)
        << output;
    std::string error;
    const render::RgbaImage image = render::readPng(shot, error);
    ASSERT_EQ(error, "");
    ++shots;
    most = std::max(most, flashPixels(image));
  }
  EXPECT_GE(most, 12) << "no flash in " << shots << " frames";
}

// Pixels of the window's rows and columns that a canvas rectangle covers
// (a 1280 x 720 window: one pixel a canvas unit) which `test` accepts, as a share.
template <typename F>
double ShareIn(const render::RgbaImage& image, const ui::Rect& rect, F test) {
  int hits = 0;
  int all = 0;
  for (int y = 720 - static_cast<int>(rect.max().y); y < 720 - static_cast<int>(rect.min.y); ++y)
    for (int x = static_cast<int>(rect.min.x); x < static_cast<int>(rect.max().x); ++x) {
      hits += test(At(image, x, y)) ? 1 : 0;
      ++all;
    }
  return all > 0 ? static_cast<double>(hits) / all : 0.0;
}

// The lobby's buttons in their green, and white glyphs on the panels.
bool Green(Pixel p) {
  return p.g > p.r + 60 && p.g > p.b + 40;
}
bool White(Pixel p) {
  return p.r > 200 && p.g > 200 && p.b > 200;
}

TEST_F(PlayScreenshot, TheLobbyShowsTheNameWindowThenTheMainMenuWithTheRoomList) {
  if (std::system("xvfb-run -a true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no X server could be started (xvfb-run -a true failed)";
  struct Case {
    const char* arguments;
    const char* button;     // green, with its caption
    const char* textShown;  // white glyphs on the panel
  };
  const Case cases[] = {
      // A first start: the name window with a guest name in its field.
      {"--after 6", "Play", "NameField"},
      // A name given: connected, the main menu and its (empty) room list.
      {"--name Ada --after 7", "CreateRoom", "PlayerName"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const fs::path shot = dir_ / "lobby.png";
    std::string output;
    ASSERT_EQ(play(std::string(c.arguments) + " --screenshot " + shot.string(), output, true), 0)
        << output;
    EXPECT_NE(output.find("the lobby"), std::string::npos) << output;
    std::string error;
    const render::RgbaImage image = render::readPng(shot, error);
    ASSERT_EQ(error, "");
    const ui::Rect button = LobbyWidgetRect(c.button);
    ASSERT_GT(button.size.x, 0.0f);
    EXPECT_GT(ShareIn(image, button, Green), 0.6) << c.button;
    EXPECT_GT(ShareIn(image, button, White), 0.003) << c.button << " caption";
    const ui::Rect text = LobbyWidgetRect(c.textShown);
    ASSERT_GT(text.size.x, 0.0f);
    EXPECT_GT(ShareIn(image, text, White), 0.003) << c.textShown;
  }
}

TEST_F(PlayScreenshot, WrongOptionsAreRefusedBeforeAnyWindowOpens) {
  struct Case {
    const char* arguments;
    const char* message;
  };
  const Case cases[] = {
      {"--size 10x10", "--size \"10x10\" is not WIDTHxHEIGHT"},
      {"--size big", "--size \"big\" is not WIDTHxHEIGHT"},
      {"--map nowhere", "unknown map \"nowhere\""},
      {"--server example.com:5055", "not a numeric loopback address"},
      {"--name [x]", "--name \"[x]\""},
      {"--no-lobby --name Ada", "--name is the lobby's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    std::string output;
    EXPECT_EQ(play(c.arguments, output, false), 2);
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace zorn
