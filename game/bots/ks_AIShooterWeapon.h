#pragma once

// A bot's gun: one of the template's guns, chosen by the master when the bot
// starts and told to every client (SyncAIWeapon). The agent asks for shots
// with a reason; this decides whether the shot happens, fires a pooled
// bullet at the agent's target, reloads and now and then lobs a grenade.
// The bot that fires deals the damage (on the master); every other client
// replays the shot without damage.
//
// Wire (names and argument order are what peers speak), on the bot's view:
//   SyncAIWeapon(int ID)                    master -> all, and -> a joiner
//   RpcFire(Vector3 pos, Vector3 look)      master -> others
//   FireGrenadeRPC(Vector3 velocity, Vector3 forward)   master -> others
//   RpcReload()                             master -> others
// A call not sent by the master, or with values out of range, logs
// "Bot call <name> from actor <n> dropped: <why>" and changes nothing.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/bots/BotCalls.h"
#include "game/bots/BotShotLog.h"
#include "game/bots/BotSkill.h"
#include "game/core/ks_NexoHelper.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/random.h"
#include "platform/engine/routine.h"
#include "platform/engine/subscription.h"
#include "platform/engine/transient.h"

namespace zorn::audio {
class AudioSource;
}
namespace zorn::net {
struct MessageInfo;
struct Player;
class Value;
}  // namespace zorn::net

namespace zorn::anim {
class Animator;
}  // namespace zorn::anim

namespace zorn::game {

class ks_AIShooterAgent;
class ks_ObjectPooling;
class WeaponEffect;
struct ks_GunInfo;

class ks_AIShooterWeapon : public ks_NexoHelper {
 public:
  enum class FireReason { Normal = 0, OnMove = 1, Forced = 2 };

  // One gun a bot may carry (content/bots/weapons.json).
  struct AIWeapon {
    std::string Name;
    // The game-data weapon id: the kill feed's name and icon, the body's gun type.
    int GunID = 0;
    // Magazine size.
    int Bullets = 30;
    // [Units: s] between shots.
    float AttackRate = 3.0f;
    float Damage = 20.0f;
    // [Units: s] a reload lasts at least this (the sounds may take longer).
    float ReloadTime = 0.0f;
    // Pool ring the shots come from.
    std::string BulletName = "Bullet";
    engine::Ref<engine::GameObject> WeaponObject;
    engine::Ref<engine::GameObject> FirePoint;
    engine::Ref<WeaponEffect> MuzzleFlash;
    std::string FireAudio;
    std::vector<std::string> ReloadAudio;
    // The game data's record for GunID; none without game data or for an unknown id.
    const ks_GunInfo* Info() const;
  };

  // Gun-choice draws and the grenade and burst chances; a bot seeds its own
  // from its view id so one run replays.
  ks_AIShooterWeapon() = default;
  ks_AIShooterWeapon(const ks_AIShooterWeapon& other) noexcept;

  int Grenades = 3;
  // Speed handed to the thrown projectile's settings.
  float GrenadeSpeed = 50.0f;
  std::vector<AIWeapon> m_AIWeapons;
  // Template thrown by the grenade routine, and where it appears.
  std::string Grenade;
  engine::Ref<engine::GameObject> GrenadeFirePoint;
  engine::Ref<audio::AudioSource> FireSource;
  int bullets = 0;
  bool canFire = true;
  // [Units: s of game time] no shot before this.
  float attackTime = 0.0f;
  // Shots since the last burst pause.
  int FollowingShoots = 0;
  bool isFiring = false;
  // Set by the round's end: no more shots.
  bool Finish = false;
  engine::Ref<ks_AIShooterAgent> AI;
  engine::Ref<anim::Animator> Anim;
  // The last bullet fired.
  engine::Ref<engine::GameObject> bullet;
  // Index into m_AIWeapons of the gun in hand; -1 before SyncAIWeapon.
  int WeaponID = -1;

  // The gun in hand, none before SyncAIWeapon.
  const AIWeapon* Weapon() const;

  void awake() override;
  void start() override;
  void onEnable() override;
  void onDisable() override;

  // Asked by the agent on every client; only the master's copy shoots.
  void Fire(FireReason reason);
  // The current gun's fire point, else the component's position.
  engine::Vector3 FirePointPosition() const;
  // Launch velocity for a lob from `from` onto `target` under `gravity`, at
  // kLaunchSpeed; out of reach: a 15 m/s throw tilted up.
  static engine::Vector3 GetVelocity(engine::Vector3 from, engine::Vector3 target,
                                     engine::Vector3 gravity);
  // [Units: m/s]
  static constexpr float kLaunchSpeed = 15.0f;

  // Remote calls.
  void SyncAIWeapon(const BotWeaponCall& call, const net::MessageInfo& info);
  void RpcFire(const BotFireCall& call, const net::MessageInfo& info);
  void FireGrenadeRPC(const BotGrenadeCall& call, const net::MessageInfo& info);
  void RpcReload(const BotReloadCall& call, const net::MessageInfo& info);

  // Shows gun `id` and fills its magazine (what SyncAIWeapon applies).
  void ApplyWeapon(int id);
  void OnPlayerEntered(const net::Player& player);

  // Remote calls refused on this copy; shots and grenade throws seen here.
  int RefusedCalls() const { return refused_; }
  int ShotsFired() const { return shots_; }
  int ReplayedShots() const { return replayedShots_; }
  int GrenadesThrown() const { return grenadesThrown_; }

 private:
  engine::Routine Reload();
  engine::Routine ReloadSounds();
  engine::Routine ThrowGrenade(bool network, engine::Vector3 velocity, engine::Vector3 forward);
  void PlayShot(const AIWeapon& weapon);
  BotShotLog::Shot DescribeShot(engine::Vector3 look) const;
  const BotSkillLevel& Skill() const;
  // [deg] level angle between the bot's facing and the way to `point`.
  float OffFacing(engine::Vector3 point) const;
  // The target point moved by the skill's aim error.
  engine::Vector3 AimedPoint(engine::Vector3 from, const BotSkillLevel& skill);
  void onCallDropped(const net::MessageInfo& info);
  bool isMaster() const;
  engine::Vector3 TargetPosition() const;

  engine::Transient<engine::Random> random_;
  engine::Transient<engine::Subscription> entered_;
  engine::Transient<engine::Subscription> roundEnd_;
  int refused_ = 0;
  int shots_ = 0;
  int replayedShots_ = 0;
  int grenadesThrown_ = 0;
};

}  // namespace zorn::game
