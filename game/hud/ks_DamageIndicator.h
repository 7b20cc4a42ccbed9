#pragma once

// The damage indicator on the local player object: the HUD's arrow turned
// around the screen centre towards where the last hit came from, solid for
// 2 s and fading out during the third. Invisible while unhurt.

#include "game/core/ks_ManagedBehaviour.h"
#include "game/match/MatchParts.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/ui/canvas_group.h"

namespace zorn::game {

class ks_DamageIndicator : public Managed<ks_DamageIndicator>, public IDamageIndicator {
 public:
  // [Units: s] opacity given by a hit; above 1 shows as opaque.
  static constexpr float kHitAlpha = 3.0f;

  engine::Vector3 attackDirection{0.0f};
  float alpha = 0.0f;
  // [Units: degrees] 0 ahead, positive to the right, ±180 behind.
  float rotationOffset = 0.0f;
  engine::Ref<engine::GameObject> IndicatorPivot;
  engine::Ref<ui::CanvasGroup> IndicatorImage;

  // The world position the hit came from; a zero or non-finite one is ignored.
  void AttackFrom(engine::Vector3 dir) override;

  // The arrow's angle for an attacker at `from`, seen from `at` facing
  // `forward` (heights ignored). [Units: degrees]
  static float AngleTowards(engine::Vector3 at, engine::Vector3 forward, engine::Vector3 from);

  void awake() override;
  void onDisable() override;
  void OnUpdate() override;
};

}  // namespace zorn::game
