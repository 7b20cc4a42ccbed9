#pragma once

// The authored settings of a weapon model, declared once. Each row names the
// JSON key, the model record's member, the gun's member and what the loader
// accepts; reading, checking and applying a model all walk this table:
//
//   ForEachWeaponModelField([&](const auto& field) { gun.*field.gun = model.*field.model; });
//
// A field added to WeaponModel without its row fails the build below, and
// a row whose gun member has another type does not compile.

#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "game/weapons/WeaponModels.h"
#include "game/weapons/ks_Gun.h"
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
  double (*floor)(const WeaponModel&) = nullptr;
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
double ModelValue(const WeaponModel& model) {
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
  T WeaponModel::*model;
  T ks_Gun::*gun;
  WeaponModelLimit limit;
};

template <typename T>
constexpr WeaponModelField<T> ModelField(std::string_view key, T WeaponModel::*model,
                                         T ks_Gun::*gun, WeaponModelLimit limit = {}) {
  return {key, model, gun, limit};
}

// Every authored setting but the weapon itself ("Weapon", read into GunID by
// table name or id), in the order the loader reports problems.
inline constexpr std::tuple kWeaponModelFields{
    ModelField("SoundReloadByAnim", &WeaponModel::SoundReloadByAnim, &ks_Gun::SoundReloadByAnim),
    ModelField("TakeSound", &WeaponModel::TakeSound, &ks_Gun::TakeSound),
    ModelField("FireSound", &WeaponModel::FireSound, &ks_Gun::FireSound),
    ModelField("DryFireSound", &WeaponModel::DryFireSound, &ks_Gun::DryFireSound),
    ModelField("ReloadSound", &WeaponModel::ReloadSound, &ks_Gun::ReloadSound),
    ModelField("ReloadSound2", &WeaponModel::ReloadSound2, &ks_Gun::ReloadSound2),
    ModelField("ReloadSound3", &WeaponModel::ReloadSound3, &ks_Gun::ReloadSound3),
    ModelField("BulletName", &WeaponModel::BulletName, &ks_Gun::BulletName,
               NotEmpty("pooled bullet")),
    ModelField("AimPosition", &WeaponModel::AimPosition, &ks_Gun::AimPosition),
    ModelField("useSmooth", &WeaponModel::useSmooth, &ks_Gun::useSmooth),
    ModelField("AimSmooth", &WeaponModel::AimSmooth, &ks_Gun::AimSmooth, Positive()),
    ModelField("ShakeIntense", &WeaponModel::ShakeIntense, &ks_Gun::ShakeIntense, NotNegative()),
    ModelField("AimFog", &WeaponModel::AimFog, &ks_Gun::AimFog, Between(1, 179, " degrees")),
    ModelField("CanAuto", &WeaponModel::CanAuto, &ks_Gun::CanAuto),
    ModelField("CanSemi", &WeaponModel::CanSemi, &ks_Gun::CanSemi),
    ModelField("CanSingle", &WeaponModel::CanSingle, &ks_Gun::CanSingle),
    ModelField("pelletsPerShot", &WeaponModel::pelletsPerShot, &ks_Gun::pelletsPerShot,
               Between(1, 64)),
    ModelField("delayForSecondFireSound", &WeaponModel::delayForSecondFireSound,
               &ks_Gun::delayForSecondFireSound, NotNegative()),
    ModelField("roundsPerBurst", &WeaponModel::roundsPerBurst, &ks_Gun::roundsPerBurst,
               Between(1, 16)),
    ModelField("lagBetweenShots", &WeaponModel::lagBetweenShots, &ks_Gun::lagBetweenShots,
               NotNegative()),
    ModelField("impactForce", &WeaponModel::impactForce, &ks_Gun::impactForce, NotNegative()),
    ModelField("bulletSpeed", &WeaponModel::bulletSpeed, &ks_Gun::bulletSpeed, Positive(" m/s")),
    ModelField("AutoReload", &WeaponModel::AutoReload, &ks_Gun::AutoReload),
    ModelField("SplitReloadAnimation", &WeaponModel::SplitReloadAnimation,
               &ks_Gun::SplitReloadAnimation),
    ModelField("bulletsPerClip", &WeaponModel::bulletsPerClip, &ks_Gun::bulletsPerClip,
               Between(1, 1000)),
    ModelField("numberOfClips", &WeaponModel::numberOfClips, &ks_Gun::numberOfClips, NotNegative()),
    ModelField("maxNumberOfClips", &WeaponModel::maxNumberOfClips, &ks_Gun::maxNumberOfClips,
               NotBelow<&WeaponModel::numberOfClips>("numberOfClips")),
    ModelField("DelayFire", &WeaponModel::DelayFire, &ks_Gun::DelayFire, NotNegative()),
    ModelField("baseSpread", &WeaponModel::baseSpread, &ks_Gun::baseSpread, NotNegative()),
    ModelField("maxSpread", &WeaponModel::maxSpread, &ks_Gun::maxSpread,
               NotBelow<&WeaponModel::baseSpread>("baseSpread")),
    ModelField("spreadPerSecond", &WeaponModel::spreadPerSecond, &ks_Gun::spreadPerSecond,
               NotNegative()),
    ModelField("decreaseSpreadPerSec", &WeaponModel::decreaseSpreadPerSec,
               &ks_Gun::decreaseSpreadPerSec, NotNegative()),
    ModelField("AimSwayAmount", &WeaponModel::AimSwayAmount, &ks_Gun::AimSwayAmount, NotNegative()),
    ModelField("RecoilAmount", &WeaponModel::RecoilAmount, &ks_Gun::RecoilAmount, NotNegative()),
    ModelField("RecoilSpeed", &WeaponModel::RecoilSpeed, &ks_Gun::RecoilSpeed, NotNegative()),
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
static_assert(net::schema::memberCount<WeaponModel> ==
                  std::tuple_size_v<decltype(kWeaponModelFields)> + 1,
              "every member of WeaponModel but GunID needs its row in kWeaponModelFields");
static_assert(weapon_model_fields_detail::EveryFieldOnce(),
              "a key, model member or gun member appears in two rows of kWeaponModelFields");

}  // namespace zorn::game
