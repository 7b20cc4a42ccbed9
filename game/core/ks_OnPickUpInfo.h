#pragma once

#include "platform/engine/game_object.h"

namespace zorn::game {

// A weapon the local player took from the ground.
struct ks_OnPickUpInfo {
  // Weapon identifier of the picked-up gun.
  int ID = 0;
  // The ground item that was taken.
  engine::Ref<engine::GameObject> ItemObject;
  // Spare value: nothing sets or reads it.
  float Value1 = 0.0f;
  int Clips = 0;
  // Bullets in the ground item's magazine.
  int Bullets = 0;
};

}  // namespace zorn::game
