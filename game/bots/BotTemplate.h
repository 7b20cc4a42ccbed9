#pragma once

// The bot templates: a network object with the agent, the weapon, the health,
// a navigation agent, a body (capsule and head box, tagged "AI", with hit
// boxes), the aim point other bots shoot at, the gun models of
// content/bots/weapons.json with their fire points, a grenade fire point,
// audio sources and the body's animator.
//
//   RegisterCombatContent(world);
//   RegisterBotTemplates(world);          // once per client world
//   NetworkSystem::of(world)->instantiateRoomObject(kBotDeltaTemplate, pos, rot, 0, {});

#include <string>
#include <vector>

#include "game/bots/ks_AIShooterWeapon.h"

namespace zorn::engine {
class GameObject;
class World;
}  // namespace zorn::engine

namespace zorn::game {

inline constexpr const char* kBotDeltaTemplate = "BotDelta";
inline constexpr const char* kBotReconTemplate = "BotRecon";
// Name of the child other bots aim at (chest height).
inline constexpr const char* kBotAimTargetName = "AimTarget";
// The bot body's layer and tag.
inline constexpr const char* kBotTag = "AI";

// A gun of the bot content file.
struct BotGun {
  std::string Name;
  int GunID = 0;
  int Bullets = 30;
  float AttackRate = 3.0f;
  float Damage = 20.0f;
  // [Units: s] the game data's reload of the same gun.
  float ReloadTime = 0.0f;
  std::string BulletName = "bullet";
  std::string FireAudio;
  std::vector<std::string> ReloadAudio;
};

// The guns of a bot content file; empty after logging "<file>: <field>: <problem>"
// when the file is missing or any field is wrong.
std::vector<BotGun> LoadBotGuns(const std::string& path);
// The guns parsed from text (`source` names it in log lines).
std::vector<BotGun> ParseBotGuns(const std::string& text, const std::string& source);
// The one gun a bot carries when the content file cannot be used.
BotGun BuiltInBotGun();

// Fills root with a whole bot of `team`.
void AssembleBot(engine::GameObject& root, Team team, const std::vector<BotGun>& guns);

void RegisterBotTemplates(engine::World& world);

}  // namespace zorn::game
