#pragma once

// The spectator's camera: free flight on the pointer and the movement axes
// (Shift faster, Control slower, Q and E up and down), or, once the spectator
// picks a player (Tab, or Follow), a view over that player's shoulder that
// cycles through the living players of the scene. A followed player who dies
// or leaves hands the view to the next living one; the kept index is wrapped
// into the list as it is now, which may have shrunk since.

#include <vector>

#include "game/core/ks_ManagedBehaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/math.h"

namespace zorn::game {

class ks_SpectatorCamera : public Managed<ks_SpectatorCamera> {
 public:
  float cameraSensitivity = 90.0f;
  float climbSpeed = 4.0f;
  float normalMoveSpeed = 10.0f;
  float slowMoveFactor = 0.25f;
  float fastMoveFactor = 3.0f;
  // [Units: degrees]
  float rotationX = 0.0f;
  float rotationY = 0.0f;
  engine::KeyCode NextPlayerKey = engine::KeyCode::Tab;
  // [Units: m] behind and above the followed player.
  float FollowDistance = 4.0f;
  float FollowHeight = 2.0f;
  // Index into LivingPlayers() of the followed one; -1: free flight.
  int CurrentTarget = -1;

  // The other actors of the scene that are alive, in the match manager's order.
  std::vector<engine::Ref<engine::GameObject>> LivingPlayers() const;
  // Follows the next (or previous) living player; false (free flight) when none lives.
  bool Follow(bool next);
  void StopFollowing() {
    CurrentTarget = -1;
    followed_ = {};
  }
  engine::Ref<engine::GameObject> Followed() const { return followed_; }

  void onEnable() override;
  void OnUpdate() override;

 private:
  void Fly(const engine::InputState& input, float dt);
  void Watch(const engine::GameObject& player);

  engine::Ref<engine::GameObject> followed_;
};

// The spectator camera's object, off until the room menu enables it.
engine::Ref<ks_SpectatorCamera> BuildSpectatorCamera(engine::World& world);

}  // namespace zorn::game
