#pragma once

// How a third-person body shows its movement (players and bots alike): the
// velocity in the body's own axes, smoothed forward and sideways components,
// and the turn measured on every second frame, then smoothed.

#include "platform/engine/math.h"

namespace zorn::engine {
class Transform;
}
namespace zorn::anim {
class Animator;
}

namespace zorn::game {

struct BodyMotion {
  engine::Vector3 localVelocity{0.0f};
  float vertical = 0.0f;
  float horizontal = 0.0f;
  float turnSpeed = 0.0f;
  // Flips every frame; the turn is measured on the frames it was set.
  bool parent = false;
  float lastYRotation = 0.0f;
  float TurnLerp = 0.0f;
  float movementSpeed = 0.0f;

  // One frame of `dt` seconds of `velocity` (world axes) seen in `body`'s frame.
  void Step(const engine::Transform& body, const engine::Vector3& velocity, float dt);
  // "Vertical", "Horizontal", "Speed", "Turn" and "isGround".
  void WriteTo(anim::Animator& animator, bool grounded) const;
};

}  // namespace zorn::game
