#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/config/Color.h"
#include "game/config/ks_GunInfo.h"

#include "platform/engine/routine.h"

namespace zorn::engine {
class KeyValueStore;
class Resources;
class ResourceRequest;
class World;
}  // namespace zorn::engine

namespace zorn::game {

struct GameDataState;

// How reserve ammunition is counted.
enum class AmmunitionType { Clips = 0, Bullets = 1 };

// The game-wide configuration asset, loaded from the resource "GameData".
// Only CurrentTeamUser, isChating and VirtualCoins.UserCoins change at run time.
class ks_GameData {
 public:
  struct ScoreRewards {
    int ScorePerKill = 50;
    // Added on top of ScorePerKill for a headshot kill.
    int ScorePerHeadShot = 25;
    // Bonus for the winning side at match end.
    int ScoreForWinMatch = 100;
    // Bonus per whole second played, counted at match end.
    int ScorePerTimePlayed = 3;
  };

  struct VirtualCoin {
    // Balance of a user who has no stored balance.
    int InitialCoins = 1000;
    // Match score needed per coin. [Limit: > 0]
    int CoinScoreValue = 1000;
    // The current balance (run time).
    int UserCoins = 0;

    // UserCoins = the stored balance of `userName` (InitialCoins when none),
    // from the current world's store.
    void LoadCoins(std::string_view userName);
    void SetCoins(int coins, std::string_view userName);

    void LoadCoins(const engine::KeyValueStore& store, std::string_view userName);
    // Adds `coins` (may be negative) to the stored balance and saves it. The
    // sum saturates at the int limits instead of wrapping.
    void SetCoins(engine::KeyValueStore& store, int coins, std::string_view userName);
    // The persisted key: "{0}.{1}" with the user name and PropertiesKeys::UserCoins.
    static std::string CoinKey(const engine::KeyValueStore& store, std::string_view userName);
  };

  struct DefaultSettingsData {
    float DefaultSensitivity = 5.0f;
    float DefaultSensitivityAim = 2.0f;
    int DefaultQualityLevel = 3;
    int DefaultAnisoTropic = 2;
    float DefaultVolume = 1.0f;
    int DefaultWeaponFoV = 60;
    bool DefaultShowFrameRate = false;
    bool DefaultMotionBlur = true;
  };

  struct SceneInfo {
    std::string ShowName;
    // Editor reference of the scene asset; not used at run time.
    std::string m_Scene;
    // Scene loaded and stored in the room property "LevelName".
    std::string RealSceneName;
    // Picture for the map selector.
    std::string Preview;
  };

  struct GameTeamInfo {
    enum class Role { Admin = 0, Moderator = 1 };

    std::string UserName;
    Role m_Role = Role::Moderator;
    // Salted one-way verifier of the password (Argon2id, from `zorn staff-hash`);
    // never the password itself.
    std::string Password;
    Color m_Color = Color::white();

    static std::string_view RoleName(Role role);
  };

  bool UseLobbyChat = true;
  bool UseVoiceChat = true;
  bool BulletTracer = false;
  bool DropGunOnDeath = true;
  bool SelfGrenadeDamage = true;
  bool CanFireWhileRunning = true;
  bool HealthRegeneration = true;
  bool ShowTeamMateHealthBar = true;
  bool CanChangeTeam = false;
  bool KillCamFollowEnemys = true;
  bool ShowBlood = true;
  bool DetectAFK = false;
  bool MasterCanKickPlayers = true;
  bool ArriveKitsCauseDamage = true;
  bool CalculateNetworkFootSteps = false;
  bool Lock60FPS = true;
  bool ShowNetworkStats = false;
  bool RememberPlayerName = true;
  bool ShowWeaponLoadout = true;
  bool AutoWeaponFire = false;
  // Bots go for the flags in capture the flag; off, they only fight.
  bool BotsPlayFlags = true;
  // How far a bot hears a shot or a footstep it cannot see. [Units: m] [Limit: >= 0]
  float BotHearingRange = 30.0f;
  AmmunitionType AmmoType = AmmunitionType::Bullets;
  ScoreRewards ScoreReward;
  VirtualCoin VirtualCoins;
  // [Units: s] [Limit: > 0]
  float AFKTimeLimit = 60.0f;
  // Wait between death and respawn, for players and bots. [Units: s] [Limit: >= 0]
  float PlayerRespawnTime = 5.0f;
  // Beyond this distance a player's pose reaches another player a third as
  // often (the relay's choice; 0: always at the full rate). A far copy then
  // shows its owner up to 0.3 s late. [Units: m] [Limit: >= 0]
  float FarPlayerDistance = 0.0f;
  int MaxChangeTeamTimes = 3;
  std::string MainMenuScene = "MainMenu";
  std::string OnDisconnectScene = "MainMenu";
  // Playable maps, in menu order.
  std::vector<SceneInfo> AllScenes;
  // The weapon table; a weapon's identifier is its index. Never empty once loaded.
  std::vector<ks_GunInfo> AllWeapons;
  DefaultSettingsData DefaultSettings;
  std::string Team1Name = "Delta";
  Color Team1Color = Color::blue();
  std::string Team2Name = "Recon";
  Color Team2Color = Color::green();
  // Template names of the two player characters (Recon / no team, and Delta).
  std::string Player1;
  std::string Player2;
  // Reserved staff names.
  std::vector<GameTeamInfo> GameTeam;
  // Run time: the staff entry the local user has logged in as.
  std::optional<GameTeamInfo> CurrentTeamUser;
  // Run time: the in-room chat input is open.
  bool isChating = false;

  // AllWeapons[ID] for a valid identifier, otherwise the first weapon (so an
  // identifier from the network can never index out of range). The table
  // must not be empty.
  const ks_GunInfo& GetWeapon(int ID) const;
  // Index of the first weapon named exactly `gunName`, or -1.
  int GetWeaponID(std::string_view gunName) const;
  std::vector<std::string> AllWeaponStringList() const;
  // 1: reserved name (a password is required); 2: refused name (contains "["
  // or "{"); 0: free name (and any earlier staff login is forgotten).
  int CheckPlayerName(std::string_view pName);
  // The server's staff file: {"GameTeam": [entries with their verifiers]};
  // none (each problem logged with the file and field) when broken.
  static std::optional<std::vector<GameTeamInfo>> StaffFromJson(const nlohmann::json& document,
                                                                std::string_view file);
  // Logs in as the first staff entry with this name whose verifier matches.
  bool CheckPasswordUse(std::string_view PName, std::string_view Pass);
  // " <color=#RRGGBBAA>[Role]</color>" for a staff login, else empty.
  std::string RolePrefix() const;

  // Builds the asset from its JSON form. Every problem is logged with `file`
  // and the field's path; returns none when the content is unusable.
  static std::shared_ptr<ks_GameData> FromJson(const nlohmann::json& document,
                                               std::string_view file);
  // Loads the resource "GameData"; none (and a log line) when missing or broken.
  static std::shared_ptr<ks_GameData> Load(engine::Resources& resources);

  static constexpr std::string_view kResourceName = "GameData";

  // The asset of the current client world: loaded synchronously on first use
  // unless AsyncLoadData is running (then none until it ends); none when the
  // resource is missing or broken, or outside a world.
  static ks_GameData* Instance();
  // The routine the lobby starts at start-up: loads the asset a step per
  // frame and ends by setting isDataCached.
  static engine::Routine AsyncLoadData();
  static bool isDataCached();
  static bool isCaching();
  // The current world's loading state; none outside a world.
  static GameDataState* State();
  // Makes this world's game data answer the core layer's questions (loaded
  // yet, voice chat on). Done on first use of the data; set-up code may call
  // it earlier so core components see the answers from their first frame.
  static void Install(engine::World& world);
};

// The per-client state behind ks_GameData's static Instance: the loaded
// asset and the two loading flags.
struct GameDataState {
  std::shared_ptr<ks_GameData> m_Data;
  bool isCaching = false;
  bool isDataCached = false;
  // The last load found the asset missing or broken: reported once, not read
  // again until Unload.
  bool loadFailed = false;
  // Set while AsyncLoadData runs.
  std::shared_ptr<engine::ResourceRequest> request;

  // The asset, loading it synchronously unless an asynchronous load runs.
  ks_GameData* Instance(engine::Resources& resources);
  // One frame of AsyncLoadData: starts the load on the first call, then
  // advances it. Returns true once the routine has finished (isDataCached set).
  bool AsyncLoadStep(engine::Resources& resources);
  // The asset is unloaded: the next Instance loads it again, also after a failure.
  void Unload();
};

}  // namespace zorn::game
