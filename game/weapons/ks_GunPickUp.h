#pragma once

// A weapon lying on the ground, made by the pick-up manager on every client
// under a room-unique item id. It offers itself to the local player who
// stands on it (the HUD's prompt, the E key or the prompt's button) and asks
// the master for it; what it gives is its own record, never the request's.

#include <cstdint>

#include "game/core/ks_ManagedBehaviour.h"
#include "game/weapons/PickUpParts.h"
#include "platform/engine/input.h"

namespace zorn::game {

class ks_PickGunManager;

class ks_GunPickUp : public Managed<ks_GunPickUp>, public IWeaponPickUp {
 public:
  struct m_Info {
    int Clips = 0;    // whole magazines
    int Bullets = 0;  // in the magazine
  };

  int GunID = 0;
  std::int32_t ItemId = 0;
  bool PickupOnCollide = true;
  bool SentPickup = false;
  bool AutoDestroy = true;
  // [Units: s] stored with the item, as thrown.
  float DestroyIn = 15.0f;
  // [Units: m] across the ground, and up or down, the local player takes it from.
  float Reach = 1.5f;
  float ReachHeight = 2.5f;
  bool Into = false;
  m_Info Info;
  bool Equiped = false;

  void OnUpdate() override;
  void onDestroy() override;
  // Asks the master for this item; nothing when the player already has it as a knife.
  void PickUp() override;

 private:
  void Offer(bool inside);
};

}  // namespace zorn::game
