/*
 * Checks how relays that share one LocalRoomDirectory see each other's rooms and player counts,
 * and when the directory's revision moves. The first test gives two harnesses the same directory
 * and steps them in turn, so a room made on one turns up in the other's lobby list and later
 * vanishes from it. The second calls publish directly and reads back revision, rooms and presence.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/net/room_directory.h"
#include "tests/platform/net/net_harness.h"

namespace zorn::net {
namespace {

using testing::Harness;
using testing::TestClient;

ServerSettings SharingSettings(std::shared_ptr<RoomDirectory> directory, const char* relay) {
  ServerSettings settings;
  settings.directory = std::move(directory);
  settings.relayId = relay;
  return settings;
}

TEST(RoomDirectory, RelaysThatShareOneListEachOthersRoomsAndCountEveryone) {
  auto directory = std::make_shared<LocalRoomDirectory>();
  Harness east({}, 1, SharingSettings(directory, "east"));
  Harness west({}, 2, SharingSettings(directory, "west"));
  TestClient& host = east.connected("Host");
  RoomOptions options;
  options.name = "far";
  options.maxPlayers = 4;
  options.properties = Hashtable{{"GameMode", Value(std::string("TDM"))}};
  options.lobbyProperties = {"GameMode"};
  options.password = "pw";
  host->createRoom(options);
  east.run(0.3);
  TestClient& looker = west.connected("Looker");
  looker->joinLobby();
  // Each relay steps on its own clock; the directory is what they share.
  for (int i = 0; i < 3; ++i) {
    east.run(0.5);
    west.run(0.5);
  }
  ASSERT_EQ(looker->roomList().size(), 1u);
  const RoomInfo& listed = looker->roomList().front();
  EXPECT_EQ(listed.name, "far");
  EXPECT_EQ(listed.playerCount, 1);
  EXPECT_TRUE(listed.hasPassword);
  EXPECT_EQ(listed.customProperties.get("GameMode"), Value(std::string("TDM")));
  // The host sits in a room on east and the looker in the lobby on west, so the total of 2 can
  // only come from adding both relays up.
  EXPECT_EQ(looker->lobbyStats().players, 2);
  EXPECT_EQ(looker->lobbyStats().playersInRooms, 1);
  EXPECT_EQ(looker->lobbyStats().playersInLobby, 1);
  EXPECT_EQ(looker->lobbyStats().rooms, 1);

  // The room goes on its relay; the other's list follows.
  host->leaveRoom();
  for (int i = 0; i < 3; ++i) {
    east.run(0.5);
    west.run(0.5);
  }
  EXPECT_TRUE(looker->roomList().empty());
}

TEST(RoomDirectory, APublishThatChangesNothingKeepsTheRevision) {
  LocalRoomDirectory directory;
  DirectoryRoom room{"1.0", RoomSummary{"r", 1, 8, true, false, {}}};
  directory.publish("a", {room}, LobbyStats{1, 1, 1, 0});
  const std::uint64_t first = directory.revision();
  directory.publish("a", {room}, LobbyStats{1, 1, 1, 0});
  EXPECT_EQ(directory.revision(), first);
  // Relay "b" has no rooms, but its 2 players lift the presence from 1 to 3, and that alone must
  // raise the revision.
  directory.publish("b", {}, LobbyStats{0, 2, 0, 2});
  EXPECT_GT(directory.revision(), first);
  // Rooms are looked up by the string they were published under, so "2.0" finds nothing although
  // "r" exists.
  EXPECT_EQ(directory.rooms("1.0").size(), 1u);
  EXPECT_TRUE(directory.rooms("2.0").empty());
  EXPECT_EQ(directory.presence().players, 3);
}

}  // namespace
}  // namespace zorn::net
