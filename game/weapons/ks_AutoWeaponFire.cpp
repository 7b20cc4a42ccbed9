/*
 * Decides, call by call, whether the gun should shoot by itself. The spawn event supplies the
 * camera and a weapon change the gun entry, which sets how far Fire casts its ray. While the ray
 * rests on a target, Fire adds the frame time to waitTime and returns true only once that has
 * reached WaitToFireTime, so it expects one call per frame. Misses go through ResetParamt, which
 * can empty the bar.
 */
#include "game/weapons/ks_AutoWeaponFire.h"

#include "game/config/ks_GameData.h"
#include "game/core/ks_EventHandler.h"
#include "game/match/ks_GameManager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/net/network_view_component.h"
#include "platform/physics/physics_system.h"
#include "platform/ui/image.h"

namespace zorn::game {

namespace {

constexpr float kGrace = 0.22f;
constexpr float kKnifeRange = 3.0f;

}  // namespace

void ks_AutoWeaponFire::awake() {
  GameManager = ks_GameManager::Instance();
  const ks_GameData* data = ks_GameData::Instance();
  if (data == nullptr || !data->AutoWeaponFire) setEnabled(false);
  ShowBar(false);
}

void ks_AutoWeaponFire::onEnable() {
  *onSpawn_ =
      ks_EventHandler::OnLocalPlayerSpawn().Connect(this, &ks_AutoWeaponFire::OnLocalPlayerSpawn);
  *onDeath_ =
      ks_EventHandler::OnLocalPlayerDeath().Connect(this, &ks_AutoWeaponFire::OnLocalPlayerDeath);
  *onChange_ = ks_EventHandler::OnChangeWeapon().Connect(this, &ks_AutoWeaponFire::OnChangeWeapon);
  // Covers being enabled after the player has spawned, when the spawn event has already passed.
  if (!PlayerCamera) TakeCamera();
}

void ks_AutoWeaponFire::onDisable() {
  *onSpawn_ = engine::Subscription{};
  *onDeath_ = engine::Subscription{};
  *onChange_ = engine::Subscription{};
}

void ks_AutoWeaponFire::TakeCamera() {
  if (!GameManager) GameManager = ks_GameManager::Instance();
  if (GameManager && GameManager->OurPlayer)
    PlayerCamera = GameManager->OurPlayer->getComponentInChildren<engine::Camera>(true);
}

void ks_AutoWeaponFire::OnLocalPlayerSpawn() {
  TakeCamera();
}

void ks_AutoWeaponFire::OnLocalPlayerDeath() {
  // Whatever the grace: a bar filled before the death must not fire the
  // first frame the next life looks at an enemy.
  Empty();
}

void ks_AutoWeaponFire::OnChangeWeapon(int GunID) {
  const ks_GameData* data = ks_GameData::Instance();
  // An id outside the table clears the gun, and Fire then falls back to the plain ViewRange.
  ActualGun = data != nullptr && GunID >= 0 && GunID < static_cast<int>(data->AllWeapons.size())
                  ? &data->GetWeapon(GunID)
                  : nullptr;
}

void ks_AutoWeaponFire::ShowBar(bool show) {
  if (BarUI) BarUI->setActive(show);
}

void ks_AutoWeaponFire::Empty() {
  HitSome = false;
  waitTime = 0.0f;
  ShowBar(false);
  if (BarImage) BarImage->setFillAmount(0.0f);
}

void ks_AutoWeaponFire::ResetParamt() {
  // LastOverTime is stamped only when the bar is full, so the 0.22 s grace protects a full bar;
  // one still filling normally empties on the first miss.
  if (HitSome && world().time().time() - LastOverTime > kGrace) Empty();
}

bool ks_AutoWeaponFire::Fire() {
  if (!PlayerCamera) return false;
  float range = ViewRange;
  if (ActualGun != nullptr) {
    if (ActualGun->Type == GunType::Knife) range = kKnifeRange;
    if (ActualGun->Type == GunType::Grenade) return false;
    // With the default settings a sniper reaches 50 * 3 = 150 m.
    if (ActualGun->Type == GunType::Sniper) range = ViewRange * SniperRangeMultiplier;
  }
  const std::optional<physics::PhysicsHit> hit = physics::PhysicsSystem::of(world()).raycast(
      PlayerCamera->position(), PlayerCamera->forward(), range);
  if (!hit || !hit->gameObject ||
      !(hit->gameObject->compareTag("BodyPart") || hit->gameObject->compareTag("AI"))) {
    ResetParamt();
    return false;
  }
  // A team mate in view returns false without touching the bar, so sweeping across one keeps the
  // progress made.
  if (!isOneTeamMode()) {
    engine::GameObject& root = hit->gameObject->transform().root().gameObject();
    engine::Ref<net::NetworkViewComponent> view = root.getComponent<net::NetworkViewComponent>();
    const net::NetworkClient* client = Client();
    // A player of the own team; a bot counts as an enemy whatever its team.
    if (view && view->owner() != nullptr && client != nullptr && !root.compareTag("AI") &&
        GetTeamEnum(view->owner()) == GetTeamEnum(client->localPlayer()))
      return false;
  }
  HitSome = true;
  // The call that fills the bar still returns false: with a 1 s wait and 0.25 s frames, four calls
  // fill it and the fifth fires.
  if (waitTime < WaitToFireTime) {
    waitTime = engine::mathf::clamp(waitTime + world().time().deltaTime(), 0.0f, WaitToFireTime);
    ShowBar(true);
    if (BarImage) BarImage->setFillAmount(WaitToFireTime > 0.0f ? waitTime / WaitToFireTime : 1.0f);
    return false;
  }
  ShowBar(false);
  LastOverTime = world().time().time();
  return true;
}

}  // namespace zorn::game
