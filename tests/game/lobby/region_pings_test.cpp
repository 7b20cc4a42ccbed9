// The lobby's region list: each configured region measured by its own short
// connection, the one the client is on from its own round trip, a region
// that does not answer marked so, and nothing measured once in a room.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/lobby/LobbyRegionPings.h"
#include "platform/ui/text.h"
#include "tests/game/lobby/lobby_fixture.h"

namespace zorn::game {
namespace {

class RegionPings : public testing::LobbyFixture {
 protected:
  testing::LobbyPlayer& AddProber() {
    auto& p = *players_.emplace_back(std::make_unique<testing::LobbyPlayer>());
    net::ClientSettings settings;
    settings.nickname = "Ada";
    // Every address but "dead" reaches the one relay of the test.
    settings.regions = {{"local", "127.0.0.1:7000"}, {"far", "127.0.0.2:7000"}, {"dead", "dead"}};
    p.client = std::make_unique<net::NetworkClient>(
        clock_,
        [this](const std::string& address) -> std::unique_ptr<net::ClientTransport> {
          if (address == "dead") return nullptr;
          return network_.connect();
        },
        settings);
    p.world = testing::MakeClientWorld("Ada", clock_);
    net::NetworkSystem::install(*p.world, *p.client);
    p.world->registerScene("MainMenu", [](engine::World& w) { BuildLobbyScene(w); });
    for (const char* map : {"arena", "test"})
      p.world->registerScene(map, [](engine::World& w) { w.createObject("Map"); });
    p.world->loadScene("MainMenu");
    p.lobby = p.world->findObjectOfType<ks_Lobby>();
    engine::World::Scope scope(*p.world);
    p.lobby->ConnectNexo();
    return p;
  }
};

TEST_F(RegionPings, EachRegionIsMeasuredOnceTheLobbyIsJoinedAndADeadOneSaysSo) {
  testing::LobbyPlayer& ada = AddProber();
  engine::Ref<LobbyRegionPings> pings = ada.world->findObjectOfType<LobbyRegionPings>();
  ASSERT_TRUE(pings);
  ASSERT_TRUE(RunUntil(10.0, [&] { return ada.client->inLobby(); }));
  ASSERT_EQ(pings->Regions().size(), 3u);
  EXPECT_EQ(LobbyRegionPings::PingLabel(pings->Regions()[1]), "measuring");
  EXPECT_TRUE(RunUntil(0.5, [&] { return server_.clientCount() == 2u; }))
      << "the probe of the far region connects";

  Run(1.5);
  const std::vector<net::RegionPing>& regions = pings->Regions();
  ASSERT_EQ(regions.size(), 3u);
  EXPECT_EQ(regions[0].region.name, "local");  // the client's own: its round trip
  EXPECT_EQ(regions[0].pingMs, ada.client->roundTripTime());
  EXPECT_EQ(regions[1].state, net::RegionPing::State::Measured);
  // 20 ms each way, and up to a frame at each end: as the client's own.
  EXPECT_GE(regions[1].pingMs, 40);
  EXPECT_NEAR(regions[1].pingMs, ada.client->roundTripTime(), 17);
  EXPECT_EQ(regions[2].state, net::RegionPing::State::NoAnswer);
  EXPECT_EQ(pings->RegionsText->text,
            fmt::format("local  127.0.0.1:7000  {} ms\nfar  127.0.0.2:7000  {} ms\n"
                        "dead  dead  no answer",
                        regions[0].pingMs, regions[1].pingMs));
  Run(0.2);
  EXPECT_EQ(server_.clientCount(), 1u) << "a probe hangs up once measured";

  // In a room nothing more is measured, however long it lasts.
  In(ada, [](ks_Lobby& lobby) { lobby.CreateRoom(); });
  ASSERT_TRUE(RunUntil(5.0, [&] { return ada.client->inRoom(); }));
  Run(40.0);
  EXPECT_EQ(server_.clientCount(), 1u);
}

TEST_F(RegionPings, TheLobbyMeasuresAgainWhileItShows) {
  testing::LobbyPlayer& ada = AddProber();
  engine::Ref<LobbyRegionPings> pings = ada.world->findObjectOfType<LobbyRegionPings>();
  pings->RemeasureEach = 10.0f;
  ASSERT_TRUE(RunUntil(10.0, [&] { return ada.client->inLobby(); }));
  Run(2.0);
  EXPECT_EQ(server_.clientCount(), 1u);
  // The next round of probes comes within the period.
  EXPECT_TRUE(RunUntil(10.0, [&] { return server_.clientCount() == 2u; }));
}

}  // namespace
}  // namespace zorn::game
