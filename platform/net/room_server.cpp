/*
 * Relays multiplayer traffic: it admits connections, places clients in rooms, checks what each may
 * do, and passes calls, streams and events on to the other members. service() drives it all,
 * polling the transport and handling one event at a time; a received message is either relayed
 * from its scanned bytes or decoded and routed by handle(). Outgoing messages are mostly encoded
 * into shared scratch buffers and pass through sendBytes() and deliver(), which apply the queue
 * limits. A room lives as long as it has members, and a client must leave its room before it is
 * erased. Clients that read too slowly are marked while sending and dropped between events.
 */
#include "platform/net/room_server.h"

#include <optional>

#include "platform/engine/log.h"
#include "platform/net/buffer_replay.h"
#include "platform/net/buffered_calls.h"
#include "platform/net/kick_list.h"
#include "platform/net/method_ids.h"
#include "platform/net/refusal_log.h"
#include "platform/net/room_redirect.h"
#include "platform/net/stream_delta.h"
#include "platform/net/stream_history.h"
#include "platform/net/text_rules.h"
#include "platform/net/token_bucket.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

namespace zorn::net {

using engine::Log;

// State of one connection, from admit() until removeClient() erases it. roomKey, room and actor
// change together: enterRoom() sets all three, and leaveRoom() or a failed entry clears them. Code
// that changes one must change the others, as some checks look at the key and others at the
// pointer.
struct RoomServer::Client {
  PeerId peer = 0;
  // Set by a hello that passes its checks. Until then handle() drops the client for sending
  // anything else, and helloTimeout runs from connectedAt.
  bool greeted = false;
  double connectedAt = 0.0;
  std::string appVersion;
  std::string nickname;
  std::string roomNickname;  // the nickname in its room, unique there
  std::string userId;
  bool inLobby = false;
  std::string roomKey;               // empty when not in a room
  RoomServer::Room* room = nullptr;  // the room of roomKey, looked up once
  std::int32_t actor = 0;
  // Messages the client may still send, refilled in onReceived() by the time since lastRefill, up
  // to messageBurst. A message costs 1 whatever its length; its size is charged to the separate
  // byte bucket.
  double tokens = 0.0;
  double lastRefill = 0.0;
  // Set at the start of drop(), so that the Goodbye sent from there can neither queue the client
  // as a slow reader nor begin a second drop.
  bool dropped = false;
  TokenBucket bytes;
  TokenBucket lobbyJoins;
  double lastActive = 0.0;  // last message other than a ping
  double lastRoomList = -1e9;
  bool roomListDue = false;   // joined the lobby, waiting for its first list
  bool staffPending = false;  // a reserved name not logged in yet: nothing but the login
  std::string staffRole;      // what rooms show for it, from the login
  bool slow = false;          // over its queue limit
  RefusalLog refusals;
  MethodIdsIn methodsIn;    // the method ids the client defined
  MethodIdsOut methodsOut;  // the ones defined to it
};

// One room with all that a later joiner has to be given: properties, members, views and buffered
// messages. rooms_ owns it through a unique_ptr and it is erased when the last member leaves, so
// the raw pointer each member keeps stays valid for as long as it is a member.
struct RoomServer::Room {
  struct Member {
    PeerId peer = 0;
    Hashtable properties;
  };
  using Buffered = BufferedCalls::Entry;

  std::string key;
  std::string name;
  std::string appVersion;
  RoomOptions options;
  Hashtable properties;
  std::map<std::int32_t, Member> members;  // by actor number, ascending
  // The number allocateActor() hands out next. A player who comes back under an old number pushes
  // it past that number, so that counting on does not give the same one to a newcomer.
  std::int32_t nextActor = firstActorNumber;
  // Actor number of the master client, 0 until the first member enters. It moves by SetMaster, or
  // to the lowest remaining number when the master leaves.
  std::int32_t master = 0;
  std::map<std::int32_t, std::int32_t> views;  // instantiated view id -> owner (0: room)
  BufferedCalls buffer;
  BufferReplay replay;  // the buffer on its way to joiners
  TokenBucket traffic;  // bytes relayed out
  std::unique_ptr<RoomRules> rules;
  StreamHistory streams;      // updates relayed, by view
  double rejoinUntil = -1.0;  // former players may come back into it, closed or not
  KickList kicked;

  // Instantiated views are looked up first, because a room object has an id from its creator's
  // range but belongs to the room. Other ids tell their owner by division: if viewsPerActor were
  // 1000, view 3007 would belong to actor 3 and view 12 to actor 0, the room.
  std::int32_t ownerOf(std::int32_t viewId) const {
    auto it = views.find(viewId);
    if (it != views.end()) return it->second;
    return viewId / viewsPerActor;  // scene views (0) belong to the room
  }
  bool full() const { return members.size() >= options.maxPlayers; }
};

namespace {

// How often the scans of every client (hello and idle timeouts, room lists
// due) run. [Units: s]
constexpr double kHousekeepingSeconds = 0.02;

// Length first, so no version and name pair can spell another's key.
std::string roomKeyOf(const std::string& appVersion, const std::string& name) {
  // Version "1.0" with room "23" gives "3:1.023", and version "1.02" with room "3" gives
  // "4:1.023". Without the length both would be "1.023", and clients of different versions would
  // meet in one room.
  return fmt::format("{}:{}{}", appVersion.size(), appVersion, name);
}

// Compares without an early exit so timing does not reveal a prefix.
bool samePassword(const std::string& a, const std::string& b) {
  // The sizes have to count on their own. The shorter string is read as zeros past its end, so
  // "ab" and "ab" followed by a zero byte differ in no position, and only this 1 makes them
  // unequal.
  unsigned diff = a.size() == b.size() ? 0u : 1u;
  std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned>(x ^ y);
  }
  return diff == 0;
}

// What other members learn about a player: the nickname made unique in the room, not the one from
// the hello, and the user id only if the room publishes it. Otherwise that field is left empty.
PlayerInfo playerInfo(const RoomServer::Client& client, const Hashtable& properties,
                      bool publishUserId) {
  return PlayerInfo{client.actor, client.roomNickname,
                    publishUserId ? client.userId : std::string(), properties};
}

// The nickname with " (2)", " (3)" ... appended until no other member of the
// room has it, so a kill line never names two players. The name is cut (at
// a character's start) so the result is still a nickname the server takes.
std::string uniqueIn(const std::string& nickname, const std::vector<std::string>& taken,
                     std::size_t maxCharacters) {
  auto free = [&](const std::string& name) {
    return std::find(taken.begin(), taken.end(), name) == taken.end();
  };
  if (free(nickname)) return nickname;
  // Each n gives a different ending, so no two candidates are equal and the loop ends after at
  // most one more try than there are taken names.
  for (int n = 2;; ++n) {
    const std::string suffix = fmt::format(" ({})", n);
    // With a limit of 6 and "Robert" taken, the suffix " (2)" uses 4 characters and leaves 2,
    // which gives "Ro (2)". The suffix is plain ASCII, so its size in bytes is also its number of
    // characters.
    const std::size_t keepCharacters =
        maxCharacters > suffix.size() ? maxCharacters - suffix.size() : 0;
    std::size_t keep = 0;
    for (std::size_t characters = 0; keep < nickname.size(); ++keep) {
      // In UTF-8 the bytes after the first of a character have the form 10xxxxxx, so 0xC3 0xA9
      // counts as one character. The loop stops at the start of the first character too many,
      // which puts the cut between two characters.
      const bool starts = (static_cast<unsigned char>(nickname[keep]) & 0xC0) != 0x80;
      if (starts && characters++ == keepCharacters) break;
    }
    std::string candidate = nickname.substr(0, keep) + suffix;
    if (free(candidate)) return candidate;
  }
}

}  // namespace

// Establishes what the other methods take for granted: a room holds at least one player, the
// directory is not null, and the chat service can reach clients and other relays through
// callbacks.
RoomServer::RoomServer(ServerTransport& transport, const engine::Clock& clock,
                       ServerSettings settings)
    : transport_(transport), clock_(clock), settings_(std::move(settings)) {
  settings_.maxPlayersPerRoom = std::max<std::uint8_t>(settings_.maxPlayersPerRoom, 1);
  // Finished batches go to deliver() and not through sendBytes(), which would put an unreliable
  // message back into the batcher it came from.
  deliverBatch_ = [this](PeerId peer, std::span<const std::uint8_t> batch) {
    deliver(peer, Channel::Unreliable, batch);
  };
  if (!settings_.directory) settings_.directory = std::make_shared<LocalRoomDirectory>();
  // The callbacks use at(), which throws for an unknown peer, so the service may only ask about
  // clients still in clients_. For this reason removeClient() calls social_->leave() before it
  // erases the client.
  social_ = std::make_unique<SocialService>(
      clock_, [this](PeerId peer, const Message& message) { send(*clients_.at(peer), message); },
      [this](PeerId peer) {
        const Client& client = *clients_.at(peer);
        // A player in a hidden room is reported as being in no room, so that asking for its
        // presence does not reveal the room's name.
        const bool shown = client.room && client.room->options.isVisible;
        return SocialPresence{client.nickname, shown ? client.room->name : std::string()};
      });
  social_->setLimits(settings_.chat);
  social_->setReach(
      {[this](const Message& line) { settings_.directory->forwardChat(line); },
       [this](const std::string& identity) { return settings_.directory->remoteUser(identity); }});
  if (settings_.directory->sharesSessions()) {
    // The callbacks below keep a plain reference to the directory, which settings_ holds alive.
    // Putting another directory into settings_ later would leave them with the old one, perhaps
    // already destroyed.
    RoomDirectory& directory = *settings_.directory;
    social_->shareSessions(
        {[&directory](const std::string& digest) { return directory.sharedIdentity(digest); },
         [&directory](const std::string& digest, const std::string& identity) {
           directory.shareIdentity(digest, identity);
         }});
  }
}

// Defined here, where Client and Room are complete types: the unique_ptrs that own them cannot
// destroy a type that is only declared.
RoomServer::~RoomServer() = default;

// Milliseconds cut to 32 bits and read as signed, so the value wraps after 4294967296 ms, about
// 49.7 days, and is negative for half of that time: 2147483648 comes out as -2147483648. Two times
// should be compared by their wrapped difference, not by which is larger.
std::int32_t RoomServer::serverTime() const {
  auto ms = static_cast<std::uint64_t>(clock_.nowMilliseconds() + settings_.serverTimeOrigin);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms));
}

// Gives 0 both for an empty buffer and for a room that does not exist, so the two cannot be told
// apart by the result.
std::size_t RoomServer::bufferedCount(const std::string& appVersion,
                                      const std::string& room) const {
  auto it = rooms_.find(roomKeyOf(appVersion, room));
  return it == rooms_.end() ? 0 : it->second->buffer.size();
}

std::size_t RoomServer::bufferedBytes(const std::string& appVersion,
                                      const std::string& room) const {
  auto it = rooms_.find(roomKeyOf(appVersion, room));
  return it == rooms_.end() ? 0 : it->second->buffer.bytes();
}

// One pass of the server, meant to be called over and over. Events come first, then the timed
// scans, the exchange with other relays, the stream batches and the buffer replays, so updates
// received in this pass can leave in it if the stream tick is due.
void RoomServer::service() {
  transport_.recycle(events_);
  transport_.poll(events_);
  // One time for the whole batch of events. The message, byte and room traffic limits are all
  // charged against it, so once a client's first message of a pass has refilled its message
  // tokens, the next ones in that pass add none.
  polledAt_ = clock_.now();
  for (auto& event : events_) {
    switch (event.kind) {
      case TransportEvent::Kind::Connected:
        admit(event.peer);
        break;
      case TransportEvent::Kind::Disconnected:
        removeClient(event.peer);
        break;
      case TransportEvent::Kind::Received:
        onReceived(event.peer, event.channel, event.data);
        break;
    }
    // Runs between events because no loop over clients or members is active here. A drop erases
    // the client and perhaps its room, which would invalidate such a loop.
    dropSlowReaders();
  }
  double now = clock_.now();
  if (now >= nextHousekeeping_) {
    // Scans of every client, a few times a tick at most: run on every poll they
    // were a sixth of the relay's time with a thousand clients.
    nextHousekeeping_ = now + kHousekeepingSeconds;
    // The peers are collected first because drop() erases from clients_, which must not happen
    // while it is being walked.
    std::vector<PeerId> silent;
    for (auto& [peer, client] : clients_) {
      if (!client->greeted && now - client->connectedAt > settings_.helloTimeout)
        silent.push_back(peer);
    }
    for (PeerId peer : silent) drop(*clients_[peer], "no hello received");
    dropIdleClients();
    sendRoomLists(false);
  }
  shareWithOtherRelays(now);
  flushStreamsWhenDue();
  // Continues the replay for joiners who did not get the whole buffer on entering, because of the
  // bytes allowed per tick or the state of their queue.
  for (auto& [key, room] : rooms_)
    if (!room->replay.empty()) pumpReplay(*room);
  dropSlowReaders();
}

// Sends the batches that sendBytes() has collected once the tick is due. With a tick of 0.05 s and
// a flush due at 10.00, running at 10.01 makes the next one due at 10.05. Running at 10.07 is more
// than a tick late, so the next is due at 10.12 and the missed ones are not made up.
void RoomServer::flushStreamsWhenDue() {
  const double now = clock_.now();
  const double tick = settings_.streamTick;
  if (now < nextStreamTick_) return;
  batcher_.flush(deliverBatch_);
  // From the last tick, so ticks keep their rate; after a stall, no catch-up.
  nextStreamTick_ = now - nextStreamTick_ < tick ? nextStreamTick_ + tick : now + tick;
}

// Feeds buffered messages to joiners, limited by replayBytesPerTick. A large buffer is therefore
// spread over several passes instead of being queued at once and getting the joiner dropped for
// passing maxQueuedBytes.
void RoomServer::pumpReplay(Room& room) {
  room.replay.pump(
      room.buffer, settings_.limits.replayBytesPerTick,
      [&](std::int32_t actor, std::span<const std::uint8_t> bytes) {
        // Says false, sending nothing, when the actor has left or when the bytes would lift its
        // queue above streamQueueBytes.
        auto it = room.members.find(actor);
        if (it == room.members.end() || transport_.queuedBytes(it->second.peer) + bytes.size() >
                                            settings_.limits.streamQueueBytes)
          return false;
        sendBytes(it->second.peer, Channel::Reliable, bytes);
        return true;
      });
}

// Entry point for each received message. Size and both rates are checked before parsing, so that a
// flood costs little work. A drop erases the client, so after one, including those inside
// withinByteRate(), the reference is dangling and the method has to return at once.
void RoomServer::onReceived(PeerId peer, Channel channel, std::vector<std::uint8_t>& data) {
  auto it = clients_.find(peer);
  // A client dropped earlier in this pass can still have messages waiting in events_. They end
  // here.
  if (it == clients_.end()) return;
  Client& client = *it->second;
  ++counters_.messagesReceived;
  counters_.bytesReceived += data.size();
  if (data.size() > settings_.maxMessageBytes) {
    drop(client, fmt::format("message too large ({} bytes, limit {})", data.size(),
                             settings_.maxMessageBytes));
    return;
  }
  const double now = polledAt_;
  // At 100 messages per second, 0.05 s since the last refill add 5 tokens. The cap at messageBurst
  // keeps a long silence from saving up more than one burst.
  client.tokens = std::min(settings_.messageBurst,
                           client.tokens + (now - client.lastRefill) * settings_.messagesPerSecond);
  client.lastRefill = now;
  if (client.tokens < 1.0) {
    drop(client, "message rate exceeded");
    return;
  }
  client.tokens -= 1.0;
  if (!withinByteRate(client, data.size())) return;

  // True means the message has been dealt with completely, including a refusal or a drop, so
  // client may be gone. False means nothing was relayed, and the same bytes take the decoding
  // path.
  if (relayScanned(client, channel, data)) return;
  Decoded decoded = decode(data);
  if (!decoded.ok()) {
    logDropped(fmt::format("peer {}", peer), decoded.error);
    drop(client, fmt::format("malformed message: {} failed on {} ({})", decoded.error.message,
                             decoded.error.field, decoded.error.problem));
    return;
  }
  Message& message = *decoded.message;
  if (!isClientMessage(message.index())) {
    drop(client, fmt::format("unexpected message: {}", messageName(message)));
    return;
  }
  // Unreliable messages may be lost or arrive out of order, which streams and their
  // acknowledgements can bear. Anything else on that channel ends the connection, and
  // relayScanned() leaves such calls and events to this check.
  if (channel == Channel::Unreliable && !std::holds_alternative<StreamUpdate>(message) &&
      !std::holds_alternative<StreamAck>(message)) {
    drop(client,
         fmt::format("unexpected message on the unreliable channel: {}", messageName(message)));
    return;
  }
  handle(client, message);
}

// Routes a decoded message by how far the client has come: before its hello, awaiting a staff
// login, outside a room, inside one. The order carries the rules, since each stage returns before
// the later ones, which rely on a greeted client, a finished login and finally a room.
void RoomServer::handle(Client& client, Message& message) {
  if (!client.greeted) {
    if (auto* hello = std::get_if<Hello>(&message)) {
      onHello(client, *hello);
    } else {
      drop(client, fmt::format("expected hello, got {}", messageName(message)));
    }
    return;
  }
  if (std::holds_alternative<Hello>(message)) {
    drop(client, "second hello");
    return;
  }
  // Pings and stream acknowledgements return before lastActive is set, so a client outside a room
  // that sends nothing else still runs into idleTimeout.
  if (auto* ping = std::get_if<Ping>(&message)) {
    send(client, Pong{ping->clientTime, serverTime()});
    return;
  }
  if (auto* ack = std::get_if<StreamAck>(&message)) {
    batcher_.acks().acknowledge(client.peer, ack->seq, static_cast<std::uint32_t>(ack->earlier));
    return;
  }
  client.lastActive = clock_.now();
  if (auto* login = std::get_if<StaffLogin>(&message)) return onStaffLogin(client, *login);
  if (SocialService::handles(message)) {
    // A reserved name may open its session but says nothing before its login.
    if (client.staffPending && !std::holds_alternative<OpenSession>(message)) {
      countRefusal("chat");
      return send(client, ChatRefused{"a reserved name must log in first"});
    }
    if (!social_->handle(client.peer, client.nickname, message).empty()) countRefusal("chat");
    return;
  }
  // Whatever is left here has to wait for the login. JoinLobby is answered under its own name, and
  // every other request as a failed JoinRoom.
  if (client.staffPending) {
    const auto operation =
        std::holds_alternative<JoinLobby>(message) ? Operation::JoinLobby : Operation::JoinRoom;
    return fail(client, operation, ErrorCode::NotAllowed, "a reserved name must log in first");
  }

  if (std::holds_alternative<JoinLobby>(message)) {
    if (!client.roomKey.empty())
      return fail(client, Operation::JoinLobby, ErrorCode::InvalidOperation, "in a room");
    if (!withinLobbyJoinRate(client)) return;
    // inLobby and roomListDue must both be set before sendRoomLists(false), which picks its
    // receivers by them. JoinedLobby is sent before that, so it reaches the client ahead of the
    // first list.
    client.inLobby = true;
    send(client, JoinedLobby{});
    // Its first list comes at once, later ones with everyone's at the interval.
    client.roomListDue = true;
    sendRoomLists(false);
    return;
  }
  if (auto* create = std::get_if<CreateRoom>(&message))
    return onCreate(client, create->options, Operation::CreateRoom, create->formerActor);
  if (auto* join = std::get_if<JoinRoom>(&message)) return onJoin(client, *join);
  if (auto* random = std::get_if<JoinRandom>(&message)) return onJoinRandom(client, *random);

  Room* room = roomOf(client);
  if (!room) {
    // Late traffic from a client that just left is normal; answer requests only.
    if (std::holds_alternative<StreamUpdate>(message)) return;
    // Outside a room LeaveRoom is reported as itself and any other request, such as a property
    // write, as CallMethod.
    auto operation =
        std::holds_alternative<LeaveRoom>(message) ? Operation::LeaveRoom : Operation::CallMethod;
    return fail(client, operation, ErrorCode::NotInRoom, "not in a room");
  }
  // A message type without a branch here is ignored. leaveRoom() erases a room it has emptied, so
  // the LeaveRoom branch must not use room afterwards and works with client alone.
  std::visit(
      [&](auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, LeaveRoom>) {
          leaveRoom(client);
          send(client, LeftRoom{});
        } else if constexpr (std::is_same_v<T, SetProperties>) {
          onSetProperties(client, *room, m);
        } else if constexpr (std::is_same_v<T, SetMaster>) {
          onSetMaster(client, *room, m);
        } else if constexpr (std::is_same_v<T, SetRoomState>) {
          onSetRoomState(client, *room, m);
        } else if constexpr (std::is_same_v<T, Instantiate>) {
          onInstantiate(client, *room, m);
        } else if constexpr (std::is_same_v<T, Destroy>) {
          onDestroy(client, *room, m);
        } else if constexpr (std::is_same_v<T, CallMethod> || std::is_same_v<T, StreamUpdate> ||
                             std::is_same_v<T, RaiseEvent>) {
          onRelayed(client, *room, message);
        }
      },
      message);
}

// The common case of a call, stream or event from a member of a room, relayed
// from its own bytes. Anything else, or anything the scan does not vouch for,
// takes the decoding path.
bool RoomServer::relayScanned(Client& client, Channel channel, std::span<const std::uint8_t> data) {
  // Requiring a room also keeps clients with a pending staff login out of this path: handle()
  // refuses their joins, so they have no room to relay into.
  if (!client.greeted || client.room == nullptr || !scanner_.scan(data, scanned_)) return false;
  Room& room = *client.room;
  switch (scanned_.kind) {
    case Scanned::Kind::Stream:
      // Streams are taken on either channel. Calls and events that came unreliably return false
      // below, and the decoding path then drops the client.
      onStream(client, room, scanned_.stream);
      return true;
    case Scanned::Kind::Call:
      if (channel != Channel::Reliable) return false;
      onCall(client, room, scanned_.call);
      return true;
    case Scanned::Kind::Event:
      if (channel != Channel::Reliable) return false;
      onEvent(client, room, scanned_.event);
      return true;
    case Scanned::Kind::None:
      break;
  }
  return false;
}

// A decoded call, stream or event (one the scan passed on, say for a length
// written long): written again in its shortest form and relayed like the rest.
void RoomServer::onRelayed(Client& client, Room& room, const Message& message) {
  // Encoding again gives the message the scanned form the fast path uses, so the permission checks
  // in onCall(), onStream() and onEvent() exist only once. A message that does not scan even then
  // ends the connection.
  reencoded_.clear();
  encode(message, reencoded_);
  if (!scanner_.scan(reencoded_, scanned_)) {
    drop(client, fmt::format("malformed message: {}", messageName(message)));
    return;
  }
  switch (scanned_.kind) {
    case Scanned::Kind::Call:
      return onCall(client, room, scanned_.call);
    case Scanned::Kind::Stream:
      return onStream(client, room, scanned_.stream);
    case Scanned::Kind::Event:
      return onEvent(client, room, scanned_.event);
    case Scanned::Kind::None:
      break;
  }
}

// Sends what scratch_ holds at the time, so the caller must have encoded its message there last.
// skip leaves out one actor, and 0 leaves out nobody. bufferedFrom is the sender's actor number
// when the message was also pushed to the room's buffer, and 0 when it was not.
void RoomServer::sendToRoom(Room& room, std::int32_t skip, Channel channel,
                            std::int32_t bufferedFrom) {
  for (auto& [actor, member] : room.members) {
    // A joiner still replaying the buffer gets a buffered message from it, in order.
    const bool replayed = bufferedFrom != 0 && actor != bufferedFrom && room.replay.active(actor);
    if (actor != skip && !replayed) sendBytes(member.peer, channel, scratch_);
  }
}

// Ends a connection in a fixed order: the Goodbye is sent while the connection is open, then the
// transport closes, then the client leaves its room and is erased. peer is copied because client
// is destroyed at the end, so callers must not touch it afterwards.
void RoomServer::drop(Client& client, const std::string& reason) {
  if (client.dropped) return;
  client.dropped = true;
  ++counters_.clientsDropped;
  Log::warning("Disconnecting client {} ({:?}): {}", client.peer, client.nickname, reason);
  send(client, Goodbye{reason});
  PeerId peer = client.peer;
  transport_.disconnect(peer, reason);
  removeClient(peer);
}

// Also called for peers that are already gone, since a disconnect may be reported for a client the
// server dropped itself. The client must still be in clients_ while it leaves its room and the
// chat, as both may look it up, so erasing comes last.
void RoomServer::removeClient(PeerId peer) {
  batcher_.forget(peer);
  auto it = clients_.find(peer);
  if (it == clients_.end()) return;
  leaveRoom(*it->second);
  social_->leave(peer);
  clients_.erase(it);
}

// Way out for single messages. Unreliable ones are discarded when the peer's queue is too full,
// and otherwise wait in the batcher if a stream tick is set. Reliable ones go straight to
// deliver(), because leaving one out would break what the client knows of the room.
void RoomServer::sendBytes(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes,
                           StreamAcks::Sent sent) {
  if (channel == Channel::Unreliable) {
    // Bytes still waiting in the batcher count as queued, or a reader that is behind could collect
    // a whole batch on top of a full queue.
    const std::size_t queued = transport_.queuedBytes(peer) + batcher_.pendingBytes(peer);
    if (queued >= settings_.limits.streamQueueBytes) {
      ++counters_.streamsDropped;
      return;
    }
    if (settings_.streamTick > 0.0) {
      ++counters_.messagesRelayed;
      batcher_.add(peer, bytes, sent, deliverBatch_);
      return;
    }
  }
  ++counters_.messagesRelayed;
  deliver(peer, channel, bytes);
}

// Last stop before the transport, for single messages and batches alike. Going over maxQueuedBytes
// discards the message and condemns the client: having missed something, it is disconnected and
// not left with a gap.
void RoomServer::deliver(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) {
  const std::size_t queued = transport_.queuedBytes(peer);
  if (queued + bytes.size() > settings_.limits.maxQueuedBytes) {
    // Dropped once the current event is handled: the caller may be walking the room.
    auto it = clients_.find(peer);
    // The slow flag keeps a peer from being listed once for each message that does not fit. A
    // client already being dropped is left out, since drop() removes it anyway.
    if (it != clients_.end() && !it->second->slow && !it->second->dropped) {
      it->second->slow = true;
      slowReaders_.push_back(peer);
    }
    return;
  }
  counters_.bytesSent += bytes.size();
  transport_.send(peer, channel, bytes);
}

// Overwrites scratch_. Code that has encoded a message there for several receivers must finish
// sending it before it calls send(), or fail() and refuse(), which end up here.
void RoomServer::send(const Client& client, const Message& message, Channel channel) {
  scratch_.clear();
  encode(message, scratch_);
  sendBytes(client.peer, channel, scratch_);
}

void RoomServer::fail(const Client& client, Operation operation, ErrorCode code,
                      std::string message) {
  send(client, OperationFailed{operation, code, std::move(message)});
}

// Searching by string_view first means a key string is created only the first time a rule is
// counted.
void RoomServer::countRefusal(std::string_view rule) {
  ++counters_.refused;
  auto it = counters_.refusedByRule.find(rule);
  if (it == counters_.refusedByRule.end()) it = counters_.refusedByRule.emplace(rule, 0).first;
  ++it->second;
}

// For a breach that is answered but does not end the connection: it is counted, logged within the
// client's quota and reported as NotAllowed. The client stays valid, so onKick() can refuse one
// target and go on with the rest.
void RoomServer::refuse(Client& client, Operation operation, const std::string& what) {
  countRefusal(toString(operation));
  logRefusal(client, fmt::format("Refused {} from actor {} ({:?}): {}", toString(operation),
                                 client.actor, client.nickname, what));
  fail(client, operation, ErrorCode::NotAllowed, what);
}

// The quota is kept per client, refusalLinesPerWindow lines in each refusalLogWindow, so one
// client that is refused all the time cannot crowd the others out of the log.
void RoomServer::logRefusal(Client& client, const std::string& line) {
  client.refusals.write(clock_.now(), settings_.limits.refusalLinesPerWindow,
                        settings_.limits.refusalLogWindow,
                        fmt::format("client {} ({:?})", client.peer, client.nickname), line);
}

// Every check comes before greeted is set, and a failed one drops the client, so all code behind
// the hello can rely on a matching protocol, texts free of control characters and an acceptable
// nickname.
void RoomServer::onHello(Client& client, const Hello& hello) {
  if (hello.version != protocolVersion) {
    drop(client, fmt::format("protocol version {} not supported (server speaks {})", hello.version,
                             protocolVersion));
    return;
  }
  for (const std::string* text : {&hello.appVersion, &hello.nickname, &hello.userId}) {
    if (hasControlCharacters(*text)) {
      drop(client, fmt::format("control character in hello: {:?}", *text));
      return;
    }
  }
  if (const std::string problem = nicknameProblem(hello.nickname, settings_.maxNicknameCharacters);
      !problem.empty()) {
    drop(client, fmt::format("nickname refused: {}", problem));
    return;
  }
  client.greeted = true;
  // A reserved name is welcomed like any other, but handle() then refuses its lobby, room and chat
  // requests until onStaffLogin() clears the flag. If no check for reserved names is configured,
  // no name is held back.
  client.staffPending = settings_.staff.reserved && settings_.staff.reserved(hello.nickname);
  client.lastActive = clock_.now();
  client.appVersion = hello.appVersion;
  client.nickname = hello.nickname;
  client.userId = hello.userId;
  Log::info("Client {} is {:?} (app version {:?})", client.peer, client.nickname,
            client.appVersion);
  send(client, Welcome{protocolVersion, serverTime(), settings_.region});
}

RoomServer::Room* RoomServer::findRoom(const std::string& appVersion, const std::string& name) {
  auto it = rooms_.find(roomKeyOf(appVersion, name));
  return it == rooms_.end() ? nullptr : it->second.get();
}

RoomServer::Room* RoomServer::roomOf(const Client& client) {
  return client.room;
}

// Null when the actor is not in the room or its peer has no client. The callers treat both as a
// player who has gone.
RoomServer::Client* RoomServer::clientAt(Room& room, std::int32_t actor) {
  auto member = room.members.find(actor);
  if (member == room.members.end()) return nullptr;
  auto it = clients_.find(member->second.peer);
  return it == clients_.end() ? nullptr : it->second.get();
}

bool RoomServer::isMaster(const Client& client, const Room& room) const {
  return room.master == client.actor;
}

// Tests everything that can refuse the request before it creates anything, so a failure leaves no
// trace of a room. The operation is passed in because onJoinRandom() also ends up here, and the
// failure must name the request the client made.
void RoomServer::onCreate(Client& client, const RoomOptions& requested, Operation operation,
                          std::int32_t formerActor) {
  if (!client.roomKey.empty())
    return fail(client, operation, ErrorCode::InvalidOperation, "already in a room");
  if (formerActor > settings_.limits.maxActorNumber)
    return fail(client, operation, ErrorCode::InvalidOperation, "actor number out of range");
  if (rooms_.size() >= settings_.maxRooms)
    return fail(client, operation, ErrorCode::LimitReached, "too many rooms");
  if (requested.properties.size() > settings_.maxRoomProperties) {
    return fail(client, operation, ErrorCode::LimitReached, "too many room properties");
  }
  if (hasControlCharacters(requested.name)) {
    return fail(client, operation, ErrorCode::InvalidOperation,
                "control character in the room name");
  }
  if (requested.lobbyProperties.size() > settings_.limits.maxLobbyPropertyKeys) {
    return fail(client, operation, ErrorCode::LimitReached, "too many lobby properties");
  }
  {
    // The limits are measured on the merged table, in which null values are gone, because that is
    // what the room will hold.
    Hashtable created;
    created.merge(requested.properties);
    std::string problem =
        propertyProblem(requested.properties, created, true, requested.lobbyProperties);
    if (!problem.empty()) return fail(client, operation, ErrorCode::LimitReached, problem);
  }
  RoomOptions options = requested;
  if (options.name.empty()) {
    // The serial counts up for the whole server, and the loop passes over names that clients have
    // taken: if the serial gives 7 while a room called room-7 exists for this version, the new
    // room becomes room-8.
    do {
      options.name = fmt::format("room-{}", ++roomSerial_);
    } while (findRoom(client.appVersion, options.name));
  } else if (findRoom(client.appVersion, options.name)) {
    return fail(client, operation, ErrorCode::NameTaken, "a room with this name exists");
  }
  // With a server maximum of 16, a request for 0 and one for 40 both become 16, while 10 stays 10.
  if (options.maxPlayers == 0 || options.maxPlayers > settings_.maxPlayersPerRoom) {
    options.maxPlayers = settings_.maxPlayersPerRoom;
  }
  // Null values mean "remove"; a new room starts without them.
  Hashtable properties;
  properties.merge(options.properties);

  auto room = std::make_unique<Room>();
  room->key = roomKeyOf(client.appVersion, options.name);
  room->name = options.name;
  room->appVersion = client.appVersion;
  room->traffic = TokenBucket(settings_.limits.roomBytesPerSecond, settings_.limits.roomByteBurst,
                              clock_.now());
  room->properties = std::move(properties);
  room->options = std::move(options);
  // A creator that brings a former number is reviving a room, so its other players get time to
  // return even if it is closed meanwhile. At time 500 with a window of 60 s, they have until 560.
  if (formerActor != 0) room->rejoinUntil = clock_.now() + settings_.limits.rejoinWindow;
  if (settings_.roomRules) room->rules = settings_.roomRules(room->name, room->properties);
  // Moving the unique_ptr into the map does not move the Room itself, so this reference stays
  // valid while room becomes null.
  Room& ref = *room;
  rooms_[room->key] = std::move(room);
  Log::info("Room {:?} created by client {} ({:?}), up to {} players", ref.name, client.peer,
            client.nickname, ref.options.maxPlayers);
  enterRoom(client, ref, formerActor);
}

// The checks go from cheap facts about the client to the room's own conditions, and the first that
// fails is the answer: ticket, existence, kick list, closed, full, password, former number.
// Nothing in the room changes until enterRoom().
void RoomServer::onJoin(Client& client, const JoinRoom& join) {
  if (!client.roomKey.empty())
    return fail(client, Operation::JoinRoom, ErrorCode::InvalidOperation, "already in a room");
  if (!join.ticket.empty() && !ticketAdmits(client, join.ticket, join.name, Operation::JoinRoom))
    return;
  Room* room = findRoom(client.appVersion, join.name);
  // A ticket's join is never sent on again: the room is here or gone.
  if (!room && join.ticket.empty() &&
      sentElsewhere(client, joinElsewhere(*settings_.directory, joinerOf(client), join.name),
                    Operation::JoinRoom))
    return;
  if (!room) return fail(client, Operation::JoinRoom, ErrorCode::RoomNotFound, "room not found");
  if (std::string problem = kickedProblem(client, *room); !problem.empty()) {
    countRefusal("join room: kicked");
    Log::warning("Refused join of room {:?} by {:?}: {}", room->name, client.nickname, problem);
    return fail(client, Operation::JoinRoom, ErrorCode::NotAllowed, problem);
  }
  // Coming back lifts only the check for a closed room. The kick list, the player limit and the
  // password apply to returning players as well.
  const bool comingBack = join.formerActor != 0 && clock_.now() < room->rejoinUntil;
  if (!room->options.isOpen && !comingBack)
    return fail(client, Operation::JoinRoom, ErrorCode::RoomClosed, "room closed");
  if (room->full()) return fail(client, Operation::JoinRoom, ErrorCode::RoomFull, "room full");
  if (!samePassword(room->options.password, join.password)) {
    countRefusal("join room: wrong password");
    Log::warning("Refused join of room {:?} by {:?}: wrong password", room->name, client.nickname);
    return fail(client, Operation::JoinRoom, ErrorCode::WrongPassword, "wrong password");
  }
  if (join.formerActor != 0) {
    if (std::string problem = formerActorProblem(*room, join.formerActor); !problem.empty())
      return fail(client, Operation::JoinRoom, ErrorCode::NotAllowed, problem);
  }
  enterRoom(client, *room, join.formerActor);
}

// A claim cannot be checked against a room that did not outlive the restart,
// so it is granted only where it changes no one's rights: a free number above
// the master's (the master is the lowest number in the room).
std::string RoomServer::formerActorProblem(const Room& room, std::int32_t actor) const {
  // With a master of 3 and members 3 and 5, a claim to 5 is refused as taken and one to 2 as below
  // the master, while 4 is granted. An empty text means there is no objection.
  if (actor > settings_.limits.maxActorNumber) return "actor number out of range";
  if (room.members.contains(actor)) return fmt::format("actor number {} is taken", actor);
  if (actor < room.master)
    return fmt::format("actor number {} is below the master's {}", actor, room.master);
  return {};
}

// Takes the first local room that fits, but still asks the directory, which may prefer a room on
// another relay. If neither gives a result, a room is created when the request allows it.
void RoomServer::onJoinRandom(Client& client, const JoinRandom& join) {
  if (!client.roomKey.empty()) {
    return fail(client, Operation::JoinRandom, ErrorCode::InvalidOperation, "already in a room");
  }
  if (!join.ticket.empty() && !ticketAdmits(client, join.ticket, {}, Operation::JoinRandom)) return;
  Room* match = nullptr;
  for (auto& [key, room] : rooms_) {
    if (room->appVersion != client.appVersion || !room->options.isVisible) continue;
    // A room that kicked the client is passed over silently, so that a later one can still match,
    // whereas onJoin() answers a join by name with the refusal.
    if (!kickedProblem(client, *room).empty()) continue;
    if (!randomJoinTakes(join, room->properties, room->options.maxPlayers, room->options.isOpen,
                         room->full(), !room->options.password.empty()))
      continue;
    match = room.get();
    break;
  }
  // Where a ticket sent the client, this relay decides.
  if (join.ticket.empty() &&
      sentElsewhere(client,
                    randomJoinElsewhere(*settings_.directory, joinerOf(client), join,
                                        match != nullptr, countLobby().players),
                    Operation::JoinRandom))
    return;
  if (match != nullptr) return enterRoom(client, *match);
  if (join.createIfNone) return onCreate(client, join.options, Operation::JoinRandom);
  fail(client, Operation::JoinRandom, ErrorCode::NoMatchFound, "no match found");
}

// Common end of creating, joining and random joining; the callers have done all admission checks.
// The client becomes a member first, then gets the room's state, then the others hear of it, then
// the buffer is replayed, and the room's rules are told last.
void RoomServer::enterRoom(Client& client, Room& room, std::int32_t formerActor) {
  client.inLobby = false;
  client.roomKey = room.key;
  client.room = &room;
  if (formerActor != 0) {
    client.actor = formerActor;
    // If the next number was 3 and the player returns as 7, the next newcomer gets 8. If it was
    // already 9, it stays 9.
    room.nextActor = std::max(room.nextActor, formerActor + 1);
  } else {
    client.actor = allocateActor(room);
  }
  // Collected before the client is added to members. Otherwise it would be compared with the
  // nickname it had in its last room and could get a number for no reason.
  std::vector<std::string> taken;
  for (const auto& [actor, member] : room.members)
    if (const Client* other = clientAt(room, actor)) taken.push_back(other->roomNickname);
  client.roomNickname = uniqueIn(client.nickname, taken, settings_.maxNicknameCharacters);
  // The member is added before JoinedRoom is built, so the player list includes the joiner, and
  // masterActor already names it if it is the first to enter.
  room.members[client.actor] = Room::Member{client.peer, {}};
  if (room.master == 0) room.master = client.actor;
  roomListDirty_ = true;

  JoinedRoom joined;
  joined.name = room.name;
  joined.maxPlayers = room.options.maxPlayers;
  joined.isOpen = room.options.isOpen;
  joined.isVisible = room.options.isVisible;
  joined.hasPassword = !room.options.password.empty();
  joined.properties = room.properties;
  joined.lobbyProperties = room.options.lobbyProperties;
  joined.localActor = client.actor;
  joined.masterActor = room.master;
  for (auto& [actor, member] : room.members) {
    if (Client* other = clientAt(room, actor)) {
      joined.players.push_back(playerInfo(*other, member.properties, room.options.publishUserId));
    }
  }
  scratch_.clear();
  encode(joined, scratch_);
  if (scratch_.size() > settings_.limits.maxSentMessageBytes) {
    // Only reachable with limits that let a room's state outgrow one message.
    Log::warning("Room {:?} is too large to join: {} bytes of room state", room.name,
                 scratch_.size());
    // Takes the entry back at a point where no other member has heard of it, as PlayerJoined, the
    // replay and the rules come later. A room created for this client alone is empty again and is
    // erased too, so room must not be used after that.
    room.members.erase(client.actor);
    client.roomKey.clear();
    client.room = nullptr;
    client.actor = 0;
    if (room.members.empty()) rooms_.erase(room.key);
    return fail(client, Operation::JoinRoom, ErrorCode::LimitReached,
                "room state too large to send");
  }
  sendBytes(client.peer, Channel::Reliable, scratch_);

  scratch_.clear();
  encode(PlayerJoined{playerInfo(client, {}, room.options.publishUserId)}, scratch_);
  std::vector<std::uint8_t> bytes = scratch_;
  for (auto& [actor, member] : room.members) {
    if (actor != client.actor) sendBytes(member.peer, Channel::Reliable, bytes);
  }
  // The replay starts after JoinedRoom has been sent, so the joiner knows the players and
  // properties before it gets messages that refer to them. Pumping at once saves it the wait for
  // the end of the pass.
  room.replay.start(client.actor, room.buffer);
  pumpReplay(room);
  // A claimed number alone does not make a player a returning one: the room's rejoin window must
  // still be open. In a room that was not revived rejoinUntil stays at -1, so the rules see each
  // joiner there as new.
  const bool returning =
      formerActor != 0 && client.actor == formerActor && clock_.now() < room.rejoinUntil;
  if (room.rules) room.rules->onJoined(client.actor, client.roomNickname, returning);
  Log::info("Actor {} ({:?}) joined room {:?} ({} of {} players)", client.actor, client.nickname,
            room.name, room.members.size(), room.options.maxPlayers);
}

// Takes a client out of its room for whatever reason: a request, a kick or a lost connection. It
// does nothing more for a client without a room, so calling it twice does no harm. The client's
// own fields are cleared before the room is touched, and a caller must expect the room to be gone
// afterwards.
void RoomServer::leaveRoom(Client& client) {
  Room* room = roomOf(client);
  client.roomKey.clear();
  client.room = nullptr;
  std::int32_t actor = client.actor;
  client.actor = 0;
  if (!room) return;
  batcher_.restart(client.peer);
  room->members.erase(actor);
  room->replay.stop(actor);
  if (room->rules) room->rules->onLeft(actor);
  roomListDirty_ = true;
  Log::info("Actor {} ({:?}) left room {:?} ({} players left)", actor, client.nickname, room->name,
            room->members.size());
  // Views, buffer and rules are destroyed with the room, and nobody is left to be told, so the
  // rest is skipped. The code below may then count on at least one member.
  if (room->members.empty()) {
    Log::info("Room {:?} closed: its last player left", room->name);
    rooms_.erase(room->key);
    return;
  }
  std::vector<std::int32_t> removed;
  // Without cleanupOnLeave, views and buffered entries stay under the number of the player who
  // left. That is why allocateActor() looks at both before it hands out an old number. The rules
  // hear onLeft() once and no onDestroyed() for the views removed here.
  if (room->options.cleanupOnLeave) {
    for (auto it = room->views.begin(); it != room->views.end();) {
      if (it->second == actor) {
        removed.push_back(it->first);
        room->streams.forget(it->first);
        it = room->views.erase(it);
      } else {
        ++it;
      }
    }
    // Entries go by the owner of their view, not by who sent them. A call by actor 2 on a view of
    // actor 5 is removed when 5 leaves and stays when 2 does; entries owned by the room, 0, stay
    // in both cases.
    room->buffer.eraseIf([&](const Room::Buffered& b) { return b.owner == actor; });
  }
  // members is sorted by actor number, so its first entry is the lowest number left.
  if (room->master == actor) room->master = room->members.begin()->first;
  // The removed objects are announced before PlayerLeft. That message also carries the master, so
  // a change of master caused by leaving needs no MasterChanged.
  for (auto& [other, member] : room->members) {
    for (std::int32_t viewId : removed) {
      scratch_.clear();
      encode(Destroyed{viewId}, scratch_);
      sendBytes(member.peer, Channel::Reliable, scratch_);
    }
    scratch_.clear();
    encode(PlayerLeft{actor, room->master}, scratch_);
    sendBytes(member.peer, Channel::Reliable, scratch_);
  }
}

// Actor 0 means the room's properties and any other number a player's, which only that player may
// write. A write takes effect as a whole or not at all: all refusals come before the table is
// replaced.
void RoomServer::onSetProperties(Client& client, Room& room, const SetProperties& set) {
  if (set.actor != 0 && set.actor != client.actor) {
    return refuse(
        client, Operation::SetProperties,
        fmt::format("actor {} may not write the properties of actor {}", client.actor, set.actor));
  }
  if (set.actor == 0 && !isMaster(client, room)) {
    const auto& masterOnly = settings_.masterOnlyRoomKeys;
    // A single reserved key refuses the whole write, including the keys that any member may set.
    for (const std::string& key : masterOnly) {
      if (set.properties.find(key) != nullptr)
        return refuse(client, Operation::SetProperties,
                      fmt::format("room property \"{}\" is for the master client only", key));
    }
  }
  Hashtable* target = nullptr;
  std::size_t limit = 0;
  if (set.actor == 0) {
    target = &room.properties;
    limit = settings_.maxRoomProperties;
  } else {
    target = &room.members[client.actor].properties;
    limit = settings_.maxPlayerProperties;
  }
  if (!ruledProperties(client, room, set)) return;
  const std::string& roleKey = settings_.staff.roleKey;
  SetProperties stamped;
  if (set.actor != 0 && !roleKey.empty() && set.properties.find(roleKey) != nullptr) {
    // The role shown is the one the login found, never the client's word.
    stamped = set;
    stamped.properties.set(roleKey, Value(client.staffRole));
  }
  // stamped is filled only when the write touches the role key, and then it holds at least that
  // key. An empty table therefore means that the client's own write is used as it came.
  const SetProperties& written = stamped.properties.empty() ? set : stamped;
  // Merged into a copy, so that a write over a limit leaves the stored properties as they were.
  // The keys merge() reports as changed are the only ones sent on, and if there are none, nobody
  // is told.
  Hashtable next = *target;
  std::vector<std::string> changed = next.merge(written.properties);
  if (next.size() > limit) {
    return fail(client, Operation::SetProperties, ErrorCode::LimitReached, "too many properties");
  }
  std::string problem =
      propertyProblem(written.properties, next, set.actor == 0, room.options.lobbyProperties);
  if (!problem.empty())
    return fail(client, Operation::SetProperties, ErrorCode::LimitReached, problem);
  if (changed.empty()) return;
  *target = std::move(next);
  PropertiesChanged update{set.actor, client.actor, {}};
  // The values come from the write and not from the merged table. A removed key is no longer in
  // that table, and the other members need its null to remove it as well.
  for (const auto& key : changed) update.properties.set(key, written.properties.get(key));
  scratch_.clear();
  encode(update, scratch_);
  for (auto& [actor, member] : room.members) {
    if (actor != client.actor) sendBytes(member.peer, Channel::Reliable, scratch_);
  }
  if (set.actor == 0) {
    const auto& listed = room.options.lobbyProperties;
    // Lobby lists carry just the keys in lobbyProperties, so writing any other room property does
    // not make a new list due.
    if (std::any_of(changed.begin(), changed.end(), [&](const std::string& k) {
          return std::find(listed.begin(), listed.end(), k) != listed.end();
        })) {
      roomListDirty_ = true;
    }
  }
}

// The new master must be a member at this moment. MasterChanged goes to everyone including the
// sender, unlike property and room state changes, which leave the sender out.
void RoomServer::onSetMaster(Client& client, Room& room, const SetMaster& set) {
  if (!isMaster(client, room))
    return refuse(client, Operation::SetMaster, "only the master client hands over");
  if (!room.members.contains(set.actor)) {
    return fail(client, Operation::SetMaster, ErrorCode::InvalidOperation, "no such player");
  }
  room.master = set.actor;
  scratch_.clear();
  encode(MasterChanged{set.actor}, scratch_);
  for (auto& [actor, member] : room.members) sendBytes(member.peer, Channel::Reliable, scratch_);
}

// Closing or hiding affects later joins and the lobby list, not the players already inside. The
// list is only marked dirty here and goes out at the next interval.
void RoomServer::onSetRoomState(Client& client, Room& room, const SetRoomState& set) {
  if (!isMaster(client, room))
    return refuse(client, Operation::SetRoomState, "only the master client opens or closes");
  room.options.isOpen = set.isOpen;
  room.options.isVisible = set.isVisible;
  roomListDirty_ = true;
  scratch_.clear();
  encode(RoomStateChanged{set.isOpen, set.isVisible}, scratch_);
  for (auto& [actor, member] : room.members) {
    if (actor != client.actor) sendBytes(member.peer, Channel::Reliable, scratch_);
  }
}

// Decides about a call in steps: name, master-only and room-wide lists, the room's rules, the
// traffic budget, then the buffer. The message is encoded only after the rules have run, because a
// correction sent by them uses scratch_ too.
void RoomServer::onCall(Client& client, Room& room, const ScannedCall& scanned) {
  ScannedCall call = scanned;
  std::string problem;
  // The call may carry an id in place of a name, and all checks below compare names, so the id has
  // to be resolved first. One that cannot be resolved counts as a malformed message and ends the
  // connection.
  call.method = client.methodsIn.resolve(call.methodId, call.method, problem);
  if (!problem.empty()) {
    drop(client, fmt::format("malformed message: CallMethod failed on methodId ({})", problem));
    return;
  }
  const auto& masterOnly = settings_.masterOnlyMethods;
  if (!isMaster(client, room) &&
      std::find(masterOnly.begin(), masterOnly.end(), call.method) != masterOnly.end()) {
    return refuse(client, Operation::CallMethod,
                  fmt::format("{} is for the master client only", call.method));
  }
  const auto& roomWide = settings_.roomWideMethods;
  // These two targets are the ones that reach the sender as well as all others, so a client cannot
  // direct a room-wide method at some players and leave the rest unaware.
  if (call.target != RpcTarget::AllViaServer && call.target != RpcTarget::AllBufferedViaServer &&
      std::find(roomWide.begin(), roomWide.end(), call.method) != roomWide.end()) {
    return refuse(client, Operation::CallMethod,
                  fmt::format("{} must go to the whole room through the server", call.method));
  }
  if (!ruledCall(client, room, call)) return;
  // When the rules have chosen the receivers, the call is not buffered: a replay would show it to
  // later joiners, whom the rules did not choose.
  bool buffered = !ruledReceivers_ && (call.target == RpcTarget::AllBuffered ||
                                       call.target == RpcTarget::OthersBuffered ||
                                       call.target == RpcTarget::AllBufferedViaServer);
  // The full name: what the buffer replays and what a receiver without an id gets.
  const std::int32_t time = serverTime();
  scratch_.clear();
  writeMethodCalled(scratch_, client.actor, time, call, 0, call.method);
  // Charged as if each member got a copy, whatever the target: 100 bytes in a room of 20 cost
  // 2000, even for a call to one player.
  if (!roomTrafficAllows(room, scratch_.size(), room.members.size())) {
    return refuse(client, Operation::CallMethod, "room traffic limit reached");
  }
  if (buffered && !mayBuffer(client, room, scratch_.size(), call.method)) {
    // The room plays on; only later joiners miss this call.
    buffered = false;
  }
  // The owner of the view decides when the entry is removed, in leaveRoom(). The sender is kept
  // beside it for the quota in mayBuffer() and so that allocateActor() does not give that number
  // to someone else.
  if (buffered) room.buffer.push({room.ownerOf(call.viewId), call.viewId, client.actor, scratch_});

  // Each receiver by the id its connection knows the method by.
  auto sendTo = [&](std::int32_t actor) {
    Client* to = clientAt(room, actor);
    if (to == nullptr) return;
    const MethodIdsOut::Use use = to->methodsOut.use(call.method);
    // Id 0 means there is none to use, so the bytes with the full name go out. Otherwise the call
    // is written into a second buffer, since scratch_ must stay intact for the next receivers.
    if (use.id == 0) return sendBytes(to->peer, Channel::Reliable, scratch_);
    callScratch_.clear();
    writeMethodCalled(callScratch_, client.actor, time, call, use.id,
                      use.define ? call.method : std::string_view());
    sendBytes(to->peer, Channel::Reliable, callScratch_);
  };
  auto sendToAllBut = [&](std::int32_t skip) {
    for (const auto& [actor, member] : room.members) {
      // A joiner still replaying the buffer gets a buffered call from it, in order.
      const bool replayed = buffered && actor != client.actor && room.replay.active(actor);
      if (actor != skip && !replayed) sendTo(actor);
    }
  };
  // Receivers named by the rules replace the call's own target altogether. The sender gets the
  // call too if it is among them.
  if (ruledReceivers_) {
    for (const std::int32_t actor : *ruledReceivers_) sendTo(actor);
    return;
  }
  switch (call.target) {
    // For the relay All and Others are the same, as the sender is left out of both. The ViaServer
    // targets below are the ones that send a call back to its sender.
    case RpcTarget::All:
    case RpcTarget::Others:
    case RpcTarget::AllBuffered:
    case RpcTarget::OthersBuffered:
      sendToAllBut(client.actor);
      break;
    case RpcTarget::AllViaServer:
    case RpcTarget::AllBufferedViaServer:
      sendToAllBut(0);
      break;
    case RpcTarget::MasterClient:
      if (room.master != client.actor) sendTo(room.master);
      break;
    case RpcTarget::Player:
      // A call to a player who already left reaches nobody.
      if (call.targetActor != client.actor) sendTo(call.targetActor);
      break;
  }
}

void RoomServer::onInstantiate(Client& client, Room& room, Instantiate& create) {
  // If viewsPerActor were 1000, actor 3 could use the ids 3001 to 3999; 3000 itself is refused by
  // the second test. Since numbers are unique in a room, two clients cannot pick the same id.
  if (create.viewId / viewsPerActor != client.actor || create.viewId % viewsPerActor == 0) {
    return refuse(client, Operation::Instantiate,
                  fmt::format("view id {} is not in the sender's range", create.viewId));
  }
  if (room.views.contains(create.viewId)) {
    return fail(client, Operation::Instantiate, ErrorCode::InvalidOperation, "view id in use");
  }
  // The sender already made its copy; a refusal takes it back so no client
  // keeps an object the others never see.
  if (create.roomObject && !isMaster(client, room)) {
    send(client, Destroyed{create.viewId});
    return refuse(client, Operation::Instantiate, "only the master client creates room objects");
  }
  std::int32_t owner = create.roomObject ? 0 : client.actor;
  const std::string templateName = create.templateName;  // moved into the message below
  scratch_.clear();
  encode(
      Instantiated{owner, client.actor, serverTime(), create.viewId, std::move(create.templateName),
                   create.position, create.rotation, create.group, std::move(create.data)},
      scratch_);
  // Comes after the encoding because mayBuffer() needs the size. Unlike a call, an object that
  // cannot be buffered is refused entirely, or later joiners would lack an object that the others
  // see.
  if (room.views.size() >= settings_.maxViewsPerRoom ||
      !mayBuffer(client, room, scratch_.size(), "an instantiation")) {
    send(client, Destroyed{create.viewId});
    return fail(client, Operation::Instantiate, ErrorCode::LimitReached, "too many objects");
  }
  room.views[create.viewId] = owner;
  if (room.rules) room.rules->onInstantiated({client.actor, create.viewId, owner, templateName});
  room.buffer.push({owner, create.viewId, client.actor, scratch_});
  // The first number leaves the sender out. The second marks the message as buffered, so a joiner
  // whose replay is still running gets it from the buffer and not a second time from here.
  sendToRoom(room, client.actor, Channel::Reliable, client.actor);
}

void RoomServer::onDestroy(Client& client, Room& room, const Destroy& destroy) {
  auto it = room.views.find(destroy.viewId);
  if (it == room.views.end()) return;  // already gone: destroys race with leaves
  // The owner may destroy its view and the master any view. For a room object, owned by 0, only
  // the master passes.
  if (it->second != client.actor && !isMaster(client, room)) {
    return refuse(client, Operation::Destroy,
                  fmt::format("view {} belongs to someone else", destroy.viewId));
  }
  room.views.erase(it);
  if (room.rules) room.rules->onDestroyed(destroy.viewId);
  room.streams.forget(destroy.viewId);
  // Removes the instantiation and all buffered calls on the view, as otherwise a later joiner
  // would be given an object that no longer exists.
  room.buffer.eraseIf([&](const Room::Buffered& b) { return b.viewId == destroy.viewId; });
  scratch_.clear();
  encode(Destroyed{destroy.viewId}, scratch_);
  for (auto& [actor, member] : room.members) {
    if (actor != client.actor) sendBytes(member.peer, Channel::Reliable, scratch_);
  }
}

// Passes a view's update to the other members. A player streams the views it owns and the master
// those of the room. The rules run before scratch_ is filled, because a correction would overwrite
// it, and scratch_ then holds the full update for all readers in the loop.
void RoomServer::onStream(Client& client, Room& room, const ScannedStream& stream) {
  std::int32_t owner = room.ownerOf(stream.viewId);
  bool allowed = owner == client.actor || (owner == 0 && isMaster(client, room));
  if (owner != 0 && owner != client.actor && !room.views.contains(stream.viewId)) allowed = false;
  if (!allowed) {
    // Streams are frequent: count and log, but do not answer each one.
    countRefusal("stream: not its owner");
    logRefusal(client, fmt::format("Refused stream for view {} from actor {}: not its owner",
                                   stream.viewId, client.actor));
    return;
  }
  if (!ruledStream(client, room, stream)) return;
  const std::span<const std::uint8_t> packed = packedStreamBytes(stream.values);
  // The serial given here is sent with the update. sendStream() uses it to find, in the same
  // history, the version a reader has confirmed.
  const std::uint32_t serial = room.streams.record(stream.viewId, packed);
  scratch_.clear();
  writeStreamData(scratch_, serverTime(), stream, serial);
  if (!roomTrafficAllows(room, scratch_.size(), room.members.size() - 1)) {
    ++counters_.streamsDropped;
    return;
  }
  // Far readers get every third update of the view.
  const bool farTurn = serial % 3 == 1;
  for (auto& [actor, member] : room.members) {
    if (actor == client.actor) continue;
    // The updates with serials 1, 4 and 7 go to everyone, while 2, 3, 5 and 6 skip far readers.
    // Without room rules nobody counts as far.
    if (room.rules && !farTurn && room.rules->isFar(owner, actor)) continue;
    sendStream(member.peer, room, stream, serial, packed);
  }
}

// Sends one reader either the difference from an update it has acknowledged or the full update. It
// relies on scratch_ still holding the full one from onStream(), so the delta is built in buffers
// of its own.
void RoomServer::sendStream(PeerId peer, const Room& room, const ScannedStream& stream,
                            std::uint32_t serial, std::span<const std::uint8_t> packed) {
  const StreamAcks::Sent sent{stream.viewId, serial};
  // Deltas ride in batches only: a reader acknowledges batches.
  const std::optional<std::uint32_t> acked = settings_.streamTick > 0.0 && !packed.empty()
                                                 ? batcher_.acks().acked(peer, stream.viewId)
                                                 : std::nullopt;
  // With serial 12 and 9 acknowledged the distance is 3. An acknowledged serial equal to or ahead
  // of this one gives 0 or, as the subtraction is unsigned, a huge number, and the full update is
  // sent. The distance is written as one byte, so maxStreamDeltaBase must not be above 255.
  if (acked && serial - *acked >= 1 && serial - *acked <= maxStreamDeltaBase) {
    const std::span<const std::uint8_t> base = room.streams.find(stream.viewId, *acked);
    deltaBlob_.clear();
    // If the history no longer has the base, or no delta could be written, control falls through
    // to the full update, which needs no base.
    if (!base.empty() && writeStreamDelta(base, packed, deltaBlob_)) {
      deltaValues_.clear();
      writePackedStreamValues(deltaBlob_, deltaValues_);
      deltaScratch_.clear();
      writeStreamData(deltaScratch_, serverTime(), ScannedStream{stream.viewId, deltaValues_},
                      serial, static_cast<std::uint8_t>(serial - *acked));
      return sendBytes(peer, Channel::Unreliable, deltaScratch_, sent);
    }
  }
  sendBytes(peer, Channel::Unreliable, scratch_, sent);
}

// ---- room rules ------------------------------------------------------------------

// Each refusal is one fixed line naming the rule; the sender is not answered,
// as a forged hit or pose deserves no reply.
void RoomServer::refusedByRules(Client& client, std::string_view what, const std::string& rule) {
  countRefusal(fmt::format("rules: {}", rule));
  logRefusal(client,
             fmt::format("Room rules refused {} from actor {}: {}", what, client.actor, rule));
}

// Puts a call before the room's rules, if it has any. The verdict comes back in two ways: the
// result says whether to relay, and ruledReceivers_ holds the receivers if the rules chose them,
// which onCall() reads afterwards.
bool RoomServer::ruledCall(Client& client, Room& room, const ScannedCall& call) {
  // Cleared even when the room has no rules. The member outlives the call, and onCall() would
  // otherwise send this one to the receivers picked for an earlier call, perhaps in another room.
  ruledReceivers_.reset();
  if (!room.rules) return true;
  RuledCall ruled{client.actor,           serverTime(), call.viewId, room.ownerOf(call.viewId),
                  isMaster(client, room), call.method,  call.target, {}};
  // Decoding costs time, so it is done only for methods whose arguments the rules want to see. For
  // the others args stays empty.
  if (room.rules->readsCall(call.method)) {
    ruled.args = RelayedValues(call.args);
    if (!ruled.args.valid()) {
      refusedByRules(client, call.method, "arguments do not decode");
      return false;
    }
  }
  RuleVerdict verdict = room.rules->onCall(ruled);
  if (!verdict.accepted) {
    refusedByRules(client, call.method, verdict.rule);
    if (verdict.correction) sendCorrection(room, *verdict.correction);
  }
  if (verdict.accepted) ruledReceivers_ = std::move(verdict.receivers);
  return verdict.accepted;
}

// The counterpart of ruledCall() for stream updates. A verdict can accept, refuse or refuse with a
// correction, but it does not choose receivers; far readers are thinned out in onStream().
bool RoomServer::ruledStream(Client& client, Room& room, const ScannedStream& stream) {
  if (!room.rules) return true;
  RuledStream ruled{client.actor,           serverTime(),
                    stream.viewId,          room.ownerOf(stream.viewId),
                    isMaster(client, room), {}};
  if (room.rules->readsStreams()) {
    ruled.values = RelayedValues(stream.values);
    if (!ruled.values.valid()) {
      refusedByRules(client, "a stream update", "values do not decode");
      return false;
    }
  }
  RuleVerdict verdict = room.rules->onStream(ruled);
  if (!verdict.accepted) {
    refusedByRules(client, "a stream update", verdict.rule);
    if (verdict.correction) sendCorrection(room, *verdict.correction);
  }
  return verdict.accepted;
}

// Sends a call in the server's name, actor 0, to all members including the one that was refused,
// so that everybody ends up with the same state. It overwrites scratch_, so the rules have to run
// before a message is encoded there.
void RoomServer::sendCorrection(Room& room, const RuledCorrection& correction) {
  scratch_.clear();
  encode(MethodCalled{0, serverTime(), correction.viewId, correction.method, correction.args},
         scratch_);
  sendToRoom(room, 0, Channel::Reliable);
}

// Runs before onSetProperties() merges anything, so a refused write changes nothing. The client
// gets no answer, as with the other rule refusals.
bool RoomServer::ruledProperties(Client& client, Room& room, const SetProperties& set) {
  if (!room.rules) return true;
  RuleVerdict verdict = room.rules->onProperties({client.actor, set.actor, &set.properties});
  if (!verdict.accepted) refusedByRules(client, "a property write", verdict.rule);
  return verdict.accepted;
}

// Events are relayed unread, and their code alone decides who may raise them. Kick codes are for
// the master whether or not they are in masterOnlyEvents, and go to onKick() instead of being
// relayed. A list of target actors takes precedence over the receivers setting.
void RoomServer::onEvent(Client& client, Room& room, const ScannedEvent& event) {
  const auto& masterOnly = settings_.masterOnlyEvents;
  const auto& kicks = settings_.kickEvents;
  const bool kick = std::find(kicks.begin(), kicks.end(), event.code) != kicks.end();
  if (!isMaster(client, room) &&
      (kick || std::find(masterOnly.begin(), masterOnly.end(), event.code) != masterOnly.end())) {
    return refuse(client, Operation::RaiseEvent,
                  fmt::format("event {} is for the master client only", event.code));
  }
  if (kick) return onKick(client, room, event);
  scratch_.clear();
  writeEventRaised(scratch_, client.actor, event);
  if (!roomTrafficAllows(room, scratch_.size(), room.members.size())) {
    return refuse(client, Operation::RaiseEvent, "room traffic limit reached");
  }
  auto sendTo = [&](std::int32_t actor) {
    auto it = room.members.find(actor);
    if (it != room.members.end()) sendBytes(it->second.peer, Channel::Reliable, scratch_);
  };
  if (event.targetCount > 0) {
    // Each listed player once, in actor order.
    std::array<std::int32_t, 255> targets{};
    // The array holds 255 numbers, so targetCount must not be larger. A list of 5, 2, 5 becomes 2,
    // 5 after sorting and unique(), and sendTo() passes over numbers that are not in the room.
    std::memcpy(targets.data(), event.targetActors.data(),
                event.targetCount * sizeof(std::int32_t));
    auto last = targets.begin() + static_cast<std::ptrdiff_t>(event.targetCount);
    std::sort(targets.begin(), last);
    last = std::unique(targets.begin(), last);
    for (auto it = targets.begin(); it != last; ++it) sendTo(*it);
    return;
  }
  switch (event.receivers) {
    case EventReceivers::Others:
      sendToRoom(room, client.actor, Channel::Reliable);
      break;
    case EventReceivers::All:
      sendToRoom(room, 0, Channel::Reliable);
      break;
    case EventReceivers::MasterClient:
      // Unlike a call for the master client, the event comes back to the sender if that is the
      // master itself.
      sendTo(room.master);
      break;
  }
}

// The kicked player hears of it from the server itself, so a client never
// takes a kick from another client's word; it is out before it can answer.
void RoomServer::onKick(Client& client, Room& room, const ScannedEvent& event) {
  if (event.targetCount == 0) {
    return refuse(client, Operation::RaiseEvent,
                  fmt::format("event {} is a kick and names no player", event.code));
  }
  // Sorted and cleared of duplicates, so that a player named twice is not handled twice.
  std::vector<std::int32_t> targets(event.targetCount);
  std::memcpy(targets.data(), event.targetActors.data(), event.targetCount * sizeof(std::int32_t));
  std::sort(targets.begin(), targets.end());
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
  for (std::int32_t actor : targets) {
    // Passing over the sender also keeps the room alive. leaveRoom() erases a room once it is
    // empty, and with the master still inside, room stays valid for the remaining targets.
    if (actor == client.actor) {
      refuse(client, Operation::RaiseEvent, "the master client may not kick itself");
      continue;
    }
    Client* target = clientAt(room, actor);
    if (target == nullptr) continue;  // gone already: nobody to tell
    // Encoded again for each target because leaveRoom() below writes over scratch_. The event is
    // sent while the target is still a member, and LeftRoom follows once it is out.
    scratch_.clear();
    writeEventRaised(scratch_, 0, event);
    sendBytes(target->peer, Channel::Reliable, scratch_);
    room.kicked.add(KickList::identityOf(target->userId, target->nickname));
    Log::info("Actor {} ({:?}) kicked from room {:?} by the master client, actor {} ({:?})", actor,
              target->nickname, room.name, client.actor, client.nickname);
    leaveRoom(*target);
    send(*target, LeftRoom{});
  }
}

// Compares the same identity, from user id and nickname, that onKick() added. The list belongs to
// the room and is gone when the room closes, so a new room of the same name starts without it.
std::string RoomServer::kickedProblem(const Client& client, const Room& room) const {
  if (!room.kicked.contains(KickList::identityOf(client.userId, client.nickname))) return {};
  return "kicked from this room";
}

// Sends lists on two grounds. When something changed and the interval has passed, or force is set,
// all clients in the lobby get one; otherwise only those who just joined and had none within the
// interval. Changes in between stay marked dirty and go out together.
void RoomServer::sendRoomLists(bool force) {
  double now = clock_.now();
  // Another relay's change to the shared directory counts as ours.
  const bool othersChanged = settings_.directory->revision() != seenRevision_;
  bool everyone = force || ((roomListDirty_ || othersChanged) &&
                            now - lastRoomList_ >= settings_.roomListInterval);
  if (everyone) {
    roomListDirty_ = false;
    lastRoomList_ = now;
    publishRooms();
  }
  // sendRoomList() fills this as it goes, so clients of the same app version share one encoded
  // list for the round.
  std::map<std::string, std::vector<std::uint8_t>> listByVersion;
  for (auto& [peer, client] : clients_) {
    if (!client->inLobby) continue;
    // A client that joins the lobby again and again gets one list per interval.
    bool due = client->roomListDue && now - client->lastRoomList >= settings_.roomListInterval;
    if (everyone || due) sendRoomList(*client, listByVersion);
  }
}

// Limits on what one connection, client or room may cost.

void RoomServer::admit(PeerId peer) {
  const ServerLimits& limits = settings_.limits;
  const auto pending = static_cast<std::size_t>(std::count_if(
      clients_.begin(), clients_.end(), [](const auto& entry) { return !entry.second->greeted; }));
  double now = clock_.now();
  if (pending >= limits.maxPendingHellos) {
    countRefusal("connect: too many pending handshakes");
    admissionLog_.write(now, limits.refusalLinesPerWindow, limits.refusalLogWindow,
                        "new connections",
                        fmt::format("Refused connection of peer {}: {} clients have not said "
                                    "hello yet",
                                    peer, pending));
    transport_.disconnect(peer, "too many pending handshakes");
    return;
  }
  auto client = std::make_unique<Client>();
  client->peer = peer;
  client->connectedAt = now;
  client->tokens = settings_.messageBurst;
  client->lastRefill = now;
  client->bytes = TokenBucket(limits.bytesPerSecond, limits.byteBurst, now);
  client->lobbyJoins = TokenBucket(limits.lobbyJoinsPerSecond, limits.lobbyJoinBurst, now);
  client->lastActive = now;
  clients_[peer] = std::move(client);
}

// Members of a room are exempt, however long they are silent. Clients that have not greeted are
// left to the hello timeout. As in service(), the peers are collected first because drop() erases
// from clients_.
void RoomServer::dropIdleClients() {
  double now = clock_.now();
  std::vector<PeerId> idle;
  for (auto& [peer, client] : clients_) {
    if (client->greeted && client->room == nullptr &&
        now - client->lastActive > settings_.limits.idleTimeout) {
      idle.push_back(peer);
    }
  }
  for (PeerId peer : idle) {
    drop(*clients_[peer],
         fmt::format("idle for {} s outside a room", settings_.limits.idleTimeout));
  }
}

void RoomServer::dropSlowReaders() {
  if (slowReaders_.empty()) return;
  std::vector<PeerId> slow;
  // The list is taken over before the loop because a drop tells the room's other members, which
  // can push more slow peers to slowReaders_ in the meantime. Those wait for the next call.
  slow.swap(slowReaders_);
  for (PeerId peer : slow) {
    auto it = clients_.find(peer);
    if (it == clients_.end()) continue;
    drop(*it->second, fmt::format("too slow: {} bytes waiting to be read (limit {})",
                                  transport_.queuedBytes(peer), settings_.limits.maxQueuedBytes));
  }
}

// On false the client has already been dropped and erased, so the caller must return without
// touching it. The same holds for withinLobbyJoinRate().
bool RoomServer::withinByteRate(Client& client, std::size_t bytes) {
  if (client.bytes.take(polledAt_, static_cast<double>(bytes))) return true;
  drop(client,
       fmt::format("byte rate exceeded (limit {} bytes/s)", settings_.limits.bytesPerSecond));
  return false;
}

bool RoomServer::withinLobbyJoinRate(Client& client) {
  if (client.lobbyJoins.take(clock_.now())) return true;
  drop(client,
       fmt::format("lobby join rate exceeded (limit {}/s)", settings_.limits.lobbyJoinsPerSecond));
  return false;
}

// Returns the first limit the change would break, or an empty text. Single values are measured on
// the change, while totals are measured on the table as it would be afterwards. Room tables are
// also measured for the part that goes into lobby lists.
std::string RoomServer::propertyProblem(const Hashtable& changes, const Hashtable& next, bool room,
                                        const std::vector<std::string>& lobbyKeys) const {
  const ServerLimits& limits = settings_.limits;
  for (const auto& [key, value] : changes) {
    std::string problem = keyProblem(key, limits.maxKeyBytes);
    if (!problem.empty()) return problem;
    const std::size_t bytes = encodedBytes(key, value);
    if (bytes > limits.maxPropertyBytes) {
      return fmt::format("property {:?} of {} bytes (limit {})", key, bytes,
                         limits.maxPropertyBytes);
    }
  }
  const std::size_t total = encodedBytes(next);
  const std::size_t limit = room ? limits.maxRoomPropertyBytes : limits.maxPlayerPropertyBytes;
  if (total > limit) return fmt::format("properties of {} bytes (limit {})", total, limit);
  if (!room) return {};
  std::size_t listed = 0;
  for (const auto& key : lobbyKeys) {
    std::string problem = keyProblem(key, limits.maxKeyBytes);
    if (!problem.empty()) return problem;
    // A listed key the room has not set costs nothing now. It counts as soon as a write sets it,
    // because the check runs again for each room property write.
    if (const Value* value = next.find(key)) listed += encodedBytes(key, *value);
  }
  if (listed > limits.maxLobbyPropertyBytes) {
    return fmt::format("lobby properties of {} bytes (limit {})", listed,
                       limits.maxLobbyPropertyBytes);
  }
  return {};
}

// Charges a message for all its copies, as the cost lies in what is sent: 200 bytes to 10
// receivers take 2000 from the room's bucket. With 0 copies, a stream in a room of one, nothing is
// taken.
bool RoomServer::roomTrafficAllows(Room& room, std::size_t bytes, std::size_t copies) {
  return room.traffic.take(polledAt_, static_cast<double>(bytes * copies));
}

// Checks the number of entries, the room's bytes and the sender's own share, so that one member
// cannot use up the buffer alone. It only counts and logs; the caller decides what follows, and
// onCall() still relays the call while onInstantiate() refuses the object.
bool RoomServer::mayBuffer(Client& client, Room& room, std::size_t bytes, std::string_view what) {
  const ServerLimits& limits = settings_.limits;
  if (room.buffer.fits(client.actor, bytes, settings_.maxBufferedPerRoom,
                       limits.maxBufferedBytesPerRoom, limits.maxBufferedBytesPerSender)) {
    return true;
  }
  countRefusal("call method: room buffer full");
  logRefusal(client,
             fmt::format("Buffer of room {:?} is full: {} from actor {} not buffered "
                         "({} entries, {} bytes)",
                         room.name, what, client.actor, room.buffer.size(), room.buffer.bytes()));
  return false;
}

// Counting up keeps numbers fresh; once the limit is reached the lowest number
// that nothing in the room still refers to is reused.
std::int32_t RoomServer::allocateActor(Room& room) {
  const std::int32_t limit =
      std::clamp(settings_.limits.maxActorNumber, firstActorNumber, maxActorNumber);
  // The usual way out. The search below is reached only when the counter has passed the limit,
  // which one player returning under a very high number can also bring about.
  if (room.nextActor <= limit) return room.nextActor++;
  std::set<std::int32_t> used;
  for (const auto& [actor, member] : room.members) used.insert(actor);
  // Besides the members, this includes owners of remaining views and senders of buffered messages.
  // If 4 has left but a call of its is still buffered, 4 is passed over, or the new player would
  // be taken for the sender of that call.
  std::set<std::int32_t> referred = used;
  for (const auto& [view, owner] : room.views) referred.insert(owner);
  for (const auto& entry : room.buffer) referred.insert(entry.sender);
  for (std::int32_t actor = firstActorNumber; actor <= limit; ++actor) {
    if (!referred.contains(actor)) return actor;
  }
  // Everything is referred to: fall back to a number no member holds.
  for (std::int32_t actor = firstActorNumber; actor <= limit; ++actor) {
    if (!used.contains(actor)) return actor;
  }
  return limit;
}

// Sends one client its room list and the lobby counts. lists lives for one round of
// sendRoomLists(): the first receiver finds it empty and publishes this relay's rooms and reads
// the counts for everyone, and the first of each app version encodes that version's list.
void RoomServer::sendRoomList(Client& client,
                              std::map<std::string, std::vector<std::uint8_t>>& lists) {
  client.lastRoomList = clock_.now();
  client.roomListDue = false;
  if (lists.empty()) {
    publishRooms();
    listedStats_ = settings_.directory->presence();
  }
  auto [it, inserted] = lists.try_emplace(client.appVersion);
  if (inserted) {
    // Rooms past what fits in one message are left out rather than the list lost.
    const std::size_t budget = settings_.limits.maxSentMessageBytes - 16;
    // A room's share is the size of a list holding it alone minus that of an empty list. If the
    // empty list took 3 bytes and the single one 45, the room would add 42. Adding these up avoids
    // encoding the growing list again for each room.
    const std::size_t empty = encode(RoomList{}).size();
    std::size_t size = empty;
    RoomList list;
    for (RoomSummary& summary : settings_.directory->rooms(client.appVersion)) {
      if (list.rooms.size() >= maxRoomsListed) break;
      RoomList one;
      one.rooms.push_back(summary);
      const std::size_t bytes = encode(one).size() - empty;
      if (size + bytes > budget) break;
      size += bytes;
      list.rooms.push_back(std::move(summary));
    }
    encode(list, it->second);
  }
  sendBytes(client.peer, Channel::Reliable, it->second);
  send(client, listedStats_);
}

// A wrong password ends the connection after the answer is sent, so client is gone by the return.
// Success lifts the block in handle() and keeps the role, which onSetProperties() writes in place
// of whatever role the client claims.
void RoomServer::onStaffLogin(Client& client, const StaffLogin& login) {
  const StaffCheck& staff = settings_.staff;
  if (!staff.reserved || !staff.login || !staff.reserved(client.nickname)) {
    send(client, LoginResult{false, {}, "not a reserved name"});
    return;
  }
  const std::optional<std::string> role = staff.login(client.nickname, login.password);
  if (!role) {
    countRefusal("staff login: wrong password");
    Log::warning("Refused staff login of {:?}: wrong password", client.nickname);
    send(client, LoginResult{false, {}, "wrong password"});
    // One try per connection: guessing costs a new handshake each time.
    drop(client, "wrong staff password");
    return;
  }
  client.staffPending = false;
  client.staffRole = *role;
  Log::info("Client {} ({:?}) logged in as staff", client.peer, client.nickname);
  send(client, LoginResult{true, *role, {}});
}

// Forwarded chat is picked up on each pass, so it arrives without delay. The list of online users
// is larger and changes less, so it is published only once per roomListInterval.
void RoomServer::shareWithOtherRelays(double now) {
  RoomDirectory& directory = *settings_.directory;
  directory.service();
  for (const Message& line : directory.takeForwardedChat()) social_->deliverForwarded(line);
  if (now - usersPublishedAt_ < settings_.roomListInterval) return;
  usersPublishedAt_ = now;
  directory.publishUsers(social_->onlineUsers());
}

// Describes the client as tickets do, with the room left empty. ticketAdmits() fills in the room
// before it compares.
JoinTicket RoomServer::joinerOf(const Client& client) const {
  return JoinTicket{settings_.relayId, client.appVersion, {}, client.nickname, client.userId};
}

// True means the client has its answer, a failure or a redirect, and the caller must stop. False
// means the directory had nothing better, and the caller goes on with its own rooms.
bool RoomServer::sentElsewhere(Client& client, const JoinElsewhere& elsewhere,
                               Operation operation) {
  if (elsewhere.code != ErrorCode::None) {
    fail(client, operation, elsewhere.code, elsewhere.problem);
    return true;
  }
  if (!elsewhere.redirect) return false;
  Log::info("Client {} ({:?}) sent to the relay at {} for {}", client.peer, client.nickname,
            elsewhere.redirect->address,
            elsewhere.redirect->room.empty() ? std::string("a new room")
                                             : fmt::format("room {:?}", elsewhere.redirect->room));
  send(client, *elsewhere.redirect);
  return true;
}

// The expected ticket is built from what this connection said in its hello and from the room it
// asks for, so a ticket issued for another player, version or room does not match. A random join
// expects an empty room name. On false the failure has already been sent.
bool RoomServer::ticketAdmits(Client& client, const std::string& ticket, const std::string& room,
                              Operation operation) {
  JoinTicket expected = joinerOf(client);
  expected.room = room;
  if (settings_.directory->redeemTicket(ticket, expected)) return true;
  countRefusal("join room: join ticket");
  Log::warning("Refused join of room {:?} by {:?}: join ticket not valid here", room,
               client.nickname);
  fail(client, operation, ErrorCode::NotAllowed, "join ticket not valid here");
  return false;
}

// Hands the directory a full new picture of this relay's visible rooms, with only the properties
// the room lists for the lobby. Hidden rooms are missing from the list but still count in
// countLobby().
void RoomServer::publishRooms() {
  std::vector<DirectoryRoom> listed;
  for (auto& [key, room] : rooms_) {
    if (!room->options.isVisible) continue;
    RoomSummary summary{room->name,
                        static_cast<std::uint8_t>(std::min<std::size_t>(room->members.size(), 255)),
                        room->options.maxPlayers,
                        room->options.isOpen,
                        !room->options.password.empty(),
                        {}};
    for (const auto& listedKey : room->options.lobbyProperties) {
      if (const Value* v = room->properties.find(listedKey)) summary.properties.set(listedKey, *v);
    }
    listed.push_back({room->appVersion, std::move(summary)});
  }
  settings_.directory->publish(settings_.relayId, std::move(listed), countLobby());
  // Read after publishing, so that the relay's own change is not taken for another relay's in
  // sendRoomLists(), which would make a new list due at every interval.
  seenRevision_ = settings_.directory->revision();
}

// Counts clients that have said hello. A player who is neither in a room nor in the lobby shows up
// in the total alone, so the two partial counts need not add up to it.
LobbyStats RoomServer::countLobby() const {
  LobbyStats stats;
  stats.rooms = static_cast<std::int32_t>(rooms_.size());
  for (const auto& [peer, client] : clients_) {
    if (!client->greeted) continue;
    ++stats.players;
    if (!client->roomKey.empty()) ++stats.playersInRooms;
    if (client->inLobby) ++stats.playersInLobby;
  }
  return stats;
}

}  // namespace zorn::net
