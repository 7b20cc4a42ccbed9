#include "game/player/ks_HeadBob.h"

#include <cmath>

#include "game/player/ks_FirstPersonController.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"

namespace zorn::game {

using engine::Vector3;

namespace {

constexpr float kSpringStep = 0.02f;

}  // namespace

void ks_HeadBob::start() {
  if (!head) head = gameObject().ref();
  originalLocalPos = head->transform().localPosition();
  if (!character)
    character = transform().root().gameObject().getComponent<ks_FirstPersonController>();
  source_ = getComponent<audio::AudioSource>();
  if (!source_) {
    source_ = gameObject().addComponent<audio::AudioSource>();
    source_->playOnAwake = false;
  }
  prevPosition = transform().root().position();
  DefaultFrequemcy = headBobFrequency;
}

void ks_HeadBob::update() {
  if (!head) return;
  const float t = world().time().deltaTime();
  // A step of no time has no velocity: dividing by it would spread NaN.
  if (!(t > 0.0f)) return;
  const Vector3 position = transform().root().position();
  const Vector3 velocity = (position - prevPosition) / t;
  const Vector3 change = velocity - prevVelocity;
  prevPosition = position;
  prevVelocity = velocity;

  const bool running = character && character->State == PlayerState::Running;
  headBobFrequency = running ? headBobFrequencyRunning : DefaultFrequemcy;

  // The spring's constants are per 50 Hz step; a frame of another length
  // takes them to its own power, so it settles as fast at any frame rate.
  const float steps = t / kSpringStep;
  springVelocity = (springVelocity - change.y - springPos * springElastic * steps) *
                   std::pow(springDampen, steps);
  springPos = engine::mathf::clamp(springPos + springVelocity * t, -0.3f, 0.3f);
  if (std::abs(springVelocity) < springVelocityThreshold &&
      std::abs(springPos) < springPositionThreshold)
    springVelocity = springPos = 0.0f;

  const float s = engine::magnitude(Vector3{velocity.x, 0.0f, velocity.z});
  if (headBobFrequency > 0.0f)
    headBobCycle += (s / (s * bobStrideSpeedLengthen + 1.0f)) * (t / headBobFrequency);
  const float twoPi = 2.0f * engine::mathf::pi;
  const float wave = std::sin(twoPi * headBobCycle) * 0.5f + 1.0f;
  const float bob = (1.0f - wave) * (1.0f - wave);
  const float sway = std::sin(twoPi * headBobCycle + engine::mathf::pi * 0.5f);
  headBobFade = engine::mathf::lerp(headBobFade, s >= 0.1f ? 1.0f : 0.0f, t);

  // The side sway fades with the bob: a player standing still has his eye
  // where it belongs, not a sway's width to the side.
  head->transform().setLocalPosition(
      originalLocalPos +
      Vector3{-headBobSideMovement * sway * headBobFade,
              springPos * jumpLandMove +
                  bob * headBobHeight * headBobFade * (1.0f + s * bobHeightSpeedMultiplier),
              0.0f});
  head->transform().setLocalRotation(
      engine::quat::euler(-springPos * jumpLandTilt, 0.0f, headBobFade * sway * headBobSwayAngle));

  const bool grounded = character ? character->isGrounded() : true;
  if (prevGrounded && !grounded && !jumpSound.empty()) source_->playOneShot(jumpSound);
  if (!prevGrounded && grounded && !landSound.empty()) source_->playOneShot(landSound);
  prevGrounded = grounded;
}

}  // namespace zorn::game
