/*
 * Shares this relay's rooms, player counts and users with other relays through Redis, and keeps a
 * local copy of theirs for lookups that never wait on the store. The publish methods only change
 * memory and wake the worker in run, which writes the own entry, sends queued chat and reads the
 * other entries in turn. A second thread in listen receives chat. mutex_ guards the state these
 * threads share with callers and is released around store traffic. Each thread has its own
 * connection, while tickets go over a third one, on the calling thread, which does wait for the
 * answer.
 */
#include "platform/net/redis_directory.h"

#include <hiredis/hiredis.h>
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>

#include "platform/engine/log.h"

namespace zorn::net {

using engine::Log;

namespace {

// "zorn:servers" is a set of relay names; each name leads to a hash under kServerPrefix that
// expires unless refreshed. The set itself gets no expiry, so a name can outlive its hash until
// readOthers removes it. kRoomsField and kUserField begin field names inside that hash, not keys.
const std::string kServers = "zorn:servers";
const std::string kServerPrefix = "zorn:server:";
const std::string kTicketPrefix = "zorn:ticket:";
const std::string kRoomsField = "rooms:";
const std::string kUserField = "user:";
const std::string kChatChannel = "zorn:chat";

// Length before each part, so no text spells another's split.
std::string joined(const std::vector<const std::string*>& parts) {
  // {"ab", "c"} gives "2:ab1:c" and {"a", "bc"} gives "1:a2:bc", though both hold the same
  // letters.
  std::string out;
  for (const std::string* part : parts) out += fmt::format("{}:{}", part->size(), *part);
  return out;
}

// The parts of joined(); none when the text is not made of them.
std::optional<std::vector<std::string>> split(std::string_view text, std::size_t count) {
  std::vector<std::string> parts;
  while (parts.size() < count) {
    const std::size_t colon = text.find(':');
    // At most nine digits, so the length stays below a billion and the sum below cannot overflow.
    if (colon == std::string_view::npos || colon > 9) return std::nullopt;
    std::size_t length = 0;
    for (char c : text.substr(0, colon)) {
      if (c < '0' || c > '9') return std::nullopt;
      length = length * 10 + static_cast<std::size_t>(c - '0');
    }
    text.remove_prefix(colon + 1);
    // Checked before cutting: "5:ab" claims more than is there and is refused, not shortened.
    if (length > text.size()) return std::nullopt;
    parts.emplace_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return parts;
}

std::string bytesOf(const Message& message) {
  const std::vector<std::uint8_t> encoded = encode(message);
  return std::string(encoded.begin(), encoded.end());
}

// The message a stored field holds, when it decodes as that kind: the store
// is shared, so what comes back is checked like anything off the wire.
template <typename T>
std::optional<T> decodeAs(const std::string& bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  Decoded decoded = decode({data, bytes.size()});
  if (!decoded.ok()) return std::nullopt;
  if (T* message = std::get_if<T>(&*decoded.message)) return std::move(*message);
  return std::nullopt;
}

// A nil, an error or a number all come back as empty text. The length is passed along because
// encoded messages may hold zero bytes.
std::string textOf(const redisReply* reply) {
  if (reply == nullptr || reply->type != REDIS_REPLY_STRING) return {};
  return std::string(reply->str, reply->len);
}

// issueTicket stores this text and redeemTicket compares against it, so a field added or moved
// here changes both sides together; relays running different orders would refuse each other's
// tickets.
std::string ticketContents(const JoinTicket& ticket) {
  return joined(
      {&ticket.relay, &ticket.appVersion, &ticket.room, &ticket.nickname, &ticket.userId});
}

std::string milliseconds(double seconds) {
  // Redis refuses PX 0, and PEXPIRE with 0 deletes the key, so a tiny duration such as 0.0004 s is
  // raised from 0 to 1. 2.5 s gives "2500".
  return std::to_string(std::max<long long>(1, std::llround(seconds * 1000.0)));
}

// A counted value from the store, clamped to what a count may be.
std::int32_t countOf(const std::string& text) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // The whole text must be a number: "12x" and "" count as 0. After that "-5" becomes 0 and
  // 2000000 becomes 1000000.
  if (end == text.c_str() || *end != '\0') return 0;
  return static_cast<std::int32_t>(std::clamp<long>(value, 0, 1'000'000));
}

}  // namespace

RedisRoomDirectory::RedisRoomDirectory(RedisDirectorySettings settings)
    : settings_(std::move(settings)),
      lists_(settings_.endpoint, settings_.timing),
      tickets_(settings_.endpoint, settings_.timing),
      chat_(settings_.endpoint, settings_.timing) {
  if (sodium_init() < 0) Log::error("Room directory: the random source did not start");
  // Started in the body, when the connections in the initializer list exist, because both threads
  // use them at once.
  worker_ = std::thread([this] { run(); });
  listener_ = std::thread([this] { listen(); });
}

RedisRoomDirectory::~RedisRoomDirectory() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so a thread that has just tested stopping_ and is about to sleep cannot
    // miss the wake-up that follows.
    stopping_ = true;
  }
  wake_.notify_all();
  // Both threads must end before the entry is deleted, or the worker could write it back after the
  // DEL.
  worker_.join();
  listener_.join();
  // Gone at once rather than after the time to live: a clean stop.
  RedisConnection::Timing quick = settings_.timing;
  // A new connection has no retry pause pending, so the removal is tried even if lists_ has just
  // failed.
  RedisConnection last(settings_.endpoint, quick);
  last.pipeline({{"DEL", kServerPrefix + settings_.relay}, {"SREM", kServers, settings_.relay}});
}

void RedisRoomDirectory::service() {
  std::vector<std::pair<engine::LogLevel, std::string>> lines;
  {
    std::lock_guard lock(mutex_);
    // Lines queued by the worker are taken out in one swap and logged after the lock is released,
    // on the thread that calls service.
    lines.swap(reports_);
  }
  for (const auto& [level, line] : lines) Log::write(level, line);
}

void RedisRoomDirectory::report(engine::LogLevel level, std::string line) {
  // Takes the lock itself, so it must not be called with mutex_ held; noteChange reports first and
  // locks afterwards for that reason.
  std::lock_guard lock(mutex_);
  reports_.emplace_back(level, std::move(line));
}

void RedisRoomDirectory::publish(const std::string& /*relay*/, std::vector<DirectoryRoom> rooms,
                                 LobbyStats presence) {
  // The relay's own rooms are listed from here, reachable store or not.
  std::lock_guard lock(mutex_);
  // Unequal sizes end the comparison before an index can run past ownRooms_. The order counts: the
  // same rooms listed differently are treated as a change.
  bool same = rooms.size() == ownRooms_.size() && sameCounts(presence, ownPresence_);
  for (std::size_t i = 0; same && i < rooms.size(); ++i) {
    // Comparing the encoded bytes covers whatever the wire format carries, without naming each
    // field of the summary here.
    same = rooms[i].appVersion == ownRooms_[i].appVersion &&
           bytesOf(RoomList{{rooms[i].summary}}) == bytesOf(RoomList{{ownRooms_[i].summary}});
  }
  if (same) return;
  ownRooms_ = std::move(rooms);
  ownPresence_ = presence;
  ownChanged_ = true;
  // Raised before the store has been written, since rooms() already returns the new list from
  // memory.
  ++revision_;
  wake_.notify_all();
}

std::vector<RoomSummary> RedisRoomDirectory::rooms(std::string_view appVersion) const {
  std::lock_guard lock(mutex_);
  std::vector<RoomSummary> listed;
  // The own rooms come first and need no region check; the other relays' rooms are added only when
  // their region matches.
  for (const DirectoryRoom& room : ownRooms_)
    if (room.appVersion == appVersion) listed.push_back(room.summary);
  for (const auto& [relay, entry] : others_) {
    if (entry.server.region != settings_.region) continue;
    auto it = entry.rooms.find(appVersion);
    if (it != entry.rooms.end()) listed.insert(listed.end(), it->second.begin(), it->second.end());
  }
  return listed;
}

LobbyStats RedisRoomDirectory::presence() const {
  std::lock_guard lock(mutex_);
  LobbyStats total = ownPresence_;
  for (const auto& [relay, entry] : others_) {
    if (entry.server.region == settings_.region) addCounts(total, entry.presence);
  }
  return total;
}

std::uint64_t RedisRoomDirectory::revision() const {
  std::lock_guard lock(mutex_);
  return revision_;
}

std::vector<RemoteRoom> RedisRoomDirectory::remoteRooms(std::string_view appVersion) const {
  std::lock_guard lock(mutex_);
  std::vector<RemoteRoom> found;
  for (const auto& [relay, entry] : others_) {
    if (entry.server.region != settings_.region) continue;
    auto it = entry.rooms.find(appVersion);
    if (it == entry.rooms.end()) continue;
    for (const RoomSummary& summary : it->second) found.push_back({entry.server, summary});
  }
  return found;
}

std::optional<DirectoryServer> RedisRoomDirectory::lessLoadedServer() const {
  std::lock_guard lock(mutex_);
  std::optional<DirectoryServer> best;
  // Starting from the own player count with a strict comparison means none is returned unless
  // another relay has fewer. With 10 here and loads of 12, 7 and 4 elsewhere, the one with 4 wins;
  // at a tie the first in name order stays.
  std::int32_t least = ownPresence_.players;
  for (const auto& [relay, entry] : others_) {
    if (entry.server.region != settings_.region || entry.server.load >= least) continue;
    least = entry.server.load;
    best = entry.server;
  }
  return best;
}

std::optional<std::string> RedisRoomDirectory::issueTicket(const JoinTicket& admits) {
  unsigned char secret[16];
  // 16 random bytes become 32 hex digits, the exact length redeemTicket demands; change them
  // together.
  randombytes_buf(secret, sizeof secret);
  std::string ticket;
  for (unsigned char byte : secret) ticket += fmt::format("{:02x}", byte);
  // NX keeps an existing ticket from being overwritten. Redis then answers nil instead of a
  // status, which the check below turns into no ticket.
  auto reply = tickets_.command({"SET", kTicketPrefix + ticket, ticketContents(admits), "PX",
                                 milliseconds(settings_.ticketLifetime), "NX"});
  // Dropped, not logged: the worker reports outages of the same endpoint through its own
  // connection.
  tickets_.takeChange();
  if (!reply || (*reply)->type != REDIS_REPLY_STATUS) return std::nullopt;
  return ticket;
}

bool RedisRoomDirectory::redeemTicket(const std::string& ticket, const JoinTicket& expected) {
  // Only what this relay issues looks like a ticket; anything else is no key to ask about.
  if (ticket.size() != 32 ||
      !std::all_of(ticket.begin(), ticket.end(), [](char c) { return std::isxdigit(c) != 0; }))
    return false;
  // GETDEL reads and removes in one step, so two relays cannot both redeem a ticket. It is used up
  // even when its contents then fail to match.
  auto reply = tickets_.command({"GETDEL", kTicketPrefix + ticket});
  tickets_.takeChange();
  if (!reply) return false;
  // A ticket that is unknown or expired reads as empty text, which cannot match: even five empty
  // fields are joined as "0:0:0:0:0:".
  return textOf(reply->get()) == ticketContents(expected);
}

void RedisRoomDirectory::publishUsers(std::vector<FriendState> users) {
  std::lock_guard lock(mutex_);
  auto same = [](const FriendState& a, const FriendState& b) {
    return a.identity == b.identity && a.nickname == b.nickname && a.room == b.room;
  };
  // The four-iterator form also sees a difference in length. Unlike publish, this leaves revision_
  // alone, because users are not part of the room list or the counts.
  if (std::equal(users.begin(), users.end(), ownUsers_.begin(), ownUsers_.end(), same)) return;
  ownUsers_ = std::move(users);
  ownChanged_ = true;
  wake_.notify_all();
}

std::optional<FriendState> RedisRoomDirectory::remoteUser(const std::string& identity) const {
  std::lock_guard lock(mutex_);
  // Users are found in any region, unlike rooms.
  for (const auto& [relay, entry] : others_) {
    auto it = entry.users.find(identity);
    if (it != entry.users.end()) return it->second;
  }
  return std::nullopt;
}

void RedisRoomDirectory::forwardChat(const Message& line) {
  std::lock_guard lock(mutex_);
  const std::string bytes = bytesOf(line);
  // Redis delivers a published line to every subscriber, this relay's listener included; the relay
  // name in front lets takeHeard drop it there.
  outbox_.push_back(joined({&settings_.relay, &bytes}));
  wake_.notify_all();
}

std::vector<Message> RedisRoomDirectory::takeForwardedChat() {
  std::lock_guard lock(mutex_);
  std::vector<Message> heard;
  heard.swap(inbox_);
  return heard;
}

void RedisRoomDirectory::listen() {
  std::vector<RedisReply> replies;
  while (true) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    // Never under the lock: the relay's loop reads the lists meanwhile.
    if (!chat_.connected() && !chat_.subscribe({"SUBSCRIBE", kChatChannel})) {
      // Down (the worker says so): again after the pause.
      std::unique_lock lock(mutex_);
      // Only stopping ends this pause early. The wake-ups meant for the worker also arrive here,
      // but the predicate sends the thread back to sleep.
      wake_.wait_for(lock, settings_.timing.retryPause, [this] { return stopping_; });
      continue;
    }
    replies.clear();
    // The short wait bounds how long the destructor can be held up by a quiet channel. If the
    // connection drops, replies completed before that are still passed on below, and the next turn
    // subscribes again.
    chat_.readPushed(std::chrono::milliseconds(100), replies);
    chat_.takeChange();
    takeHeard(replies);
  }
}

void RedisRoomDirectory::takeHeard(const std::vector<RedisReply>& replies) {
  for (const RedisReply& reply : replies) {
    // ["message", channel, payload]
    if (reply->type != REDIS_REPLY_ARRAY || reply->elements != 3) continue;
    if (textOf(reply->element[0]) != "message") continue;
    const std::optional<std::vector<std::string>> parts = split(textOf(reply->element[2]), 2);
    if (!parts || (*parts)[0] == settings_.relay) continue;  // our own, delivered already
    const std::string& bytes = (*parts)[1];
    Decoded decoded = decode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    if (!decoded.ok()) continue;
    // Only the two chat kinds may enter the inbox; another message that decodes well is still
    // dropped.
    if (!std::holds_alternative<ChatMessage>(*decoded.message) &&
        !std::holds_alternative<ChatPrivateMessage>(*decoded.message))
      continue;
    std::lock_guard lock(mutex_);
    inbox_.push_back(std::move(*decoded.message));
  }
}

// Called by the worker after its store traffic with mutex_ released, since both report and the
// clearing below take it. what tells the reader of the log which service is reduced.
void RedisRoomDirectory::noteChange(RedisConnection& connection, const char* what) {
  switch (connection.takeChange()) {
    case RedisConnection::Change::Lost: {
      report(
          engine::LogLevel::Warning,
          fmt::format(
              "Room directory at redis://{}:{} unreachable ({}): {}; the lobby lists this relay's "
              "rooms only until it is back",
              settings_.endpoint.host, settings_.endpoint.port, connection.problem(), what));
      std::lock_guard lock(mutex_);
      // The copies would go stale unnoticed, so they are dropped. The revision moves only if
      // something was listed, and the next successful readOthers fills the map again.
      if (!others_.empty()) {
        others_.clear();
        ++revision_;
      }
      break;
    }
    case RedisConnection::Change::Restored:
      report(engine::LogLevel::Info, fmt::format("Room directory at redis://{}:{} reachable again",
                                                 settings_.endpoint.host, settings_.endpoint.port));
      break;
    case RedisConnection::Change::None:
      break;
  }
}

void RedisRoomDirectory::run() {
  using Clock = std::chrono::steady_clock;
  // A third of the time to live leaves room for late writes: with 9 s the entry is renewed about
  // every 3 s.
  const auto refreshEvery = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(settings_.timeToLive / 3.0));
  const auto readEvery = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(settings_.readInterval));
  const auto retryEvery = std::chrono::duration_cast<Clock::duration>(settings_.timing.retryPause);
  Clock::time_point nextRefresh = Clock::now();
  Clock::time_point nextRead = Clock::now();
  // While the store is down a change waits for the next attempt.
  bool written = true;
  std::unique_lock lock(mutex_);
  // The lock is held at the top of each turn and released around store traffic. Each step ends in
  // continue, so stopping_ and whatever callers changed meanwhile are looked at again. Own writes
  // come first, then chat, then reading the others.
  while (!stopping_) {
    const Clock::time_point now = Clock::now();
    // Without the written test, a change made during an outage would start attempt after attempt
    // with no pause.
    if ((ownChanged_ && written) || now >= nextRefresh) {
      lock.unlock();
      written = writeOwn();
      lock.lock();
      // Down: the whole entry is written again at the next attempt.
      nextRefresh = Clock::now() + (written ? refreshEvery : retryEvery);
      continue;
    }
    if (!outbox_.empty()) {
      std::vector<std::vector<std::string>> publishes;
      for (std::string& line : outbox_)
        publishes.push_back({"PUBLISH", kChatChannel, std::move(line)});
      outbox_.clear();
      lock.unlock();
      // A line sent while the store is down reaches only this relay's readers.
      lists_.pipeline(publishes);
      noteChange(lists_, "chat reaches this relay's players only");
      lock.lock();
      continue;
    }
    if (now >= nextRead) {
      lock.unlock();
      readOthers();
      lock.lock();
      // Counted from the end of the read, so a slow store does not cause reads back to back.
      nextRead = Clock::now() + readEvery;
      continue;
    }
    // The predicate has to mirror the conditions above. If it lacked one, that work would wait for
    // a timer; if it were looser, for instance without written, the loop would spin.
    wake_.wait_until(lock, std::min(nextRefresh, nextRead),
                     [&] { return stopping_ || (ownChanged_ && written) || !outbox_.empty(); });
  }
}

bool RedisRoomDirectory::writeOwn() {
  std::vector<std::string> hset{"HSET", kServerPrefix + settings_.relay};
  {
    std::lock_guard lock(mutex_);
    // Cleared under the same lock that copies the state. A change published while the commands are
    // on their way sets it again and leads to another write.
    ownChanged_ = false;
    std::map<std::string, RoomList> byVersion;
    for (const DirectoryRoom& room : ownRooms_)
      byVersion[room.appVersion].rooms.push_back(room.summary);
    // The load is the player count, the same measure lessLoadedServer compares on the reading
    // side.
    hset.insert(hset.end(),
                {"region", settings_.region, "address", settings_.address, "load",
                 std::to_string(ownPresence_.players), "presence", bytesOf(ownPresence_)});
    // One field per app version, so a version whose last room closed has no field at all.
    for (const auto& [version, list] : byVersion) {
      hset.push_back(kRoomsField + version);
      hset.push_back(bytesOf(list));
    }
    for (const FriendState& user : ownUsers_) {
      hset.push_back(kUserField + user.identity);
      hset.push_back(joined({&user.nickname, &user.room}));
    }
  }
  const std::string key = kServerPrefix + settings_.relay;
  // HSET only adds or overwrites, so the DEL is what removes closed rooms and departed users. The
  // transaction hides the moment without the key from readers, and PEXPIRE must follow because DEL
  // also discards the expiry. SADD is repeated on each write in case another relay removed the
  // name as expired.
  auto replies = lists_.pipeline({{"MULTI"},
                                  {"DEL", key},
                                  hset,
                                  {"PEXPIRE", key, milliseconds(settings_.timeToLive)},
                                  {"EXEC"},
                                  {"SADD", kServers, settings_.relay}});
  noteChange(lists_, "this relay is not registered");
  return replies.has_value();
}

void RedisRoomDirectory::readOthers() {
  auto members = lists_.command({"SMEMBERS", kServers});
  noteChange(lists_, "the other relays' rooms are not listed");
  if (!members || (*members)->type != REDIS_REPLY_ARRAY) return;
  std::vector<std::string> relays;
  for (std::size_t i = 0; i < (*members)->elements; ++i) {
    std::string relay = textOf((*members)->element[i]);
    if (!relay.empty() && relay != settings_.relay) relays.push_back(std::move(relay));
  }
  std::vector<std::vector<std::string>> reads;
  for (const std::string& relay : relays) reads.push_back({"HGETALL", kServerPrefix + relay});
  std::map<std::string, Entry, std::less<>> read;
  std::vector<std::vector<std::string>> expired;
  if (!reads.empty()) {
    // Replies come back in the order of the commands, so reply i belongs to relays[i].
    auto replies = lists_.pipeline(reads);
    noteChange(lists_, "the other relays' rooms are not listed");
    if (!replies) return;
    for (std::size_t i = 0; i < relays.size(); ++i) {
      const redisReply* fields = (*replies)[i].get();
      if (fields->type != REDIS_REPLY_ARRAY) continue;
      if (fields->elements == 0) {
        // Its key expired: a relay that stopped refreshing.
        expired.push_back({"SREM", kServers, relays[i]});
        continue;
      }
      Entry entry;
      entry.server.relay = relays[i];
      // HGETALL answers with a flat list of name, value, name, value, hence the step of two.
      for (std::size_t f = 0; f + 1 < fields->elements; f += 2) {
        const std::string name = textOf(fields->element[f]);
        const std::string value = textOf(fields->element[f + 1]);
        // Lengths keep the fields apart, as in joined. The result stands for the whole entry, so
        // the comparison below needs one string and not a walk through rooms and users.
        entry.fingerprint += fmt::format("{}:{}{}:{}", name.size(), name, value.size(), value);
        if (name == "region") entry.server.region = value;
        if (name == "address") entry.server.address = value;
        if (name == "load") entry.server.load = countOf(value);
        if (name == "presence") entry.presence = decodeAs<LobbyStats>(value).value_or(LobbyStats{});
        if (name.starts_with(kUserField)) {
          // The value is what writeOwn joined, nickname then room; the identity is the rest of the
          // field name. A value that does not split is skipped and the remaining fields are still
          // used.
          if (auto parts = split(value, 2)) {
            const std::string identity = name.substr(kUserField.size());
            entry.users[identity] = FriendState{identity, (*parts)[0], true, (*parts)[1]};
          }
        }
        if (name.starts_with(kRoomsField)) {
          if (auto list = decodeAs<RoomList>(value))
            entry.rooms[name.substr(kRoomsField.size())] = std::move(list->rooms);
        }
      }
      read.emplace(relays[i], std::move(entry));
    }
  }
  // A relay removed here while it was only slow returns to the set with its next writeOwn.
  if (!expired.empty()) lists_.pipeline(expired);
  std::lock_guard lock(mutex_);
  // With equal sizes, finding each new name among the old ones with the same fingerprint proves
  // both maps alike, so a relay that left needs no search of its own.
  bool changed = read.size() != others_.size();
  for (auto it = read.begin(); !changed && it != read.end(); ++it) {
    auto old = others_.find(it->first);
    changed = old == others_.end() || old->second.fingerprint != it->second.fingerprint;
  }
  if (!changed) return;
  // The map is replaced whole, so a relay that was skipped above disappears from the lists. The
  // revision moves only on a real difference, which keeps quiet reads from looking like news.
  others_ = std::move(read);
  ++revision_;
}

}  // namespace zorn::net
