#pragma once

// Rules a room can carry: the room server asks them about every remote call,
// stream update and property write of that room before it relays or applies
// it, naming the sender as the service knows it (never as the message says).
// The game provides them; the relay stays a general room service.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/protocol.h"
#include "platform/net/relayed_values.h"

namespace zorn::net {

// What the rules are shown of one message. Views live for the call only.
struct RuledCall {
  std::int32_t sender = 0;      // service-stamped actor number
  std::int32_t serverTime = 0;  // [Units: ms] when the server received it, wrapping
  std::int32_t viewId = 0;
  std::int32_t viewOwner = 0;  // 0: a room object
  bool fromMaster = false;     // the sender is the room's master client
  std::string_view method;
  RpcTarget target = RpcTarget::All;
  // As they travel, for methods the rules read (RoomRules::readsCall); none
  // otherwise. The rules decode the arguments they judge.
  RelayedValues args;
};

struct RuledStream {
  std::int32_t sender = 0;
  std::int32_t serverTime = 0;
  std::int32_t viewId = 0;
  std::int32_t viewOwner = 0;
  bool fromMaster = false;
  // As they travel, when the rules read streams (RoomRules::readsStreams).
  RelayedValues values;
};

struct RuledProperties {
  std::int32_t sender = 0;
  std::int32_t actor = 0;  // whose properties: 0 the room's
  const Hashtable* properties = nullptr;
};

// An object made in the room, after the server accepted it.
struct RuledInstantiate {
  std::int32_t sender = 0;
  std::int32_t viewId = 0;
  std::int32_t owner = 0;  // 0: a room object
  std::string_view templateName;
};

// A remote call the server sends to the whole room in its own name (sender
// 0, which no client can be): the answer to a refusal, such as the last
// valid pose of a player whose update was refused.
struct RuledCorrection {
  std::int32_t viewId = 0;
  std::string method;
  std::vector<Value> args;
};

// Accepted, or refused with the rule that refused it (one fixed text per rule).
struct RuleVerdict {
  bool accepted = true;
  std::string rule;
  std::optional<RuledCorrection> correction;  // sent only with a refusal
  // An accepted call goes only to these actors of the room (the sender
  // included only when listed), whatever target the sender named; such a
  // call is never buffered. None: the sender's target holds.
  std::optional<std::vector<std::int32_t>> receivers;

  static RuleVerdict accept() { return {}; }
  static RuleVerdict acceptFor(std::vector<std::int32_t> actors) {
    return {true, {}, std::nullopt, std::move(actors)};
  }
  static RuleVerdict refuse(std::string rule) {
    return {false, std::move(rule), std::nullopt, std::nullopt};
  }
};

class RoomRules {
 public:
  virtual ~RoomRules() = default;

  // Which calls' arguments the rules read; the others are judged by name.
  virtual bool readsCall(std::string_view method) const = 0;
  virtual bool readsStreams() const = 0;

  virtual RuleVerdict onCall(const RuledCall& call) = 0;
  virtual RuleVerdict onStream(const RuledStream& stream) = 0;
  virtual RuleVerdict onProperties(const RuledProperties& write) = 0;
  // Membership as the server keeps it.
  // `returning`: the actor came back under its former number into a room
  // brought back after a restart, so these rules never saw where it was.
  virtual void onJoined(std::int32_t actor, const std::string& nickname, bool returning) = 0;
  virtual void onLeft(std::int32_t actor) = 0;
  // Objects as they come and go (their streams and calls follow).
  virtual void onInstantiated(const RuledInstantiate&) {}
  virtual void onDestroyed(std::int32_t /*viewId*/) {}
  // True when the stream of `owner`'s objects matters little to `reader`
  // (far away): the server then sends it only every third update.
  virtual bool isFar(std::int32_t /*owner*/, std::int32_t /*reader*/) const { return false; }
};

// Makes the rules of a room when it is created (from its name and its
// creation properties); null: the room has none.
using RoomRulesFactory =
    std::function<std::unique_ptr<RoomRules>(const std::string& room, const Hashtable& properties)>;

// The values of a relayed argument list or stream (count, then values), as
// they travel; nullopt when they do not decode.
std::optional<std::vector<Value>> decodeRelayedValues(std::span<const std::uint8_t> bytes);

}  // namespace zorn::net
