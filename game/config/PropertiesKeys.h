#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zorn::engine {
class KeyValueStore;
}

namespace zorn::game {

// Every room property, player property and persisted-setting key of the game
// in one table, and the helpers for the persisted ones.
struct PropertiesKeys {
  // Room properties.
  static constexpr std::string_view TimeRoomKey = "TimeRoom";
  static constexpr std::string_view GameModeKey = "GameMode";
  static constexpr std::string_view SceneNameKey = "LevelName";
  static constexpr std::string_view CustomSceneName = "CustomSceneName";
  static constexpr std::string_view RoomRoundKey = "GamePerRounds";
  static constexpr std::string_view RoomMaxKills = "RoomMaxKills";
  static constexpr std::string_view TeamSelectionKey = "AutoTeam";
  static constexpr std::string_view RoomFriendlyFire = "RoomFrienlyFire";
  static constexpr std::string_view Team1Score = "Team1Score";
  static constexpr std::string_view Team2Score = "Team2Score";
  static constexpr std::string_view MaxPing = "MaxPing";
  static constexpr std::string_view RoomPassworld = "RoomPassworld";
  static constexpr std::string_view WithBotsKey = "withbots";
  static constexpr std::string_view NumberOfRounds = "GameRounds";
  static constexpr std::string_view BombDefuseRounds = "BDRounds";
  // Player properties.
  static constexpr std::string_view TeamKey = "Team";
  static constexpr std::string_view KillsKey = "Kills";
  static constexpr std::string_view DeathsKey = "Deaths";
  static constexpr std::string_view ScoreKey = "Score";
  static constexpr std::string_view UserRole = "UserRole";
  // Persisted settings.
  static constexpr std::string_view KickKey = "Kick";
  static constexpr std::string_view WeaponFov = "zorn.weapon.fov";
  static constexpr std::string_view Quality = "zorn.settings.quality";
  static constexpr std::string_view Aniso = "zorn.settings.aniso";
  static constexpr std::string_view Volume = "zorn.settings.volume";
  static constexpr std::string_view BackgroundVolume = "zorn.settings.backvolume";
  static constexpr std::string_view Sensitivity = "zorn.settings.sensitivity";
  static constexpr std::string_view SensitivityAim = "zorn.settings.sensitivity.aim";
  static constexpr std::string_view SSAO = "zorn.settings.ssao";
  static constexpr std::string_view FrameRate = "zorn.settings.framerate";
  static constexpr std::string_view InvertMouseVertical = "zorn.settings.imv";
  static constexpr std::string_view InvertMouseHorizontal = "zorn.settings.imh";
  static constexpr std::string_view MuteVoiceChat = "zorn.settings.mutevoicechat";
  static constexpr std::string_view PushToTalk = "zorn.settings.pushtotalk";
  static constexpr std::string_view PreferredRegion = "zorn.lobby.region";
  static constexpr std::string_view MotionBlur = "zorn.settings.motionb";
  static constexpr std::string_view PlayerName = "zorn.game.username";
  static constexpr std::string_view Language = "zorn.settings.language";
  // Rating prompt.
  static constexpr std::string_view GameOpenCounter = "gameOpenCounter";
  static constexpr std::string_view RemindRating = "remindRating";
  static constexpr std::string_view IsAppRated = "isAppRated";
  // Key parts of the image-effect switches (see GetUniqueKey).
  static constexpr std::string_view AmbientOcclusionEffect = "ambOclu";
  static constexpr std::string_view MotionBlurEffect = "motionB";
  static constexpr std::string_view ChromaticAberrationEffect = "chroAb";
  static constexpr std::string_view AntialiasingEffect = "antiAli";
  static constexpr std::string_view BloomEffect = "bloom";

  // Custom network event that kicks a player.
  static constexpr std::uint8_t KickPlayerEvent = 101;

  // The application's names that the run-time key forms use (build settings).
  static constexpr std::string_view CompanyName = "ZornGames";
  static constexpr std::string_view ProductName = "zorn";

  // "{0}.zorn.coins" with the name stored under PlayerName (empty when none).
  static std::string UserCoins(const engine::KeyValueStore& store);
  // "{0}.{1}.{2}": company name, product name and `key`.
  static std::string GetUniqueKey(std::string_view key);
  // "{0}.playerclass" with the product name.
  static std::string PlayerClassKey();
  // The nickname followed by "LSFriendList".
  static std::string FriendListKey(std::string_view nickname);

  // True exactly when the stored int is 1; the default is stored as 1 or 0.
  static bool GetBoolPrefs(const engine::KeyValueStore& store, std::string_view key,
                           bool defaultValue);
  static void SetBoolPrefs(engine::KeyValueStore& store, std::string_view key, bool value);
};

}  // namespace zorn::game
