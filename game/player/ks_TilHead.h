#pragma once

// Rolls the head with sideways pointer movement (half as much while the
// secondary button is held) and dips it on small impacts, by frame time.

#include "game/core/ks_ManagedBehaviour.h"
#include "game/player/HeadKick.h"
#include "platform/engine/subscription.h"
#include "platform/engine/transient.h"

namespace zorn::game {

class ks_TilHead : public Managed<ks_TilHead> {
 public:
  engine::Ref<engine::GameObject> m_transform;
  float smooth = 4.0f;
  float tiltAngle = 6.0f;
  float m_time = 0.2f;
  float DownAmount = 8.0f;

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void OnUpdate() override;
  void OnSmallImpact();

 private:
  HeadKick kick_;
  engine::Transient<engine::Subscription> onImpact_;
};

}  // namespace zorn::game
