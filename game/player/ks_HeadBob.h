#pragma once

// Bobs and sways the head while the player walks and springs it on jumps and
// landings. It ticks with the frame, on frame time, as the player moves: a
// physics-step tick would see a frame's movement in one step and none in the
// next. The motion per second is the same at any frame rate.

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace zorn::audio {
class AudioSource;
}

namespace zorn::game {

class ks_FirstPersonController;

class ks_HeadBob : public engine::Component {
 public:
  engine::Ref<engine::GameObject> head;
  float headBobFrequency = 1.5f;
  float headBobFrequencyRunning = 1.5f;
  float headBobHeight = 0.3f;
  float headBobSwayAngle = 0.5f;
  float headBobSideMovement = 0.05f;
  float bobHeightSpeedMultiplier = 0.3f;
  float bobStrideSpeedLengthen = 0.3f;
  float jumpLandMove = 3.0f;
  float jumpLandTilt = 60.0f;
  std::string jumpSound, landSound;
  engine::Ref<ks_FirstPersonController> character;
  engine::Vector3 originalLocalPos{0.0f};
  float headBobCycle = 0.0f;
  float headBobFade = 0.0f;
  float springPos = 0.0f;
  float springVelocity = 0.0f;
  float springElastic = 1.1f;
  float springDampen = 0.8f;
  float springVelocityThreshold = 0.05f;
  float springPositionThreshold = 0.05f;
  engine::Vector3 prevPosition{0.0f};
  engine::Vector3 prevVelocity{0.0f};
  bool prevGrounded = true;
  float DefaultFrequemcy = 1.5f;

  void start() override;
  void update() override;

 private:
  engine::Ref<audio::AudioSource> source_;
};

}  // namespace zorn::game
