#pragma once

// The idle watch: a player who gives no input (no key, no pointer button, no
// pointer movement, no touch) for AFKTimeLimit seconds leaves the room, and
// the session object remembers why so the lobby can say so. The HUD shows
// the last 10 s as a countdown.

#include "game/core/ks_ManagedBehaviour.h"
#include "game/match/MatchParts.h"
#include "platform/engine/math.h"
#include "platform/engine/scene_part.h"

namespace zorn::game {

class ks_AFK : public Managed<ks_AFK> {
 public:
  // Seconds before the kick when the warning appears.
  static constexpr float kWarningTime = 10.0f;

  // [Units: s of game time]
  float lastInput = 0.0f;
  engine::Vector3 oldMousePosition{0.0f};
  bool Leaving = false;
  bool Watching = false;
  engine::ScenePart<IRoomHud> UIReferences;
  // Replaced at creation by the game data's AFKTimeLimit. [Units: s] [Limit: > 0]
  float AFKTimeLimit = 60.0f;

  void OnUpdate() override;
  void awake() override;
  void start() override;

 private:
  bool InputSeen();
  void FindHud();
};

}  // namespace zorn::game
