#pragma once

// The ammunition counter of the player HUD: the held weapon's rounds and
// spare clips, easing to red while running low. It sits on the local
// player's weapon root beside the weapon manager; the HUD hands it its two
// texts (AmmoTextUI, ClipText).

#include <string>

#include "game/config/ks_GunInfo.h"
#include "game/core/ks_ManagedBehaviour.h"
#include "platform/ui/color.h"
#include "platform/ui/text.h"

namespace zorn::game {

class ks_Gun;
class ks_GunManager;

class ks_WeaponsUI : public Managed<ks_WeaponsUI> {
 public:
  // [Units: colour progress per s, times the frame time]
  static constexpr float kTintSpeed = 8.0f;

  ui::Color AmmoNormal = ui::Color::white();
  ui::Color AmmoLow{0.8f, 0.0f, 0.0f, 1.0f};
  // Rounds at or under which automatic, burst and pistol magazines count as low.
  int isLowBullet = 5;
  // The same for sniper rifles and shotguns.
  int isLowBulletSniper = 1;
  engine::Ref<ui::Text> AmmoTextUI;
  engine::Ref<ui::Text> ClipText;
  engine::Ref<ks_Gun> CurrentGun;
  engine::Ref<ks_GunManager> GManager;
  int BulletLeft = 0;
  int Clips = 0;
  // The current tint.
  ui::Color m_color{0.0f, 0.0f, 0.0f, 0.0f};

  // Whether `bullets` rounds of a weapon of this type count as low. Grenades
  // and knives never do.
  static bool IsLow(GunType type, int bullets, int isLowBullet, int isLowBulletSniper);
  // "--" for a knife, otherwise the rounds.
  static std::string AmmoText(GunType type, int bullets);
  // "/ --" for a knife, otherwise "/ " and the clips.
  static std::string ClipsText(GunType type, int clips);

  void awake() override;
  void OnUpdate() override;
};

}  // namespace zorn::game
