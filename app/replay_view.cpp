/*
 * Checks a request to view a replay, samples what one client sees at the moment and turns that
 * sample into a line of text. ViewRequestError works on plain numbers and touches no match.
 * SightOf reads the client's world into a PlayerSight, and SightLine formats that struct without
 * going back to the world, so the struct is all that links the two.
 */
#include "app/replay_view.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "game/bots/ks_AIShooterAgent.h"
#include "game/match/ks_GameManager.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "game/player/ks_PlayerSettings.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"

namespace zorn::app {
namespace {

using engine::GameObject;
using engine::Ref;

// The name of the player or bot the object is part of; empty for the map.
std::string BodyName(const GameObject& object) {
  const GameObject& root = object.transform().root().gameObject();
  // Bots are tested before the tags because their name comes from the agent, not from the root
  // object.
  if (Ref<game::ks_AIShooterAgent> bot = root.getComponent<game::ks_AIShooterAgent>())
    return bot->AIName();
  for (std::string_view tag : game::PlayerTags)
    if (root.compareTag(tag)) return root.name();
  return {};
}

}  // namespace

std::string ViewRequestError(int view, std::optional<double> speed, double from, int players,
                             double length, const char* fromOption) {
  // Tested first, since the range message below would otherwise read "1 to 0".
  if (players == 0)
    return fmt::format("--view {}: no player played in this record (a host watched the bots)",
                       view);
  if (view < 1 || view > players)
    return fmt::format("--view {}: the record's players are 1 to {}", view, players);
  // Written as a negated acceptance so that NaN, which fails every comparison, is refused too. An
  // absent speed skips the test; 1000 passes and 0 does not.
  if (speed && !(*speed > 0.0 && *speed <= kMaxReplaySpeed))
    return fmt::format("--speed {}: the speed is a factor of real time above 0, at most {}", *speed,
                       kMaxReplaySpeed);
  // Both ends count: with a length of 90, second 90 passes and 90.5 is refused.
  if (!(from >= 0.0 && from <= length))
    return fmt::format("{} {}: the record holds 0 to {:.2f} s of match", fromOption, from, length);
  return {};
}

// Fills the sight in stages and returns early with what it has: without a manager everything keeps
// its defaults, without a camera the position and health stand but the aim stays unset.
PlayerSight SightOf(HeadlessMatch& match, int client) {
  PlayerSight sight;
  game::ks_GameManager* manager = match.manager(client);
  if (manager == nullptr) return sight;
  engine::World& world = match.world(client);
  engine::World::Scope scope(world);
  const GameObject* own = manager->OurPlayer ? manager->OurPlayer.get() : nullptr;
  if (own != nullptr) {
    sight.inField = true;
    sight.position = own->transform().position();
    if (Ref<game::ks_PlayerDamageManager> damage =
            own->getComponentInChildren<game::ks_PlayerDamageManager>(true))
      sight.health = damage->health;
  }
  Ref<engine::Camera> camera = engine::Camera::current(world);
  if (!camera) return sight;
  const engine::Vector3 eye = camera->transform().position();
  std::vector<physics::PhysicsHit> hits =
      physics::PhysicsSystem::of(world).raycastAll(eye, camera->transform().forward(), kSightReach);
  // The loop below stops at the first hit it accepts, so the hits must run from near to far.
  std::sort(hits.begin(), hits.end(),
            [](const auto& a, const auto& b) { return a.distance < b.distance; });
  for (const physics::PhysicsHit& hit : hits) {
    if (!hit.gameObject || (hit.collider && hit.collider->isTrigger)) continue;
    // Roots are compared by address, so a hit on any part of the player's own body is passed over.
    // With hits at 0.3 m (own body), 5 m (trigger) and 14.2 m (bot), the bot is taken.
    if (own != nullptr && &hit.gameObject->transform().root() == &own->transform().root()) continue;
    sight.aimTarget = BodyName(*hit.gameObject);
    sight.aimDistance = hit.distance;
    break;
  }
  return sight;
}

std::string SightLine(double seconds, const std::string& name, const PlayerSight& sight) {
  const std::string head = fmt::format("[{:7.2f}s] {}", seconds, name);
  if (!sight.inField) return head + " is not in the field";
  std::string aim = "nothing";
  // The distance, not the name, tells a hit from a miss: a wall has a distance but an empty name.
  if (sight.aimDistance)
    aim = fmt::format("{} ({:.1f} m)", sight.aimTarget.empty() ? "the map" : sight.aimTarget,
                      *sight.aimDistance);
  return fmt::format("{} at ({:.1f}, {:.1f}, {:.1f}), health {:.0f}, aiming at {}", head,
                     sight.position.x, sight.position.y, sight.position.z, sight.health, aim);
}

}  // namespace zorn::app
