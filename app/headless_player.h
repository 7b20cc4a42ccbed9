#pragma once

// The scripted pilot of a headless match's player: the real player object
// (first-person controller on the character collider, player sync) with this
// component on top. On the owner's client it plays the part of the thumbs:
// it walks the controller to random waypoints through the world's input
// axes, and now and then jumps or toggles crouching. Remote copies are moved
// by the player stream; the pilot only announces them to the match.

#include <cstdint>
#include <random>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace zorn::engine {
class World;
}

namespace zorn::app {

class HeadlessPlayer : public engine::Component {
 public:
  // Where the owner walks to; set by the match before the first frame.
  std::vector<engine::Vector3> waypoints;
  std::uint32_t seed = 1;
  // The scripted input runs while set; cleared, the owner lets go of the stick.
  bool scripted = true;

  void start() override;
  void update() override;
  void onDestroy() override;

  bool isMine() const;

 private:
  void Drive(float dt);
  void PickTarget();

  std::mt19937 random_;
  engine::Vector3 target_{0.0f};
  float nextAction_ = 1.0f;
  float stuckTime_ = 0.0f;
  bool announced_ = false;
};

// Registers the player templates the game data names for both teams: the
// assembled player with the pilot.
void RegisterHeadlessPlayerTemplates(engine::World& world);

}  // namespace zorn::app
