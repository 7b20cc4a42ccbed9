#pragma once

// Keeps the copies of one player consistent across clients. The owner writes
// its transform, head target, movement state, grounded flag, weapon ids and
// velocity into the view's stream; every other copy reads them and follows:
// position and rotation smoothed by the transform synchroniser, the head
// target eased towards the received one, the third-person weapon model of
// the received gun id. Each copy also decides every frame whether its owner
// is a team mate or an enemy of the local player (friendly-fire rule), and
// replays the owner's shots, throws and weapon blocking from remote calls.
//
// Remote calls (to the others, never buffered; applied only when the
// service's sender owns this player object, and only with sane values):
//   FireSync(int type, float spread, Vector3 pos, Quaternion rot)
//   FireGrenadeRpc(float spread, Vector3 pos, Quaternion rot, Vector3 angular)
//   SyncOffAmmoGrenade(bool active)
//   RPCSetWBlocked(bool isBlocked)   also re-sent by the owner to every joiner
//   CorrectPose(Vector3 position)    from the service (actor 0) to every copy
//
// Stream order (one typed value each; reader and writer must agree):
//   [position Vector3 [, speed Vector3, turn speed float]]  while position sync is on
//   [rotation Quaternion]                                    while rotation sync is on
//   head position Vector3, head rotation Quaternion, state int, grounded bool,
//   gun id int, weapon state int, velocity Vector3,
//   send time int (service time of the pose, ms; optional for older writers)
// An update with a missing, mistyped or non-finite value is dropped whole.
//
// With SnapshotInterpolation a copy shows the owner as it was
// InterpolationDelay ago on the service clock, between the two updates around
// that moment, so lost or late updates neither stall nor jump it; the send
// time is trusted only within the second before the relay stamped the update.

#include <cstdint>
#include <deque>
#include <string>

#include <span>
#include <string_view>
#include <vector>

#include "game/config/ks_GunInfo.h"
#include "game/core/ks_ManagedBehaviour.h"
#include "game/player/PlayerAnimationParts.h"
#include "game/player/PlayerCalls.h"
#include "game/player/PlayerState.h"
#include "game/player/PlayerWeaponParts.h"
#include "game/player/PoseBuffer.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/scene_part.h"

namespace zorn::net {
class NetworkStream;
class StreamLayout;
class Value;
struct MessageInfo;
struct Player;
}  // namespace zorn::net

namespace zorn::physics {
class CharacterController;
}

namespace zorn::game {

class ks_FirstPersonController;
class IRoomMenu;
class ks_PlayerDamageManager;

// "Shotgun", "Machinegun", ... ; "Unknown" outside the enumeration.
std::string_view GunTypeName(GunType type);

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
struct SyncPositionModel {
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
struct SyncRotationModel {
  enum class InterpolateOptions { Disabled, RotateTowards, Lerp };

  bool SynchronizeEnabled = false;
  InterpolateOptions InterpolateOption = InterpolateOptions::RotateTowards;
  float InterpolateRotateTowardsSpeed = 180.0f;  // degrees per second
  float InterpolateLerpSpeed = 5.0f;
};

// Received position and its smoothing state.
class SyncPositionControl {
 public:
  explicit SyncPositionControl(SyncPositionModel model = {}) : model_(model) {}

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
  const SyncPositionModel& Model() const { return model_; }

 private:
  engine::Vector3 extrapolated(double now) const;

  SyncPositionModel model_;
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
class SyncRotationControl {
 public:
  explicit SyncRotationControl(SyncRotationModel model = {}) : model_(model) {}
  void Receive(engine::Quaternion rotation) { target_ = rotation; }
  engine::Quaternion UpdateRotation(engine::Quaternion current, float deltaTime) const;
  engine::Quaternion NetworkRotation() const { return target_; }
  const SyncRotationModel& Model() const { return model_; }

 private:
  SyncRotationModel model_;
  engine::Quaternion target_{1.0f, 0.0f, 0.0f, 0.0f};
};

// The body's animation as the sync drives it. Absent: the sync skips every
// animation step.
using IPlayerSyncAnimation = IPlayerAnimations;

// The name plate over a remote copy (enabled and disabled by the team role).
class IDrawName : public engine::Component {
 public:
  virtual void SetName(const std::string& name) = 0;
};

class ks_PlayerSync : public Managed<ks_PlayerSync> {
 public:
  ks_PlayerSync() = default;
  ks_PlayerSync(const ks_PlayerSync& other) noexcept;

  // The fields of the player stream as these models write them; what the
  // server's rules read it with (PoseStreamReader).
  static net::StreamLayout StreamLayout(const SyncPositionModel& position,
                                        const SyncRotationModel& rotation);

  Team RemoteTeam = Team::None;
  PlayerFPState FPState = PlayerFPState::Idle;
  engine::Ref<engine::GameObject> HeatTarget;
  float SmoothingDelay = 8.0f;
  SyncPositionModel m_PositionModel;
  SyncRotationModel m_RotationModel;
  SyncPositionControl m_PositionControl;
  SyncRotationControl m_RotationControl;
  // Third-person weapon models under one common parent; found below the
  // player at start when left empty.
  std::vector<engine::Ref<INetworkGun>> NetworkGuns;
  bool m_ReceivedNetworkUpdate = false;
  // The weapon manager; found below the player at start when unset.
  engine::ScenePart<IGunManager> GManager;
  engine::Ref<IPlayerSyncAnimation> m_PlayerAnimation;
  engine::Ref<ks_FirstPersonController> Controller;
  engine::Ref<ks_PlayerDamageManager> PDM;
  engine::Ref<IDrawName> DrawName;
  engine::Ref<INetworkGun> CurrenGun;
  bool FrienlyFire = false;
  // The team-mate collision set-up is done.
  bool SendInfo = false;
  bool isFriend = false;
  engine::Ref<physics::CharacterController> m_CController;
  bool isWeaponBlocked = false;
  engine::Vector3 HeadPos{0.0f};
  engine::Quaternion HeadRot{1.0f, 0.0f, 0.0f, 0.0f};
  int m_state = 0;
  bool m_grounded = false;
  std::string RemotePlayerName;
  int CurNetGun = 0;
  engine::Vector3 velocity{0.0f};
  // Position, rotation and head target from timed updates (below) instead of
  // the transform synchroniser's smoothing.
  bool SnapshotInterpolation = true;
  // How much further in the past than the updates' measured transit a copy
  // shows its owner: one of the ten stream writes a second, so the next pose
  // is usually there and a lost one is a short guess. [Units: s] [Limit: >= 0]
  float InterpolationBuffer = 0.1f;
  // Longest guess past the newest update before the copy holds. [Units: s] [Limit: >= 0]
  float ExtrapolationLimit = 0.25f;
  // A jump in the shown pose (after a guess) is eased out over about this long. [Units: s]
  float CorrectionTime = 0.2f;

  void awake() override;
  void start() override;
  void onDisable() override;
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

  // --- Owner side: replay an action of the local weapons on the other copies ---
  void IsFire(GunType m_type, float t_spread, engine::Vector3 pos, engine::Quaternion rot);
  void IsFireGrenade(float t_spread, engine::Vector3 pos, engine::Quaternion rot,
                     engine::Vector3 angular);
  void SetActiveGrenade(bool active);
  void SetWeaponBlocked(bool isBlocked);
  void OnNexoPlayerConnected(const net::Player& newPlayer);

  // --- Remote copies: what the calls do once accepted ---
  void FireSync(int m_type, float m_spread, engine::Vector3 pos, engine::Quaternion rot);
  void FireGrenadeRpc(float m_spread, engine::Vector3 pos, engine::Quaternion rot,
                      engine::Vector3 angular);
  void SyncOffAmmoGrenade(bool active);
  void RPCSetWBlocked(bool isBlocked);

  // --- Team role and weapon models ---
  void Enemy();
  void TeamMate();
  // Shows the local weapon manager's gun (local) or the received one.
  void CurrentTPVGun(bool local);
  // Called by a third-person weapon when it becomes the shown one.
  void SetNetworkWeapon(GunType weaponType);
  // The common parent of the third-person weapon models, or none.
  engine::Ref<engine::GameObject> NetGunsRoot();

  // Remote calls dropped by the sender or value checks.
  int RefusedCalls() const { return refused_; }
  // Times the service put this player back on its last valid pose.
  int Corrections() const { return corrections_; }
  // The timed updates a copy interpolates between.
  const PoseBuffer& Poses() const { return poses_; }
  // How far behind its owner a copy is shown: the transit of its updates
  // (send to arrival, with a margin for jitter) plus InterpolationBuffer. [Units: s]
  double InterpolationDelay() const;

 private:
  // Remote calls, their senders and values already checked (PlayerCalls.h).
  void onFireSync(const FireSyncCall& call, const net::MessageInfo& info);
  void onFireGrenadeRpc(const FireGrenadeCall& call, const net::MessageInfo& info);
  void onSyncOffAmmoGrenade(const SyncOffAmmoGrenadeCall& call, const net::MessageInfo& info);
  void onRPCSetWBlocked(const SetWeaponBlockedCall& call, const net::MessageInfo& info);
  // From the service only: the owner goes back to its last valid pose, copies jump there.
  void onCorrectPose(const CorrectPoseCall& call, const net::MessageInfo& info);
  void onCallDropped(const net::MessageInfo& info);
  void findWeaponParts();
  void ignoreTeamMateHitBoxes();

  void write(net::NetworkStream& stream);
  void read(net::NetworkStream& stream, const net::MessageInfo& info);
  // Snapshot interpolation (ks_PlayerSyncPoses.cpp).
  void receivePose(const TimedPose& pose);
  bool updateFromPoses();
  // Empty, with this copy's guess limit and its synchroniser's teleport distance.
  PoseBuffer makePoseBuffer() const;
  // Seconds on the service clock since the first update this copy read.
  double serviceSeconds(std::int32_t serviceMs) const;
  // The moment a copy should show now, straight from the service clock. [Units: s]
  double renderTime() const;
  // The moment it shows this frame (renderClock_ advanced). [Units: s]
  double advanceRenderClock(float deltaTime);
  std::int32_t serviceNowMs() const;

  float slowTimer_ = 0.0f;
  int dropped_ = 0;
  int refused_ = 0;
  int corrections_ = 0;
  bool remote_ = false;
  bool subscribed_ = false;
  // The local player object the team-mate collision set-up was done for.
  std::int32_t ignoredForView_ = 0;
  // The room menu of the scene, looked up once a second.
  engine::ScenePart<IRoomMenu> roomMenu_;
  PoseBuffer poses_;
  std::int32_t timeBaseMs_ = 0;
  // Shown minus sampled position, eased to zero.
  engine::Vector3 correction_{0.0f};
  // Owner: service time of the frame whose pose the next write carries.
  std::int32_t poseTimeMs_ = 0;
  // The moment shown, advanced by frame time and eased towards the service
  // clock, whose estimate moves in steps as round trips are measured.
  double renderClock_ = 0.0;
  bool renderClockSet_ = false;
  // Send-to-arrival time of the updates and its mean deviation. [Units: s]
  double transit_ = 0.0;
  double transitJitter_ = 0.0;
};

}  // namespace zorn::game
