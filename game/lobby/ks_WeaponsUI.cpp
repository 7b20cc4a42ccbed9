/*
 * Refreshes the ammunition counter on each update: it reads rounds and clips from the manager's
 * current weapon, picks a target tint by weapon type, eases the shared tint towards it and writes
 * both texts. Without a manager or a held weapon the update stops early, so the texts keep their
 * last content.
 */
#include "game/lobby/ks_WeaponsUI.h"

#include <fmt/format.h>

#include "game/weapons/ks_Gun.h"
#include "game/weapons/ks_GunManager.h"
#include "platform/engine/world.h"

namespace zorn::game {

bool ks_WeaponsUI::IsLow(GunType type, int bullets, int isLowBullet, int isLowBulletSniper) {
  switch (type) {
    case GunType::Machinegun:
    case GunType::Burst:
    case GunType::Pistol:
      return bullets <= isLowBullet;
    case GunType::Sniper:
    case GunType::Shotgun:
      return bullets <= isLowBulletSniper;
    case GunType::Grenade:
    case GunType::Knife:
      return false;
  }
  return false;
}

std::string ks_WeaponsUI::AmmoText(GunType type, int bullets) {
  return type == GunType::Knife ? "--" : std::to_string(bullets);
}

std::string ks_WeaponsUI::ClipsText(GunType type, int clips) {
  return type == GunType::Knife ? "/ --" : fmt::format("/ {}", clips);
}

void ks_WeaponsUI::awake() {
  Managed<ks_WeaponsUI>::awake();
  if (!GManager) GManager = getComponent<ks_GunManager>();
}

void ks_WeaponsUI::OnUpdate() {
  CurrentGun = GManager ? GManager->GetCurrentWeapon() : engine::Ref<ks_Gun>();
  if (!CurrentGun) return;
  BulletLeft = CurrentGun->bulletsLeft;
  Clips = CurrentGun->numberOfClips;
  const GunType type = CurrentGun->Type();
  const ui::Color target =
      IsLow(type, BulletLeft, isLowBullet, isLowBulletSniper) ? AmmoLow : AmmoNormal;
  // The tint carries over between updates, so each one closes part of the remaining gap: a 0.016 s
  // frame gives a step of about 0.13.
  m_color = ui::lerp(m_color, target, world().time().deltaTime() * kTintSpeed);
  if (AmmoTextUI) {
    AmmoTextUI->text = AmmoText(type, BulletLeft);
    AmmoTextUI->setColor(m_color);
  }
  if (ClipText) {
    ClipText->text = ClipsText(type, Clips);
    ClipText->setColor(m_color);
  }
}

}  // namespace zorn::game
