#pragma once

// One collider of a bot's body: passes hits to the bot's health; a head box
// deals kHeadDamage whatever the hit.

#include <string>

#include "game/weapons/AIDamage.h"
#include "platform/engine/object.h"

namespace zorn::physics {
class Collider;
}

namespace zorn::game {

class ks_AIShooterHealth;

class ks_AIHitBox : public IAIHitBox {
 public:
  static constexpr int kHeadDamage = 100;

  engine::Ref<ks_AIShooterHealth> AI;
  engine::Ref<physics::Collider> m_Collider;
  bool isHead = false;

  void awake() override;
  void DoDamage(int damage, const std::string& wn, engine::Vector3 direction, int viewID,
                bool fromBot, Team team) override;
};

}  // namespace zorn::game
