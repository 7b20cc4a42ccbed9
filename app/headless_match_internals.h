#pragma once

// The parts of a headless match that its files share and nothing outside
// them sees: the match-wide state (clock, relay, map, account) and one
// client (its relay client, its world and where it is on its way from
// connecting to playing). The state machine that moves a client along is
// in headless_client.cpp.

#include <fmt/format.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/headless_match.h"
#include "game/config/PropertiesKeys.h"
#include "game/lobby/ks_Lobby.h"
#include "game/match/ks_GameManager.h"
#include "platform/engine/clock.h"
#include "platform/engine/world.h"
#include "platform/map/map_data.h"
#include "platform/nav/nav_mesh.h"
#include "platform/net/client.h"
#include "platform/net/room_server.h"

namespace zorn::app {

// The names the match's files share.
using engine::Ref;
using engine::Vector3;
using engine::World;
using game::ks_GameManager;
using game::MatchState;
using game::PropertiesKeys;
using game::Team;

// The card choice takes a tap, the card's flight and its rest; past this the
// client is reported as not spawning. [s]
inline constexpr double kSelectionLimit = 10.0;
// A client not in the room this long after it was added has failed. [s]
inline constexpr double kJoinLimit = 8.0;
// A client whose connection is lost tries to get back into the room this
// long, then the run fails. [s]
inline constexpr double kReconnectLimit = 20.0;
inline constexpr const char* kMainMenu = "MainMenu";
// The HUD's fade from the room to the main menu takes about this long. [s]
inline constexpr double kFadeToLobby = 2.0;

inline std::string describe(const engine::Vector3& v) {
  return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z);
}

// The balance the world's store holds for the user.
int StoredCoins(engine::World& world, const std::string& userName);

struct HeadlessMatch::Shared {
  engine::FakeClock clock;
  std::unique_ptr<net::LoopbackNetwork> network;
  net::ServerSettings relaySettings;
  std::unique_ptr<net::ServerTransport> serverTransport;
  std::unique_ptr<net::RoomServer> server;
  std::shared_ptr<const map::MapData> map;
  // Built once for the match; every client world walks the same mesh.
  std::shared_ptr<const nav::NavMesh> navMesh;
  std::vector<engine::Vector3> waypoints;
  std::vector<HeadlessKill> kills;
  std::vector<HeadlessMatch::RoundResult> rounds;
  // The next round's end is the match's own finish(), not the clock's.
  bool forcing = false;
};

struct HeadlessMatch::Client : net::ClientListener {
  enum class Phase {
    Connecting,
    Connected,
    Joining,
    Loading,
    Loaded,
    Selecting,
    Playing,
    // A host in the spectator view: in the room, never on the field.
    Watching,
    // Out of the room, back on the main menu.
    InLobby,
    Failed,
    Left
  };

  HeadlessMatch* match = nullptr;
  int index = 0;
  Role role = Role::Player;
  std::string nickname;
  game::Team team = game::Team::None;
  Phase phase = Phase::Connecting;
  std::optional<game::MatchState> lastState;
  std::optional<engine::Vector3> spawnedAt;
  // The stored coin balance when the client joined.
  int coinsAtStart = 0;
  double selectingSince = 0.0;
  double addedAt = 0.0;
  // Why the client cannot play on; empty while it can.
  std::string failure;
  // The match dropped this client's connection itself.
  bool leaving = false;
  double leftRoomAt = 0.0;
  bool roundFinished = false;
  // What the main menu told the player on the way back from the room.
  std::vector<std::string> lobbyNotices;
  // Kicked, the player tries the room once more (the relay refuses him).
  bool triedAfterKick = false;
  bool triesAfterKick = false;
  std::unique_ptr<net::NetworkClient> client;
  net::ListenerSubscription subscription;
  // Destroyed before the client its network system refers to.
  std::unique_ptr<engine::World> world;
  // Says the lobby's notices as the lobby scene comes up.
  engine::Subscription lobbyShown;

  engine::Ref<game::ks_GameManager> manager() const {
    engine::World::Scope scope(*world);
    return game::ks_GameManager::Instance();
  }
  engine::Ref<game::ks_Lobby> lobby() const {
    return world->findObjectOfType<game::ks_Lobby>();
  }
  // The lobby's notices of why the player is back, each said once.
  std::size_t noticesSeen = 0;
  engine::Ref<game::ks_Lobby> noticesOf;
  void reportNotices();

  void fail(std::string why);

  // Back on the master server after leaving a room, the client stays in the lobby.
  void onConnectedToMaster() override;
  void onCreatedRoom() override;
  void onCreateRoomFailed(net::ErrorCode, const std::string& message) override;
  void onJoinRoomFailed(net::ErrorCode, const std::string& message) override;
  void onJoinedRoom() override;
  void onLeftRoom() override;
  void onMasterClientSwitched(const net::Player& master) override;
  void onReconnecting(const std::string& reason) override;
  void onReconnected() override;
  void onDisconnected(net::DisconnectCause cause, const std::string& reason) override;
};

}  // namespace zorn::app
