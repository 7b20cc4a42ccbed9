#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "game/config/ks_GameData.h"

namespace zorn::engine {
class KeyValueStore;
class World;
}  // namespace zorn::engine

namespace zorn::game {

// Every persisted player setting: its key, type and default in one table, the
// values as last read or written, and the applied form the engine layers take
// (volume, filtering, look, image effects). One per client world.
//
// Reads never write. Booleans are stored as 1 or 0 and read as true exactly
// when the stored int is 1.
class PersistedSettings {
 public:
  // Where the defaults of the table come from.
  struct Defaults {
    ks_GameData::DefaultSettingsData data;
    // The lobby's MaxBackgroundVolume.
    float maxBackgroundVolume = 0.3f;
    // Name of the lobby's DefaultServer region.
    std::string defaultServer = "usw";
    // The rating prompt's remindRating setting.
    int remindRating = 5;
  };

  enum class Anisotropic { Off, On, ForcedOn };

  // --- player-facing settings ---
  int Quality = 3;
  int Aniso = 2;
  float Volume = 1.0f;
  float BackgroundVolume = 0.3f;
  float Sensitivity = 5.0f;
  float SensitivityAim = 2.0f;
  int WeaponFov = 60;
  bool FrameRate = false;
  bool InvertMouseVertical = false;
  bool InvertMouseHorizontal = false;
  bool MuteVoiceChat = false;
  bool PushToTalk = false;
  bool MotionBlur = true;
  // --- single features ---
  int Language = 0;
  std::string PreferredRegion = "usw";
  // The player name last accepted in the lobby; none before the first.
  std::optional<std::string> PlayerName;
  bool Kick = false;
  // Stored under "{product}.playerclass"; anything outside 1..3 reads as 0.
  int PlayerClass = 0;
  // Image-effect switches, stored under "{company}.{product}.{key}".
  bool AmbientOcclusion = true;
  bool MotionBlurEffect = true;
  bool ChromaticAberration = true;
  bool Antialiasing = true;
  bool Bloom = true;
  // Rating prompt.
  int GameOpenCounter = 0;
  int RemindRating = 5;
  bool IsAppRated = false;

  // One row of the table.
  using Member = std::variant<int PersistedSettings::*, float PersistedSettings::*,
                              bool PersistedSettings::*, std::string PersistedSettings::*,
                              std::optional<std::string> PersistedSettings::*>;
  struct Entry {
    std::string key;
    Member member;
  };
  static std::span<const Entry> Table();
  static const Entry* Find(std::string_view key);

  // The values a fresh install has.
  static PersistedSettings FromDefaults(const Defaults& defaults);
  // Reads every key with its default. Never writes.
  static PersistedSettings Load(const engine::KeyValueStore& store, const Defaults& defaults);

  // The lobby's Save: writes the twelve settings its window edits and saves.
  void SaveLobby(engine::KeyValueStore& store) const;
  // An in-match edit: keeps the value, writes its key and saves at once.
  template <typename T, typename V>
  void Set(engine::KeyValueStore& store, T PersistedSettings::*field, V value) {
    this->*field = static_cast<T>(value);
    Write(store, Member(field));
    Save(store);
  }
  // Writes every key of the table (a full round trip) and saves.
  void SaveAll(engine::KeyValueStore& store) const;

  // --- applied values ---
  // Master volume of the audio listener, 0..1.
  float MasterVolume() const;
  // Lobby music volume, 0..maxBackgroundVolume.
  float MusicVolume(float maxBackgroundVolume) const;
  // 0 off, 1 on, any other value forced on.
  Anisotropic AnisotropicFiltering() const;
  // The quality level within the engine's levels.
  int QualityLevel(int levelCount) const;
  // Look sensitivity, aiming or not.
  float LookSensitivity(bool aiming) const { return aiming ? SensitivityAim : Sensitivity; }
  // -1 or 1 per axis (x horizontal, y vertical).
  float HorizontalLookSign() const { return InvertMouseHorizontal ? -1.0f : 1.0f; }
  float VerticalLookSign() const { return InvertMouseVertical ? -1.0f : 1.0f; }
  // [Units: degrees] The stored weapon field of view of a world with a store;
  // `fallback` (the camera's authored value) for one without.
  static float RestFieldOfView(engine::World& world, float fallback);

  // The settings of the current client world (made from the game data's
  // defaults on first use, loaded from the world's store); none outside a world.
  static PersistedSettings* Current();
  // The settings of a world that has its store installed (loaded on first
  // use); none for a world without a store, whose components then keep their
  // authored values. Never creates a store, so a bare test world never reads
  // the installation's file.
  static PersistedSettings* Of(engine::World& world);

 private:
  void Write(engine::KeyValueStore& store, const Member& member) const;
  static void Save(engine::KeyValueStore& store);
};

}  // namespace zorn::game
