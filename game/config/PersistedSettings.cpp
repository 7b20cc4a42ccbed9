/*
 * Keeps a player's settings as one object per world and moves them to and from the key-value
 * store. A single table pairs each store key with a member pointer, and Load, Write and SaveAll
 * are all driven by it, choosing the store call from the member's type. Loading starts from the
 * defaults and lays stored values over them. Current and Of load on first use and then return the
 * same object, so a change made through one is seen by the other, but reaches the store only
 * through Write or the save methods.
 */
#include "game/config/PersistedSettings.h"

#include <algorithm>
#include <vector>

#include "game/config/ConfigWorld.h"
#include "game/config/PropertiesKeys.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/world.h"

namespace zorn::game {

using K = PropertiesKeys;
using S = PersistedSettings;

// A setting without a row here is neither loaded nor written: Load does not visit it and Write
// returns without doing anything.
std::span<const S::Entry> S::Table() {
  // Built once: the image-effect keys are formed from the build's names.
  static const std::vector<Entry> table = {
      {std::string(K::Quality), &S::Quality},
      {std::string(K::Aniso), &S::Aniso},
      {std::string(K::Volume), &S::Volume},
      {std::string(K::BackgroundVolume), &S::BackgroundVolume},
      {std::string(K::Sensitivity), &S::Sensitivity},
      {std::string(K::SensitivityAim), &S::SensitivityAim},
      {std::string(K::WeaponFov), &S::WeaponFov},
      {std::string(K::FrameRate), &S::FrameRate},
      {std::string(K::InvertMouseVertical), &S::InvertMouseVertical},
      {std::string(K::InvertMouseHorizontal), &S::InvertMouseHorizontal},
      {std::string(K::MuteVoiceChat), &S::MuteVoiceChat},
      {std::string(K::PushToTalk), &S::PushToTalk},
      {std::string(K::MotionBlur), &S::MotionBlur},
      {std::string(K::Language), &S::Language},
      {std::string(K::PreferredRegion), &S::PreferredRegion},
      {std::string(K::PlayerName), &S::PlayerName},
      {std::string(K::KickKey), &S::Kick},
      {K::PlayerClassKey(), &S::PlayerClass},
      {K::GetUniqueKey(K::AmbientOcclusionEffect), &S::AmbientOcclusion},
      {K::GetUniqueKey(K::MotionBlurEffect), &S::MotionBlurEffect},
      {K::GetUniqueKey(K::ChromaticAberrationEffect), &S::ChromaticAberration},
      {K::GetUniqueKey(K::AntialiasingEffect), &S::Antialiasing},
      {K::GetUniqueKey(K::BloomEffect), &S::Bloom},
      {std::string(K::GameOpenCounter), &S::GameOpenCounter},
      {std::string(K::RemindRating), &S::RemindRating},
      {std::string(K::IsAppRated), &S::IsAppRated},
  };
  return table;
}

// The result points into the static table, so it stays valid; an unknown key gives null.
const S::Entry* S::Find(std::string_view key) {
  for (const Entry& entry : Table()) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

// Settings not assigned here keep the values they are constructed with.
S S::FromDefaults(const Defaults& defaults) {
  S settings;
  settings.Quality = defaults.data.DefaultQualityLevel;
  settings.Aniso = defaults.data.DefaultAnisoTropic;
  settings.Volume = defaults.data.DefaultVolume;
  settings.BackgroundVolume = defaults.maxBackgroundVolume;
  settings.Sensitivity = defaults.data.DefaultSensitivity;
  settings.SensitivityAim = defaults.data.DefaultSensitivityAim;
  settings.WeaponFov = defaults.data.DefaultWeaponFoV;
  settings.FrameRate = defaults.data.DefaultShowFrameRate;
  settings.MotionBlur = defaults.data.DefaultMotionBlur;
  settings.PreferredRegion = defaults.defaultServer;
  settings.RemindRating = defaults.remindRating;
  return settings;
}

S S::Load(const engine::KeyValueStore& store, const Defaults& defaults) {
  S settings = FromDefaults(defaults);
  for (const Entry& entry : Table()) {
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(settings.*member)>;
          T& value = settings.*member;
          if constexpr (std::is_same_v<T, int>) {
            // The current value is passed as the fallback, so a missing key leaves the default in
            // place. The branches below work the same way.
            value = store.getInt(entry.key, value);
          } else if constexpr (std::is_same_v<T, float>) {
            value = store.getFloat(entry.key, value);
          } else if constexpr (std::is_same_v<T, bool>) {
            value = K::GetBoolPrefs(store, entry.key, value);
          } else if constexpr (std::is_same_v<T, std::string>) {
            value = store.getString(entry.key, value);
          } else {
            // The remaining type can be unset, so it has no fallback to pass. A stored value that
            // is not a string is ignored.
            auto stored = store.get(entry.key);
            if (stored && std::holds_alternative<std::string>(*stored)) {
              value = std::get<std::string>(*stored);
            }
          }
        },
        entry.member);
  }
  // Stored data may hold any number: 2 is kept, while 7 or -1 becomes 0.
  if (settings.PlayerClass < 1 || settings.PlayerClass > 3) settings.PlayerClass = 0;
  return settings;
}

// Changes the store's entry only; Save has to follow for store.save() to run. This lets the
// callers below write many entries and save once.
void S::Write(engine::KeyValueStore& store, const Member& member) const {
  const Entry* entry = nullptr;
  for (const Entry& candidate : Table()) {
    // Variants are equal only when both the member type and the pointer match, so two settings of
    // the same type are still told apart.
    if (candidate.member == member) entry = &candidate;
  }
  if (entry == nullptr) return;
  std::visit(
      [&](auto field) {
        const auto& value = this->*field;
        using T = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<T, int>) {
          store.setInt(entry->key, value);
        } else if constexpr (std::is_same_v<T, float>) {
          store.setFloat(entry->key, value);
        } else if constexpr (std::is_same_v<T, bool>) {
          K::SetBoolPrefs(store, entry->key, value);
        } else if constexpr (std::is_same_v<T, std::string>) {
          store.setString(entry->key, value);
        } else if (value) {
          store.setString(entry->key, *value);
        } else {
          // Removing the key keeps "unset" distinct from an empty text: the next Load finds
          // nothing and assigns nothing.
          store.deleteKey(entry->key);
        }
      },
      member);
}

void S::Save(engine::KeyValueStore& store) {
  store.save();
}

void S::SaveLobby(engine::KeyValueStore& store) const {
  // Only these settings are written. Changes to others, such as Language or PlayerName, stay in
  // memory until Write or SaveAll handles them.
  for (Member member :
       {Member(&S::Quality), Member(&S::Aniso), Member(&S::Volume), Member(&S::BackgroundVolume),
        Member(&S::Sensitivity), Member(&S::SensitivityAim), Member(&S::WeaponFov),
        Member(&S::MuteVoiceChat), Member(&S::PushToTalk), Member(&S::FrameRate),
        Member(&S::InvertMouseHorizontal), Member(&S::InvertMouseVertical)}) {
    Write(store, member);
  }
  Save(store);
}

void S::SaveAll(engine::KeyValueStore& store) const {
  for (const Entry& entry : Table()) Write(store, entry.member);
  Save(store);
}

// Limits the result only; Volume itself keeps what was loaded, and SaveAll writes that back.
float S::MasterVolume() const {
  return std::clamp(Volume, 0.0f, 1.0f);
}

float S::MusicVolume(float maxBackgroundVolume) const {
  // std::clamp needs its upper bound to be no lower than its lower one, hence the inner max. A
  // setting of 0.8 with a maximum of 0.5 gives 0.5, and a negative maximum gives 0.
  return std::clamp(BackgroundVolume, 0.0f, std::max(0.0f, maxBackgroundVolume));
}

S::Anisotropic S::AnisotropicFiltering() const {
  if (Aniso == 0) return Anisotropic::Off;
  // Any value other than 0 and 1, negative ones included, ends up as ForcedOn.
  return Aniso == 1 ? Anisotropic::On : Anisotropic::ForcedOn;
}

int S::QualityLevel(int levelCount) const {
  // With 6 levels a stored 9 gives 5. With no levels the upper bound is held at 0, so the result
  // is 0 and not -1.
  return std::clamp(Quality, 0, std::max(0, levelCount - 1));
}

namespace {

S& loadInto(engine::World& world, const engine::KeyValueStore& store) {
  S::Defaults defaults;
  // Without game data the settings start from the values Defaults is constructed with.
  if (ks_GameData* data = ks_GameData::Instance()) defaults.data = data->DefaultSettings;
  return world.setLocal(std::make_unique<S>(S::Load(store, defaults)));
}

}  // namespace

// Creates the store if the world has none yet, so null is returned only when no world is current.
S* S::Current() {
  engine::World* world = ConfigWorld("PersistedSettings::Current");
  if (world == nullptr) return nullptr;
  if (S* settings = world->findLocal<S>()) return settings;
  return &loadInto(*world, world->local<engine::KeyValueStore>());
}

// The fallback is used only when the world has neither settings nor a store to load them from.
float S::RestFieldOfView(engine::World& world, float fallback) {
  const S* settings = Of(world);
  return settings != nullptr ? static_cast<float>(settings->WeaponFov) : fallback;
}

// Unlike Current, takes the world explicitly and does not create a store. A world without one
// gives null and gets no settings, so a store installed later can still be loaded.
S* S::Of(engine::World& world) {
  if (S* settings = world.findLocal<S>()) return settings;
  const engine::KeyValueStore* store = world.findLocal<engine::KeyValueStore>();
  return store != nullptr ? &loadInto(world, *store) : nullptr;
}

}  // namespace zorn::game
