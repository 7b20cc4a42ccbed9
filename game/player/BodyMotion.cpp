/*
 * Turns world velocity and body yaw into smoothed animator inputs. Step advances the state once
 * per frame, and WriteTo only copies out what Step last left.
 */
#include "game/player/BodyMotion.h"

#include "platform/anim/animator.h"
#include "platform/engine/transform.h"

namespace zorn::game {

void BodyMotion::Step(const engine::Transform& body, const engine::Vector3& velocity, float dt) {
  localVelocity = body.inverseTransformDirection(velocity);
  localVelocity.y = 0.0f;
  vertical = engine::mathf::lerp(vertical, localVelocity.z, dt * 10.0f);
  horizontal = engine::mathf::lerp(horizontal, localVelocity.x, dt * 10.0f);
  const float yaw = body.eulerAngles().y;
  // The first call only stores the yaw and yields a turn of 0; the next measures against it, so
  // yaw 10 then 14 gives 4.
  const bool measure = parent;
  parent = !parent;
  if (!measure) lastYRotation = yaw;
  turnSpeed = engine::mathf::deltaAngle(lastYRotation, yaw);
  TurnLerp = engine::mathf::lerp(TurnLerp, turnSpeed, dt * 7.0f);
  movementSpeed = engine::magnitude(velocity);
}

void BodyMotion::WriteTo(anim::Animator& animator, bool grounded) const {
  animator.setFloat("Vertical", vertical);
  animator.setFloat("Horizontal", horizontal);
  animator.setFloat("Speed", movementSpeed);
  animator.setFloat("Turn", TurnLerp);
  animator.setBool("isGround", grounded);
}

}  // namespace zorn::game
