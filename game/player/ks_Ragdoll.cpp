/*
 * Turns a player's body into a physics ragdoll once, pushing the bones along with the velocity it
 * was given.
 */
#include "game/player/ks_Ragdoll.h"

#include <algorithm>

#include "game/match/ks_GameManager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/physics/ragdoll.h"
#include "platform/physics/rigidbody.h"

namespace zorn::game {

void ks_Ragdoll::awake() {
  m_manager = ks_GameManager::Instance();
  if (!m_Rigidbodies.empty()) return;
  for (const engine::Ref<physics::Rigidbody>& body :
       getComponentsInChildren<physics::Rigidbody>(true))
    if (std::find(m_Rigidbodies.begin(), m_Rigidbodies.end(), body) == m_Rigidbodies.end())
      m_Rigidbodies.push_back(body);
}

void ks_Ragdoll::start() {
  Release();
}

void ks_Ragdoll::Release() {
  // Only the first call counts, so m_velocity must be set before it, at the latest before start.
  if (released_) return;
  released_ = true;
  engine::Ref<physics::Ragdoll> bones = getComponent<physics::Ragdoll>();
  if (!bones) bones = gameObject().addComponent<physics::Ragdoll>();
  bones->bones = m_Rigidbodies;
  bones->maxImpulse = kPlayerRagdollImpulseLimit;
  const float frame = world().time().deltaTime();
  // For velocity 3, frame 0.01 s, factor 1 and fixed step 0.02 s the force is 300 and release gets
  // 6; a zero frame time gives no push.
  const engine::Vector3 force =
      frame > 0.0f ? m_velocity / frame * m_ForceFactor : engine::Vector3{0.0f};
  // A non-finite push is dropped by the bones themselves.
  bones->release(force * world().time().fixedDeltaTime());
}

bool ks_Ragdoll::isSettled(float speed) const {
  // Kinematic bones are still as far as physics goes.
  engine::Ref<physics::Ragdoll> bones = getComponent<physics::Ragdoll>();
  // Having no ragdoll component counts as settled.
  return !bones || bones->isSettled(speed);
}

}  // namespace zorn::game
