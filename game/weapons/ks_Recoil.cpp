/*
 * Puts a pivot between the weapon holder and its former parent, then turns it towards a raised
 * pose while the current gun fires and back to rest afterwards. SetRecoil only changes the target
 * and speed; update does the turning and needs the pivot and gun manager that start finds.
 */
#include "game/weapons/ks_Recoil.h"

#include <cmath>

#include "game/weapons/ks_Gun.h"
#include "game/weapons/ks_GunManager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"

namespace zorn::game {

void ks_Recoil::start() {
  engine::Transform& holder = transform();
  m_Transform = world().createObject("Recoil", holder.parent() != nullptr
                                                   ? holder.parent()->gameObject().ref()
                                                   : engine::Ref<engine::GameObject>{});
  engine::Transform& pivot = m_Transform->transform();
  pivot.setLocalPosition(holder.localPosition());
  pivot.setLocalRotation(holder.localRotation());
  // The pivot has taken over the holder's local pose, so the holder's own is zeroed below;
  // otherwise the offset would count twice.
  holder.setParent(&pivot, false);
  holder.setLocalPosition(engine::Vector3{0.0f});
  holder.setLocalRotation(engine::quat::identity);
  RecoilRot = pivot.localEulerAngles();
  GunManager = getComponentInChildren<ks_GunManager>(true);
}

void ks_Recoil::SetRecoil(float amount, float speed) {
  // A NaN would pass through the clamp and stay in Recoil for later shots.
  if (!std::isfinite(amount) || !std::isfinite(speed)) return;
  Recoil = engine::mathf::clamp(Recoil + amount, 0.0f, MaxRecoil);
  RecoilSpeed = speed;
}

void ks_Recoil::update() {
  if (!GunManager || !GunManager->CurrentGun || !m_Transform) return;
  engine::Transform& pivot = m_Transform->transform();
  // Share of the remaining turn made this frame: speed 2 at 0.02 s gives 0.04, so the motion slows
  // as it nears its target.
  const float rate = world().time().deltaTime() * RecoilSpeed;
  if (GunManager->CurrentGun->isFiring) {
    pivot.setLocalRotation(
        engine::quat::slerp(pivot.localRotation(), engine::quat::euler(-Recoil, 0.0f, 0.0f), rate));
  } else {
    pivot.setLocalRotation(
        engine::quat::slerp(pivot.localRotation(), engine::quat::euler(RecoilRot), rate));
    Recoil = pivot.localEulerAngles().x;
  }
}

}  // namespace zorn::game
