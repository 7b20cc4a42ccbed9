#pragma once

// The stand-in player of headless matches until the first-person controller
// lands: one template per character with a network view and this component.
// The owner walks a script (random points, jumps, crouches) and streams its
// position, rotation, velocity and state; remote copies extrapolate from the
// last update by its age and ease toward that.

#include <cstdint>
#include <random>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/net/network_view.h"

namespace zorn::engine {
class World;
}

namespace zorn::app {

class HeadlessPlayer : public engine::Component {
 public:
  static constexpr float kWalkSpeed = 4.0f;    // [m/s]
  static constexpr float kCrouchSpeed = 2.0f;  // [m/s]
  static constexpr float kJumpSpeed = 5.0f;    // [m/s]
  static constexpr float kGravity = 9.81f;     // [m/s^2]

  // Where the owner walks to; set by the match before the first frame.
  std::vector<engine::Vector3> waypoints;
  std::uint32_t seed = 1;
  // The scripted input runs while set; cleared, the owner stands still.
  bool scripted = true;
  bool crouching = false;
  bool grounded = true;

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

  void OnStream(net::NetworkStream& stream, const net::MessageInfo& info);

  // The owner's position on the ground, without the jump's height.
  bool isMine() const;

 private:
  void DriveOwner(float dt);
  void FollowOwner(float dt);
  void PickTarget();

  std::mt19937 random_;
  engine::Vector3 target_{0.0f};
  engine::Vector3 velocity_{0.0f};
  float ground_ = 0.0f;
  float nextAction_ = 1.0f;
  bool announced_ = false;
  // Remote copies: the last update and when it was sent.
  bool received_ = false;
  engine::Vector3 streamPosition_{0.0f};
  engine::Vector3 streamVelocity_{0.0f};
  double streamTime_ = 0.0;
};

// Registers the player templates the game data names for both teams.
void RegisterHeadlessPlayerTemplates(engine::World& world);

}  // namespace zorn::app
