#pragma once

// The relay wire protocol, declared once. Every message is a record whose
// fields, types and ranges are listed in its Schema; encoding, decoding and
// validation all walk those tables (protocol.cpp).

#include "platform/net/schema.h"
#include "platform/net/social_messages.h"
#include "platform/net/value.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace zorn::net {

// Raised whenever a message or field changes meaning; both ends must agree.
inline constexpr std::uint16_t protocolVersion = 4;

// Actor numbers start here; 0 means "the room" (room properties, room objects).
inline constexpr std::int32_t firstActorNumber = 1;
inline constexpr std::int32_t maxActorNumber = 1'000'000;
// View ids: 1..999 are scene views of a map; actor n allocates n*1000+1 ..
// n*1000+999 for the objects it instantiates.
inline constexpr std::int32_t viewsPerActor = 1000;
inline constexpr std::int32_t maxViewId = schema::int32Max;

inline constexpr std::size_t maxNameLength = 64;
inline constexpr std::size_t maxPropertiesPerTable = 256;
inline constexpr std::size_t maxArguments = 64;
inline constexpr std::size_t maxRoomsListed = 4096;
inline constexpr std::size_t maxPlayersListed = 255;
inline constexpr std::int64_t maxStreamBatchUpdates = 255;
// How far back a delta's baseline may lie, in updates of its view.
inline constexpr std::int64_t maxStreamDeltaBase = 31;

enum class RpcTarget : std::uint8_t {
  All = 0,
  Others = 1,
  MasterClient = 2,
  Player = 3,
  AllBuffered = 4,
  OthersBuffered = 5,
  AllViaServer = 6,
  AllBufferedViaServer = 7,
};

enum class EventReceivers : std::uint8_t { Others = 0, All = 1, MasterClient = 2 };

// Why an operation failed; travels in OperationFailed.
enum class ErrorCode : std::uint8_t {
  None = 0,
  RoomFull = 1,
  RoomClosed = 2,
  RoomNotFound = 3,
  WrongPassword = 4,
  NameTaken = 5,
  NoMatchFound = 6,
  NotAllowed = 7,
  NotInRoom = 8,
  LimitReached = 9,
  InvalidOperation = 10,
};

enum class Operation : std::uint8_t {
  Connect = 0,
  JoinLobby = 1,
  CreateRoom = 2,
  JoinRoom = 3,
  JoinRandom = 4,
  LeaveRoom = 5,
  SetProperties = 6,
  SetMaster = 7,
  SetRoomState = 8,
  CallMethod = 9,
  Instantiate = 10,
  Destroy = 11,
  Stream = 12,
  RaiseEvent = 13,
};

std::string_view toString(ErrorCode code);
std::string_view toString(Operation operation);

// ---- shared records ------------------------------------------------------

struct RoomOptions {
  std::string name;             // empty: the server picks a unique name
  std::uint8_t maxPlayers = 0;  // 0: the server's limit
  bool isOpen = true;
  bool isVisible = true;
  bool cleanupOnLeave = true;  // a leaver's objects and buffered calls go with it
  bool publishUserId = false;  // other players see each player's user id
  Hashtable properties{};
  std::vector<std::string> lobbyProperties{};  // keys the room list shows
  std::string password{};                      // empty: anyone may join
};

struct RoomSummary {
  std::string name;
  std::uint8_t playerCount = 0;
  std::uint8_t maxPlayers = 0;
  bool isOpen = true;
  bool hasPassword = false;
  Hashtable properties;  // only the listed keys
};

struct PlayerInfo {
  std::int32_t actor = 0;
  std::string nickname;
  std::string userId;  // empty unless the room publishes user ids
  Hashtable properties;
};

// ---- client to server ----------------------------------------------------

struct Hello {
  std::uint16_t version = protocolVersion;
  std::string appVersion;
  std::string nickname;
  std::string userId;
};
struct Ping {
  std::int32_t clientTime = 0;
};
struct JoinLobby {};
struct CreateRoom {
  RoomOptions options;
  // A player coming back after a lost connection asks for the actor number
  // it had, so its objects keep their ids; 0: a new number.
  std::int32_t formerActor = 0;
};
struct JoinRoom {
  std::string name;
  std::string password;
  std::int32_t formerActor = 0;  // as CreateRoom::formerActor
  std::string ticket = {};       // from a JoinRedirect; empty: none
};
struct JoinRandom {
  Hashtable filter;             // every listed property must match
  std::uint8_t maxPlayers = 0;  // 0: any
  bool createIfNone = false;
  RoomOptions options;      // used when creating
  std::string ticket = {};  // from a JoinRedirect: this relay, no other, decides
};
struct LeaveRoom {};
struct SetProperties {
  std::int32_t actor = 0;  // 0: the room
  Hashtable properties;    // a null value removes the key
};
struct SetMaster {
  std::int32_t actor = 0;
};
struct SetRoomState {
  bool isOpen = true;
  bool isVisible = true;
};
struct CallMethod {
  std::int32_t viewId = 0;
  std::string method;  // empty when methodId names a method defined before
  RpcTarget target = RpcTarget::All;
  std::int32_t targetActor = 0;  // for RpcTarget::Player
  std::vector<Value> args;
  // This connection's id of the method (method_ids.h); 0: none. On the wire
  // it comes before the name.
  std::int32_t methodId = 0;
};
struct Instantiate {
  std::int32_t viewId = 0;
  std::string templateName;
  Vector3 position{0.0f};
  Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
  std::uint8_t group = 0;
  bool roomObject = false;
  std::vector<Value> data;
};
struct Destroy {
  std::int32_t viewId = 0;
};
struct StreamUpdate {
  std::int32_t viewId = 0;
  std::vector<Value> values;
};
struct RaiseEvent {
  std::uint8_t code = 0;
  EventReceivers receivers = EventReceivers::Others;
  std::vector<std::int32_t> targetActors;  // when not empty, only these
  Value content;
};

// ---- server to client ----------------------------------------------------

struct Welcome {
  std::uint16_t version = protocolVersion;
  std::int32_t serverTime = 0;
  std::string region;
};
struct Pong {
  std::int32_t clientTime = 0;
  std::int32_t serverTime = 0;
};
struct JoinedLobby {};
struct RoomList {
  std::vector<RoomSummary> rooms;
};
struct OperationFailed {
  Operation operation = Operation::Connect;
  ErrorCode code = ErrorCode::None;
  std::string message;
};
struct JoinedRoom {
  std::string name;
  std::uint8_t maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  bool hasPassword = false;
  Hashtable properties;
  std::vector<std::string> lobbyProperties;
  std::int32_t localActor = 0;
  std::int32_t masterActor = 0;
  std::vector<PlayerInfo> players;
};
struct PlayerJoined {
  PlayerInfo player;
};
struct PlayerLeft {
  std::int32_t actor = 0;
  std::int32_t masterActor = 0;
};
struct MasterChanged {
  std::int32_t actor = 0;
};
struct PropertiesChanged {
  std::int32_t actor = 0;  // 0: the room
  std::int32_t sender = 0;
  Hashtable properties;
};
struct RoomStateChanged {
  bool isOpen = true;
  bool isVisible = true;
};
// The time stays whole: a buffered call reaches a joiner long after it was made.
struct MethodCalled {
  std::int32_t sender = 0;
  std::int32_t serverTime = 0;
  std::int32_t viewId = 0;
  std::string method;  // as CallMethod's
  std::vector<Value> args;
  std::int32_t methodId = 0;  // as CallMethod's
};
struct Instantiated {
  std::int32_t owner = 0;  // 0: a room object
  std::int32_t sender = 0;
  std::int32_t serverTime = 0;
  std::int32_t viewId = 0;
  std::string templateName;
  Vector3 position{0.0f};
  Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
  std::uint8_t group = 0;
  std::vector<Value> data;
};
struct Destroyed {
  std::int32_t viewId = 0;
};
// The sender is the view's owner (the master for room and scene views): the
// relay takes streams from no one else, so it is not sent. A stream is read
// at once or never (it is not buffered), so the low 16 bits of the server
// time tell the reader the whole time (streamTimeOf). In a batch an update
// may be a delta (StreamDelta): `base` updates of the view back, one the
// reader acknowledged; 0 is a whole update.
struct StreamData {
  std::int32_t viewId = 0;
  std::uint16_t time = 0;
  std::uint8_t serial = 0;  // low bits of the view's update count
  std::uint8_t base = 0;
  std::vector<Value> values;
};
struct EventRaised {
  std::int32_t sender = 0;
  std::uint8_t code = 0;
  Value content;
};
struct LeftRoom {};
struct Goodbye {
  std::string reason;
};
// Every stream update due to one client in one server tick, in one datagram.
struct StreamBatch {
  std::uint16_t seq = 0;  // per reader, counted up; acknowledged by StreamAck
  std::vector<StreamData> updates;
};
// Which stream batches a reader got (client to server, unreliable): `seq`,
// and bit i of `earlier` for seq - 1 - i.
struct StreamAck {
  std::uint16_t seq = 0;
  std::int32_t earlier = 0;
};

// The low 16 bits of a server time, as a stream update carries it.
inline std::uint16_t streamTimeBits(std::int32_t serverTime) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(serverTime));
}
// The server time nearest to `reference` (a reader's estimate of the server
// time now) with these low bits: exact within 32 s of the stamp.
inline std::int32_t streamTimeOf(std::uint16_t bits, std::int32_t reference) {
  const auto delta = static_cast<std::int16_t>(
      static_cast<std::uint16_t>(bits - static_cast<std::uint16_t>(reference)));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(reference) +
                                   static_cast<std::uint32_t>(static_cast<std::int32_t>(delta)));
}

// Who is online, sent with each room list.
struct LobbyStats {
  std::int32_t rooms = 0;
  std::int32_t players = 0;  // connected and greeted
  std::int32_t playersInRooms = 0;
  std::int32_t playersInLobby = 0;
};

// A reserved nickname's password, checked by the server (client to server).
struct StaffLogin {
  std::string password;
};

// The server's answer to StaffLogin.
struct LoginResult {
  bool accepted = false;
  std::string role;    // the role shown for the player when accepted
  std::string reason;  // why not, when refused
};

// The room, or the relay a random join picked, is on another relay: the
// client connects there and asks again, showing the one-time ticket.
struct JoinRedirect {
  Operation operation = Operation::JoinRoom;  // JoinRoom or JoinRandom
  std::string room;                           // for JoinRoom
  std::string address;                        // "IP:PORT" of that relay
  std::string ticket;
};

// The order is the wire tag of each message: append only.
using Message =
    std::variant<Hello, Ping, JoinLobby, CreateRoom, JoinRoom, JoinRandom, LeaveRoom, SetProperties,
                 SetMaster, SetRoomState, CallMethod, Instantiate, Destroy, StreamUpdate,
                 RaiseEvent, Welcome, Pong, JoinedLobby, RoomList, OperationFailed, JoinedRoom,
                 PlayerJoined, PlayerLeft, MasterChanged, PropertiesChanged, RoomStateChanged,
                 MethodCalled, Instantiated, Destroyed, StreamData, EventRaised, LeftRoom, Goodbye,
                 LobbyStats, StaffLogin, LoginResult, StreamBatch, OpenSession, ChatSubscribe,
                 ChatUnsubscribe, ChatPublish, ChatPrivate, ChatSetStatus, FriendLookup,
                 SessionOpened, ChatSubscribed, ChatMessage, ChatPrivateMessage, ChatStatusUpdate,
                 ChatRefused, FriendStates, JoinRedirect, StreamAck>;

inline constexpr std::size_t messageKindCount = std::variant_size_v<Message>;
// Tags below this travel from client to server, the rest the other way.
inline constexpr std::size_t firstServerMessage = 15;

std::string_view messageName(std::size_t tag);
inline std::string_view messageName(const Message& message) {
  return messageName(message.index());
}
// Client messages added after the server's, by tag.
inline constexpr std::size_t staffLoginTag = 34;
static_assert(std::is_same_v<std::variant_alternative_t<staffLoginTag, Message>, StaffLogin>);
// The social requests, OpenSession to FriendLookup.
inline constexpr std::size_t firstSocialRequestTag = 37;
inline constexpr std::size_t lastSocialRequestTag = 43;
static_assert(
    std::is_same_v<std::variant_alternative_t<firstSocialRequestTag, Message>, OpenSession>);
static_assert(
    std::is_same_v<std::variant_alternative_t<lastSocialRequestTag, Message>, FriendLookup>);
inline constexpr std::size_t streamAckTag = 52;
static_assert(std::is_same_v<std::variant_alternative_t<streamAckTag, Message>, StreamAck>);
inline bool isClientMessage(std::size_t tag) {
  return tag < firstServerMessage || tag == staffLoginTag || tag == streamAckTag ||
         (tag >= firstSocialRequestTag && tag <= lastSocialRequestTag);
}

// The outcome of decoding one message: the message, or which field failed and why.
struct DecodeError {
  std::string message;  // message name, or "message" when the tag is unknown
  std::string field;
  std::string problem;
};

struct Decoded {
  std::optional<Message> message;
  DecodeError error;
  bool ok() const { return message.has_value(); }
};

void encode(const Message& message, std::vector<std::uint8_t>& out);
std::vector<std::uint8_t> encode(const Message& message);
Decoded decode(std::span<const std::uint8_t> data);

// The one log line of a dropped message.
void logDropped(std::string_view from, const DecodeError& error);

}  // namespace zorn::net
