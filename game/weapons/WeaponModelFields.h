#pragma once

// The authored settings of a weapon model, declared once. Each row names the
// JSON key, the model record's member, the gun's member and what the loader
// accepts; reading, checking and applying a model all walk this table:
//
//   ForEachWeaponModelField([&](const auto& field) { gun.*field.gun = model.*field.model; });
//
// A field added to ks_WeaponModel without its row fails the build below, and
// a row whose gun member has another type does not compile.

#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "game/weapons/ks_Gun.h"
#include "game/weapons/ks_WeaponModels.h"
#include "platform/net/schema.h"

namespace zorn::game {

// What the loader accepts for one setting; checked after the whole model is
// read, so a bound may name another field of the model.
struct WeaponModelLimit {
  enum class Kind { Any, NotEmpty, NotNegative, Positive, Between, NotBelow };
  Kind kind = Kind::Any;
  double low = 0.0;
  double high = 0.0;
  // Appended to the problem ("must be greater than 0 m/s").
  std::string_view unit;
  // NotEmpty: what the text names ("must name the pooled bullet").
  std::string_view names;
  // NotBelow: the other field, by key and by value.
  std::string_view floorKey;
  double (*floor)(const ks_WeaponModel&) = nullptr;
};

constexpr WeaponModelLimit NotEmpty(std::string_view names) {
  WeaponModelLimit limit;
  limit.kind = WeaponModelLimit::Kind::NotEmpty;
  limit.names = names;
  return limit;
}
constexpr WeaponModelLimit NotNegative() {
  WeaponModelLimit limit;
  limit.kind = WeaponModelLimit::Kind::NotNegative;
  return limit;
}
constexpr WeaponModelLimit Positive(std::string_view unit = {}) {
  WeaponModelLimit limit;
  limit.kind = WeaponModelLimit::Kind::Positive;
  limit.unit = unit;
  return limit;
}
constexpr WeaponModelLimit Between(double low, double high, std::string_view unit = {}) {
  WeaponModelLimit limit;
  limit.kind = WeaponModelLimit::Kind::Between;
  limit.low = low;
  limit.high = high;
  limit.unit = unit;
  return limit;
}
template <auto Member>
double ModelValue(const ks_WeaponModel& model) {
  return static_cast<double>(model.*Member);
}
template <auto FloorMember>
constexpr WeaponModelLimit NotBelow(std::string_view floorKey) {
  WeaponModelLimit limit;
  limit.kind = WeaponModelLimit::Kind::NotBelow;
  limit.floorKey = floorKey;
  limit.floor = &ModelValue<FloorMember>;
  return limit;
}

template <typename T>
struct WeaponModelField {
  std::string_view key;
  T ks_WeaponModel::*model;
  T ks_Gun::*gun;
  WeaponModelLimit limit;
};

template <typename T>
constexpr WeaponModelField<T> ModelField(std::string_view key, T ks_WeaponModel::*model,
                                         T ks_Gun::*gun, WeaponModelLimit limit = {}) {
  return {key, model, gun, limit};
}

// Every authored setting but the weapon itself ("Weapon", read into GunID by
// table name or id), in the order the loader reports problems.
inline constexpr std::tuple kWeaponModelFields{
    ModelField("SoundReloadByAnim", &ks_WeaponModel::SoundReloadByAnim, &ks_Gun::SoundReloadByAnim),
    ModelField("TakeSound", &ks_WeaponModel::TakeSound, &ks_Gun::TakeSound),
    ModelField("FireSound", &ks_WeaponModel::FireSound, &ks_Gun::FireSound),
    ModelField("DryFireSound", &ks_WeaponModel::DryFireSound, &ks_Gun::DryFireSound),
    ModelField("ReloadSound", &ks_WeaponModel::ReloadSound, &ks_Gun::ReloadSound),
    ModelField("ReloadSound2", &ks_WeaponModel::ReloadSound2, &ks_Gun::ReloadSound2),
    ModelField("ReloadSound3", &ks_WeaponModel::ReloadSound3, &ks_Gun::ReloadSound3),
    ModelField("BulletName", &ks_WeaponModel::BulletName, &ks_Gun::BulletName,
               NotEmpty("pooled bullet")),
    ModelField("AimPosition", &ks_WeaponModel::AimPosition, &ks_Gun::AimPosition),
    ModelField("useSmooth", &ks_WeaponModel::useSmooth, &ks_Gun::useSmooth),
    ModelField("AimSmooth", &ks_WeaponModel::AimSmooth, &ks_Gun::AimSmooth, Positive()),
    ModelField("ShakeIntense", &ks_WeaponModel::ShakeIntense, &ks_Gun::ShakeIntense, NotNegative()),
    ModelField("AimFog", &ks_WeaponModel::AimFog, &ks_Gun::AimFog, Between(1, 179, " degrees")),
    ModelField("CanAuto", &ks_WeaponModel::CanAuto, &ks_Gun::CanAuto),
    ModelField("CanSemi", &ks_WeaponModel::CanSemi, &ks_Gun::CanSemi),
    ModelField("CanSingle", &ks_WeaponModel::CanSingle, &ks_Gun::CanSingle),
    ModelField("pelletsPerShot", &ks_WeaponModel::pelletsPerShot, &ks_Gun::pelletsPerShot,
               Between(1, 64)),
    ModelField("delayForSecondFireSound", &ks_WeaponModel::delayForSecondFireSound,
               &ks_Gun::delayForSecondFireSound, NotNegative()),
    ModelField("roundsPerBurst", &ks_WeaponModel::roundsPerBurst, &ks_Gun::roundsPerBurst,
               Between(1, 16)),
    ModelField("lagBetweenShots", &ks_WeaponModel::lagBetweenShots, &ks_Gun::lagBetweenShots,
               NotNegative()),
    ModelField("impactForce", &ks_WeaponModel::impactForce, &ks_Gun::impactForce, NotNegative()),
    ModelField("bulletSpeed", &ks_WeaponModel::bulletSpeed, &ks_Gun::bulletSpeed, Positive(" m/s")),
    ModelField("AutoReload", &ks_WeaponModel::AutoReload, &ks_Gun::AutoReload),
    ModelField("SplitReloadAnimation", &ks_WeaponModel::SplitReloadAnimation,
               &ks_Gun::SplitReloadAnimation),
    ModelField("bulletsPerClip", &ks_WeaponModel::bulletsPerClip, &ks_Gun::bulletsPerClip,
               Between(1, 1000)),
    ModelField("numberOfClips", &ks_WeaponModel::numberOfClips, &ks_Gun::numberOfClips,
               NotNegative()),
    ModelField("maxNumberOfClips", &ks_WeaponModel::maxNumberOfClips, &ks_Gun::maxNumberOfClips,
               NotBelow<&ks_WeaponModel::numberOfClips>("numberOfClips")),
    ModelField("DelayFire", &ks_WeaponModel::DelayFire, &ks_Gun::DelayFire, NotNegative()),
    ModelField("baseSpread", &ks_WeaponModel::baseSpread, &ks_Gun::baseSpread, NotNegative()),
    ModelField("maxSpread", &ks_WeaponModel::maxSpread, &ks_Gun::maxSpread,
               NotBelow<&ks_WeaponModel::baseSpread>("baseSpread")),
    ModelField("spreadPerSecond", &ks_WeaponModel::spreadPerSecond, &ks_Gun::spreadPerSecond,
               NotNegative()),
    ModelField("decreaseSpreadPerSec", &ks_WeaponModel::decreaseSpreadPerSec,
               &ks_Gun::decreaseSpreadPerSec, NotNegative()),
    ModelField("AimSwayAmount", &ks_WeaponModel::AimSwayAmount, &ks_Gun::AimSwayAmount,
               NotNegative()),
    ModelField("RecoilAmount", &ks_WeaponModel::RecoilAmount, &ks_Gun::RecoilAmount, NotNegative()),
    ModelField("RecoilSpeed", &ks_WeaponModel::RecoilSpeed, &ks_Gun::RecoilSpeed, NotNegative()),
};

// Calls `visit` with every row of kWeaponModelFields, in order.
template <typename Visit>
constexpr void ForEachWeaponModelField(Visit&& visit) {
  std::apply([&](const auto&... field) { (visit(field), ...); }, kWeaponModelFields);
}

namespace weapon_model_fields_detail {

template <typename A, typename B>
constexpr bool SameField(const WeaponModelField<A>& a, const WeaponModelField<B>& b) {
  if (a.key == b.key) return true;
  if constexpr (std::is_same_v<A, B>) return a.model == b.model || a.gun == b.gun;
  return false;
}

template <typename Field, typename... Fields>
constexpr std::size_t Occurrences(const Field& field, const Fields&... fields) {
  return (std::size_t{0} + ... + (SameField(field, fields) ? 1u : 0u));
}

constexpr bool EveryFieldOnce() {
  return std::apply(
      [](const auto&... field) { return ((Occurrences(field, field...) == 1) && ...); },
      kWeaponModelFields);
}

}  // namespace weapon_model_fields_detail

// The wire schema's member count serves any aggregate.
static_assert(net::schema::memberCount<ks_WeaponModel> ==
                  std::tuple_size_v<decltype(kWeaponModelFields)> + 1,
              "every member of ks_WeaponModel but GunID needs its row in kWeaponModelFields");
static_assert(weapon_model_fields_detail::EveryFieldOnce(),
              "a key, model member or gun member appears in two rows of kWeaponModelFields");

}  // namespace zorn::game
