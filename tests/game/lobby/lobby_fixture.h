#pragma once

// Lobby scenes of client worlds on an in-process relay over the loopback
// network, stepped together on one fake clock.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/lobby/LobbyScene.h"
#include "game/lobby/ks_Lobby.h"
#include "platform/engine/clock.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/net/loopback.h"
#include "platform/net/network_system.h"
#include "platform/net/room_server.h"
#include "tests/game/client_world.h"

namespace zorn::game::testing {

struct LobbyPlayer {
  std::unique_ptr<net::NetworkClient> client;
  std::unique_ptr<engine::World> world;
  engine::Ref<ks_Lobby> lobby;
  std::string scene;  // the last scene loaded
  engine::Subscription loaded;
};

class LobbyFixture : public ::testing::Test {
 protected:
  static constexpr double kLobbyFrame = 1.0 / 60.0;

  engine::FakeClock clock_;
  // 20 ms each way: every ping is about 40 ms.
  net::LoopbackNetwork network_{clock_, net::LinkConditions{0.02, 0.0, 0.0}};
  std::unique_ptr<net::ServerTransport> transport_ = network_.listen();
  net::RoomServer server_{*transport_, clock_, net::ServerSettings{}};
  std::vector<std::unique_ptr<LobbyPlayer>> players_;

  // A player in the lobby scene, connecting at once.
  LobbyPlayer& AddPlayer(const std::string& nickname) {
    auto& p = *players_.emplace_back(std::make_unique<LobbyPlayer>());
    net::ClientSettings settings;
    settings.nickname = nickname;
    p.client = std::make_unique<net::NetworkClient>(
        clock_, [this](const std::string&) { return network_.connect(); }, settings);
    p.world = MakeClientWorld(nickname, clock_);
    net::NetworkSystem::install(*p.world, *p.client);
    p.world->registerScene("MainMenu", [](engine::World& w) { BuildLobbyScene(w); });
    // The maps of the game as empty scenes: the lobby only has to reach them.
    for (const char* map : {"arena", "test"})
      p.world->registerScene(map, [](engine::World& w) { w.createObject("Map"); });
    p.loaded = p.world->onSceneLoaded([&p](const std::string& name) { p.scene = name; });
    p.world->loadScene("MainMenu");
    p.lobby = p.world->findObjectOfType<ks_Lobby>();
    engine::World::Scope scope(*p.world);
    p.lobby->ConnectNexo();
    return p;
  }

  void Run(double seconds) {
    for (double t = 0.0; t < seconds - 1e-9; t += kLobbyFrame) {
      clock_.advance(kLobbyFrame);
      server_.service();
      for (auto& p : players_) {
        engine::World::Scope scope(*p->world);
        p->world->step(kLobbyFrame);
      }
    }
  }

  bool RunUntil(double limit, const std::function<bool()>& done) {
    for (double t = 0.0; t < limit; t += kLobbyFrame) {
      if (done()) return true;
      Run(kLobbyFrame);
    }
    return done();
  }

  // Calls into the lobby inside its world.
  void In(LobbyPlayer& p, const std::function<void(ks_Lobby&)>& call) {
    engine::World::Scope scope(*p.world);
    call(*p.lobby);
  }
};

}  // namespace zorn::game::testing
