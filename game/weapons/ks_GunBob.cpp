/*
 * Turns player movement into a repeating sway of the weapon holder, a matching roll of the camera
 * root and footstep sounds. The work loops between two callbacks: fixedUpdate derives the walk,
 * run and idle speeds from the controller, update copies one of them with its amounts into the
 * shared fields, and the next fixedUpdate advances the phase by that speed. The rest pose read in
 * awake is the centre of the sway, and without a controller nothing moves.
 */
#include "game/weapons/ks_GunBob.h"

#include <cmath>

#include "game/player/ks_FirstPersonController.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"

namespace zorn::game {

using engine::Vector3;

namespace {

constexpr float kTwoPi = 6.2831855f;

engine::Transform* CameraRootOf(const ks_FirstPersonController* motor) {
  return motor != nullptr && motor->CameraRoot ? &motor->CameraRoot->transform() : nullptr;
}

}  // namespace

void ks_GunBob::awake() {
  motor = transform().root().gameObject().getComponent<ks_FirstPersonController>();
  midpoint = transform().localPosition();
  localRotation = transform().localEulerAngles();
  Intensitity = 1.0f;
}

void ks_GunBob::update() {
  if (!motor) return;
  const float speed = motor->VelocityMagnitude;
  const bool running = motor->State == PlayerState::Running;
  if (speed > 0.1f && !running) {
    lerp = WalkLerpSpeed, bobbingSpeed = tempWalkSpeed, BobbingAmount = WalkOscillationAmount;
    eulerZ = EulerZAmount, eulerX = EulerXAmount;
  }
  if (running) {
    lerp = RunLerpSpeed, bobbingSpeed = tempRunSpeed, BobbingAmount = RunOscillationAmount;
    eulerZ = RunEulerZAmount, eulerX = RunEulerXAmount;
  }
  // At exactly 0.1 and not running, neither this test nor the walking one matches, so the previous
  // choice stays.
  if (!running && speed < 0.1f) {
    lerp = WalkLerpSpeed, bobbingSpeed = tempIdleSpeed,
    BobbingAmount = WalkOscillationAmount * 0.1f;
    eulerZ = EulerZAmount, eulerX = EulerXAmount;
  }
}

void ks_GunBob::fixedUpdate() {
  if (!motor) return;
  const float t = world().time().deltaTime();
  tempWalkSpeed = tempRunSpeed = tempIdleSpeed = 0.0f;
  if (idleBobbingSpeed != 0.0f) {
    // Radians per physics step: at a speed of 5 and multiplier 1 walking gives 0.3, so a full
    // cycle takes about 21 steps.
    tempWalkSpeed = motor->speed() * 0.06f * WalkSpeedMultiplier;
    tempRunSpeed = motor->speed() * 0.03f * RunSpeedMultiplier;
    tempIdleSpeed = idleBobbingSpeed;
  }
  // The doubled angle makes the holder rise and fall twice for each side-to-side sway, once per
  // foot.
  waveslice = std::sin(2.0f * timer);
  waveslice2 = std::sin(timer);
  timer += bobbingSpeed;
  if (timer > kTwoPi) timer -= kTwoPi;

  engine::Transform& holder = transform();
  engine::Transform* cameraRoot = CameraRootOf(motor.get());
  Vector3 target{0.0f};
  const float a = BobbingAmount * Intensitity;
  const bool moving = motor->VelocityMagnitude > 0.1f && motor->State != PlayerState::Idle;
  if (waveslice == 0.0f) {
    target = midpoint;
    holder.setLocalRotation(
        engine::quat::slerp(holder.localRotation(), engine::quat::identity, t * 12.0f));
    if (cameraRoot != nullptr)
      cameraRoot->setLocalRotation(
          engine::quat::slerp(cameraRoot->localRotation(), engine::quat::identity, t * lerp));
  } else if (motor->isGrounded() && moving) {
    target = {midpoint.x + a * waveslice2, midpoint.y + a * waveslice, 0.0f};
    holder.setLocalRotation(engine::quat::slerp(
        holder.localRotation(),
        engine::quat::euler(localRotation.x + waveslice * eulerX, localRotation.y,
                            localRotation.z + waveslice2 * eulerZ),
        t * lerp));
    if (cameraRoot != nullptr)
      cameraRoot->setLocalRotation(
          engine::quat::slerp(cameraRoot->localRotation(),
                              engine::quat::euler(0, 0, waveslice2 * eulerZ * 0.9f), t * lerp));
  } else if (motor->isGrounded()) {
    target = {midpoint.x, midpoint.y + a * waveslice, 0.0f};
    holder.setLocalRotation(
        engine::quat::slerp(holder.localRotation(), engine::quat::identity, t * 10.0f));
    if (cameraRoot != nullptr)
      cameraRoot->setLocalRotation(
          engine::quat::slerp(cameraRoot->localRotation(), engine::quat::identity, t * lerp));
  }
  // The engine's lerp must be qualified, because the bare name finds the float field here.
  holder.setLocalPosition(engine::lerp(holder.localPosition(), target, t * lerp));

  // A peak stays above 0.97 for about 0.49 radians, so a 0.3 step can land there twice; rightFoot
  // lets each end sound once.
  if (motor->VelocityMagnitude > 0.1f) {
    if (waveslice2 >= 0.97f && !rightFoot) {
      motor->PlayFootStepAudio(true);
      rightFoot = true;
    } else if (waveslice2 <= -0.97f && rightFoot) {
      motor->PlayFootStepAudio(true);
      rightFoot = false;
    }
  }
}

}  // namespace zorn::game
