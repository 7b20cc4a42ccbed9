/*
 * Turns the HUD's damage arrow towards the last hit and fades it out. AttackFrom stores the point
 * and refills alpha, which serves as both countdown and opacity. OnUpdate lowers it by the frame
 * time and works out the angle again, so the arrow keeps pointing right while the player turns.
 */
#include "game/hud/ks_DamageIndicator.h"

#include <cmath>

#include "game/hud/ks_UIReferences.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"

namespace zorn::game {

using engine::Ref;
using engine::Vector3;

namespace {

bool Finite(Vector3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

void ks_DamageIndicator::awake() {
  Managed<ks_DamageIndicator>::awake();
  Ref<ks_UIReferences> hud = ks_UIReferences::Instance();
  ks_PlayerUIBank* bank = hud ? hud->PlayerUI() : nullptr;
  if (bank == nullptr || !bank->DamageIndicator) return;
  engine::GameObject& image = bank->DamageIndicator->gameObject();
  IndicatorImage = image.getComponent<ui::CanvasGroup>();
  if (!IndicatorImage) IndicatorImage = image.addComponent<ui::CanvasGroup>();
  // The parent is what gets rotated, which swings the image around the parent's pivot instead of
  // spinning it in place.
  if (engine::Transform* parent = image.transform().parent())
    IndicatorPivot = parent->gameObject().ref();
  IndicatorImage->setAlpha(0.0f);
}

void ks_DamageIndicator::onDisable() {
  Managed<ks_DamageIndicator>::onDisable();
  if (IndicatorImage) IndicatorImage->setAlpha(0.0f);
}

void ks_DamageIndicator::AttackFrom(Vector3 dir) {
  // The position comes from a remote call: only a finite point turns the arrow.
  if (!Finite(dir) || dir == Vector3{0.0f}) return;
  attackDirection = dir;
  alpha = kHitAlpha;
}

float ks_DamageIndicator::AngleTowards(Vector3 at, Vector3 forward, Vector3 from) {
  Vector3 d = from - at;
  d.y = 0.0f;
  forward.y = 0.0f;
  // Straight above, below or at the same spot there is no direction to normalize, so the angle is
  // 0.
  if (glm::length2(d) < 1e-8f || glm::length2(forward) < 1e-8f) return 0.0f;
  d = glm::normalize(d);
  forward = glm::normalize(forward);
  // Right of the facing is positive: the up component of forward × d.
  const float side = glm::cross(forward, d).y;
  // Facing +z with the attacker at +x, side is 1 and the dot product 0, giving 90 degrees.
  return glm::degrees(std::atan2(side, glm::dot(forward, d)));
}

void ks_DamageIndicator::OnUpdate() {
  if (alpha <= 0.0f) return;
  alpha -= world().time().deltaTime();
  rotationOffset = AngleTowards(transform().position(), transform().forward(), attackDirection);
  if (!IndicatorPivot || !IndicatorImage) return;
  // The last step can take alpha below zero; the clamp makes that frame write exactly 0 before the
  // early return takes over.
  IndicatorImage->setAlpha(std::max(alpha, 0.0f));
  IndicatorPivot->transform().setLocalRotation(engine::quat::euler(0.0f, 0.0f, -rotationOffset));
}

}  // namespace zorn::game
