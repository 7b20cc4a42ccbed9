#pragma once

#include <string>

namespace zorn::game {

// Firing behaviour family of a weapon.
enum class GunType {
  Shotgun = 0,
  Machinegun = 1,
  Sniper = 2,
  Pistol = 3,
  Burst = 4,
  Grenade = 5,
  Knife = 6
};

// One weapon of the game data's weapon table; its identifier is its index.
struct ks_GunInfo {
  // Display name; unique within the table.
  std::string Name;
  GunType Type = GunType::Machinegun;
  // Damage per bullet (per pellet for shotguns). [Limit: >= 0]
  int Damage = 0;
  // Minimum time between two shots. [Units: s] [Limit: > 0]
  float FireRate = 0.1f;
  // Reload duration. [Units: s] [Limit: >= 0]
  float ReloadTime = 2.5f;
  // Maximum shooting range. [Units: m] [Limit: >= 0]
  int Range = 0;
  // Accuracy statistic shown in weapon interfaces. [Limit: 0..100]
  int Accuracy = 0;
  // Slows the carrier while the weapon is held. [Limit: >= 0]
  int Weight = 0;
  // Name of the ground-item template created when the weapon is dropped.
  std::string PickUpPrefab;
  // Name of the icon picture for the HUD, kill camera and weapon switcher.
  std::string GunIcon;
};

}  // namespace zorn::game
