#pragma once

// A kit placed in the map (ammunition or medical). The local player who
// stands on a visible one asks the item manager's master for it; what it
// gives is the kit's own content, handed over when the master grants it.

#include <cstdint>

#include "game/core/ks_ManagedBehaviour.h"

namespace zorn::game {

class PlacedKit : public ks_ManagedBehaviour {
 public:
  // Identifier the item manager gives (the kits' order by name: the same on every client).
  int m_id = -1;
  // [Units: m] across the ground the local player takes it from.
  float Reach = 1.5f;
  // 1: placed in the map.
  int typekit = 1;

  void OnUpdate() override;
  // The content, given on the taker's own client.
  virtual void Give() = 0;
  virtual const char* KitName() const = 0;

 protected:
  // Whether the local player would take it now (a full-health player leaves a medical kit).
  virtual bool Wanted() const { return true; }

 private:
  float nextAsk_ = 0.0f;
};

class ks_AmmoKit : public Managed<ks_AmmoKit, PlacedKit> {
 public:
  int Bullets = 30;
  int Clips = 3;
  int Projectiles = 2;
  void Give() override;
  const char* KitName() const override { return "ammunition kit"; }
};

class ks_MedicalKit : public Managed<ks_MedicalKit, PlacedKit> {
 public:
  int m_amount = 25;
  void Give() override;
  const char* KitName() const override { return "medical kit"; }

 protected:
  bool Wanted() const override;
};

}  // namespace zorn::game
