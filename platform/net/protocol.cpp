/*
 * Turns relay messages into bytes and back by walking one field table per record type, so both
 * directions share one field order. encode writes a tag byte, the message's index in the variant,
 * and then the record's fields; decode reads the tag, picks the matching type and fills it field
 * by field while checking ranges. A Context carries the reader, the current path and the first
 * failure through the nested decode calls. Compile-time checks tie the tables, the tag width and
 * the first server message to the Message list. Small lookups at the end give messages, errors and
 * operations a readable name.
 */
#include "platform/net/protocol.h"

#include "platform/engine/log.h"
#include "platform/net/method_ids.h"
#include "platform/net/social_schema.h"
#include "platform/net/wire.h"

#include <array>
#include <cmath>

namespace zorn::net {

using schema::compactField;
using schema::field;
using schema::int32Max;

// ---- the table -------------------------------------------------------------
// Ranges: numbers by value, strings by length, lists and tables by count.

namespace {
// The casts turn the header's size_t limits into the signed 64-bit bounds the tables use, so
// string lengths, entry counts and signed numbers all go through one pair of min and max.
constexpr std::int64_t nameMax = static_cast<std::int64_t>(maxNameLength);
constexpr std::int64_t propsMax = static_cast<std::int64_t>(maxPropertiesPerTable);
constexpr std::int64_t argsMax = static_cast<std::int64_t>(maxArguments);
constexpr std::int64_t actorMax = maxActorNumber;
constexpr std::int64_t ticketMax = 64;
constexpr std::int64_t addressMax = 64;
}  // namespace

}  // namespace zorn::net

namespace zorn::net::schema {

// The table order is the wire order, so moving a line changes the format even when the struct
// stays as it is. For lobbyProperties the 256 bounds how many keys there are; the length of each
// key is held to maxNameLength in get().
template <>
struct Schema<RoomOptions> {
  static constexpr std::string_view name = "RoomOptions";
  static constexpr auto fields = std::tuple{
      field("name", &RoomOptions::name, 0, nameMax),
      field("maxPlayers", &RoomOptions::maxPlayers, 0, 255),
      field("isOpen", &RoomOptions::isOpen),
      field("isVisible", &RoomOptions::isVisible),
      field("cleanupOnLeave", &RoomOptions::cleanupOnLeave),
      field("publishUserId", &RoomOptions::publishUserId),
      field("properties", &RoomOptions::properties, 0, propsMax),
      field("lobbyProperties", &RoomOptions::lobbyProperties, 0, propsMax),
      field("password", &RoomOptions::password, 0, nameMax),
  };
};
// The name needs at least one character here, unlike in RoomOptions, where an empty name is a
// valid request.
template <>
struct Schema<RoomSummary> {
  static constexpr std::string_view name = "RoomSummary";
  static constexpr auto fields = std::tuple{
      field("name", &RoomSummary::name, 1, nameMax),
      field("playerCount", &RoomSummary::playerCount, 0, 255),
      field("maxPlayers", &RoomSummary::maxPlayers, 0, 255),
      field("isOpen", &RoomSummary::isOpen),
      field("hasPassword", &RoomSummary::hasPassword),
      field("properties", &RoomSummary::properties, 0, propsMax),
  };
};
// The lower bound is firstActorNumber, so actor 0, which stands for the room, is refused as a
// player.
template <>
struct Schema<PlayerInfo> {
  static constexpr std::string_view name = "PlayerInfo";
  static constexpr auto fields = std::tuple{
      field("actor", &PlayerInfo::actor, firstActorNumber, actorMax),
      field("nickname", &PlayerInfo::nickname, 0, nameMax),
      field("userId", &PlayerInfo::userId, 0, nameMax),
      field("properties", &PlayerInfo::properties, 0, propsMax),
  };
};
// Versions 1 to 65535 decode, even one that differs from protocolVersion. Decoding makes no
// comparison between the two ends; it refuses only version 0.
template <>
struct Schema<Hello> {
  static constexpr std::string_view name = "Hello";
  static constexpr auto fields = std::tuple{
      field("version", &Hello::version, 1, 65535),
      field("appVersion", &Hello::appVersion, 0, 32),
      field("nickname", &Hello::nickname, 0, nameMax),
      field("userId", &Hello::userId, 0, nameMax),
  };
};
template <>
struct Schema<Ping> {
  static constexpr std::string_view name = "Ping";
  static constexpr auto fields =
      std::tuple{field("clientTime", &Ping::clientTime, int32Min, int32Max)};
};
// An empty table makes the message its tag alone, one byte of value 2. getRecord succeeds at once
// on it, and a further byte fails decode() as trailing.
template <>
struct Schema<JoinLobby> {
  static constexpr std::string_view name = "JoinLobby";
  static constexpr auto fields = std::tuple{};
};
template <>
struct Schema<CreateRoom> {
  static constexpr std::string_view name = "CreateRoom";
  static constexpr auto fields = std::tuple{
      field("options", &CreateRoom::options),
      field("formerActor", &CreateRoom::formerActor, 0, actorMax),
  };
};
// Only the room name is required. The password, formerActor and ticket accept their empty or zero
// value, which means none was given.
template <>
struct Schema<JoinRoom> {
  static constexpr std::string_view name = "JoinRoom";
  static constexpr auto fields = std::tuple{
      field("name", &JoinRoom::name, 1, nameMax),
      field("password", &JoinRoom::password, 0, nameMax),
      field("formerActor", &JoinRoom::formerActor, 0, actorMax),
      field("ticket", &JoinRoom::ticket, 0, ticketMax),
  };
};
template <>
struct Schema<JoinRandom> {
  static constexpr std::string_view name = "JoinRandom";
  static constexpr auto fields = std::tuple{
      field("filter", &JoinRandom::filter, 0, propsMax),
      field("maxPlayers", &JoinRandom::maxPlayers, 0, 255),
      field("createIfNone", &JoinRandom::createIfNone),
      field("options", &JoinRandom::options),
      field("ticket", &JoinRandom::ticket, 0, ticketMax),
  };
};
template <>
struct Schema<LeaveRoom> {
  static constexpr std::string_view name = "LeaveRoom";
  static constexpr auto fields = std::tuple{};
};
// At least one property is required, so an empty table fails with "too few entries". Actor 0 is
// let through because it addresses the room.
template <>
struct Schema<SetProperties> {
  static constexpr std::string_view name = "SetProperties";
  static constexpr auto fields = std::tuple{
      field("actor", &SetProperties::actor, 0, actorMax),
      field("properties", &SetProperties::properties, 1, propsMax),
  };
};
template <>
struct Schema<SetMaster> {
  static constexpr std::string_view name = "SetMaster";
  static constexpr auto fields =
      std::tuple{field("actor", &SetMaster::actor, firstActorNumber, actorMax)};
};
template <>
struct Schema<SetRoomState> {
  static constexpr std::string_view name = "SetRoomState";
  static constexpr auto fields = std::tuple{
      field("isOpen", &SetRoomState::isOpen),
      field("isVisible", &SetRoomState::isVisible),
  };
};
// methodId comes second on the wire although the struct declares it last. The upper bound 7 for
// target is the last RpcTarget value, so a new enumerator needs a higher bound here or decoding
// refuses it. Fields are checked one at a time: no rule here ties method to methodId, or
// targetActor to target.
template <>
struct Schema<CallMethod> {
  static constexpr std::string_view name = "CallMethod";
  static constexpr auto fields = std::tuple{
      field("viewId", &CallMethod::viewId, 1, maxViewId),
      compactField("methodId", &CallMethod::methodId, 0, maxMethodIds),
      field("method", &CallMethod::method, 0, nameMax),
      field("target", &CallMethod::target, 0, 7),
      field("targetActor", &CallMethod::targetActor, 0, actorMax),
      field("args", &CallMethod::args, 0, argsMax),
  };
};
// View ids start at viewsPerActor, so a scene view's id such as 999 is refused: those belong to
// the map and are not instantiated.
template <>
struct Schema<Instantiate> {
  static constexpr std::string_view name = "Instantiate";
  static constexpr auto fields = std::tuple{
      field("viewId", &Instantiate::viewId, viewsPerActor, maxViewId),
      field("templateName", &Instantiate::templateName, 1, 128),
      field("position", &Instantiate::position),
      field("rotation", &Instantiate::rotation),
      field("group", &Instantiate::group, 0, 255),
      field("roomObject", &Instantiate::roomObject),
      field("data", &Instantiate::data, 0, argsMax),
  };
};
// A request to destroy a scene view (1 to 999) is refused while decoding. The Destroyed notice has
// the wider range from 1.
template <>
struct Schema<Destroy> {
  static constexpr std::string_view name = "Destroy";
  static constexpr auto fields =
      std::tuple{field("viewId", &Destroy::viewId, viewsPerActor, maxViewId)};
};
template <>
struct Schema<StreamUpdate> {
  static constexpr std::string_view name = "StreamUpdate";
  static constexpr auto fields = std::tuple{
      field("viewId", &StreamUpdate::viewId, 1, maxViewId),
      field("values", &StreamUpdate::values, 0, argsMax),
  };
};
// The bound 2 on receivers is the last EventReceivers value. For targetActors 0 to 255 limits the
// number of entries, not the actor numbers, which get() reads as plain int32 values. An empty list
// is valid and leaves the choice to receivers.
template <>
struct Schema<RaiseEvent> {
  static constexpr std::string_view name = "RaiseEvent";
  static constexpr auto fields = std::tuple{
      field("code", &RaiseEvent::code, 0, 199),
      field("receivers", &RaiseEvent::receivers, 0, 2),
      field("targetActors", &RaiseEvent::targetActors, 0, 255),
      field("content", &RaiseEvent::content),
  };
};
// serverTime spans the whole int32 range, so a negative time decodes like a positive one.
template <>
struct Schema<Welcome> {
  static constexpr std::string_view name = "Welcome";
  static constexpr auto fields = std::tuple{
      field("version", &Welcome::version, 1, 65535),
      field("serverTime", &Welcome::serverTime, int32Min, int32Max),
      field("region", &Welcome::region, 0, nameMax),
  };
};
template <>
struct Schema<Pong> {
  static constexpr std::string_view name = "Pong";
  static constexpr auto fields = std::tuple{
      field("clientTime", &Pong::clientTime, int32Min, int32Max),
      field("serverTime", &Pong::serverTime, int32Min, int32Max),
  };
};
template <>
struct Schema<JoinedLobby> {
  static constexpr std::string_view name = "JoinedLobby";
  static constexpr auto fields = std::tuple{};
};
template <>
struct Schema<RoomList> {
  static constexpr std::string_view name = "RoomList";
  static constexpr auto fields =
      std::tuple{field("rooms", &RoomList::rooms, 0, static_cast<std::int64_t>(maxRoomsListed))};
};
// Operations 3 and 4 are JoinRoom and JoinRandom, the two that can be redirected; a different
// value is refused. The room may be empty because a random join names none, while the address and
// the ticket must be present.
template <>
struct Schema<JoinRedirect> {
  static constexpr std::string_view name = "JoinRedirect";
  static constexpr auto fields = std::tuple{
      field("operation", &JoinRedirect::operation, 3, 4),
      field("room", &JoinRedirect::room, 0, nameMax),
      field("address", &JoinRedirect::address, 1, addressMax),
      field("ticket", &JoinRedirect::ticket, 1, ticketMax),
  };
};
// The bounds 13 and 10 are the last values of Operation and ErrorCode. Adding an enumerator means
// raising the bound here as well as extending the name array in toString.
template <>
struct Schema<OperationFailed> {
  static constexpr std::string_view name = "OperationFailed";
  static constexpr auto fields = std::tuple{
      field("operation", &OperationFailed::operation, 0, 13),
      field("code", &OperationFailed::code, 0, 10),
      field("message", &OperationFailed::message, 0, 256),
  };
};
// The player list must hold at least one entry, and both the local and the master actor must be
// real actor numbers, so 0 is refused for either.
template <>
struct Schema<JoinedRoom> {
  static constexpr std::string_view name = "JoinedRoom";
  static constexpr auto fields = std::tuple{
      field("name", &JoinedRoom::name, 1, nameMax),
      field("maxPlayers", &JoinedRoom::maxPlayers, 0, 255),
      field("isOpen", &JoinedRoom::isOpen),
      field("isVisible", &JoinedRoom::isVisible),
      field("hasPassword", &JoinedRoom::hasPassword),
      field("properties", &JoinedRoom::properties, 0, propsMax),
      field("lobbyProperties", &JoinedRoom::lobbyProperties, 0, propsMax),
      field("localActor", &JoinedRoom::localActor, firstActorNumber, actorMax),
      field("masterActor", &JoinedRoom::masterActor, firstActorNumber, actorMax),
      field("players", &JoinedRoom::players, 1, static_cast<std::int64_t>(maxPlayersListed)),
  };
};
template <>
struct Schema<PlayerJoined> {
  static constexpr std::string_view name = "PlayerJoined";
  static constexpr auto fields = std::tuple{field("player", &PlayerJoined::player)};
};
// masterActor may be 0 here, unlike in JoinedRoom and MasterChanged; the actor that left must
// still be at least 1.
template <>
struct Schema<PlayerLeft> {
  static constexpr std::string_view name = "PlayerLeft";
  static constexpr auto fields = std::tuple{
      field("actor", &PlayerLeft::actor, firstActorNumber, actorMax),
      field("masterActor", &PlayerLeft::masterActor, 0, actorMax),
  };
};
template <>
struct Schema<MasterChanged> {
  static constexpr std::string_view name = "MasterChanged";
  static constexpr auto fields =
      std::tuple{field("actor", &MasterChanged::actor, firstActorNumber, actorMax)};
};
template <>
struct Schema<PropertiesChanged> {
  static constexpr std::string_view name = "PropertiesChanged";
  static constexpr auto fields = std::tuple{
      field("actor", &PropertiesChanged::actor, 0, actorMax),
      field("sender", &PropertiesChanged::sender, 0, actorMax),
      field("properties", &PropertiesChanged::properties, 1, propsMax),
  };
};
template <>
struct Schema<RoomStateChanged> {
  static constexpr std::string_view name = "RoomStateChanged";
  static constexpr auto fields = std::tuple{
      field("isOpen", &RoomStateChanged::isOpen),
      field("isVisible", &RoomStateChanged::isVisible),
  };
};
// sender, viewId and methodId are compact and so are written with varuint; serverTime keeps its
// fixed width. As in CallMethod, methodId precedes the method name on the wire, whatever the
// member order of the struct.
template <>
struct Schema<MethodCalled> {
  static constexpr std::string_view name = "MethodCalled";
  // Sender 0 is the service itself (a room's rules answering a refusal).
  static constexpr auto fields = std::tuple{
      compactField("sender", &MethodCalled::sender, 0, actorMax),
      field("serverTime", &MethodCalled::serverTime, int32Min, int32Max),
      compactField("viewId", &MethodCalled::viewId, 1, maxViewId),
      compactField("methodId", &MethodCalled::methodId, 0, maxMethodIds),
      field("method", &MethodCalled::method, 0, nameMax),
      field("args", &MethodCalled::args, 0, argsMax),
  };
};
template <>
struct Schema<Instantiated> {
  static constexpr std::string_view name = "Instantiated";
  static constexpr auto fields = std::tuple{
      field("owner", &Instantiated::owner, 0, actorMax),
      field("sender", &Instantiated::sender, firstActorNumber, actorMax),
      field("serverTime", &Instantiated::serverTime, int32Min, int32Max),
      field("viewId", &Instantiated::viewId, viewsPerActor, maxViewId),
      field("templateName", &Instantiated::templateName, 1, 128),
      field("position", &Instantiated::position),
      field("rotation", &Instantiated::rotation),
      field("group", &Instantiated::group, 0, 255),
      field("data", &Instantiated::data, 0, argsMax),
  };
};
template <>
struct Schema<Destroyed> {
  static constexpr std::string_view name = "Destroyed";
  static constexpr auto fields = std::tuple{field("viewId", &Destroyed::viewId, 1, maxViewId)};
};
// time and serial span their whole types, so their range checks cannot fail. base can: its byte
// could hold 255, but 32 and above exceed maxStreamDeltaBase and are refused.
template <>
struct Schema<StreamData> {
  static constexpr std::string_view name = "StreamData";
  static constexpr auto fields = std::tuple{
      compactField("viewId", &StreamData::viewId, 1, maxViewId),
      field("time", &StreamData::time, 0, 65535),
      field("serial", &StreamData::serial, 0, 255),
      field("base", &StreamData::base, 0, maxStreamDeltaBase),
      field("values", &StreamData::values, 0, argsMax),
  };
};
template <>
struct Schema<EventRaised> {
  static constexpr std::string_view name = "EventRaised";
  // Sender 0 is the service itself (a kick it carried out).
  static constexpr auto fields = std::tuple{
      compactField("sender", &EventRaised::sender, 0, actorMax),
      field("code", &EventRaised::code, 0, 199),
      field("content", &EventRaised::content),
  };
};
template <>
struct Schema<LeftRoom> {
  static constexpr std::string_view name = "LeftRoom";
  static constexpr auto fields = std::tuple{};
};
template <>
struct Schema<Goodbye> {
  static constexpr std::string_view name = "Goodbye";
  static constexpr auto fields = std::tuple{field("reason", &Goodbye::reason, 0, 256)};
};
// The counts may not be negative: -1 in one of them fails the whole message.
template <>
struct Schema<LobbyStats> {
  static constexpr std::string_view name = "LobbyStats";
  static constexpr auto fields = std::tuple{
      field("rooms", &LobbyStats::rooms, 0, int32Max),
      field("players", &LobbyStats::players, 0, int32Max),
      field("playersInRooms", &LobbyStats::playersInRooms, 0, int32Max),
      field("playersInLobby", &LobbyStats::playersInLobby, 0, int32Max),
  };
};
template <>
struct Schema<StaffLogin> {
  static constexpr std::string_view name = "StaffLogin";
  static constexpr auto fields = std::tuple{field("password", &StaffLogin::password, 0, 256)};
};
template <>
struct Schema<LoginResult> {
  static constexpr std::string_view name = "LoginResult";
  static constexpr auto fields = std::tuple{
      field("accepted", &LoginResult::accepted),
      field("role", &LoginResult::role, 0, 256),
      field("reason", &LoginResult::reason, 0, 256),
  };
};

// A batch needs at least one update and holds at most 255. Each update is a nested StreamData with
// its own table, so a bad one is reported with its position, such as "updates[3].base", and the
// whole batch is refused.
template <>
struct Schema<StreamBatch> {
  static constexpr std::string_view name = "StreamBatch";
  static constexpr auto fields =
      std::tuple{field("seq", &StreamBatch::seq, 0, 65535),
                 field("updates", &StreamBatch::updates, 1, maxStreamBatchUpdates)};
};
// earlier is a bit set held in a signed number, so its range must include negatives: with bit 31
// set, for batch seq - 32, the value is below zero. For example seq 10 with earlier 1 acknowledges
// batches 10 and 9.
template <>
struct Schema<StreamAck> {
  static constexpr std::string_view name = "StreamAck";
  static constexpr auto fields = std::tuple{
      field("seq", &StreamAck::seq, 0, 65535),
      field("earlier", &StreamAck::earlier, schema::int32Min, schema::int32Max),
  };
};

}  // namespace zorn::net::schema

namespace zorn::net {

namespace {

using schema::Record;
using schema::Schema;

// Every message and nested record must list all of its members.
template <typename... T>
consteval bool allTablesComplete(std::variant<T...>*) {
  // The pointer parameter is there only so the compiler can deduce the list of alternatives; its
  // value is not read, which is why a null Message pointer will do.
  return (schema::tableIsComplete<T>() && ...);
}
static_assert(allTablesComplete(static_cast<Message*>(nullptr)),
              "a wire record has a member missing from its table");
// Nested records are not alternatives of Message, so the check above does not reach them. A new
// nested record has to be added to this list by hand.
static_assert(schema::tableIsComplete<RoomOptions>() && schema::tableIsComplete<RoomSummary>() &&
                  schema::tableIsComplete<PlayerInfo>() && schema::tableIsComplete<ChatLine>() &&
                  schema::tableIsComplete<FriendState>(),
              "a nested wire record has a member missing from its table");
// The tag travels as one byte, so encode()'s cast of the variant index must not lose bits.
static_assert(messageKindCount <= 255);

// Counts up from index 0 until the alternative is T. A type that is not in Message runs past the
// last index and stops the build.
template <typename T, std::size_t I = 0>
consteval std::size_t tagOf() {
  if constexpr (std::is_same_v<std::variant_alternative_t<I, Message>, T>) {
    return I;
  } else {
    return tagOf<T, I + 1>();
  }
}
// Welcome must stay at index 15. Inserting a message before it shifts the later tags and fails
// here, so new messages go at the end of the variant.
static_assert(tagOf<Welcome>() == firstServerMessage,
              "client messages come first, then server messages");

// ---- encoding --------------------------------------------------------------

template <typename T>
void put(ByteWriter& w, const T& v);

// Compact applies to int32 fields only; for other types the flag is ignored, and getField makes
// the same choice so that both ends agree. No range is checked on the way out: a negative compact
// value becomes a large unsigned number, which getCompact refuses at the other end.
template <typename F, typename M>
void putField(ByteWriter& w, const F& f, const M& v) {
  if constexpr (std::is_same_v<M, std::int32_t>) {
    if (f.compact) return w.varuint(static_cast<std::uint32_t>(v));
  }
  put(w, v);
}

template <Record T>
void putRecord(ByteWriter& w, const T& record) {
  // The comma fold runs left to right, so the bytes follow the table order, which is the order
  // getRecord reads them in.
  std::apply([&](const auto&... f) { (putField(w, f, record.*(f.member)), ...); },
             Schema<T>::fields);
}

// Picks the wire form from the static type at compile time. Each branch needs its counterpart in
// get(), with the same widths and the same component order, or the bytes after it are misread.
template <typename T>
void put(ByteWriter& w, const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    w.boolean(v);
  } else if constexpr (std::is_enum_v<T>) {
    // Enums take one byte whatever their underlying type, so their values must stay within 0 to
    // 255.
    w.u8(static_cast<std::uint8_t>(v));
  } else if constexpr (std::is_same_v<T, std::uint8_t>) {
    w.u8(v);
  } else if constexpr (std::is_same_v<T, std::uint16_t>) {
    w.u16(v);
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    w.i32(v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    w.string(v);
  } else if constexpr (std::is_same_v<T, Hashtable>) {
    w.table(v);
  } else if constexpr (std::is_same_v<T, Value>) {
    w.value(v);
  } else if constexpr (std::is_same_v<T, Vector3>) {
    w.f32(v.x);
    w.f32(v.y);
    w.f32(v.z);
  } else if constexpr (std::is_same_v<T, Quaternion>) {
    // The scalar part w goes first, then x, y and z; get() reads them back in this order.
    w.f32(v.w);
    w.f32(v.x);
    w.f32(v.y);
    w.f32(v.z);
  } else if constexpr (Record<T>) {
    putRecord(w, v);
  } else {
    // Types not matched above are treated as lists: a count, then the items. Items go through
    // put() and not putField(), so an int32 in a list has the fixed width even where the field is
    // marked compact.
    w.varuint(v.size());
    for (const auto& item : v) put(w, item);
  }
}

// ---- decoding --------------------------------------------------------------

// Where decoding is, kept as views so a successful decode builds no strings;
// the dotted path is written out only when a field fails.
struct PathPart {
  std::string_view name;
  std::int64_t index = -1;  // element of a list, or -1
};

// One Context serves the decoding of a whole message. The reader is held by reference, so nested
// calls all advance the same position.
struct Context {
  ByteReader& r;
  std::string field;  // dotted path of the field that failed
  std::string problem;
  // Records nest at most a few levels; no allocation on the way down.
  std::array<PathPart, 16> path{};
  // Number of levels entered, which may exceed the size of path; deeper levels are counted but not
  // stored.
  std::size_t depth = 0;

  // Records the first failure, then leaves it alone, and returns false so that callers can return
  // its result directly. The path is built from the levels still entered, so it has to be called
  // before their Enter objects go out of scope. For the parts players, index 2 and nickname the
  // field reads "players[2].nickname".
  bool failAt(std::string_view why) {
    if (problem.empty()) {
      for (std::size_t i = 0; i < std::min(depth, path.size()); ++i) {
        const PathPart& part = path[i];
        if (part.index >= 0) {
          field += fmt::format("[{}]", part.index);
        } else {
          if (!field.empty()) field += '.';
          field += part.name;
        }
      }
      problem = std::string(why);
    }
    return false;
  }
};

// Enters one level of the path for the life of the scope.
struct Enter {
  // A reference, because the level entered must be seen by the calls below this scope.
  Context& c;
  Enter(Context& context, PathPart part) : c(context) {
    // Past the last slot the part is dropped but depth still rises, which keeps the decrement in
    // the destructor balanced.
    if (c.depth < c.path.size()) c.path[c.depth] = part;
    ++c.depth;
  }
  ~Enter() { --c.depth; }
  // A copy would lower depth a second time when destroyed, so copying is disabled.
  Enter(const Enter&) = delete;
  Enter& operator=(const Enter&) = delete;
};

bool inRange(std::int64_t v, std::int64_t min, std::int64_t max) {
  return v >= min && v <= max;
}

template <typename T>
bool get(Context& c, T& v, std::int64_t min, std::int64_t max);

// Reads an int32 sent as an unsigned variable-length number. For a sender, with the range 0 to
// 1000000, a raw value of 1000001 fails and 1000000 passes.
bool getCompact(Context& c, std::int32_t& v, std::int64_t min, std::int64_t max) {
  std::uint64_t raw = 0;
  if (!c.r.varuint(raw)) return c.failAt(c.r.problem());
  // The upper bound is compared in unsigned form first. Only a raw value no greater than max
  // reaches the signed cast, so it cannot turn negative there, and it also fits the int32 below.
  // This relies on max not being negative.
  if (raw > static_cast<std::uint64_t>(max) || static_cast<std::int64_t>(raw) < min)
    return c.failAt(fmt::format("{} outside [{}, {}]", raw, min, max));
  v = static_cast<std::int32_t>(raw);
  return true;
}

template <typename F, typename M>
bool getField(Context& c, const F& f, M& v) {
  if constexpr (std::is_same_v<M, std::int32_t>) {
    if (f.compact) return getCompact(c, v, f.min, f.max);
  }
  return get(c, v, f.min, f.max);
}

// Reads the fields in table order and stops at the first that fails, leaving the later ones at
// their defaults. decodeTag discards such a half-filled record.
template <Record T>
bool getRecord(Context& c, T& record) {
  return std::apply(
      [&](const auto&... f) {
        // The lambda called on the spot gives each field its own scope, so its path level is left
        // before the next field is entered.
        return ([&] {
          Enter enter(c, {f.name});
          return getField(c, f, record.*(f.member));
        }() && ...);
      },
      Schema<T>::fields);
}

bool finite(float v) {
  return std::isfinite(v);
}

// The meaning of min and max depends on the type: a value for numbers and enums, a length for
// strings, a count for tables and lists. Booleans, Value, vectors, quaternions and nested records
// ignore them; a nested record is checked by its own table.
template <typename T>
bool get(Context& c, T& v, std::int64_t min, std::int64_t max) {
  ByteReader& r = c.r;
  auto readFailed = [&] { return c.failAt(r.problem()); };
  if constexpr (std::is_same_v<T, bool>) {
    return r.boolean(v) || readFailed();
  } else if constexpr (std::is_enum_v<T> || std::is_same_v<T, std::uint8_t> ||
                       std::is_same_v<T, std::uint16_t> || std::is_same_v<T, std::int32_t>) {
    // Widening to 64 bits lets one comparison serve all these types without truncating the bounds.
    std::int64_t wide = 0;
    if constexpr (std::is_same_v<T, std::int32_t>) {
      std::int32_t raw = 0;
      if (!r.i32(raw)) return readFailed();
      wide = raw;
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
      std::uint16_t raw = 0;
      if (!r.u16(raw)) return readFailed();
      wide = raw;
    } else {
      std::uint8_t raw = 0;
      if (!r.u8(raw)) return readFailed();
      wide = raw;
    }
    // The check comes before the cast to T, so a byte outside an enum's range does not become an
    // enum value: 8 for target fails as "8 outside [0, 7]".
    if (!inRange(wide, min, max))
      return c.failAt(fmt::format("{} outside [{}, {}]", wide, min, max));
    v = static_cast<T>(wide);
    return true;
  } else if constexpr (std::is_same_v<T, std::string>) {
    // The upper bound is handed to the reader, and the lower one is checked once the length is
    // known. An empty name in JoinRoom reads without trouble and then fails with "too short",
    // since 0 is below 1.
    if (!r.string(v, static_cast<std::size_t>(max))) return readFailed();
    if (static_cast<std::int64_t>(v.size()) < min) return c.failAt("too short");
    return true;
  } else if constexpr (std::is_same_v<T, Hashtable>) {
    if (!r.table(v, static_cast<std::size_t>(max))) return readFailed();
    if (static_cast<std::int64_t>(v.size()) < min) return c.failAt("too few entries");
    return true;
  } else if constexpr (std::is_same_v<T, Value>) {
    return r.value(v) || readFailed();
  } else if constexpr (std::is_same_v<T, Vector3>) {
    if (!(r.f32(v.x) && r.f32(v.y) && r.f32(v.z))) return readFailed();
    // NaN and infinity are readable float patterns, so a successful read is not enough; one such
    // component fails the whole field.
    return (finite(v.x) && finite(v.y) && finite(v.z)) || c.failAt("not finite");
  } else if constexpr (std::is_same_v<T, Quaternion>) {
    if (!(r.f32(v.w) && r.f32(v.x) && r.f32(v.y) && r.f32(v.z))) return readFailed();
    return (finite(v.w) && finite(v.x) && finite(v.y) && finite(v.z)) || c.failAt("not finite");
  } else if constexpr (Record<T>) {
    return getRecord(c, v);
  } else {
    std::size_t n = 0;
    // The count's upper bound goes to the reader and the lower bound is checked next, both ahead
    // of the reserve, so memory is requested only for a count that passed.
    if (!r.count(n, static_cast<std::size_t>(max), 1)) return readFailed();
    if (static_cast<std::int64_t>(n) < min) return c.failAt("too few elements");
    v.clear();
    v.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      typename T::value_type item{};
      // An empty name with an index marks a list element, which failAt prints as "[i]" right after
      // the list's name.
      Enter enter(c, {{}, static_cast<std::int64_t>(i)});
      // Strings in lists are bounded like names; numbers in lists (actor
      // lists) take any int32 and are checked where they are used.
      if constexpr (std::is_same_v<typename T::value_type, std::string>) {
        if (!get(c, item, 0, static_cast<std::int64_t>(maxNameLength))) return false;
      } else {
        // These bounds matter only to number elements. Records in a list ignore them and use their
        // own tables.
        if (!get(c, item, schema::int32Min, schema::int32Max)) return false;
      }
      v.push_back(std::move(item));
    }
    return true;
  }
}

template <std::size_t I = 0>
bool decodeTag(Context& c, std::size_t tag, std::optional<Message>& out, std::string& name) {
  if constexpr (I < messageKindCount) {
    if (tag != I) return decodeTag<I + 1>(c, tag, out, name);
    using T = std::variant_alternative_t<I, Message>;
    // Set before the fields are read, so that a failure can still name the message it happened in.
    name = Schema<T>::name;
    T message{};
    if (!getRecord(c, message)) return false;
    // Placed by index, which keeps the variant's index equal to the tag. out is filled only after
    // the whole record decoded, so a failure leaves it empty.
    out.emplace(std::in_place_index<I>, std::move(message));
    return true;
  } else {
    // Past the last kind. decode() refuses such tags beforehand, and this branch ends the
    // recursion.
    return false;
  }
}

template <std::size_t... I>
constexpr auto makeNames(std::index_sequence<I...>) {
  return std::array<std::string_view, sizeof...(I)>{
      Schema<std::variant_alternative_t<I, Message>>::name...};
}
// Built at compile time in variant order, so a tag indexes it directly and a new message gets its
// name from its Schema.
constexpr auto messageNames = makeNames(std::make_index_sequence<messageKindCount>{});

}  // namespace

// Accepts a tag of any size, including one with no message behind it, which yields "unknown".
std::string_view messageName(std::size_t tag) {
  return tag < messageKindCount ? messageNames[tag] : "unknown";
}

void encode(const Message& message, std::vector<std::uint8_t>& out) {
  ByteWriter w(out);
  w.u8(static_cast<std::uint8_t>(message.index()));
  std::visit([&](const auto& m) { putRecord(w, m); }, message);
}

std::vector<std::uint8_t> encode(const Message& message) {
  std::vector<std::uint8_t> out;
  encode(message, out);
  return out;
}

Decoded decode(std::span<const std::uint8_t> data) {
  Decoded result;
  ByteReader r(data);
  // The initialisers follow Context's member order. The context refers to r, so after decodeTag
  // the same reader shows where the fields ended.
  Context c{r, {}, {}, {}, 0};
  std::uint8_t tag = 0;
  if (!r.u8(tag)) {
    result.error = {"message", "kind", "empty"};
    return result;
  }
  // Must come before decodeTag, which would fail on such a tag without a name or a problem to
  // report. The last tag is 52, so 53 is the first one refused here.
  if (tag >= messageKindCount) {
    result.error = {"message", "kind", fmt::format("unknown kind {}", tag)};
    return result;
  }
  std::string name;
  std::optional<Message> message;
  if (!decodeTag(c, tag, message, name)) {
    result.error = {name, c.field, c.problem};
    return result;
  }
  // The fields must use up the data exactly. A message with extra bytes is refused even though its
  // fields were valid, and result.message stays empty so that ok() is false.
  if (!r.atEnd()) {
    result.error = {name, "end", fmt::format("{} trailing bytes", r.remaining())};
    return result;
  }
  result.message = std::move(message);
  return result;
}

// A JoinRoom with an empty name gives a line ending in "JoinRoom failed on name (too short)".
void logDropped(std::string_view from, const DecodeError& error) {
  engine::Log::warning("Dropped malformed message from {}: {} failed on {} ({})", from,
                       error.message, error.field, error.problem);
}

// The position in the array is the enumerator's value, so the names must keep ErrorCode's order. A
// value past the end gives "unknown" instead of reading outside the array.
std::string_view toString(ErrorCode code) {
  static constexpr std::array<std::string_view, 11> names = {
      "none",           "room full",     "room closed",      "room not found",
      "wrong password", "name taken",    "no match found",   "not allowed",
      "not in room",    "limit reached", "invalid operation"};
  auto i = static_cast<std::size_t>(code);
  return i < names.size() ? names[i] : "unknown";
}

// Indexed by Operation's own values, which are not message tags: JoinRoom is 3 here and has tag 4
// on the wire.
std::string_view toString(Operation operation) {
  static constexpr std::array<std::string_view, 14> names = {
      "connect",     "join lobby",     "create room", "join room",      "join random",
      "leave room",  "set properties", "set master",  "set room state", "call method",
      "instantiate", "destroy",        "stream",      "raise event"};
  auto i = static_cast<std::size_t>(operation);
  return i < names.size() ? names[i] : "unknown";
}

}  // namespace zorn::net
