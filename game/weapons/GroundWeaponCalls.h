#pragma once

// The remote calls of the weapons on the ground, declared once. A player's
// client asks the master to throw and to take; the master answers everyone
// (the relay takes those two answers from the master only).

#include <cstdint>
#include <string_view>
#include <tuple>

#include "platform/engine/math.h"
#include "platform/net/protocol.h"
#include "platform/net/remote_call.h"

namespace zorn::game {

// [Limit: 0..255] a weapon identifier on the wire (the weapon table is smaller).
inline constexpr int kMaxWeaponId = 255;
// Most magazines and magazine bullets a ground weapon carries (picking up
// a weapon one holds adds its ammunition, so honest counts grow).
inline constexpr int kMaxGroundAmmo = 1000;

// A throw of weapon `id` at `point`, to the master.
struct ThrowGunCall {
  static constexpr std::string_view name = "TrowGunRPC";
  static constexpr net::CallFrom from = net::CallFrom::Anyone;
  std::int32_t id = 0;
  engine::Vector3 point{0.0f};
  std::int32_t clips = 0;
  std::int32_t bullets = 0;
  bool autoDestroy = false;
  static constexpr auto args() {
    return std::tuple{net::arg("id", &ThrowGunCall::id, 0, kMaxWeaponId),
                      net::arg("point", &ThrowGunCall::point),
                      net::arg("clips", &ThrowGunCall::clips, 0, kMaxGroundAmmo),
                      net::arg("bullets", &ThrowGunCall::bullets, 0, kMaxGroundAmmo),
                      net::arg("AutoDestroy", &ThrowGunCall::autoDestroy)};
  }
};

// A request for ground item `item`, to the master.
struct PickUpCall {
  static constexpr std::string_view name = "PickUp";
  static constexpr net::CallFrom from = net::CallFrom::Anyone;
  std::int32_t item = 0;
  static constexpr auto args() {
    return std::tuple{net::arg("item", &PickUpCall::item, 1, net::schema::int32Max)};
  }
};

// The master puts item `item` (weapon `id`, thrown by `thrower`) on the ground.
struct SpawnGunCall {
  static constexpr std::string_view name = "SpawnGunRPC";
  static constexpr net::CallFrom from = net::CallFrom::Master;
  std::int32_t item = 0;
  std::int32_t id = 0;
  engine::Vector3 point{0.0f};
  std::int32_t clips = 0;
  std::int32_t bullets = 0;
  bool autoDestroy = false;
  std::int32_t thrower = 0;
  static constexpr auto args() {
    return std::tuple{net::arg("item", &SpawnGunCall::item, 1, net::schema::int32Max),
                      net::arg("id", &SpawnGunCall::id, 0, kMaxWeaponId),
                      net::arg("point", &SpawnGunCall::point),
                      net::arg("clips", &SpawnGunCall::clips, 0, kMaxGroundAmmo),
                      net::arg("bullets", &SpawnGunCall::bullets, 0, kMaxGroundAmmo),
                      net::arg("AutoDestroy", &SpawnGunCall::autoDestroy),
                      net::arg("thrower", &SpawnGunCall::thrower, 0, net::maxActorNumber)};
  }
};

// The master takes item `item` off the ground for `actor` (0: no one, it was cleared away).
struct TakeGunCall {
  static constexpr std::string_view name = "TakeGunRPC";
  static constexpr net::CallFrom from = net::CallFrom::Master;
  std::int32_t item = 0;
  std::int32_t actor = 0;
  static constexpr auto args() {
    return std::tuple{net::arg("item", &TakeGunCall::item, 1, net::schema::int32Max),
                      net::arg("actor", &TakeGunCall::actor, 0, net::maxActorNumber)};
  }
};

}  // namespace zorn::game
