// The debug traffic overlay: sizes as text, one overlay across scene
// changes and only when the game data shows it, samples with per-second
// estimates, and what it draws.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "game/config/ks_GameData.h"
#include "game/extras/ks_NexoNetworkStats.h"
#include "platform/engine/clock.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/loopback.h"
#include "platform/net/network_system.h"
#include "platform/net/room_server.h"
#include "platform/render/draw_recorder.h"
#include "tests/game/client_world.h"

namespace zorn::game {
namespace {

TEST(NetworkStatsOverlay, SizesReadInTheLargestUnitWithTheirDecimals) {
  struct Case {
    std::int64_t value;
    int decimals;
    const char* text;
  } cases[] = {
      {0, 1, "0.0 bytes"},        {999, 0, "999 bytes"},
      {1023, 1, "1.0 KB"},  // 1023 bytes would read "1,023.0 bytes": a unit up instead
      {1024, 1, "1.0 KB"},        {1536, 2, "1.50 KB"},
      {-2048, 1, "-2.0 KB"},      {5 * 1024 * 1024, 0, "5 MB"},
      {1000 * 1024, 1, "1.0 MB"}, {INT64_MIN, 0, "-8 EB"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ks_NexoNetworkStats::SizeSuffix(c.value, c.decimals), c.text) << c.value;
  engine::LogCapture log;
  // A negative number of decimals gives an empty text and a log entry that names the parameter.
  EXPECT_EQ(ks_NexoNetworkStats::SizeSuffix(10, -1), "");
  EXPECT_TRUE(log.contains("decimalPlaces"));
  // StatInfo holds its value as text and converts on request. A text that is not a whole number,
  // such as "2.5 %", counts as 0.
  EXPECT_EQ((ks_NexoNetworkStats::StatInfo{"Bytes In", "2048"}).GetByteSize(), "2.0 KB");
  EXPECT_EQ((ks_NexoNetworkStats::StatInfo{"Loss", "2.5 %"}).GetIntValue(), 0);
}

// The members are declared in order of use: clock, network, transport, server, client, world.
// Destruction runs the other way, so the world goes before the client installed in it, and the
// server before its transport.
class OverlayWorld : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;
  engine::LogCapture log_;
  engine::FakeClock clock_;
  net::LoopbackNetwork network_{clock_, net::LinkConditions{0.01, 0.0, 0.0}};
  std::unique_ptr<net::ServerTransport> transport_ = network_.listen();
  net::RoomServer server_{*transport_, clock_, net::ServerSettings{}};
  std::unique_ptr<net::NetworkClient> client_ = std::make_unique<net::NetworkClient>(
      clock_, [this](const std::string&) { return network_.connect(); }, net::ClientSettings{});
  std::unique_ptr<engine::World> world_ = testing::MakeClientWorld("Viewer", clock_);

  void SetUp() override {
    net::NetworkSystem::install(*world_, *client_);
    for (const char* scene : {"Lobby", "Map"}) {
      // Both scenes build an overlay of their own, which is what lets the tests see whether a
      // second one survives. The rate of 2 puts samples two seconds apart.
      world_->registerScene(
          scene, [](engine::World& w) { ks_NexoNetworkStats::Build(w)->UpdateRate = 2; });
    }
  }
  void Show(bool shown) {
    // Instance() is looked up while this world is the current one, so the switch changes its game
    // data and not that of another world.
    engine::World::Scope scope(*world_);
    ks_GameData::Instance()->ShowNetworkStats = shown;
  }
  void Run(double seconds) {
    // The small tolerance stops rounding in the repeated sum from adding a frame: 0.1 s is meant
    // to be 6 frames of 1/60 s.
    for (double t = 0.0; t < seconds - 1e-9; t += kFrame) {
      // Time moves first, then the server answers, then the client's world steps, so a frame can
      // deal with what has become due in it.
      clock_.advance(kFrame);
      server_.service();
      engine::World::Scope scope(*world_);
      world_->step(kFrame);
    }
  }
  std::vector<engine::Ref<ks_NexoNetworkStats>> Overlays() {
    return world_->findObjectsOfType<ks_NexoNetworkStats>(true);
  }
  std::vector<render::DrawCommand> Drawn() {
    // Asks for the commands of the current frame and copies them, so the result stays valid while
    // later frames are drawn.
    auto commands = render::DrawRecorder::of(*world_).commands(world_->time().frameCount());
    return {commands.begin(), commands.end()};
  }
};

TEST_F(OverlayWorld, WithoutTheGameDataSwitchNoOverlayStays) {
  Show(false);
  world_->loadScene("Lobby");
  Run(0.1);
  EXPECT_TRUE(Overlays().empty());
}

TEST_F(OverlayWorld, SamplesEachPeriodAndEstimatesTheRatesBetweenSamples) {
  Show(true);
  world_->loadScene("Lobby");
  Run(0.1);
  ASSERT_EQ(Overlays().size(), 1u);
  engine::Ref<ks_NexoNetworkStats> overlay = Overlays().front();
  EXPECT_TRUE(overlay->isInitialized);
  client_->connect();
  // 1.8 s is still inside the first two-second period. The next 0.4 s reaches 2.2 s and the first
  // sample; another 2.0 s reaches 4.2 s and the second, which the rates need as they come from the
  // difference.
  Run(1.8);
  EXPECT_TRUE(overlay->ValuesList.empty()) << "the first sample comes a period after connecting";
  EXPECT_TRUE(Drawn().empty());
  Run(0.4);
  ASSERT_FALSE(overlay->ValuesList.empty());
  EXPECT_NE(ks_NexoNetworkStats::Find(overlay->ValuesList, "Out Calls"), nullptr);
  EXPECT_GT(ks_NexoNetworkStats::Find(overlay->ValuesList, "Bytes Out")->GetIntValue(), 0);
  Run(2.0);
  // Outside a room the client sends a ping a second and hears its answer.
  EXPECT_EQ(overlay->UpPackagesStimated, 1);
  EXPECT_EQ(overlay->DownPackagesStimated, 1);
  EXPECT_EQ(overlay->UpCommandsStimated, 0);

  // The corner: the ping, then each direction with its arrow and its lines.
  const std::vector<render::DrawCommand> drawn = Drawn();
  auto has = [&](const std::string& text) {
    return std::any_of(drawn.begin(), drawn.end(),
                       [&](const render::DrawCommand& c) { return c.content == text; });
  };
  EXPECT_TRUE(has(fmt::format("Ping: {}", client_->roundTripTime())));
  EXPECT_TRUE(has(overlay->ArrowIcon));
  EXPECT_TRUE(has(overlay->ArrowIconUp));
  const std::int64_t packagesIn =
      ks_NexoNetworkStats::Find(overlay->ValuesList, "Packages In")->GetIntValue();
  // The text is the running total with the rate per second in brackets. Two packages between
  // samples two seconds apart give the 1.
  EXPECT_TRUE(has(fmt::format("{}(1) Packages", packagesIn)));
  EXPECT_TRUE(has("0(0) Calls"));
  // Within the area, counted from the top-left of the screen.
  for (const render::DrawCommand& c : drawn) {
    EXPECT_GE(c.rect.x, overlay->m_GUIArea.x);
    // Draw rectangles measure y from the bottom of the 720 high screen, while the area measures it
    // from the top. An area at y = 10 would therefore allow top edges up to 710.
    EXPECT_LE(c.rect.y + c.rect.height, 720.0f - overlay->m_GUIArea.y + 1e-3f);
  }

  overlay->m_LogType = ks_NexoNetworkStats::LogType::Full;
  // One frame is enough, as the full list is drawn from the samples already held. The check
  // compares the start of the text because the number after it varies.
  Run(kFrame);
  const std::vector<render::DrawCommand> full = Drawn();
  EXPECT_TRUE(std::any_of(full.begin(), full.end(), [](const render::DrawCommand& c) {
    return c.content.rfind("Packages Out: ", 0) == 0;
  }));
}

TEST_F(OverlayWorld, TheFirstOverlayOutlivesSceneChangesAndALaterOneGoes) {
  Show(true);
  world_->loadScene("Lobby");
  client_->connect();
  Run(0.1);
  ASSERT_EQ(Overlays().size(), 1u);
  engine::Ref<ks_NexoNetworkStats> first = Overlays().front();
  world_->loadScene("Map");
  // Just 0.1 s passed between connecting and the scene change, so the first sample falls due in
  // the new scene. A filled list therefore shows that sampling went on after the change.
  Run(2.5);
  ASSERT_EQ(Overlays().size(), 1u);
  // Comparing the pointers rules out that the old overlay was replaced by the one the second scene
  // built.
  EXPECT_EQ(Overlays().front().get(), first.get());
  EXPECT_FALSE(first->ValuesList.empty()) << "it goes on sampling in the new scene";
}

}  // namespace
}  // namespace zorn::game
