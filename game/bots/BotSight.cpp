/*
 * Works out a chest and a head point for an enemy and casts from the bot's eye to each until one
 * line is clear. A line is clear when each hit object on it belongs to a fighter, judged by its
 * root.
 */
#include "game/bots/BotSight.h"

#include "game/bots/BotLineOfFire.h"
#include "game/bots/ks_AIShooterAgent.h"
#include "game/player/ks_PlayerSettings.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/physics/character_controller.h"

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
    // One hit on anything else settles it, so the order of the hits does not matter.
    if (!IsFighter(hit.gameObject->transform().root().gameObject())) return false;
  }
  return true;
}

}  // namespace

EnemyBody BodyOf(const engine::Transform& enemy) {
  const engine::Transform& root = enemy.root();
  const Vector3 at = root.position();
  if (const engine::Ref<physics::CharacterController> capsule =
          root.gameObject().getComponent<physics::CharacterController>()) {
    // A capsule 1.8 m high centred on the root has its bottom at -0.9, which puts the chest at
    // +0.27 and the head at +0.63.
    const Vector3 bottom = at + Vector3{0.0f, capsule->center.y - capsule->height * 0.5f, 0.0f};
    return {bottom + Vector3{0.0f, capsule->height * kHumanChestShare, 0.0f},
            bottom + Vector3{0.0f, capsule->height * kHumanHeadShare, 0.0f}};
  }
  return {at + Vector3{0.0f, kSightChestHeight, 0.0f}, at + Vector3{0.0f, kSightHeadHeight, 0.0f}};
}

bool BotSees(physics::PhysicsSystem& physics, const engine::Transform& bot,
             const engine::Transform& enemy, physics::LayerMask mask) {
  const Vector3 eye = BotEye(bot);
  const EnemyBody body = BodyOf(enemy);
  // The head line is cast only when the chest is hidden.
  return LineClear(physics, eye, body.chest, mask) || LineClear(physics, eye, body.head, mask);
}

}  // namespace zorn::game
