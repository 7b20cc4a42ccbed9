#pragma once

// The skeleton of the tests that play one room over the loopback relay:
// client worlds on the harness's fake clock, each of which connects, makes
// the room (the first peer) or joins it with its message queue paused as the
// lobby leaves it, and loads the scene "Match", which resumes it. A fixture
// derives its peer from MatchRoomPeer, registers its templates and its
// "Match" scene between addPeer() and enterRoom(), and steps every world
// together with run() and runUntil().
//
//   Peer& join(const std::string& nickname, net::Hashtable room) {
//     Peer& peer = addPeer(nickname);
//     peer.world->registerScene("Match", [](World& w) { ... });
//     enterRoom(peer, std::move(room));
//     return peer;
//   }

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/world.h"
#include "platform/net/network_system.h"
#include "tests/game/client_world.h"
#include "tests/game/frame_step.h"
#include "tests/platform/net/net_harness.h"

namespace zorn::game::testing {

// What every peer of a room test has: its relay client and its client world.
struct MatchRoomPeer {
  std::string nickname;
  net::testing::TestClient* net = nullptr;
  std::unique_ptr<engine::World> world;
  net::NetworkSystem* system = nullptr;

  net::NetworkClient& client() { return *net->client; }
  std::int32_t actor() { return client().localPlayer()->actorNumber; }
  const net::Player& player() { return *client().localPlayer(); }
};

template <class Peer>
class MatchRoom {
 public:
  // `frame`: the step of run() and runUntil() unless they are given one. [s]
  MatchRoom(net::LinkConditions link, std::uint64_t seed, double frame = kFrame)
      : h_(link, seed), frame_(frame) {}

  // A peer with its client world (the test's clock, the repository's
  // content, settings in memory) and its network system; not connected yet.
  Peer& addPeer(const std::string& nickname) {
    Peer& peer = *peers_.emplace_back(std::make_unique<Peer>());
    peer.nickname = nickname;
    peer.net = &h_.addClient(nickname);
    peer.world = MakeClientWorld(nickname, h_.clock);
    peer.system = &net::NetworkSystem::install(*peer.world, peer.client());
    return peer;
  }

  // Connects the peer and makes the room with these options (the first peer
  // does, under a name of its own: a room of earlier peers that are gone
  // stays apart) or joins it; then loads "Match" unless `loadScene` is off,
  // when the peer stays in the room with no scene and takes its messages.
  void enterRoom(Peer& peer, net::RoomOptions room, bool loadScene = true) {
    if (loadScene) peer.net->recorder.pauseOnJoin = &peer.client();
    peer.client().connect();
    runUntil(3.0, [&] { return peer.client().isConnectedAndReady(); });
    if (&peer == peers_.front().get()) {
      roomName_ = rooms_++ == 0 ? "r" : "r" + std::to_string(rooms_);
      room.name = roomName_;
      peer.client().createRoom(room);
    } else {
      peer.client().joinRoom(roomName_);
    }
    runUntil(3.0, [&] { return peer.client().inRoom(); });
    EXPECT_TRUE(peer.client().inRoom()) << peer.nickname;
    if (loadScene) enterScene(peer);
  }
  void enterRoom(Peer& peer, net::Hashtable roomProperties, bool loadScene = true) {
    net::RoomOptions room;
    room.properties = std::move(roomProperties);
    enterRoom(peer, std::move(room), loadScene);
  }

  // Loads the match scene and lets it settle.
  void enterScene(Peer& peer) {
    peer.world->loadScene("Match");
    run(sceneSettle_);
  }

  // Steps every world by frames of `dt` (the fixture's frame unless given).
  void run(double seconds, std::optional<double> dt = std::nullopt) {
    h_.runFrames(
        seconds,
        [this](double step) {
          for (auto& p : peers_)
            if (p->world) p->world->step(step);
        },
        dt.value_or(frame_));
  }

  // Steps until `done` holds (checked before every frame and after the last)
  // or `seconds` pass; whether it held.
  template <class Done>
  bool runUntil(double seconds, Done&& done, std::optional<double> dt = std::nullopt) {
    const double step = dt.value_or(frame_);
    for (double t = 0.0; t < seconds; t += step) {
      if (done()) return true;
      run(step, step);
    }
    return done();
  }

  // The room the peers are in (or were last made).
  const std::string& roomName() const { return roomName_; }

  net::testing::Harness& harness() { return h_; }

 protected:
  net::testing::Harness h_;
  std::vector<std::unique_ptr<Peer>> peers_;
  double frame_;
  // How long a freshly loaded scene runs before the test goes on. [s]
  double sceneSettle_ = 0.3;
  std::string roomName_ = "r";
  int rooms_ = 0;
};

// The same as a test fixture.
template <class Peer>
class MatchRoomFixture : public ::testing::Test, public MatchRoom<Peer> {
 protected:
  using MatchRoom<Peer>::MatchRoom;
};

}  // namespace zorn::game::testing
