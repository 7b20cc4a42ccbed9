#pragma once

// Keeps the copies of one player consistent across clients. The owner writes
// its transform, head target, movement state, grounded flag, weapon ids and
// velocity into the view's stream; every other copy reads them and follows:
// position and rotation smoothed by the transform synchroniser, the head
// target eased towards the received one.
//
// Stream order (one typed value each; reader and writer must agree):
//   [position Vector3 [, speed Vector3, turn speed float]]  while position sync is on
//   [rotation Quaternion]                                    while rotation sync is on
//   head position Vector3, head rotation Quaternion, state int, grounded bool,
//   gun id int, weapon state int, velocity Vector3
// An update with a missing, mistyped or non-finite value is dropped whole.

#include <cstdint>
#include <deque>
#include <string>

#include "game/core/ks_ManagedBehaviour.h"
#include "game/player/PlayerState.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace zorn::net {
class NetworkStream;
struct MessageInfo;
}  // namespace zorn::net

namespace zorn::game {

class ks_FirstPersonController;

// The weapon state the owner's first-person weapon reports.
enum class PlayerFPState {
  Idle = 0,
  Firing = 1,
  Reloading = 2,
  Aiming = 3,
  Running = 4,
  FireAiming = 9
};

// Options of the position half of the transform synchroniser.
struct ks_SyncPositionModel {
  enum class InterpolateOptions { Disabled, FixedSpeed, EstimatedSpeed, SynchronizeValues, Lerp };
  enum class ExtrapolateOptions { Disabled, SynchronizeValues, EstimateSpeedAndTurn, FixedSpeed };

  bool SynchronizeEnabled = false;
  bool TeleportEnabled = true;
  float TeleportIfDistanceGreaterThan = 3.0f;
  InterpolateOptions InterpolateOption = InterpolateOptions::EstimatedSpeed;
  float InterpolateMoveTowardsSpeed = 1.0f;
  float InterpolateLerpSpeed = 1.0f;
  ExtrapolateOptions ExtrapolateOption = ExtrapolateOptions::Disabled;
  float ExtrapolateSpeed = 1.0f;
  bool ExtrapolateIncludingRoundTripTime = true;
  int ExtrapolateNumberOfStoredPositions = 1;

  // Speed and turn speed travel in the stream only in these modes.
  bool sendsValues() const {
    return InterpolateOption == InterpolateOptions::SynchronizeValues ||
           ExtrapolateOption == ExtrapolateOptions::SynchronizeValues;
  }
};

// Options of the rotation half.
struct ks_SyncRotationModel {
  enum class InterpolateOptions { Disabled, RotateTowards, Lerp };

  bool SynchronizeEnabled = false;
  InterpolateOptions InterpolateOption = InterpolateOptions::RotateTowards;
  float InterpolateRotateTowardsSpeed = 180.0f;  // degrees per second
  float InterpolateLerpSpeed = 5.0f;
};

// Received position and its smoothing state.
class ks_SyncPositionControl {
 public:
  explicit ks_SyncPositionControl(ks_SyncPositionModel model = {}) : model_(model) {}

  // A new target, received at `time` seconds; `current` is where the copy is now.
  void Receive(engine::Vector3 position, engine::Vector3 current, double time, float sendInterval);
  // Where the copy goes this frame from `current`.
  engine::Vector3 UpdatePosition(engine::Vector3 current, float deltaTime, double now) const;
  void SetSynchronizedValues(engine::Vector3 speed, float turnSpeed) {
    synchronizedSpeed_ = speed;
    synchronizedTurnSpeed_ = turnSpeed;
  }
  engine::Vector3 NetworkPosition() const { return target_; }
  engine::Vector3 SynchronizedSpeed() const { return synchronizedSpeed_; }
  float SynchronizedTurnSpeed() const { return synchronizedTurnSpeed_; }
  const ks_SyncPositionModel& Model() const { return model_; }

 private:
  engine::Vector3 extrapolated(double now) const;

  ks_SyncPositionModel model_;
  engine::Vector3 target_{0.0f};
  double receivedAt_ = 0.0;
  float estimatedSpeed_ = 0.0f;
  engine::Vector3 synchronizedSpeed_{0.0f};
  float synchronizedTurnSpeed_ = 0.0f;
  struct Stored {
    engine::Vector3 position;
    double time;
  };
  std::deque<Stored> stored_;
};

// Received rotation and its smoothing.
class ks_SyncRotationControl {
 public:
  explicit ks_SyncRotationControl(ks_SyncRotationModel model = {}) : model_(model) {}
  void Receive(engine::Quaternion rotation) { target_ = rotation; }
  engine::Quaternion UpdateRotation(engine::Quaternion current, float deltaTime) const;
  engine::Quaternion NetworkRotation() const { return target_; }
  const ks_SyncRotationModel& Model() const { return model_; }

 private:
  ks_SyncRotationModel model_;
  engine::Quaternion target_{1.0f, 0.0f, 0.0f, 0.0f};
};

class ks_PlayerSync : public ks_Managed<ks_PlayerSync> {
 public:
  ks_PlayerSync() = default;
  ks_PlayerSync(const ks_PlayerSync& other) noexcept;

  Team RemoteTeam = Team::None;
  PlayerFPState FPState = PlayerFPState::Idle;
  engine::Ref<engine::GameObject> HeatTarget;
  float SmoothingDelay = 8.0f;
  ks_SyncPositionModel m_PositionModel;
  ks_SyncRotationModel m_RotationModel;
  ks_SyncPositionControl m_PositionControl;
  ks_SyncRotationControl m_RotationControl;
  bool m_ReceivedNetworkUpdate = false;
  engine::Ref<ks_FirstPersonController> Controller;
  bool FrienlyFire = false;
  bool isFriend = false;
  bool isWeaponBlocked = false;
  engine::Vector3 HeadPos{0.0f};
  engine::Quaternion HeadRot{1.0f, 0.0f, 0.0f, 0.0f};
  int m_state = 0;
  bool m_grounded = false;
  std::string RemotePlayerName;
  int CurNetGun = 0;
  engine::Vector3 velocity{0.0f};
  // The owner's current weapon id, written into the stream (the weapon manager sets it).
  int CurrentGunID = 0;

  void awake() override;
  void start() override;
  void OnUpdate() override;

  void OnNexoSerializeView(net::NetworkStream& stream, const net::MessageInfo& info);
  // Owner name and team, refreshed every second on every copy.
  void SlowLoop();
  void UpdatePosition();
  void UpdateRotation();
  void SetSynchronizedValues(engine::Vector3 speed, float turnSpeed) {
    m_PositionControl.SetSynchronizedValues(speed, turnSpeed);
  }
  PlayerState ReceivedState() const { return static_cast<PlayerState>(m_state); }
  // Stream updates dropped as malformed.
  int DroppedUpdates() const { return dropped_; }

 private:
  void write(net::NetworkStream& stream);
  void read(net::NetworkStream& stream, const net::MessageInfo& info);

  float slowTimer_ = 0.0f;
  int dropped_ = 0;
  bool remote_ = false;
};

}  // namespace zorn::game
