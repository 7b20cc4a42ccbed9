#pragma once

// The carrier of an air drop, created on every client at an air-drop point:
// it flies to its destination and leaves the dropped kit there (the item
// manager's own, by the master's id), then goes.

#include <cstdint>

#include "game/core/ks_ManagedBehaviour.h"
#include "platform/engine/math.h"

namespace zorn::game {

class ks_AirInstance : public Managed<ks_AirInstance> {
 public:
  engine::Vector3 m_Position{0.0f};
  // [Units: 1/s] how fast the carrier closes the distance (100 arrives in one frame).
  float m_speed = 100.0f;
  bool InfoRecive = false;
  // 0 medical, 1 ammunition.
  int m_type = 0;
  // The dropped kit's identifier.
  std::int32_t KitId = 0;

  void SepUp(engine::Vector3 t_pos, float t_speed, int type);
  void OnUpdate() override;

 private:
  void Arrive();
};

}  // namespace zorn::game
