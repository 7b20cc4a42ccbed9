#pragma once

// The scripted pilot of a headless match's player: the real player object
// (first-person controller on the character collider, player sync, weapons)
// with this component on top. On the owner's client it plays the part of the
// thumbs on the touch controls, through the world's input touches as a
// phone's screen would report them: it turns towards the nearest enemy (a
// player or a bot) it can see with the look pad and fires at it with the fire button, reloads
// when the magazine is empty, and otherwise walks the stick to random
// waypoints, now and then tapping jump or crouch. The match feeds its
// fingers before each frame (Drive), as the platform layer feeds a phone's.
// Remote copies are moved by the player stream; the pilot only announces
// them to the match.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "game/controls/TouchControls.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/random.h"

namespace zorn::engine {
class GameObject;
class InputState;
class World;
}  // namespace zorn::engine

namespace zorn::app {

// A pilot's fingers on the touch controls: each control has a finger of its
// own, and the look pad one more, fed to the world's input touches.
class HeadlessFingers {
 public:
  using Control = game::TouchControls::Control;

  // The stick pushed to `value` (x sideways, y forward, length at most 1);
  // zero lifts the thumb.
  void Stick(engine::InputState& input, const game::TouchControls& controls, engine::Vector2 value);
  // Drags the look finger by what the movement controller will read as
  // `look` this frame (the mouse axes' units); the finger goes down on the
  // look area first.
  void Look(engine::InputState& input, const game::TouchControls& controls, engine::Vector2 look,
            float dt);
  // Holds or lets go of a button.
  void Hold(engine::InputState& input, const game::TouchControls& controls, Control control,
            bool down);
  bool isHeld(Control control) const { return held_[static_cast<std::size_t>(control)]; }
  // Down and up within this frame.
  void Tap(engine::InputState& input, const game::TouchControls& controls, Control control);
  // Every finger off the screen.
  void LiftAll(engine::InputState& input);

  static int FingerOf(Control control) { return kFirstFinger + static_cast<int>(control); }
  static constexpr int kLookFinger = 40;

 private:
  // Clear of the ids other headless parts use (the card choice taps with 9).
  static constexpr int kFirstFinger = 20;
  std::array<bool, game::TouchControls::kControls> held_{};
  std::optional<engine::Vector2> stickAt_;
  std::optional<engine::Vector2> lookAt_;
};

class HeadlessPlayer;

// What a respawned pilot takes over from the match: kept per client world.
struct HeadlessPilotSettings {
  std::vector<engine::Vector3> waypoints;
  std::uint32_t seed = 1;
  bool scripted = true;
  // Kept with the world, not the life: a finger down when the player died
  // is still on the screen.
  HeadlessFingers fingers;
  // The pilots of this client's own players, from their start to their
  // destruction: the fingers are fed every frame without searching the scene.
  std::vector<engine::Ref<HeadlessPlayer>> pilots;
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
  void onDestroy() override;
  // One frame of the owner's thumbs, before the world steps; nothing on a
  // remote copy or before the controls are in the scene.
  void Drive(float dt);

  bool isMine() const;
  // The enemy being fought; none while walking.
  engine::Ref<engine::GameObject> Target() const { return target_; }

 private:
  // The stick towards the next waypoint; with look, also the turn towards it
  // and now and then a tap on jump or crouch.
  void Walk(float dt, bool look);
  // Turns towards the target and presses fire; false when there is none.
  bool Fight(float dt);
  // One frame of turning the look onto the point; returns the larger of the
  // heading and pitch errors left. [Units: degrees]
  float TurnTowards(engine::Vector3 point);
  // The trigger, aim, reload and weapon switch of the held gun, on their buttons.
  void Trigger(bool down);
  void PickWaypoint();
  // Standing on a weapon on the ground, the pilot taps the HUD's pick-up prompt.
  void TapGroundWeapon();
  void CallAirDrop();

  engine::InputState* input_ = nullptr;
  const game::TouchControls* controls_ = nullptr;
  engine::Vector2 look_{0.0f};
  engine::Random random_;
  engine::Vector3 waypoint_{0.0f};
  // The ground weapon last tapped.
  std::int32_t tapped_ = 0;
  // [Units: s of game time] the next air drop the pilot calls at its feet.
  float nextAirDrop_ = 20.0f;
  engine::Ref<engine::GameObject> target_;
  float nextLook_ = 0.0f;
  float unseen_ = 0.0f;
  bool wasScripted_ = true;
  float nextAction_ = 1.0f;
  float stuckTime_ = 0.0f;
};

// Where a player's eyes are: the head pivot, or the object itself without one.
engine::Vector3 EyePosition(const engine::GameObject& player);
// Whether a ray from eye to the target player's body meets that player first
// (its capsule or a hit box) and nothing else; self's colliders are passed by.
bool CanSee(engine::World& world, const engine::GameObject& self, engine::Vector3 eye,
            const engine::GameObject& target);
// The nearest other player or bot within range that is an enemy of self
// (every other one in the free-for-all, the other team otherwise), alive and seen.
engine::Ref<engine::GameObject> NearestVisibleEnemy(engine::World& world,
                                                    const engine::GameObject& self, float range);

// Feeds the fingers of the world's own player for the coming frame.
void DriveOwnPlayer(engine::World& world, float dt);

// Registers the player templates the game data names for both teams: the
// armed player with the pilot.
void RegisterHeadlessPlayerTemplates(engine::World& world);

}  // namespace zorn::app
