/*
 * Casts along a line and keeps the nearest hit that counts as an obstacle, then uses that answer
 * to start a shot at the muzzle or at the eye. Fighters are told apart by their transform root, so
 * a hit on any child counts for the whole object.
 */
#include "game/bots/BotLineOfFire.h"

#include "game/player/ks_PlayerSettings.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"

namespace zorn::game {

using engine::Vector3;

Vector3 BotEye(const engine::Transform& bot) {
  return bot.position() + Vector3{0.0f, kBotEyeHeight, 0.0f};
}

std::optional<physics::PhysicsHit> BotLineBlocker(physics::PhysicsSystem& physics, Vector3 from,
                                                  Vector3 to, physics::LayerMask mask,
                                                  const engine::Transform& bot,
                                                  const engine::Transform* target, float endSlack) {
  const Vector3 line = to - from;
  const float length = engine::magnitude(line);
  if (length < 1e-4f) return std::nullopt;
  const engine::Transform& self = bot.root();
  // Without a target this stays null and matches no root.
  const engine::Transform* other = target != nullptr ? &target->root() : nullptr;
  std::optional<physics::PhysicsHit> nearest;
  // Every hit, not the first: the eye sits inside the bot's own head box.
  for (physics::PhysicsHit& hit : physics.raycastAll(from, line / length, length, mask)) {
    // With an endSlack of 0.5 on a 10 m line, hits from 9.5 m on are ignored.
    if (!hit.gameObject || hit.distance >= length - endSlack) continue;
    const engine::Transform& root = hit.gameObject->transform().root();
    if (&root == &self || &root == other || IsPlayerObject(root.gameObject())) continue;
    if (!nearest || hit.distance < nearest->distance) nearest = std::move(hit);
  }
  return nearest;
}

Vector3 BotShotOrigin(physics::PhysicsSystem& physics, const engine::Transform& bot, Vector3 muzzle,
                      physics::LayerMask mask) {
  const Vector3 eye = BotEye(bot);
  // No target is passed, so another bot standing before the muzzle also moves the shot back to the
  // eye.
  return BotLineBlocker(physics, eye, muzzle, mask, bot, nullptr) ? eye : muzzle;
}

}  // namespace zorn::game
