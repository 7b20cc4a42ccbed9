#pragma once

// The remote calls of a player object, declared once: the player sync and the
// damage manager send and answer them, the relay's match rules read them. The
// names and argument order are what peers speak.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "game/config/ks_GunInfo.h"
#include "game/core/DamageCause.h"
#include "platform/net/protocol.h"
#include "platform/net/remote_call.h"

namespace zorn::game {

namespace call_limits {
inline constexpr double kNameLength = static_cast<double>(net::maxNameLength);
inline constexpr double kLastGunType = static_cast<double>(GunType::Knife);
inline constexpr double kInt32Max = 2147483647.0;
// Weapon ids of a hit: the weapon table's indices, or the fall's id. [Limit: 0..103]
inline constexpr double kLastDamageWeapon = 103.0;
}  // namespace call_limits

inline bool IsDamageCause(const std::int32_t& value) {
  return value >= 0 && value <= 7 && value != 2;
}

// A shot of the owner's gun, replayed on every other copy without damage.
struct FireSyncCall {
  static constexpr std::string_view name = "FireSync";
  static constexpr net::CallFrom from = net::CallFrom::Owner;
  std::int32_t type = 0;  // GunType
  float spread = 0.0f;
  engine::Vector3 position{0.0f};
  engine::Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
  static constexpr auto args() {
    return std::tuple{net::arg("type", &FireSyncCall::type, 0, call_limits::kLastGunType),
                      net::arg("spread", &FireSyncCall::spread, 0.0),
                      net::arg("position", &FireSyncCall::position),
                      net::arg("rotation", &FireSyncCall::rotation)};
  }
};

// A grenade thrown by the owner, replayed on every other copy.
struct FireGrenadeCall {
  static constexpr std::string_view name = "FireGrenadeRpc";
  static constexpr net::CallFrom from = net::CallFrom::Owner;
  float spread = 0.0f;
  engine::Vector3 position{0.0f};
  engine::Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
  engine::Vector3 angular{0.0f};
  static constexpr auto args() {
    return std::tuple{net::arg("spread", &FireGrenadeCall::spread, 0.0),
                      net::arg("position", &FireGrenadeCall::position),
                      net::arg("rotation", &FireGrenadeCall::rotation),
                      net::arg("angular", &FireGrenadeCall::angular)};
  }
};

struct SyncOffAmmoGrenadeCall {
  static constexpr std::string_view name = "SyncOffAmmoGrenade";
  static constexpr net::CallFrom from = net::CallFrom::Owner;
  bool active = false;
  static constexpr auto args() {
    return std::tuple{net::arg("active", &SyncOffAmmoGrenadeCall::active)};
  }
};

struct SetWeaponBlockedCall {
  static constexpr std::string_view name = "RPCSetWBlocked";
  static constexpr net::CallFrom from = net::CallFrom::Owner;
  bool blocked = false;
  static constexpr auto args() {
    return std::tuple{net::arg("isBlocked", &SetWeaponBlockedCall::blocked)};
  }
};

// The server hands a player object the last pose it accepted.
struct CorrectPoseCall {
  static constexpr std::string_view name = "CorrectPose";
  static constexpr net::CallFrom from = net::CallFrom::Service;
  engine::Vector3 position{0.0f};
  static constexpr auto args() {
    return std::tuple{net::arg("position", &CorrectPoseCall::position)};
  }
};

// One hit on a player, through the server to every client. The attacker is
// the service's sender; `sender` is carried for peers and never trusted.
struct SyncDamageCall {
  static constexpr std::string_view name = "SyncDamage";
  static constexpr net::CallFrom from = net::CallFrom::Anyone;
  float damage = 0.0f;
  std::string killer;
  std::int32_t cause = 0;  // DamageCause
  engine::Vector3 direction{0.0f};
  bool isHeatShot = false;
  std::int32_t weaponID = 0;
  net::PlayerRef sender;
  static constexpr auto args() {
    using namespace call_limits;
    return std::tuple{
        net::arg("damage", &SyncDamageCall::damage, 0.0),
        net::arg("killer", &SyncDamageCall::killer, 0, kNameLength),
        net::arg("cause", &SyncDamageCall::cause).only(&IsDamageCause, "is not a damage cause"),
        net::arg("direction", &SyncDamageCall::direction),
        net::arg("isHeatShot", &SyncDamageCall::isHeatShot),
        net::arg("weaponID", &SyncDamageCall::weaponID, 0, kLastDamageWeapon),
        net::arg("sender", &SyncDamageCall::sender, 0, net::maxActorNumber)};
  }
};

// The owner's health for the other copies; damageCalls is how many SyncDamage
// calls the owner had received when it sent the value (-1: not told).
struct PickUpHealthCall {
  static constexpr std::string_view name = "PickUpHealth";
  static constexpr net::CallFrom from = net::CallFrom::Owner;
  float health = 0.0f;
  std::int32_t damageCalls = -1;
  static constexpr auto args() {
    return std::tuple{net::arg("health", &PickUpHealthCall::health, 0.0),
                      net::optionalArg("damageCalls", &PickUpHealthCall::damageCalls, -1,
                                       call_limits::kInt32Max)};
  }
};

// The owner's health and spawn protection for one joiner (-1: not told).
struct SyncHealthCall {
  static constexpr std::string_view name = "RpcSyncHealth";
  static constexpr net::CallFrom from = net::CallFrom::Owner;
  float health = 0.0f;
  std::int32_t damageCalls = -1;
  std::int32_t protectionLeft = -1;
  static constexpr auto args() {
    using namespace call_limits;
    return std::tuple{
        net::arg("health", &SyncHealthCall::health, 0.0),
        net::optionalArg("damageCalls", &SyncHealthCall::damageCalls, -1, kInt32Max),
        net::optionalArg("protectionLeft", &SyncHealthCall::protectionLeft, 0, kInt32Max)};
  }
};

}  // namespace zorn::game
