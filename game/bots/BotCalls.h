#pragma once

// The remote calls of the bots, declared once: the bot components send and
// answer them, the relay's match rules read RpcDoDamage. Every one but
// RpcDoDamage comes from the master client, which runs the bots. The names
// and argument order are what peers speak.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/engine/math.h"
#include "platform/net/protocol.h"
#include "platform/net/remote_call.h"

namespace zorn::game {

// [Limit: 0..1000] points of one hit on a bot, and a bot's health.
inline constexpr int kMaxBotDamage = 1000;
inline constexpr double kBotNameLength = 64.0;

// One hit on a bot, through the server to every client. viewID names the
// attacker's object (a bot's or a player's).
struct BotDamageCall {
  static constexpr std::string_view name = "RpcDoDamage";
  static constexpr net::CallFrom from = net::CallFrom::Anyone;
  std::int32_t damage = 0;
  std::string weaponName;
  engine::Vector3 direction{0.0f};
  std::int32_t viewID = 0;
  bool fromBot = false;
  bool isHead = false;
  static constexpr auto args() {
    return std::tuple{net::arg("damage", &BotDamageCall::damage, 0, kMaxBotDamage),
                      net::arg("wn", &BotDamageCall::weaponName, 0, kBotNameLength),
                      net::arg("direction", &BotDamageCall::direction),
                      net::arg("viewID", &BotDamageCall::viewID, 0, net::maxViewId),
                      net::arg("fromBot", &BotDamageCall::fromBot),
                      net::arg("ishead", &BotDamageCall::isHead)};
  }
};

// A bot's health for a joiner.
struct BotHealthCall {
  static constexpr std::string_view name = "RpcSync";
  static constexpr net::CallFrom from = net::CallFrom::Master;
  std::int32_t health = 0;
  static constexpr auto args() {
    return std::tuple{net::arg("health", &BotHealthCall::health, 0, kMaxBotDamage)};
  }
};

// The gun a bot holds, an index into its gun list.
struct BotWeaponCall {
  static constexpr std::string_view name = "SyncAIWeapon";
  static constexpr net::CallFrom from = net::CallFrom::Master;
  std::int32_t id = 0;
  static constexpr auto args() { return std::tuple{net::arg("ID", &BotWeaponCall::id, 0, 255)}; }
};

struct BotFireCall {
  static constexpr std::string_view name = "RpcFire";
  static constexpr net::CallFrom from = net::CallFrom::Master;
  engine::Vector3 position{0.0f};
  engine::Vector3 look{0.0f};
  static constexpr auto args() {
    return std::tuple{net::arg("pos", &BotFireCall::position),
                      net::arg("look", &BotFireCall::look)};
  }
};

struct BotGrenadeCall {
  static constexpr std::string_view name = "FireGrenadeRPC";
  static constexpr net::CallFrom from = net::CallFrom::Master;
  engine::Vector3 velocity{0.0f};
  engine::Vector3 forward{0.0f};
  static constexpr auto args() {
    return std::tuple{net::arg("velocity", &BotGrenadeCall::velocity),
                      net::arg("forward", &BotGrenadeCall::forward)};
  }
};

struct BotReloadCall {
  static constexpr std::string_view name = "RpcReload";
  static constexpr net::CallFrom from = net::CallFrom::Master;
  static constexpr auto args() { return std::tuple{}; }
};

// The player object a bot now hunts, by its view id.
struct BotTargetCall {
  static constexpr std::string_view name = "SyncTargetAI";
  static constexpr net::CallFrom from = net::CallFrom::Master;
  std::int32_t view = 0;
  static constexpr auto args() {
    return std::tuple{net::arg("view", &BotTargetCall::view, 1, net::maxViewId)};
  }
};

struct BotResetTargetCall {
  static constexpr std::string_view name = "ResetTarget";
  static constexpr net::CallFrom from = net::CallFrom::Master;
  static constexpr auto args() { return std::tuple{}; }
};

// A bot's death where it fell; buffered, so a joiner removes it too.
struct BotDestroyCall {
  static constexpr std::string_view name = "DestroyRpc";
  static constexpr net::CallFrom from = net::CallFrom::Master;
  engine::Vector3 position{0.0f};
  static constexpr auto args() {
    return std::tuple{net::arg("position", &BotDestroyCall::position)};
  }
};

// One change of a bot's scoreboard row; cmd is the manager's StatCommand
// (a Rebind's value is the bot's new view id, above 0).
struct BotStatCall {
  static constexpr std::string_view name = "SyncBotStat";
  static constexpr net::CallFrom from = net::CallFrom::Master;
  std::string botName;
  std::int32_t value = 0;
  std::uint8_t cmd = 0;
  static constexpr auto args() {
    return std::tuple{net::arg("botName", &BotStatCall::botName, 0, kBotNameLength),
                      net::arg("value", &BotStatCall::value),
                      net::arg("cmd", &BotStatCall::cmd, 0, 3)};
  }
};

// Every bot's row for a joiner, in the manager's text form.
struct BotStatsCall {
  static constexpr std::string_view name = "SyncAllBotsStats";
  static constexpr net::CallFrom from = net::CallFrom::Master;
  std::string stats;
  static constexpr auto args() { return std::tuple{net::arg("stats", &BotStatsCall::stats)}; }
};

}  // namespace zorn::game
