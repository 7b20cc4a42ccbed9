/*
 * Checks the ping bar's fill and colour against a table, then takes a statistics panel through
 * connecting, joining the lobby, another client's room and disconnecting. Both viewers share one
 * fake clock and one room server, so the results follow simulated time and not the speed of the
 * machine. Run moves the clock, lets the server work and then steps the worlds it was given, in
 * that order. A client has to be connected before it joins the lobby or creates a room.
 */
#include <gtest/gtest.h>

#include <memory>

#include "game/extras/ks_NexoStatistics.h"
#include "platform/engine/clock.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/loopback.h"
#include "platform/net/network_system.h"
#include "platform/net/room_server.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "tests/game/client_world.h"

namespace zorn::game {
namespace {

TEST(NexoStatistics, ThePingBarIsColouredByPingAndItsFillStaysWithinZeroAndOne) {
  struct Case {
    int ping;
    float fill;
    engine::Color color;
  } cases[] = {
      {0, 1.0f, engine::Color::green()},
      {150, 0.70f, engine::Color::green()},
      {151, 0.70f, engine::Color{1.0f, 0.92f, 0.016f, 1.0f}},
      {224, 0.56f, engine::Color{1.0f, 0.92f, 0.016f, 1.0f}},
      {225, 0.55f, engine::Color::red()},
      {500, 0.0f, engine::Color::red()},
      {1200, 0.0f, engine::Color::red()},   // never below empty
      {-20, 1.0f, engine::Color::green()},  // never above full
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ks_NexoStatistics::PingFill(c.ping), c.fill, 1e-5f) << c.ping;
    EXPECT_EQ(ks_NexoStatistics::PingColor(c.ping), c.color) << c.ping;
  }
}

class StatisticsPanel : public ::testing::Test {
 protected:
  static constexpr double kStatsFrame = 1.0 / 60.0;
  engine::LogCapture log_;
  engine::FakeClock clock_;
  net::LoopbackNetwork network_{clock_, net::LinkConditions{0.01, 0.0, 0.0}};
  std::unique_ptr<net::ServerTransport> transport_ = network_.listen();
  net::RoomServer server_{*transport_, clock_, net::ServerSettings{}};

  // The client is declared first so that the world it is installed in is destroyed before it. Both
  // are held by pointer, so returning a Viewer moves the pointers and leaves the objects where
  // install() found them.
  struct Viewer {
    std::unique_ptr<net::NetworkClient> client;
    std::unique_ptr<engine::World> world;
  };
  Viewer MakeViewer(const std::string& nickname) {
    Viewer v;
    net::ClientSettings settings;
    settings.nickname = nickname;
    v.client = std::make_unique<net::NetworkClient>(
        clock_, [this](const std::string&) { return network_.connect(); }, settings);
    v.world = testing::MakeClientWorld(nickname, clock_);
    net::NetworkSystem::install(*v.world, *v.client);
    return v;
  }
  void Run(std::vector<Viewer*> viewers, double seconds) {
    for (double t = 0.0; t < seconds - 1e-9; t += kStatsFrame) {
      // The clock moves once per frame, however many viewers take part. Each world is made current
      // just for its own step.
      clock_.advance(kStatsFrame);
      server_.service();
      for (Viewer* v : viewers) {
        engine::World::Scope scope(*v->world);
        v->world->step(kStatsFrame);
      }
    }
  }
};

TEST_F(StatisticsPanel, ShowsWhileConnectedAndSettlesOnTheServersCounts) {
  Viewer viewer = MakeViewer("Viewer");
  Viewer other = MakeViewer("Other");
  // Built as a scene, so the panel wakes with its references set.
  viewer.world->registerScene("Lobby", [](engine::World& w) {
    engine::Ref<engine::GameObject> root = w.createObject("Statistics");
    engine::Ref<ks_NexoStatistics> stats = root->addComponent<ks_NexoStatistics>();
    // The component sits on the root and hides this child, so its own object stays active while
    // the panel is hidden.
    stats->RootUI = w.createObject("Panel", root);
    stats->AllRoomText = w.createObject("Rooms", root)->addComponent<ui::Text>();
    stats->AllPlayerText = w.createObject("Players", root)->addComponent<ui::Text>();
    stats->AllPlayerInLobbyText = w.createObject("InLobby", root)->addComponent<ui::Text>();
    stats->PingImage = w.createObject("Ping", root)->addComponent<ui::Image>();
    stats->PingText = w.createObject("PingText", root)->addComponent<ui::Text>();
    stats->UpdateEach = 3.0f;
    stats->RandomTime = 1.0f;
  });
  viewer.world->loadScene("Lobby");
  engine::Ref<ks_NexoStatistics> panel = viewer.world->findObjectOfType<ks_NexoStatistics>();
  ASSERT_TRUE(panel);
  Run({&viewer, &other}, 0.1);
  EXPECT_FALSE(panel->RootUI->activeSelf()) << "hidden while not connected";

  viewer.client->connect();
  other.client->connect();
  Run({&viewer, &other}, 0.5);
  EXPECT_TRUE(panel->RootUI->activeSelf());
  // One client waits in the lobby and the other sits in its new room. That makes the counts below
  // 1 room, 2 players, 1 in a room and 1 in the lobby.
  viewer.client->joinLobby();
  other.client->createRoom(net::RoomOptions{.name = "busy"});
  // Refreshes at 0, 3 and 6 s, each a second of random numbers: at 7.5 s
  // the last one has settled on the counts the room list brought.
  Run({&viewer, &other}, 6.9);
  EXPECT_EQ(panel->AllRooms, 1);
  EXPECT_EQ(panel->AllPlayers, 2);
  EXPECT_EQ(panel->AllPlayerInRoom, 1);
  EXPECT_EQ(panel->AllPlayerInLobby, 1);
  EXPECT_EQ(panel->AllPlayerText->text, "2 PLAYERS ONLINE");
  {
    // Refresh is called from outside a step, so the world has to be made current by hand. It
    // brings the text up to the present ping, which may have changed since the last timed refresh.
    engine::World::Scope scope(*viewer.world);
    panel->Refresh();
  }
  // Without this check, a ping that was never measured could match a text of "0".
  EXPECT_NE(viewer.client->roundTripTime(), 0);
  EXPECT_EQ(panel->PingText->text, std::to_string(viewer.client->roundTripTime()));
  EXPECT_EQ(panel->PingImage->color(), engine::Color::green());

  viewer.client->disconnect();
  Run({&viewer, &other}, 0.2);
  EXPECT_FALSE(panel->RootUI->activeSelf());
}

}  // namespace
}  // namespace zorn::game
