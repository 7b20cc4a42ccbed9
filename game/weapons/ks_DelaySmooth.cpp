/*
 * Drives one transform's local rotation: a running kick has it to itself, otherwise it turns back
 * toward the rotation stored by start. Falls and small impacts start the same kick, whatever the
 * fall's strength.
 */
#include "game/weapons/ks_DelaySmooth.h"

#include "game/core/ks_EventHandler.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"

namespace zorn::game {

void ks_DelaySmooth::start() {
  def = transform().localPosition();
  DefaultRot = transform().localRotation();
  Amount = MovementAmount;
}

void ks_DelaySmooth::onEnable() {
  *onFall_ = ks_EventHandler::OnFall().Connect(this, &ks_DelaySmooth::OnFall);
  *onImpact_ = ks_EventHandler::OnSmallImpact().Connect(this, &ks_DelaySmooth::OnSmallImpact);
}

void ks_DelaySmooth::onDisable() {
  *onFall_ = engine::Subscription{};
  *onImpact_ = engine::Subscription{};
}

void ks_DelaySmooth::OnFall(float /*amount*/) {
  OnSmallImpact();
}

void ks_DelaySmooth::OnSmallImpact() {
  kick_.Start(transform(),
              engine::quat::euler(DownAmount, random_.range(-SliderAmount, SliderAmount), 0.0f),
              m_time);
}

void ks_DelaySmooth::update() {
  const float dt = world().time().deltaTime();
  if (kick_.Running()) {
    kick_.Step(transform(), dt);
    return;
  }
  // Closes a share of the remaining angle: at speed 5 and a 0.02 s frame, a tenth, so the return
  // slows near rest.
  transform().setLocalRotation(
      engine::quat::slerp(transform().localRotation(), DefaultRot, dt * m_ReturnSpeed));
}

}  // namespace zorn::game
