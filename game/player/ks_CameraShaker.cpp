/*
 * Jolts the camera's local pose at random for a limited time, then puts it back to the pose
 * captured in awake. The shake event only stores its parameters and restarts the clock; OnUpdate
 * does the moving until elapsed_ reaches duration_. A new event during a shake replaces the old
 * one instead of adding to it.
 */
#include "game/player/ks_CameraShaker.h"

#include <cmath>

#include "game/core/ks_EventHandler.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"

namespace zorn::game {

void ks_CameraShaker::awake() {
  ks_ManagedBehaviour::awake();
  OrigiPosition = transform().localPosition();
  DefaultCamRot = transform().localRotation();
}

void ks_CameraShaker::onEnable() {
  ks_ManagedBehaviour::onEnable();
  *onShake_ = ks_EventHandler::OnLocalPlayerShake().Connect(this, &ks_CameraShaker::OnShake);
}

void ks_CameraShaker::onDisable() {
  ks_ManagedBehaviour::onDisable();
  *onShake_ = engine::Subscription{};
  // A shake cut short would leave the camera where the last frame put it.
  if (isShaking()) Rest();
}

void ks_CameraShaker::OnShake(float /*amount*/, float duration, float intense, bool aim) {
  // A rejected event leaves a running shake untouched; a zero duration would also end up as the
  // divisor in OnUpdate.
  if (!std::isfinite(duration) || !std::isfinite(intense) || duration <= 0.0f) return;
  elapsed_ = 0.0f;
  duration_ = duration;
  intense_ = intense;
  aim_ = aim;
}

void ks_CameraShaker::Rest() {
  elapsed_ = duration_ = 0.0f;
  transform().setLocalPosition(OrigiPosition);
  transform().setLocalRotation(DefaultCamRot);
}

void ks_CameraShaker::OnUpdate() {
  if (!isShaking()) return;
  const float dt = world().time().deltaTime();
  elapsed_ += dt;
  if (!isShaking()) {
    Rest();
    return;
  }
  // The factor stays 1 up to 75% of the duration, then falls linearly: for a 2 s shake it is 0.5
  // at 1.75 s.
  const float damper = 1.0f - engine::mathf::clamp(4.0f * elapsed_ / duration_ - 3.0f, 0.0f, 1.0f);
  const float x = random_.range(-1.0f, 1.0f) * intense_ * damper;
  const float y = random_.range(-1.0f, 1.0f) * intense_ * damper;
  const float p = aim_ ? 1.0f : 3.0f;
  const float r = aim_ ? 25.0f : 40.0f;
  engine::Transform& camera = transform();
  camera.setLocalPosition(
      engine::lerp(camera.localPosition(), {x * p, y * p, OrigiPosition.z}, dt * 17.0f));
  const float roll = engine::quat::eulerAngles(DefaultCamRot).z;
  camera.setLocalRotation(engine::quat::slerp(camera.localRotation(),
                                              engine::quat::euler(x * r, y * r, roll), dt * 12.0f));
}

}  // namespace zorn::game
