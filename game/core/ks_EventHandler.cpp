/*
 * Carries one client's game events from the code that raises them to the handlers subscribed in
 * the same world. The slot accessors go through currentSlots and hand out the Event itself, while
 * the raising operations go through slotsIfAny and run the handlers before they return. Both look
 * up the current world on each call and keep nothing between calls, so a raise reaches only
 * handlers subscribed while that same world was current.
 */
#include "game/core/ks_EventHandler.h"

#include <stdexcept>

#include "platform/engine/world.h"

namespace zorn::game {
namespace {

// The accessors return references, so without a world there is no empty result to give back;
// throwing keeps a subscription from being lost silently.
ks_EventHandler::Slots& currentSlots() {
  engine::World* world = engine::World::current();
  if (world == nullptr) throw std::logic_error("ks_EventHandler used with no current world");
  return ks_EventHandler::Of(*world);
}

// Raising with no world reaches nobody.
ks_EventHandler::Slots* slotsIfAny() {
  engine::World* world = engine::World::current();
  return world != nullptr ? &ks_EventHandler::Of(*world) : nullptr;
}

}  // namespace

// A raise may come before any subscription: it then makes the set here and runs over an empty
// handler list.
ks_EventHandler::Slots& ks_EventHandler::Of(engine::World& world) {
  return world.local<Slots>();
}

// The reference belongs to the world that is current now. Unsubscribe therefore has to run with
// the same world current as Subscribe did, or it searches another world's list and leaves the
// handler in place. A Subscription from Connect remembers its own list and does not depend on the
// current world.
Event<ks_EventHandler::FallEvent>& ks_EventHandler::OnFall() {
  return currentSlots().OnFall;
}
Event<ks_EventHandler::KillFeedEvent>& ks_EventHandler::OnKillFeed() {
  return currentSlots().OnKillFeed;
}
Event<ks_EventHandler::ItemsPickUp>& ks_EventHandler::OnPickUp() {
  return currentSlots().OnPickUp;
}
Event<ks_EventHandler::KitAir>& ks_EventHandler::OnKitAir() {
  return currentSlots().OnKitAir;
}
Event<ks_EventHandler::AmmoKit>& ks_EventHandler::OnKitAmmo() {
  return currentSlots().OnKitAmmo;
}
Event<ks_EventHandler::NewKill>& ks_EventHandler::OnKill() {
  return currentSlots().OnKill;
}
Event<ks_EventHandler::RoundEnd>& ks_EventHandler::OnRoundEnd() {
  return currentSlots().OnRoundEnd;
}
Event<ks_EventHandler::SmallImpact>& ks_EventHandler::OnSmallImpact() {
  return currentSlots().OnSmallImpact;
}
Event<ks_EventHandler::GetDamage>& ks_EventHandler::OnDamage() {
  return currentSlots().OnDamage;
}
Event<ks_EventHandler::LocalPlayerDeath>& ks_EventHandler::OnLocalPlayerDeath() {
  return currentSlots().OnLocalPlayerDeath;
}
Event<ks_EventHandler::LocalPlayerSpawn>& ks_EventHandler::OnLocalPlayerSpawn() {
  return currentSlots().OnLocalPlayerSpawn;
}
Event<ks_EventHandler::LocalPlayerShake>& ks_EventHandler::OnLocalPlayerShake() {
  return currentSlots().OnLocalPlayerShake;
}
Event<ks_EventHandler::EffectChange>& ks_EventHandler::OnEffectChange() {
  return currentSlots().OnEffectChange;
}
Event<ks_EventHandler::PickUpWeapon>& ks_EventHandler::OnPickUpGun() {
  return currentSlots().OnPickUpGun;
}
Event<ks_EventHandler::ChangeWeapon>& ks_EventHandler::OnChangeWeapon() {
  return currentSlots().OnChangeWeapon;
}
Event<ks_EventHandler::RemoteActorChange>& ks_EventHandler::RemoteActorsChange() {
  return currentSlots().RemoteActorsChange;
}

// Handlers run inside this call in subscription order. If one raises another event, that raise
// finishes before the next handler here runs; if one throws, the remaining handlers are skipped
// and the exception reaches the caller.
void ks_EventHandler::EventFall(float m_amount) {
  if (Slots* slots = slotsIfAny()) slots->OnFall.Raise(m_amount);
}
// The strings are passed on by reference, so a handler that needs them after the raise must copy
// them.
void ks_EventHandler::KillEvent(const std::string& kl, const std::string& kd, const std::string& hw,
                                const std::string& t_team, int gid, int hs) {
  if (Slots* slots = slotsIfAny()) slots->OnKillFeed.Raise(kl, kd, hw, t_team, gid, hs);
}
void ks_EventHandler::PickUpEvent(int t_amount) {
  if (Slots* slots = slotsIfAny()) slots->OnPickUp.Raise(t_amount);
}
void ks_EventHandler::KitAirEvent(engine::Vector3 t_position, int type) {
  if (Slots* slots = slotsIfAny()) slots->OnKitAir.Raise(t_position, type);
}
void ks_EventHandler::OnAmmo(int bullets, int clips, int projectiles) {
  if (Slots* slots = slotsIfAny()) slots->OnKitAmmo.Raise(bullets, clips, projectiles);
}
void ks_EventHandler::OnKillEvent(const LocalKillInfo& localKill) {
  if (Slots* slots = slotsIfAny()) slots->OnKill.Raise(localKill);
}
void ks_EventHandler::OnRoundEndEvent() {
  if (Slots* slots = slotsIfAny()) slots->OnRoundEnd.Raise();
}
void ks_EventHandler::OnSmallImpactEvent() {
  if (Slots* slots = slotsIfAny()) slots->OnSmallImpact.Raise();
}
void ks_EventHandler::eDamage(const ks_OnDamageInfo& e) {
  if (Slots* slots = slotsIfAny()) slots->OnDamage.Raise(e);
}
void ks_EventHandler::PlayerLocalDeathEvent() {
  if (Slots* slots = slotsIfAny()) slots->OnLocalPlayerDeath.Raise();
}
void ks_EventHandler::PlayerLocalSpawnEvent() {
  if (Slots* slots = slotsIfAny()) slots->OnLocalPlayerSpawn.Raise();
}
// Handlers of OnLocalPlayerSpawn are not called by this overload; only the one without arguments
// reaches them.
void ks_EventHandler::PlayerLocalSpawnEvent(bool chrab, bool anti, bool bloom, bool ssao,
                                            bool motionb) {
  SetEffectChange(chrab, anti, bloom, ssao, motionb);
}
void ks_EventHandler::PlayerLocalShakeEvent(float amount, float duration, float intense, bool aim) {
  if (Slots* slots = slotsIfAny()) slots->OnLocalPlayerShake.Raise(amount, duration, intense, aim);
}
// All five flags are bool, so the compiler accepts them in a wrong order: keep the order the same
// in the callers, here and in the handlers.
void ks_EventHandler::SetEffectChange(bool chrab, bool anti, bool bloom, bool ssao, bool motionb) {
  if (Slots* slots = slotsIfAny()) slots->OnEffectChange.Raise(chrab, anti, bloom, ssao, motionb);
}
void ks_EventHandler::ePickUpGun(const ks_OnPickUpInfo& e) {
  if (Slots* slots = slotsIfAny()) slots->OnPickUpGun.Raise(e);
}
void ks_EventHandler::ChangeWeaponEvent(int GunID) {
  if (Slots* slots = slotsIfAny()) slots->OnChangeWeapon.Raise(GunID);
}
// The bus neither owns nor keeps the actor pointer; it has to stay valid until the last handler
// has returned.
void ks_EventHandler::OnRemoteActorChange(engine::Transform* actor, bool spawning,
                                          bool isRealPlayer) {
  if (Slots* slots = slotsIfAny()) slots->RemoteActorsChange.Raise(actor, spawning, isRealPlayer);
}

}  // namespace zorn::game
