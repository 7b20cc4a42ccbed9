#pragma once

// The dead player's body falling: on the bone bodies below it, switched from
// kinematic (following the animated bones) to dynamic with gravity, each
// pushed once by the body's last velocity as a force over one physics step.
// The push lands at each bone, not at a point as far out as the velocity is
// long, and is capped, so a wild streamed velocity cannot fling the body.
//
//   Ref<ks_Ragdoll> ragdoll = body.addComponent<ks_Ragdoll>();
//   ragdoll->m_velocity = velocity;
//   ragdoll->Release();   // else it falls when it starts

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace zorn::physics {
class Rigidbody;
}

namespace zorn::game {

class ks_GameManager;

// Largest push one bone takes. [Units: N s]
inline constexpr float kPlayerRagdollImpulseLimit = 30.0f;

class ks_Ragdoll : public engine::Component {
 public:
  float m_ForceFactor = 1.0f;
  engine::Ref<engine::GameObject> KillCam;
  engine::Ref<engine::GameObject> RightHand;
  std::vector<engine::Ref<physics::Rigidbody>> m_Rigidbodies;
  engine::Vector3 m_velocity{0.0f};
  engine::Ref<ks_GameManager> m_manager;

  void awake() override;
  void start() override;
  // Once: the bones go dynamic and take their push. A frame time of 0 pushes nothing.
  void Release();
  bool isReleased() const { return released_; }
  // Every bone slower than `speed`. [Units: m/s]
  bool isSettled(float speed = 0.1f) const;

 private:
  bool released_ = false;
};

}  // namespace zorn::game
