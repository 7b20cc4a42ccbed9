#pragma once

// Health, damage and death of one player copy. Every copy of a player (the
// owner's and each remote one) carries this on its root.
//
// A hit never changes health where it is detected: GetDamage sends one
// SyncDamage call through the server to every client, and each client's copy
// applies it in the server's order, so the same hit kills everywhere. The
// killer's client credits the kill (its copy's m_LastShot is its own name);
// the victim's owner counts the death and respawns.
//
// Wire (the method names and argument order are what peers speak):
//   SyncDamage(float damage, string killer, int cause, Vector3 direction,
//              bool isHeatShot, int weaponID, PlayerRef sender)
//     all clients through the server, buffered. The attacker is the service's
//     sender; the trailing argument is carried for peers and never trusted.
//   PickUpHealth(float health [, int damageCalls])
//     owner to the others (a kit: buffered; regeneration: once a second, and
//     regenerated health counts on the owner only when sent). damageCalls is
//     how many SyncDamage calls the owner had received when it sent the value,
//     so copies put hits that crossed it on top, or wait for hits still coming.
//   RpcSyncHealth(float health [, int damageCalls [, int protectionLeft]])
//     owner to one joiner; the joiner's copy takes the owner's protection too.
// A call that fails its checks logs one fixed line and changes nothing.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/config/Color.h"
#include "game/core/DamageCause.h"
#include "game/core/ks_ManagedBehaviour.h"
#include "game/core/ks_OnDamageInfo.h"
#include "game/match/MatchParts.h"
#include "game/player/PlayerCalls.h"
#include "game/player/ks_FirstPersonController.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/random.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene_part.h"
#include "platform/engine/transient.h"

namespace zorn::net {
struct MessageInfo;
struct Player;
class Value;
}  // namespace zorn::net

namespace zorn::physics {
class CharacterController;
}

namespace zorn::game {

class ks_BodyPartManager;
class ks_PlayerSync;
class ks_GameData;
class IPlayerHealthHud;

// Colour by a fraction in 0..1, straight lines between keys sorted by time.
struct ColorGradient {
  struct Key {
    float time = 0.0f;
    Color color;
  };
  std::vector<Key> Keys;
  // White without keys; the end colours outside the keys' range.
  Color Evaluate(float t) const;
};

class ks_PlayerDamageManager : public Managed<ks_PlayerDamageManager>,
                               public IFallDamage,
                               public ILocalPlayerDamage {
 public:
  // Weapon id that fall damage travels with.
  static constexpr int kFallWeaponID = 103;
  // Damage Suicide deals.
  static constexpr float kSuicideDamage = 500.0f;
  // Largest single fall, map or fire hit a copy accepts.
  static constexpr float kMaxWorldDamage = 1000.0f;
  // Names of the weapon whose fire areas burn as its thrower's damage: the
  // first of the two the game data has.
  static constexpr const char* kFireAreaWeapon = "Molotov";
  static constexpr const char* kFireBombWeapon = "Fire Bomb";
  // That weapon's id, or -1.
  static int FireAreaWeaponID(const ks_GameData& data);

  ks_PlayerDamageManager() = default;
  ks_PlayerDamageManager(const ks_PlayerDamageManager& other) noexcept;

  bool DamageEnabled = true;
  float health = 100.0f;
  float maxHealth = 100.0f;
  // [Units: s]
  float StartRegenerateIn = 4.0f;
  // [Units: health per s]
  float RegenerationSpeed = 3.0f;
  // [Units: s]
  int SpawnProtectedTime = 3;
  // [Units: s]
  float DeathIconShowTime = 5.0f;
  // Texture names of the overlays and the team-mate death marker.
  std::string Blood;
  std::string PaintFlash;
  std::string DeathIcon;
  Color PaintFlashColor = Color::white();
  ColorGradient HealthColorGradient;
  Color CurColor{0.0f, 0.0f, 0.0f, 0.0f};
  float m_alpha = 0.0f;
  float m_FadeSpeed = 3.0f;
  float m_UIIntensity = 0.2f;
  // [Units: s]
  float ShakeTime = 0.07f;
  float ShakeAmount = 2.5f;
  // Sound clip names.
  std::vector<std::string> HitsSound;
  std::vector<std::string> InjuredSounds;
  // Template of the kill camera made when the local player dies; empty: none.
  std::string KillCamPrefab;
  engine::Ref<ks_BodyPartManager> BodyManager;
  std::string DeathIconPrefab;
  static constexpr const char* FallMethod = "FallDown";
  engine::Ref<physics::CharacterController> m_CharacterController;
  bool dead = false;
  std::string m_LastShot;
  int ScorePerKill = 0;
  int ScorePerHeatShot = 0;
  engine::Ref<ks_PlayerSync> PlayerSync;
  bool HealthRegeneration = false;
  // [Units: s]
  float TimeToRegenerate = 4.0f;
  bool isSuscribed = false;
  // [Units: s] spawn protection left.
  int protecTime = 0;
  int m_RepetingDamage = 1;
  std::optional<ks_OnDamageInfo> RepetingDamageInfo;
  // [Units: s of game time]
  float nextHealthSend = 0.0f;

  bool isProtectionEnable() const { return protecTime > 0; }

  void awake() override;
  void start() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void OnUpdate() override;

  // --- Requests (on the client that detects the hit) ---
  void GetDamage(const ks_OnDamageInfo& e);
  void GetFallDamage(int damage) override;
  void Suicide() override;
  // damage every `each` seconds, the first at once; info (may be none) is the template.
  void DoRepetingDamage(int damage, float each, const ks_OnDamageInfo* info);
  void CancelRepetingDamage();
  void MakeDamageRepeting();

  // --- Event handlers (local player) ---
  void OnPickUp(int amount);
  void OnRoundEnd();
  void OnNexoPlayerConnected(const net::Player& newPlayer);

  // --- Remote calls ---
  void SyncDamage(const SyncDamageCall& call, const net::MessageInfo& info);
  void PickUpHealth(const PickUpHealthCall& call, const net::MessageInfo& info);
  void RpcSyncHealth(const SyncHealthCall& call, const net::MessageInfo& info);

  // One validated hit, applied on this copy. senderActor: who dealt it (0: unknown).
  void ApplyDamage(float damage, const std::string& killer, DamageCause cause,
                   engine::Vector3 m_direction, bool isHeatShot, int weaponID,
                   std::int32_t senderActor);
  void Die(const std::string& killer, bool isHeat, DamageCause cause, int gunID,
           engine::Vector3 hitPos, std::int32_t senderActor);
  void AddKill(bool m_heat, const std::string& m_weapon, int W_id);
  void AddDeath();
  // On the master client: the bot's kill for the bot manager and, in TDM, its team's point.
  void CountBotKill(const std::string& bot);
  // On the master client, in TDM: the point of the player who shot last, for his team.
  void CountTeamKill(DamageCause cause);
  // The actor the killing hit credits: its sender when the hit names it (or,
  // for a fire area burning on the victim's own client, the player it
  // names); 0 for a bot's kill, the victim's own death and a team kill,
  // which earn nothing.
  std::int32_t KillerActor(DamageCause cause);
  void OnProtectCount();
  void RegenerateHealth();

  // Remote calls refused by their checks on this copy.
  int RefusedCalls() const { return refused_; }
  // SyncDamage calls received by this copy, taken or refused (the count PickUpHealth carries).
  int DamageCalls() const { return damageCalls_; }
  // This copy belongs to the local client (or there is no network).
  bool isLocalPlayer() const;

 private:
  struct TakenDamage {
    int index = 0;
    // 0 when this copy let nothing through.
    float damage = 0.0f;
    // [Units: s of game time] when it arrived.
    float time = 0.0f;
  };
  struct OwnerHealth {
    float value = 0.0f;
    int damageCalls = 0;
    float time = 0.0f;
  };
  void sendDamage(float damage, const std::string& killer, DamageCause cause,
                  engine::Vector3 direction, bool isHeatShot, int weaponID);
  bool acceptDamage(float damage, const std::string& killer, DamageCause cause, int weaponID,
                    const net::MessageInfo& info) const;
  bool fromOwner(const net::MessageInfo& info) const;
  void refuse(std::string_view call, const net::MessageInfo& info, std::string_view why);
  // A call its declaration dropped; a dropped SyncDamage still counts as received.
  void onCallDropped(const net::MessageInfo& info);
  void onSyncDamageDropped(const net::MessageInfo& info);
  void rememberDamage(float taken);
  void takeOwnerHealth(float value, int damageCalls);
  // After each damage call, and each frame: a waiting owner value whose calls arrived, or
  // that waited longer than any call takes to arrive.
  void settleOwnerHealth();
  void playHitReaction();
  void playSound(const std::vector<std::string>& clips);
  float largestPartValue() const;
  // The victim's name in kill lines: the owner's nickname, else the object's name.
  std::string victimName() const;
  engine::Routine DestroyThis();
  // The HUD's player panel, looked up at most once a second until found.
  IPlayerHealthHud* healthHud();

  int refused_ = 0;
  int damageCalls_ = 0;
  // The latest damage calls taken, kept to line them up with the owner's health.
  std::deque<TakenDamage> recentDamage_;
  // An owner value that counts damage calls not arrived here yet.
  std::optional<OwnerHealth> pendingOwnerHealth_;
  engine::Transient<engine::Random> random_;
  engine::Transient<engine::ScenePart<IPlayerHealthHud>> healthHud_;
  float nextHudLookup_ = 0.0f;
  // Regeneration not yet counted in health (it counts when sent).
  float regenerated_ = 0.0f;
  // The latest hit that got through, for a death that the owner's value brings.
  DamageCause lastCause_ = DamageCause::Player;
  int lastWeapon_ = 0;
  bool lastHead_ = false;
  std::int32_t lastSender_ = 0;
};

}  // namespace zorn::game
