#pragma once

// The scripted pilot of a headless match's player: the real player object
// (first-person controller on the character collider, player sync, weapons)
// with this component on top. On the owner's client it plays the part of the
// thumbs: it turns towards the nearest enemy it can see and fires at it
// through the weapon input, reloads when the magazine is empty, and otherwise
// walks the controller to random waypoints through the world's input axes,
// now and then jumping or toggling crouch. Remote copies are moved by the
// player stream; the pilot only announces them to the match.

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace zorn::engine {
class GameObject;
class InputState;
class World;
}  // namespace zorn::engine

namespace zorn::app {

// What a respawned pilot takes over from the match: kept per client world.
struct HeadlessPilotSettings {
  std::vector<engine::Vector3> waypoints;
  std::uint32_t seed = 1;
  bool scripted = true;
};

class HeadlessPlayer : public engine::Component {
 public:
  // Where the owner walks to; taken from the world's HeadlessPilotSettings.
  std::vector<engine::Vector3> waypoints;
  std::uint32_t seed = 1;
  // The scripted input runs while set; cleared, the owner lets go of the stick.
  bool scripted = true;
  // Enemies farther than this are not looked for. [Units: m]
  float SightRange = 70.0f;
  // Heading error under which the trigger is pulled. [Units: degrees]
  float FireCone = 3.0f;
  // Fastest turn of the look. [Units: degrees per frame]
  float MaxTurn = 6.0f;
  // Unscripted, the owner still turns its look onto this point (tests aim
  // with it and fire through the weapon input themselves).
  std::optional<engine::Vector3> aimAt;

  void start() override;
  void update() override;
  void onDestroy() override;

  bool isMine() const;
  // The enemy being fought; none while walking.
  engine::Ref<engine::GameObject> Target() const { return target_; }

 private:
  void Drive(float dt);
  // The sticks towards the next waypoint; with look, also the turn towards it
  // and now and then a jump or a crouch.
  void Walk(float dt, engine::InputState& input, bool look);
  // Turns towards the target and presses fire; false when there is none.
  bool Fight(float dt, engine::InputState& input);
  // One frame of turning the look onto the point; returns the larger of the
  // heading and pitch errors left. [Units: degrees]
  float TurnTowards(engine::Vector3 point, engine::InputState& input);
  // The trigger and reload of the held gun, through the world's weapon input.
  void Trigger(bool down);
  void PickWaypoint();

  std::mt19937 random_;
  engine::Vector3 waypoint_{0.0f};
  engine::Ref<engine::GameObject> target_;
  float nextLook_ = 0.0f;
  float unseen_ = 0.0f;
  bool wasScripted_ = true;
  float nextAction_ = 1.0f;
  float stuckTime_ = 0.0f;
  bool announced_ = false;
};

// Where a player's eyes are: the head pivot, or the object itself without one.
engine::Vector3 EyePosition(const engine::GameObject& player);
// Whether a ray from eye to the target player's body meets that player first
// (its capsule or a hit box) and nothing else; self's colliders are passed by.
bool CanSee(engine::World& world, const engine::GameObject& self, engine::Vector3 eye,
            const engine::GameObject& target);
// The nearest other player within range that is an enemy of self (every
// other player in the free-for-all, the other team otherwise), alive and seen.
engine::Ref<engine::GameObject> NearestVisibleEnemy(engine::World& world,
                                                    const engine::GameObject& self, float range);

// Registers the player templates the game data names for both teams: the
// armed player with the pilot.
void RegisterHeadlessPlayerTemplates(engine::World& world);

}  // namespace zorn::app
