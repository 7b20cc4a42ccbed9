#pragma once

// The dynamic crosshair of the match HUD, one per scene: the shape of the
// held weapon (0 ordinary guns, 1 knife, 2 shotguns, 3 grenades), which
// jumps to its fire size at each shot and eases back, shrinks while the
// player crouches, fades out while he aims, and a hit marker that flashes
// when the local player's shot hurts someone. It is also where the guns learn
// that the player crouches (their spread halves).
//
//   Ref<ks_UCrosshair> crosshair = BuildCrosshair(hudLayout.CrosshairRoot);

#include <vector>

#include "game/core/ks_ManagedBehaviour.h"
#include "game/match/MatchParts.h"
#include "game/player/ks_FirstPersonController.h"
#include "game/weapons/WeaponParts.h"
#include "platform/engine/routine.h"
#include "platform/engine/subscription.h"
#include "platform/engine/transient.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/color.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace zorn::game {

// One shape of the crosshair, on the object that holds its graphics.
class ks_UCrosshairInfo : public engine::Component {
 public:
  // Never animated: no easing, no fade, no fire pulse; reports are ignored.
  bool isStatic = false;
  // [Units: canvas units] the size at a reset, at a fire pulse, while aiming.
  float NormalScaleAmount = 50.0f;
  float OnFireScaleAmount = 75.0f;
  float OnAimScaleAmount = 35.0f;
  std::vector<engine::Ref<ui::Graphic>> m_Graphics;
  std::vector<engine::Color> defaultsColors;

  // Cross-fades every graphic to `c` over `speed` seconds of wall time.
  void SetColor(const engine::Color& c, float speed);
  void SetDefaultColors(float speed);

  void awake() override;
};

class ks_UCrosshair : public Managed<ks_UCrosshair>,
                      public ICrosshair,
                      public IHitMarker,
                      public ICrouchReport {
 public:
  float ScaleLerp = 5.0f;
  // [Units: s] between two fire pulses.
  float OnFireScaleRate = 0.1f;
  // [Units: canvas units] taken off width and height while crouching.
  float OnCrouchReduce = 8.0f;
  // [Units: s] of the hit-marker animation. [Limit: > 0]
  float Duration = 1.0f;
  float IncreaseAmount = 25.0f;
  engine::Color HitMarkerColor = engine::Color::white();
  std::vector<engine::Ref<ks_UCrosshairInfo>> Crosshairs;
  engine::Ref<ui::RectTransform> RootContent;
  engine::Ref<ui::RectTransform> HitMarkerRoot;
  bool Block = false;
  engine::Vector2 InitSizeDelta{0.0f};
  bool isAim = false;
  bool isCrouch_ = false;
  int currentCross = 0;
  engine::Vector2 InitialPosition{0.0f};
  engine::Quaternion InitialRotation{1.0f, 0.0f, 0.0f, 0.0f};
  float lastTimeFire = 0.0f;
  engine::Ref<ui::CanvasGroup> m_HitAlpha;
  engine::Vector2 defaultHitSize{0.0f};
  float hitDuration = 1.0f;
  engine::Ref<ui::CanvasGroup> CrossAlpha;

  // The scene's crosshair, found on first use (warnings for none or several).
  static ks_UCrosshair* Instance();

  ks_UCrosshairInfo* GetCrosshair() const;
  engine::Vector2 CrouchVector() const;

  // ICrosshair
  void Show(bool show) override;
  void Change(int id) override;
  void OnFire() override;
  void OnAim(bool aim) override;
  void SetBlock(bool block) override { Block = block; }
  bool isCrouch() const override { return isCrouch_; }
  // ICrouchReport
  void OnCrouch(bool crouch) override;
  // IHitMarker
  void OnHit() override;
  void Reset();

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void OnUpdate() override;

 private:
  bool Animated() const;
  void OnLocalPlayerDeath();
  engine::Routine HitMarker();

  engine::Transient<engine::RoutineHandle> hit_;
  engine::Transient<engine::Subscription> death_;
};

// The crosshair's shapes, hit marker and canvas groups under `holder` (the
// HUD's crosshair holder), with the crosshair component on it.
engine::Ref<ks_UCrosshair> BuildCrosshair(engine::GameObject& holder);

}  // namespace zorn::game
