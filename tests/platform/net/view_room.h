#pragma once

// Engine worlds with a network system, each on its own client in one room
// "r" of the loopback relay (the first creates it), stepped together.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/world.h"
#include "platform/net/network_system.h"
#include "tests/platform/net/net_harness.h"

namespace zorn::net::testing {

struct ViewPeer {
  TestClient* net = nullptr;
  std::unique_ptr<engine::World> world;
  NetworkSystem* system = nullptr;
};

template <class Peer>
class ViewRoom : public ::testing::Test {
 protected:
  // setUp(peer) registers the peer's templates and scenes before it connects.
  template <class SetUp>
  Peer& enter(const std::string& nickname, SetUp&& setUp) {
    auto& peer = peers_.emplace_back(std::make_unique<Peer>());
    peer->net = &h_.addClient(nickname);
    peer->world = std::make_unique<engine::World>(engine::WorldOptions{nickname, &h_.clock});
    peer->system = &NetworkSystem::install(*peer->world, *peer->net->client);
    setUp(*peer);
    (*peer->net)->connect();
    run(0.3);
    if (peers_.size() == 1) {
      RoomOptions options;
      options.name = "r";
      (*peer->net)->createRoom(options);
    } else {
      (*peer->net)->joinRoom("r");
    }
    run(0.5);
    return *peer;
  }

  void run(double seconds) {
    h_.runFrames(seconds, [this](double dt) {
      for (auto& p : peers_) p->world->step(dt);
    });
  }

  Harness h_{{0.03, 0.01, 0.0}, 5};
  std::vector<std::unique_ptr<Peer>> peers_;
};

}  // namespace zorn::net::testing
