#pragma once

// The per-model settings of the player's weapons and the class loadouts, read
// from the content file "weapons/models": what the editor would author on each
// weapon model and on the player template. Every number that describes the
// weapon for the whole game (damage, fire rate, reload time, range) stays in
// the game data's weapon table; a model only adds magazine, spread, sounds,
// aim pose, burst and pellet counts.
//
//   std::shared_ptr<const WeaponModels> models = WeaponModels::Load(resources, *data);
//   if (models) ApplyWeaponModel(models->ForWeapon(gun->GunID), *gun);

#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/match/MatchTypes.h"
#include "platform/engine/math.h"

namespace zorn::engine {
class Resources;
}

namespace zorn::game {

class ks_GameData;

// One weapon model's settings; defaults are the gun's construction values.
// Each field also needs its row in WeaponModelFields.h (the build checks).
struct WeaponModel {
  // Index of the weapon in the game data's weapon table.
  int GunID = -1;
  bool SoundReloadByAnim = false;
  std::string TakeSound;
  std::string FireSound;
  std::string DryFireSound;
  std::string ReloadSound;
  std::string ReloadSound2;
  std::string ReloadSound3;
  // Object-pool name of the bullet. [Limit: not empty]
  std::string BulletName = "bullet";
  // Weapon model's local position while aiming.
  engine::Vector3 AimPosition{0.0f};
  bool useSmooth = true;
  // Aim transition rate. [Limit: > 0]
  float AimSmooth = 10.0f;
  // Camera shake per shot. [Limit: >= 0]
  float ShakeIntense = 0.03f;
  // Field of view while aiming. [Units: degrees] [Limit: 1..179]
  float AimFog = 50.0f;
  bool CanAuto = true;
  bool CanSemi = true;
  bool CanSingle = true;
  // Pellets per shotgun shot. [Limit: 1..64]
  int pelletsPerShot = 10;
  // [Units: s] [Limit: >= 0]
  float delayForSecondFireSound = 0.45f;
  // Shots per burst. [Limit: 1..16]
  int roundsPerBurst = 3;
  // Pause between the shots of a burst. [Units: s] [Limit: >= 0]
  float lagBetweenShots = 0.5f;
  // Push given to rigid bodies a bullet hits. [Limit: >= 0]
  int impactForce = 50;
  // [Units: m/s] [Limit: > 0]
  float bulletSpeed = 200.0f;
  bool AutoReload = true;
  bool SplitReloadAnimation = false;
  // Magazine size. [Limit: 1..1000]
  int bulletsPerClip = 50;
  // Spare magazines as authored (the bullet model multiplies them). [Limit: >= 0]
  int numberOfClips = 5;
  // Cap of spare magazines from kits. [Limit: >= numberOfClips]
  int maxNumberOfClips = 10;
  // Throw start to projectile release. [Units: s] [Limit: >= 0]
  float DelayFire = 0.85f;
  // Bounds of the spread. [Limit: 0 <= baseSpread <= maxSpread]
  float baseSpread = 1.0f;
  float maxSpread = 4.0f;
  // Spread added per firing frame and removed per idle frame. [Limit: >= 0]
  float spreadPerSecond = 0.2f;
  float decreaseSpreadPerSec = 0.5f;
  // [Limit: >= 0]
  float AimSwayAmount = 0.01f;
  float RecoilAmount = 5.0f;
  float RecoilSpeed = 2.0f;
};

// The weapons of one class's loadout: weapon ids of the game data's table.
struct ClassLoadout {
  int primary = 0;
  int secondary = 1;
  int Knife = 3;
  int Special = 2;
};

struct WeaponModels {
  static constexpr std::string_view kResourceName = "weapons/models";

  // One per weapon of the game data, in weapon-id order.
  std::vector<WeaponModel> Models;
  // Indexed by PlayerClass (Assault, Recon, Support, Engineer).
  std::array<ClassLoadout, 4> Loadouts{};

  const WeaponModel& ForWeapon(int gunID) const;
  const ClassLoadout& ForClass(PlayerClass playerClass) const;

  // Reads and checks the document against the weapon table; none (and one
  // log line per problem, naming the file and the field) when it is broken.
  static std::shared_ptr<const WeaponModels> FromJson(const nlohmann::json& document,
                                                      std::string_view file,
                                                      const ks_GameData& data);
  static std::shared_ptr<const WeaponModels> Load(engine::Resources& resources,
                                                  const ks_GameData& data);
};

}  // namespace zorn::game
