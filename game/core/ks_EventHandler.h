#pragma once

// The game-local event bus of one client. Each world has its own set of slots
// (several client worlds may share a process); they live as long as the world,
// across scene changes. Subscribers subscribe when enabled and unsubscribe when
// disabled, with the same object and operation, or hold the Subscription that
// Connect returns.
//
//   ks_EventHandler::OnRoundEnd().Subscribe(this, &ks_Gun::OnRoundEnd);
//   ks_EventHandler::OnRoundEnd().Unsubscribe(this, &ks_Gun::OnRoundEnd);
//   ks_EventHandler::OnRoundEndEvent();
//
// Slots are reached through the current world and throw std::logic_error when
// there is none; raising without a world does nothing.

#include <string>

#include "game/core/Event.h"
#include "game/core/LocalKillInfo.h"
#include "game/core/ks_OnDamageInfo.h"
#include "game/core/ks_OnPickUpInfo.h"
#include "platform/engine/math.h"
#include "platform/engine/transform.h"

namespace zorn::engine {
class World;
}

namespace zorn::game {

class ks_EventHandler {
 public:
  // Handler types.
  using FallEvent = void(float m_amount);
  // kl killer (or the player a notice is about), kd killed (empty for notices),
  // hw weapon name or notice text, m_team team name, gid weapon id, hs 1 for a headshot.
  using KillFeedEvent = void(const std::string& kl, const std::string& kd, const std::string& hw,
                             const std::string& m_team, int gid, int hs);
  using ItemsPickUp = void(int Amount);
  // type 0 medical kit, 1 ammunition kit.
  using KitAir = void(engine::Vector3 m_position, int type);
  using AmmoKit = void(int bullets, int Clips, int projectiles);
  using NewKill = void(const LocalKillInfo& localKill);
  using RoundEnd = void();
  using SmallImpact = void();
  using GetDamage = void(const ks_OnDamageInfo& e);
  using LocalPlayerDeath = void();
  using LocalPlayerSpawn = void();
  // duration in seconds.
  using LocalPlayerShake = void(float amount, float duration, float intense, bool aim);
  // chromatic aberration, antialiasing, bloom, ambient occlusion, motion blur.
  using EffectChange = void(bool chrab, bool anti, bool bloom, bool ssao, bool motionb);
  using PickUpWeapon = void(const ks_OnPickUpInfo& e);
  using ChangeWeapon = void(int GunID);
  // The actor's root transform; spawning false when it goes; isRealPlayer false for bots.
  using RemoteActorChange = void(engine::Transform* actor, bool spawning, bool isRealPlayer);

  // Slots of the current world.
  static Event<FallEvent>& OnFall();
  static Event<KillFeedEvent>& OnKillFeed();
  static Event<ItemsPickUp>& OnPickUp();
  static Event<KitAir>& OnKitAir();
  static Event<AmmoKit>& OnKitAmmo();
  static Event<NewKill>& OnKill();
  static Event<RoundEnd>& OnRoundEnd();
  static Event<SmallImpact>& OnSmallImpact();
  static Event<GetDamage>& OnDamage();
  static Event<LocalPlayerDeath>& OnLocalPlayerDeath();
  static Event<LocalPlayerSpawn>& OnLocalPlayerSpawn();
  static Event<LocalPlayerShake>& OnLocalPlayerShake();
  static Event<EffectChange>& OnEffectChange();
  static Event<PickUpWeapon>& OnPickUpGun();
  static Event<ChangeWeapon>& OnChangeWeapon();
  static Event<RemoteActorChange>& RemoteActorsChange();

  // Raising operations.
  static void EventFall(float m_amount);
  static void KillEvent(const std::string& kl, const std::string& kd, const std::string& hw,
                        const std::string& t_team, int gid, int hs);
  static void PickUpEvent(int t_amount);
  static void KitAirEvent(engine::Vector3 t_position, int type);
  static void OnAmmo(int bullets, int clips, int projectiles);
  static void OnKillEvent(const LocalKillInfo& localKill);
  static void OnRoundEndEvent();
  static void OnSmallImpactEvent();
  static void eDamage(const ks_OnDamageInfo& e);
  static void PlayerLocalDeathEvent();
  static void PlayerLocalSpawnEvent();
  // Raises OnEffectChange, exactly like SetEffectChange.
  static void PlayerLocalSpawnEvent(bool chrab, bool anti, bool bloom, bool ssao, bool motionb);
  static void PlayerLocalShakeEvent(float amount, float duration, float intense, bool aim);
  static void SetEffectChange(bool chrab, bool anti, bool bloom, bool ssao, bool motionb);
  static void ePickUpGun(const ks_OnPickUpInfo& e);
  static void ChangeWeaponEvent(int GunID);
  static void OnRemoteActorChange(engine::Transform* actor, bool spawning, bool isRealPlayer);

  // The slots of one world, made on first use.
  struct Slots;
  static Slots& Of(engine::World& world);
};

struct ks_EventHandler::Slots {
  Event<FallEvent> OnFall;
  Event<KillFeedEvent> OnKillFeed;
  Event<ItemsPickUp> OnPickUp;
  Event<KitAir> OnKitAir;
  Event<AmmoKit> OnKitAmmo;
  Event<NewKill> OnKill;
  Event<RoundEnd> OnRoundEnd;
  Event<SmallImpact> OnSmallImpact;
  Event<GetDamage> OnDamage;
  Event<LocalPlayerDeath> OnLocalPlayerDeath;
  Event<LocalPlayerSpawn> OnLocalPlayerSpawn;
  Event<LocalPlayerShake> OnLocalPlayerShake;
  Event<EffectChange> OnEffectChange;
  Event<PickUpWeapon> OnPickUpGun;
  Event<ChangeWeapon> OnChangeWeapon;
  Event<RemoteActorChange> RemoteActorsChange;
};

}  // namespace zorn::game
