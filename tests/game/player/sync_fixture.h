#pragma once

// Two client worlds in one room over the loopback relay, each with the test
// range and the player templates: an owner and a viewer of its copy.

#include <filesystem>
#include <memory>
#include <string>

#include "game/player/ks_PlayerSync.h"
#include "tests/game/player/player_fixture.h"

namespace zorn::game::testing {

struct SyncPeer {
  std::unique_ptr<engine::World> world;
  net::testing::TestClient* net = nullptr;
};

class TwoPeers {
 protected:
  explicit TwoPeers(net::LinkConditions conditions, std::uint64_t seed) : h{conditions, seed} {
    owner = makePeer("owner");
    viewer = makePeer("viewer");
  }

  SyncPeer makePeer(const std::string& name) {
    SyncPeer peer;
    // Waits out each handshake: on a slow or lossy link a request sent before
    // the client is ready would be lost.
    peer.net = &h.connected(name);
    net::NetworkClient& client = *peer.net->client;
    for (int i = 0; i < 50 && !client.isConnectedAndReady(); ++i) h.run(0.1);
    if (!roomMade_) {
      net::RoomOptions options;
      options.name = "r";
      client.createRoom(options);
      roomMade_ = true;
    } else {
      client.joinRoom("r");
    }
    for (int i = 0; i < 50 && !client.inRoom(); ++i) h.run(0.1);
    peer.world = MakeRangeWorld(name, h.clock, client);
    engine::World& w = *peer.world;
    engine::World::Scope scope(w);
    RegisterPlayerTemplates(w, {"PlayerDelta"});
    return peer;
  }

  void run(double seconds, bool stepOwner = true) {
    for (double t = 0.0; t < seconds - 1e-9; t += kFrame) {
      h.clock.advance(kFrame);
      h.server.service();
      if (stepOwner) owner.world->step(kFrame);
      viewer.world->step(kFrame);
    }
  }

  // Spawns the owner's player at `at` and waits for its copy on the viewer.
  void spawn(Vector3 at, bool stepOwner = true) {
    {
      engine::World::Scope scope(*owner.world);
      mine = net::NetworkSystem::of(*owner.world)
                 ->instantiate("PlayerDelta", at, engine::quat::identity);
      ASSERT_TRUE(mine);
      owner.net->client->service();
    }
    const std::int32_t id = mine->getComponent<net::NetworkViewComponent>()->viewId();
    // At least 0.2 s; longer while a slow or lossy link still carries it.
    run(0.2, stepOwner);
    for (int frame = 0; frame < 120 && !copy; ++frame) {
      copy = net::NetworkSystem::of(*viewer.world)->objectOf(id);
      if (!copy) run(kFrame, stepOwner);
    }
    ASSERT_TRUE(copy);
  }

  ks_PlayerSync& copySync() { return *copy->getComponent<ks_PlayerSync>(); }
  ks_PlayerSync& mineSync() { return *mine->getComponent<ks_PlayerSync>(); }
  Vector3 ownerPos() const { return mine->transform().position(); }
  Vector3 copyPos() const { return copy->transform().position(); }

  // Outlives the worlds that hold its clients.
  net::testing::Harness h;
  bool roomMade_ = false;
  SyncPeer owner;
  SyncPeer viewer;
  engine::Ref<engine::GameObject> mine;
  engine::Ref<engine::GameObject> copy;
};

}  // namespace zorn::game::testing
