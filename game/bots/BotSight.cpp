#include "game/bots/BotSight.h"

#include "game/bots/BotLineOfFire.h"
#include "game/bots/ks_AIShooterAgent.h"
#include "game/player/ks_PlayerSettings.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"

namespace zorn::game {

using engine::Vector3;

namespace {

bool IsFighter(const engine::GameObject& root) {
  return IsPlayerObject(root) || root.getComponent<ks_AIShooterAgent>();
}

bool LineClear(physics::PhysicsSystem& physics, Vector3 from, Vector3 to, physics::LayerMask mask) {
  const Vector3 line = to - from;
  const float length = engine::magnitude(line);
  if (length < 1e-4f) return true;
  // Every hit, not the first: the eye sits inside the bot's own head box.
  for (const physics::PhysicsHit& hit : physics.raycastAll(from, line / length, length, mask)) {
    if (!hit.gameObject) continue;
    if (!IsFighter(hit.gameObject->transform().root().gameObject())) return false;
  }
  return true;
}

}  // namespace

bool BotSees(physics::PhysicsSystem& physics, const engine::Transform& bot,
             const engine::Transform& enemy, physics::LayerMask mask) {
  const Vector3 eye = BotEye(bot);
  const Vector3 feet = enemy.root().position();
  return LineClear(physics, eye, feet + Vector3{0.0f, kSightChestHeight, 0.0f}, mask) ||
         LineClear(physics, eye, feet + Vector3{0.0f, kSightHeadHeight, 0.0f}, mask);
}

}  // namespace zorn::game
