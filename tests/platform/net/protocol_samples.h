/*
 * Builds the fixed messages that tests encode, decode and mutate. samples returns a new list on
 * each call, put together from the small helpers for property tables and room options, so a test
 * can change its copy freely. Many fields are set away from zero or empty, so that one lost in
 * coding shows as a difference.
 */
#pragma once

// One filled-in example of every message kind, for round trips and fuzzing.

#include "platform/net/protocol.h"

#include <string>
#include <vector>

namespace zorn::net::testing {

// Holds a text, an integer and a bool, so coding the table passes through three value types.
inline Hashtable sampleTable() {
  return Hashtable{{"GameMode", "TDM"}, {"TimeRoom", 300}, {"AutoTeam", true}};
}

// Leaves the options other than the name at their defaults.
inline RoomOptions named(std::string name) {
  RoomOptions o;
  o.name = std::move(name);
  return o;
}

inline RoomOptions sampleOptions() {
  RoomOptions o;
  o.name = "[PUBLIC] ab12";
  o.maxPlayers = 8;
  o.isOpen = false;
  o.publishUserId = true;
  o.properties = sampleTable();
  // Names two of the three keys in properties; AutoTeam is left out, so the two lists differ.
  o.lobbyProperties = {"GameMode", "TimeRoom"};
  o.password = "secret";
  return o;
}

// One filled-in example of every message kind.
inline std::vector<Message> samples() {
  // Goes into both JoinedRoom's player list and PlayerJoined, each of which gets its own copy.
  PlayerInfo player{3, "Kay", "kay-id", Hashtable{{"Team", "Delta"}}};
  // Edge values sit among the plain ones: the lowest 32-bit integer in Welcome, 65535 and 255 in
  // StreamBatch, null values in SetProperties and RaiseEvent, empty lists, and text outside ASCII
  // in ChatPublish. ChatPrivate and ChatPrivateMessage come twice, once with text and once with
  // bytes that include zeros. The fuzz tests draw their valid messages from this list and index it
  // modulo its size, so it must not be empty, and a new message kind needs an entry here to be
  // mutated from a valid form.
  return {
      Hello{protocolVersion, "1.0", "Kay", "kay-id"},
      Ping{-123456},
      JoinLobby{},
      CreateRoom{sampleOptions()},
      JoinRoom{"room", "pw", 0, "00112233445566778899aabbccddeeff"},
      JoinRandom{sampleTable(), 8, true, sampleOptions(), "00112233445566778899aabbccddeeff"},
      LeaveRoom{},
      SetProperties{2, Hashtable{{"Kills", 3}, {"Gone", Value()}}},
      SetMaster{4},
      SetRoomState{false, true},
      CallMethod{2001,
                 "SyncDamage",
                 RpcTarget::AllBufferedViaServer,
                 0,
                 {Value(25.5f), Value("Kay"), Value(std::uint8_t{3}), Value(Vector3{1, 2, 3}),
                  Value(true), Value(7), Value(PlayerRef{2})}},
      Instantiate{3001, "Player", {1, 2, 3}, {0.5f, 0.5f, 0.5f, 0.5f}, 0, true, {Value(1)}},
      Destroy{3001},
      StreamUpdate{
          3001, {Value(Vector3{4, 5, 6}), Value(Quaternion{1, 0, 0, 0}), Value(std::uint8_t{2})}},
      RaiseEvent{101, EventReceivers::MasterClient, {2, 3}, Value()},
      Welcome{protocolVersion, std::numeric_limits<std::int32_t>::min(), "eu"},
      Pong{1, -1},
      JoinedLobby{},
      RoomList{{RoomSummary{"a", 3, 8, true, true, sampleTable()},
                RoomSummary{"b", 0, 2, false, false, {}}}},
      OperationFailed{Operation::JoinRoom, ErrorCode::WrongPassword, "wrong password"},
      JoinedRoom{"room", 8, true, false, true, sampleTable(), {"GameMode"}, 3, 1, {player}},
      PlayerJoined{player},
      PlayerLeft{3, 1},
      MasterChanged{2},
      PropertiesChanged{0, 2, sampleTable()},
      RoomStateChanged{false, false},
      MethodCalled{2, 77, 5, "RPCMatchState", {Value(1)}},
      Instantiated{0, 1, 99, 1001, "Bot", {1, 0, 0}, {1, 0, 0, 0}, 2, {}},
      Destroyed{1001},
      StreamData{2001, 1000, 4, 0, {Value(1.5)}},
      EventRaised{2, 101, Value(Hashtable{{"k", 1}})},
      LeftRoom{},
      Goodbye{"message rate exceeded"},
      LobbyStats{1, 3, 2, 1},
      StaffLogin{"hunter2"},
      LoginResult{true, " [Admin]", ""},
      StreamBatch{9,
                  {StreamData{2001, 1000, 4, 0, {Value(1.5)}}, StreamData{7, 65535, 255, 3, {}}}},
      OpenSession{"00ff"},
      ChatSubscribe{{"global", "eu"}, 20},
      ChatUnsubscribe{{"eu"}},
      ChatPublish{"global", "hällo"},
      ChatPrivate{"u0123", "psst", {}},
      ChatPrivate{"u0123", "", {0, 1, 255}},
      ChatSetStatus{3, "brb"},
      FriendLookup{{"u0123", "u4567"}},
      SessionOpened{"u0123", "00ff", false},
      ChatSubscribed{"global", {ChatLine{"u0123", "Ada", "hi"}}},
      ChatMessage{"global", ChatLine{"u0123", "Ada", "hi"}},
      ChatPrivateMessage{"u4567", ChatLine{"u0123", "Ada", "psst"}, {}},
      ChatPrivateMessage{"u4567", ChatLine{"u0123", "Ada", ""}, {7, 0, 7}},
      ChatStatusUpdate{"u0123", "Ada", 2, "here"},
      ChatRefused{"over the chat rate"},
      FriendStates{
          {FriendState{"u0123", "Ada", true, "zorn-match"}, FriendState{"u4567", "", false, ""}}},
      JoinRedirect{Operation::JoinRoom, "zorn-match", "127.0.0.1:7001",
                   "00112233445566778899aabbccddeeff"},
      StreamAck{65535, -2},
  };
}

}  // namespace zorn::net::testing
