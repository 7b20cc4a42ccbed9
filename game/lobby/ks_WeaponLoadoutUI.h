#pragma once

// The weapon loadout strip of the player HUD: one icon per loadout slot. On
// each weapon switch it fades in, slides the highlight (BackRect) from the
// old slot to the new one and fades out 2.5 s later. The held slot's icon is
// black, the others white.
//
// Put it on an object that stays active (the HUD holder); `Alpha` is the
// strip's own object, which is hidden while the strip is not shown.

#include <string>
#include <vector>

#include "game/weapons/WeaponParts.h"
#include "platform/engine/component.h"
#include "platform/engine/routine.h"
#include "platform/engine/transient.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace zorn::game {

struct ks_GunInfo;

class ks_WeaponLoadoutUI : public engine::Component, public IWeaponLoadoutDisplay {
 public:
  // [Units: opacity per s]
  static constexpr float kFadeSpeed = 4.0f;
  // [Units: slide progress per s]
  static constexpr float kSlideSpeed = 7.0f;
  // [Units: s] the strip stays up after the slide.
  static constexpr float kShowTime = 2.5f;
  // [Units: s] icon tint changes, in wall time.
  static constexpr float kIconFade = 0.3f;

  engine::Ref<ui::RectTransform> BackRect;
  // One per loadout slot, in slot order.
  std::vector<engine::Ref<ui::RectTransform>> SlotsGroups;
  // The first image inside each slot group, gathered at creation.
  std::vector<engine::Ref<ui::Image>> IconsImg;
  engine::Ref<ui::CanvasGroup> Alpha;
  // The highlighted slot.
  int current = 0;

  // ---- IWeaponLoadoutDisplay ----
  void SetInitLoadout(const std::vector<engine::Ref<ks_Gun>>& guns) override;
  void ChangeWeapon(int nextSlot) override;
  void ReplaceSlot(int slot, engine::Ref<ks_Gun> newGun) override;

  // The same by weapon record: an absent record is an empty slot.
  void SetInitLoadout(const std::vector<const ks_GunInfo*>& guns);
  void ReplaceSlot(int slot, const ks_GunInfo* newGun);
  // Whether the strip is up (shown, fading in or out).
  bool isShown() const;

  void awake() override;

 private:
  engine::Routine ShowSwitch(int previous, int next);
  void ShowStrip(bool show);
  bool ValidSlot(int slot) const;

  engine::Transient<engine::RoutineHandle> routine_;
};

}  // namespace zorn::game
