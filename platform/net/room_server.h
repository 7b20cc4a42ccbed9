#pragma once

#include "platform/engine/clock.h"
#include "platform/net/protocol.h"
#include "platform/net/refusal_log.h"
#include "platform/net/relay_scan.h"
#include "platform/net/room_directory.h"
#include "platform/net/room_redirect.h"
#include "platform/net/room_rules.h"
#include "platform/net/server_limits.h"
#include "platform/net/social_service.h"
#include "platform/net/staff_check.h"
#include "platform/net/stream_batcher.h"
#include "platform/net/text_rules.h"
#include "platform/net/transport.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zorn::net {

// Limits and policy of one relay server.
struct ServerSettings {
  std::string region = "local";
  std::size_t maxMessageBytes = 16 * 1024;  // [Units: bytes] larger messages drop the client
  std::size_t maxRoomProperties = 64;       // custom properties per room
  std::size_t maxPlayerProperties = 64;     // custom properties per player
  std::size_t maxBufferedPerRoom =
      8192;  // buffered calls and instantiations per room; calls past it go out unbuffered
  std::size_t maxViewsPerRoom = 4096;
  std::size_t maxRooms = 4096;
  std::uint8_t maxPlayersPerRoom = 32;  // [Limit: >= 1] also the default room size
  double messagesPerSecond =
      1000.0;  // [Units: 1/s] sustained rate per client (a master with 16 bots sends ~400)
  double messageBurst = 1000.0;   // [Units: messages] rate bucket size
  double roomListInterval = 1.0;  // [Units: s] least time between room list updates
  double helloTimeout = 10.0;     // [Units: s] a client that never says hello is dropped
  std::int64_t serverTimeOrigin =
      0;  // [Units: ms] added to the clock; lets tests start near the wrap
  std::vector<std::uint8_t> masterOnlyEvents = {
      101};  // event codes only the master client may raise
  // Event codes that, from the master client, are a kick: the server hands
  // the event to the named players in its own name, takes them out of the
  // room and refuses them back into it while it lasts. Only the master may
  // raise them, listed in masterOnlyEvents or not.
  std::vector<std::uint8_t> kickEvents = {101};
  std::vector<std::string> masterOnlyMethods;  // remote calls only the master client may send
  // Room custom properties only the master client may write (the room's
  // creator sets them all at creation); a write of one by anyone else is
  // refused whole.
  std::vector<std::string> masterOnlyRoomKeys;
  // Remote calls that must reach the whole room through the server (every
  // client, the sender included, in one order); sent to fewer they would
  // leave copies of the same object disagreeing.
  std::vector<std::string> roomWideMethods;
  // [Units: s] [Limit: >= 0] stream updates wait for the next tick and go to
  // each client as one datagram (0: each update at once). Each update waits
  // up to a tick: at 50 ms the honest stream p99 met the 50 ms latency budget.
  double streamTick = 0.02;
  ServerLimits limits;
  // [Units: UTF-8 characters] [Limit: 1..64] longer nicknames are refused at the hello.
  std::size_t maxNicknameCharacters = net::maxNicknameCharacters;
  // The room list and presence, shared with other relays when several use
  // one; none: an in-process directory of this relay alone.
  std::shared_ptr<RoomDirectory> directory;
  // This relay's name in the directory.
  std::string relayId = "relay";
  // Reserved staff names, their logins and the role a room shows.
  StaffCheck staff;
  // The rules each new room carries (the game's match rules); none when unset.
  RoomRulesFactory roomRules;
  // Chat text and rate limits of the social services.
  ChatLimits chat;
};

struct ServerCounters {
  std::uint64_t messagesReceived = 0;
  std::uint64_t bytesReceived = 0;
  std::uint64_t messagesRelayed = 0;  // messages sent to clients
  std::uint64_t bytesSent = 0;
  std::uint64_t refused = 0;  // requests refused by a rule
  // The same refusals by the rule that refused them: the operation's name
  // ("call method") or, for the rules with a line of their own, "join room:
  // wrong password", "stream: not its owner", "call method: room buffer full".
  std::map<std::string, std::uint64_t, std::less<>> refusedByRule;
  std::uint64_t clientsDropped = 0;  // clients disconnected for a fault
  std::uint64_t streamsDropped = 0;  // not sent: a reader or a room over its limit
};

// The relay: rooms, players, properties, buffered calls, lobby room lists.
// Runs on any ServerTransport; call service() as often as you like (each
// call drains the transport once). Single-threaded.
class RoomServer {
 public:
  RoomServer(ServerTransport& transport, const engine::Clock& clock, ServerSettings settings = {});
  ~RoomServer();
  RoomServer(const RoomServer&) = delete;
  RoomServer& operator=(const RoomServer&) = delete;

  void service();

  // Milliseconds of the server clock, wrapping as an int32.
  std::int32_t serverTime() const;
  const ServerCounters& counters() const { return counters_; }
  const ServerSettings& settings() const { return settings_; }
  // New settings apply from the next message on (a reloaded config); rooms
  // keep the size they were made with.
  // A change without a directory keeps the one in use.
  void setSettings(ServerSettings settings) {
    if (!settings.directory) settings.directory = settings_.directory;
    settings_ = std::move(settings);
    social_->setLimits(settings_.chat);
  }
  std::size_t clientCount() const { return clients_.size(); }
  const SocialService& social() const { return *social_; }
  std::size_t roomCount() const { return rooms_.size(); }
  // Buffered entries held for later joiners of a room; 0 for an unknown room.
  std::size_t bufferedCount(const std::string& appVersion, const std::string& room) const;
  // Bytes of those entries.
  std::size_t bufferedBytes(const std::string& appVersion, const std::string& room) const;

  struct Client;
  struct Room;

 private:
  void onReceived(PeerId peer, Channel channel, std::vector<std::uint8_t>& data);
  void handle(Client& client, Message& message);
  void drop(Client& client, const std::string& reason);
  void removeClient(PeerId peer);

  void send(const Client& client, const Message& message, Channel channel = Channel::Reliable);
  // sent: the view and serial of a stream update, for the reader's acknowledgement.
  void sendBytes(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes,
                 StreamAcks::Sent sent = {});
  // Hands bytes to the transport unless the peer is over its queue limit.
  void deliver(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes);
  void flushStreamsWhenDue();
  void fail(const Client& client, Operation operation, ErrorCode code, std::string message);

  void onHello(Client& client, const Hello& hello);
  void onCreate(Client& client, const RoomOptions& options, Operation operation,
                std::int32_t formerActor = 0);
  void onJoin(Client& client, const JoinRoom& join);
  void onJoinRandom(Client& client, const JoinRandom& join);
  // Joins served by another relay of a shared directory: true when the
  // client was told where to go, or why not.
  bool sentElsewhere(Client& client, const JoinElsewhere& elsewhere, Operation operation);
  // False (refused, told) when the shown ticket does not admit the client here.
  bool ticketAdmits(Client& client, const std::string& ticket, const std::string& room,
                    Operation operation);
  JoinTicket joinerOf(const Client& client) const;
  // The directory's news on this loop: forwarded chat, and who is online here.
  void shareWithOtherRelays(double now);
  void onSetProperties(Client& client, Room& room, const SetProperties& set);
  void onSetMaster(Client& client, Room& room, const SetMaster& set);
  void onSetRoomState(Client& client, Room& room, const SetRoomState& set);
  bool relayScanned(Client& client, Channel channel, std::span<const std::uint8_t> data);
  void onRelayed(Client& client, Room& room, const Message& message);
  void onCall(Client& client, Room& room, const ScannedCall& scanned);
  void onInstantiate(Client& client, Room& room, Instantiate& create);
  void onDestroy(Client& client, Room& room, const Destroy& destroy);
  void onStream(Client& client, Room& room, const ScannedStream& stream);
  // scratch_ holds the whole update; a reader that acknowledged a recent one gets a delta.
  void sendStream(PeerId peer, const Room& room, const ScannedStream& stream, std::uint32_t serial,
                  std::span<const std::uint8_t> packed);
  void onEvent(Client& client, Room& room, const ScannedEvent& event);
  // The master's kick of the event's players; false when it is refused.
  void onKick(Client& client, Room& room, const ScannedEvent& event);
  // Why the client may not enter the room; empty: it may.
  std::string kickedProblem(const Client& client, const Room& room) const;
  // Sends scratch_ to every member but skip (0: to all). `bufferedFrom`: the
  // sender of a buffered message (0: not buffered), which joiners still
  // replaying the buffer get from there.
  void sendToRoom(Room& room, std::int32_t skip, Channel channel, std::int32_t bufferedFrom = 0);
  // The next slice of the buffer to each joiner that still needs it.
  void pumpReplay(Room& room);

  // formerActor: the number a returning player asks back (0: a new one).
  void enterRoom(Client& client, Room& room, std::int32_t formerActor = 0);
  // Why a returning player may not have its former number back; empty: it may.
  std::string formerActorProblem(const Room& room, std::int32_t actor) const;
  void leaveRoom(Client& client);
  void sendRoomLists(bool force);
  Room* findRoom(const std::string& appVersion, const std::string& name);
  Room* roomOf(const Client& client);
  Client* clientAt(Room& room, std::int32_t actor);
  bool isMaster(const Client& client, const Room& room) const;
  void refuse(Client& client, Operation operation, const std::string& what);
  void countRefusal(std::string_view rule);
  void logRefusal(Client& client, const std::string& line);

  // Limits of server_limits.h, each a small check (room_server_limits.cpp).
  void admit(PeerId peer);
  void dropIdleClients();
  void dropSlowReaders();
  bool withinByteRate(Client& client, std::size_t bytes);
  bool withinLobbyJoinRate(Client& client);
  std::string propertyProblem(const Hashtable& changes, const Hashtable& next, bool room,
                              const std::vector<std::string>& lobbyKeys) const;
  bool roomTrafficAllows(Room& room, std::size_t bytes, std::size_t copies);
  bool mayBuffer(Client& client, Room& room, std::size_t bytes, std::string_view what);
  std::int32_t allocateActor(Room& room);
  void sendRoomList(Client& client, std::map<std::string, std::vector<std::uint8_t>>& lists);
  LobbyStats countLobby() const;
  // Puts this relay's visible rooms and counts into the directory.
  void publishRooms();
  void onStaffLogin(Client& client, const StaffLogin& login);
  // False (logged, counted) when the room's rules refuse it.
  bool ruledCall(Client& client, Room& room, const ScannedCall& call);
  bool ruledStream(Client& client, Room& room, const ScannedStream& stream);
  bool ruledProperties(Client& client, Room& room, const SetProperties& set);
  void refusedByRules(Client& client, std::string_view what, const std::string& rule);
  // To every member, in the server's name.
  void sendCorrection(Room& room, const RuledCorrection& correction);

  ServerTransport& transport_;
  const engine::Clock& clock_;
  ServerSettings settings_;
  ServerCounters counters_;
  std::unordered_map<PeerId, std::unique_ptr<Client>> clients_;
  std::map<std::string, std::unique_ptr<Room>> rooms_;  // by app version and name
  std::vector<TransportEvent> events_;
  // The clock read once per poll: what one poll drained arrived by then, and a
  // read per message was a tenth of the relay's time.
  double polledAt_ = 0.0;
  std::vector<std::uint8_t> scratch_;
  std::vector<std::uint8_t> callScratch_;  // a call as one receiver reads it
  StreamBatcher batcher_;
  StreamBatcher::Sink deliverBatch_;
  double nextStreamTick_ = 0.0;
  double nextHousekeeping_ = 0.0;
  RelayScanner scanner_;
  Scanned scanned_;
  std::vector<std::uint8_t> deltaBlob_, deltaValues_, deltaScratch_;
  std::vector<std::uint8_t> reencoded_;  // a decoded relay message in its shortest form
  // The receivers the rules narrowed the last accepted call to; none: its target's.
  std::optional<std::vector<std::int32_t>> ruledReceivers_;
  RefusalLog admissionLog_;
  std::vector<PeerId> slowReaders_;  // over their queue limit, dropped after the event
  std::uint64_t roomSerial_ = 0;
  bool roomListDirty_ = false;
  double lastRoomList_ = -1e9;
  LobbyStats listedStats_;          // counted once per pass of room lists
  std::uint64_t seenRevision_ = 0;  // the directory's, when our lists last went out
  double usersPublishedAt_ = -1e9;
  std::unique_ptr<SocialService> social_;  // sessions, chat and friends
};

}  // namespace zorn::net
