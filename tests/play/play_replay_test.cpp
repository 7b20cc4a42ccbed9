// A record played back in the window: the replay keys, and a frame of the
// playback under a virtual X server from the watched player's eye.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/play_replay_controls.h"
#include "platform/render/gl/png_image.h"
#include "tests/play/play_program.h"

namespace zorn {
namespace {

namespace fs = std::filesystem;
using app::ReplayControls;
using render::WindowEvent;

// Key and Typed each build one window event, which the first two tests hand straight to
// ReplayControls with no window or process. The PlayReplay tests run the built program instead:
// Record plays a short match without a display into a file in the fixture's directory, and play
// --replay then reads that file. They judge the run by its exit status, its printed text and, in
// one test, the pixels of a screenshot.
WindowEvent Key(engine::KeyCode key) {
  WindowEvent event;
  event.kind = WindowEvent::Kind::KeyDown;
  event.key = key;
  return event;
}

WindowEvent Typed(const char* text) {
  WindowEvent event;
  event.kind = WindowEvent::Kind::TextInput;
  event.text = text;
  return event;
}

TEST(ReplayControlsTest, SpacePausesPlusAndMinusChangeTheSpeedWithinItsLimits) {
  ReplayControls controls;
  EXPECT_DOUBLE_EQ(controls.MatchTimeFor(0.5), 0.5);
  controls.Handle(Typed("+"), 0.0);
  controls.Handle(Key(engine::KeyCode::UpArrow), 0.0);
  // Two steps up, one typed and one by key, bring the speed from 1 to 4: half a second of window
  // time becomes 2.0 s of match.
  EXPECT_DOUBLE_EQ(controls.MatchTimeFor(0.5), 2.0);
  for (int i = 0; i < 10; ++i) controls.Handle(Typed("+"), 0.0);
  EXPECT_DOUBLE_EQ(controls.Speed(), ReplayControls::kMaxSpeed);
  for (int i = 0; i < 20; ++i) controls.Handle(Typed("-"), 0.0);
  EXPECT_DOUBLE_EQ(controls.Speed(), ReplayControls::kMinSpeed);

  controls.Handle(Key(engine::KeyCode::Space), 0.0);
  EXPECT_TRUE(controls.Paused());
  EXPECT_DOUBLE_EQ(controls.MatchTimeFor(1.0), 0.0) << "a paused replay stands still";
  controls.Handle(Key(engine::KeyCode::Space), 0.0);
  EXPECT_FALSE(controls.Paused());
  EXPECT_FALSE(controls.QuitWanted());
  controls.Handle(Key(engine::KeyCode::Escape), 0.0);
  EXPECT_TRUE(controls.QuitWanted());
}

TEST(ReplayControlsTest, TheArrowsSeekFromTheTimeShownAndNotBeforeTheStart) {
  ReplayControls controls;
  EXPECT_EQ(controls.TakeSeek(), std::nullopt);
  controls.Handle(Key(engine::KeyCode::RightArrow), 42.0);
  // One press moves 10 s from the time passed with the key: 42 + 10 = 52.
  EXPECT_EQ(controls.TakeSeek(), 52.0);
  EXPECT_EQ(controls.TakeSeek(), std::nullopt) << "taken once";
  // Two presses in one frame go twice as far.
  controls.Handle(Key(engine::KeyCode::LeftArrow), 42.0);
  // Both presses pass 42, so the second must build on the seek still waiting: 42 - 10 - 10 = 22,
  // where starting afresh would give 32.
  controls.Handle(Key(engine::KeyCode::LeftArrow), 42.0);
  EXPECT_EQ(controls.TakeSeek(), 22.0);
  // The seek to 22 has been taken, so this one starts from 4, and 4 - 10 is held at 0.
  controls.Handle(Key(engine::KeyCode::LeftArrow), 4.0);
  EXPECT_EQ(controls.TakeSeek(), 0.0);
}

class PlayReplay : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's files.
    dir_ = fs::temp_directory_path() / ("zorn-replay-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  int zorn(const std::string& arguments, std::string& output, bool display) const {
    return RunZorn(dir_, arguments, output, display);
  }

  fs::path record() const { return dir_ / "match.zrec"; }
  // The tests below lean on these numbers: two players make view 2 valid and view 3 not, and 20 s
  // covers second 12 but not 900. It returns void because ASSERT_EQ needs that.
  void Record() const {
    std::string output;
    ASSERT_EQ(
        zorn(fmt::format("match --players 2 --bots 4 --time 20 --kills 0 --seed 3 --record {}",
                         record().string()),
             output, false),
        0)
        << output;
  }

  fs::path dir_;
};

TEST_F(PlayReplay, AFrameOfThePlaybackIsThePlayersEyeAtThatTime) {
  if (std::system("xvfb-run -a true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no X server could be started (xvfb-run -a true failed)";
  Record();
  const fs::path shot = dir_ / "replay.png";
  std::string output;
  ASSERT_EQ(zorn(fmt::format("play --replay {} --view 2 --after 12 --screenshot {}",
                             record().string(), shot.string()),
                 output, true),
            0)
      << output;
  EXPECT_NE(output.find("replay of " + record().string() + " as Player 2"), std::string::npos)
      << output;
  EXPECT_NE(output.find("at 12.00 s of match, first person"), std::string::npos) << output;
  std::string error;
  const render::RgbaImage image = render::readPng(shot, error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(image.width, 1280);
  // The sky over the arena in the top rows: blue over red.
  int sky = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < image.width; ++x) {
      // Four bytes a pixel, row by row: x = 5, y = 2 at width 1280 starts at (2 * 1280 + 5) * 4 =
      // 10260.
      const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
      sky += image.pixels[i + 2] > image.pixels[i] + 30;
    }
  // With 100 rows counted, this asks for more than 30 percent of them: 38400 of 128000 pixels.
  EXPECT_GT(sky, image.width * 30) << "sky";
}

TEST_F(PlayReplay, AViewTheRecordCannotShowIsRefusedBeforeAnyWindowOpens) {
  Record();
  struct Case {
    const char* arguments;
    const char* message;
  };
  for (const Case& c : {
           Case{"--view 3", "--view 3: the record's players are 1 to 2"},
           Case{"--view 1 --after 900 --screenshot x.png", "--after 900: the record holds"},
       }) {
    SCOPED_TRACE(c.arguments);
    std::string output;
    // Status 2 is the program's own refusal; RunZorn gives -1 if it did not exit normally.
    EXPECT_EQ(
        zorn(fmt::format("play --replay {} {}", record().string(), c.arguments), output, false), 2);
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
  }
  std::string output;
  EXPECT_EQ(zorn("play --replay " + (dir_ / "none.zrec").string(), output, false), 2);
  EXPECT_NE(output.find("could not be opened"), std::string::npos) << output;
}

}  // namespace
}  // namespace zorn
