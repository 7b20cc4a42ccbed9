/*
 * Keeps the copies of a networked player in step with the one its owner controls. The owner's
 * write puts pose, movement and weapon state into the stream; on the other side read checks the
 * whole update before storing it, and OnUpdate applies the stored values frame by frame. Shots,
 * grenades and weapon blocking travel as separate calls, registered in awake and replayed on the
 * gun model that OnUpdate last chose. StreamLayout, write and read must agree on the values and
 * their order.
 */
#include "game/player/ks_PlayerSync.h"

#include <algorithm>
#include <cmath>

#include "game/config/PropertiesKeys.h"
#include "game/config/ks_GameData.h"
#include "game/match/MatchParts.h"
#include "game/match/ks_GameManager.h"
#include "game/match/ks_NexoCallbacks.h"
#include "game/player/PoseStream.h"
#include "game/player/ks_BodyPart.h"
#include "game/player/ks_FirstPersonController.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/net/network_system.h"
#include "platform/net/network_view.h"
#include "platform/net/network_view_component.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"

namespace zorn::game {

using engine::Quaternion;
using engine::Vector3;

namespace {

bool finite(float v) {
  return std::isfinite(v);
}
bool finite(const Vector3& v) {
  return engine::mathf::isFinite(v);
}
bool finite(const Quaternion& q) {
  return engine::mathf::isUsableRotation(q);
}

// Reads one value of type T; false when it is missing, mistyped or not finite.
template <typename T>
bool take(net::NetworkStream& stream, T& out) {
  // The output is written only after every check has passed, so a failed read leaves the caller's
  // value as it was. Bool and integer have no non-finite values and skip that test.
  const T* held = stream.receiveNext().as<T>();
  if (held == nullptr) return false;
  if constexpr (!std::is_same_v<T, bool> && !std::is_same_v<T, std::int32_t>)
    if (!finite(*held)) return false;
  out = *held;
  return true;
}

// Turns by at most maxDegrees: 90 degrees apart with 9 allowed gives a slerp fraction of 0.1.
// Nearly equal rotations return the goal at once, which also keeps a zero angle out of the
// division.
Quaternion rotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
  const float angle = engine::quat::angle(from, to);
  if (angle <= maxDegrees || angle < 1e-4f) return to;
  return engine::quat::slerp(from, to, maxDegrees / angle);
}

}  // namespace

std::string_view GunTypeName(GunType type) {
  switch (type) {
    case GunType::Shotgun:
      return "Shotgun";
    case GunType::Machinegun:
      return "Machinegun";
    case GunType::Sniper:
      return "Sniper";
    case GunType::Pistol:
      return "Pistol";
    case GunType::Burst:
      return "Burst";
    case GunType::Grenade:
      return "Grenade";
    case GunType::Knife:
      return "Knife";
  }
  // Reached by a value outside the enum, which a cast from an integer can produce.
  return "Unknown";
}

void SyncPositionControl::Receive(Vector3 position, Vector3 current, double time,
                                  float sendInterval) {
  // Speed that covers the remaining way in one send interval: the copy never
  // stalls short of a target the owner has stopped at.
  estimatedSpeed_ = engine::distance(current, position) / std::max(sendInterval, 1e-3f);
  // The speed above is taken from the distance still open: 0.5 units with a 0.1 s interval gives 5
  // units per second. The lower bound on the interval prevents a division by zero.
  target_ = position;
  receivedAt_ = time;
  stored_.push_back({position, time});
  // Two samples are the least that the estimating options in extrapolated can work with, whatever
  // the model asks for. A setting of 4 keeps 5 samples, and the oldest go first.
  const std::size_t keep =
      static_cast<std::size_t>(std::max(2, model_.ExtrapolateNumberOfStoredPositions + 1));
  while (stored_.size() > keep) stored_.pop_front();
}

Vector3 SyncPositionControl::extrapolated(double now) const {
  using Ex = SyncPositionModel::ExtrapolateOptions;
  // Never guess further ahead than half a second of silence.
  const float elapsed = static_cast<float>(std::clamp(now - receivedAt_, 0.0, 0.5));
  // The lower clamp keeps a clock that reads earlier than the last arrival from pushing the target
  // backwards.
  switch (model_.ExtrapolateOption) {
    case Ex::Disabled:
      return target_;
    case Ex::SynchronizeValues:
      return target_ + synchronizedSpeed_ * elapsed;
    // Uses the mean velocity over the whole kept history: 2 units in 0.5 s is 4 units per second,
    // so 0.1 s after the last update the target lies 0.4 units further on. More stored samples
    // give a steadier but slower answer to turns.
    case Ex::EstimateSpeedAndTurn: {
      if (stored_.size() < 2) return target_;
      const Stored& a = stored_.front();
      const Stored& b = stored_.back();
      const float span = static_cast<float>(b.time - a.time);
      // Samples that arrived at practically the same time would give a division by nearly zero.
      if (span <= 1e-4f) return target_;
      return target_ + (b.position - a.position) / span * elapsed;
    }
    // Only the direction is taken from the last two samples; the pace is the model's
    // ExtrapolateSpeed.
    case Ex::FixedSpeed: {
      if (stored_.size() < 2) return target_;
      const Vector3 direction =
          engine::normalized(stored_.back().position - stored_[stored_.size() - 2].position);
      return target_ + direction * (model_.ExtrapolateSpeed * elapsed);
    }
  }
  return target_;
}

// Moves from the current position toward the extrapolated target and returns the result without
// storing it. The teleport test comes before the interpolation, so a far-off copy jumps instead of
// crossing the map.
Vector3 SyncPositionControl::UpdatePosition(Vector3 current, float deltaTime, double now) const {
  using In = SyncPositionModel::InterpolateOptions;
  const Vector3 target = extrapolated(now);
  if (model_.TeleportEnabled &&
      engine::distance(current, target) > model_.TeleportIfDistanceGreaterThan)
    return target;
  switch (model_.InterpolateOption) {
    case In::Disabled:
      return target;
    case In::FixedSpeed:
      return engine::moveTowards(current, target, model_.InterpolateMoveTowardsSpeed * deltaTime);
    // InterpolateMoveTowardsSpeed is a factor here, not a speed as in FixedSpeed: an estimate of 5
    // and a setting of 2 move the copy at 10 units per second.
    case In::EstimatedSpeed:
      return engine::moveTowards(current, target,
                                 estimatedSpeed_ * model_.InterpolateMoveTowardsSpeed * deltaTime);
    case In::SynchronizeValues:
      return engine::moveTowards(current, target,
                                 engine::magnitude(synchronizedSpeed_) * deltaTime);
    // Covers a share of the remaining way, so the step shrinks as the copy nears the target.
    case In::Lerp:
      return engine::lerp(current, target, model_.InterpolateLerpSpeed * deltaTime);
  }
  return target;
}

// RotateTowards turns at a steady rate in degrees per second, while Lerp closes a share of the
// remaining angle each frame.
Quaternion SyncRotationControl::UpdateRotation(Quaternion current, float deltaTime) const {
  using In = SyncRotationModel::InterpolateOptions;
  switch (model_.InterpolateOption) {
    case In::Disabled:
      return target_;
    case In::RotateTowards:
      return rotateTowards(current, target_, model_.InterpolateRotateTowardsSpeed * deltaTime);
    case In::Lerp:
      return engine::quat::slerp(current, target_, model_.InterpolateLerpSpeed * deltaTime);
  }
  return target_;
}

// Copies settings and authored references, but none of the running state. A copied subscribed_
// flag, for one, would make start skip the subscription for the new object.
ks_PlayerSync::ks_PlayerSync(const ks_PlayerSync& other) noexcept
    : Managed(other),
      SmoothingDelay(other.SmoothingDelay),
      m_PositionModel(other.m_PositionModel),
      m_RotationModel(other.m_RotationModel),
      // Authored references; the weapon manager is found again at start.
      NetworkGuns(other.NetworkGuns),
      m_PlayerAnimation(other.m_PlayerAnimation),
      DrawName(other.DrawName),
      SnapshotInterpolation(other.SnapshotInterpolation),
      InterpolationBuffer(other.InterpolationBuffer),
      ExtrapolationLimit(other.ExtrapolationLimit),
      CorrectionTime(other.CorrectionTime) {}

// Describes the stream entry by entry, in the order in which write sends and read takes. With both
// models enabled and values sent there are 12 entries; without the sent speeds there are 10. A
// value added in one of the three places has to be added in the other two.
net::StreamLayout ks_PlayerSync::StreamLayout(const SyncPositionModel& position,
                                              const SyncRotationModel& rotation) {
  net::StreamLayout layout;
  if (position.SynchronizeEnabled) {
    layout.position();
    if (position.sendsValues()) layout.velocity().scalar();
  }
  if (rotation.SynchronizeEnabled) layout.rotation();
  // Head target, movement state, grounded, gun id (-1: none), weapon state, velocity, send time.
  layout.position()
      .rotation()
      .integer(0, 15)
      .flag()
      .integer(-1, 254)
      .integer(0, 15)
      .velocity()
      .time();
  return layout;
}

// Hooks the component up to its network view. The layout is fixed here from the two models, while
// write and read consult the models each time, so their synchronize options must not change
// afterwards and must match on both ends.
void ks_PlayerSync::awake() {
  Managed::awake();
  if (engine::Ref<net::NetworkViewComponent> view = nexoView()) {
    view->observe(this, &ks_PlayerSync::OnNexoSerializeView);
    view->setStreamLayout(
        std::make_shared<const net::StreamLayout>(StreamLayout(m_PositionModel, m_RotationModel)));
    view->addCall(this, &ks_PlayerSync::onFireSync, &ks_PlayerSync::onCallDropped);
    view->addCall(this, &ks_PlayerSync::onFireGrenadeRpc, &ks_PlayerSync::onCallDropped);
    view->addCall(this, &ks_PlayerSync::onSyncOffAmmoGrenade, &ks_PlayerSync::onCallDropped);
    view->addCall(this, &ks_PlayerSync::onRPCSetWBlocked, &ks_PlayerSync::onCallDropped);
    view->addCall(this, &ks_PlayerSync::onCorrectPose, &ks_PlayerSync::onCallDropped);
  }
}

void ks_PlayerSync::onDisable() {
  Managed::onDisable();
  // The flag pairs each unsubscribe with an earlier subscribe, as start returns before subscribing
  // when offline.
  if (subscribed_) {
    ks_NexoCallbacks::PlayerEnteredRoom().Unsubscribe(this, &ks_PlayerSync::OnNexoPlayerConnected);
    subscribed_ = false;
  }
  if (!NetworkGuns.empty()) {
    const ks_GameData* data = ks_GameData::Instance();
    // The dropped pick-up stands in for the model.
    if (data != nullptr && data->DropGunOnDeath)
      if (engine::Ref<engine::GameObject> root = NetGunsRoot()) root->setActive(false);
  }
}

void ks_PlayerSync::start() {
  // Offline there is nothing to keep in step.
  if (!isConnected()) {
    world().destroy(engine::Ref<ks_PlayerSync>(this));
    return;
  }
  if (!subscribed_) {
    ks_NexoCallbacks::PlayerEnteredRoom().Subscribe(this, &ks_PlayerSync::OnNexoPlayerConnected);
    subscribed_ = true;
  }
  // Built here rather than at construction, so the controls work with the authored model settings.
  m_PositionControl = SyncPositionControl(m_PositionModel);
  m_RotationControl = SyncRotationControl(m_RotationModel);
  poses_ = makePoseBuffer();
  Controller = getComponent<ks_FirstPersonController>();
  if (!PDM) PDM = getComponent<ks_PlayerDamageManager>();
  if (!m_CController) m_CController = getComponent<physics::CharacterController>();
  if (!DrawName) DrawName = getComponentInChildren<IDrawName>(true);
  if (!m_PlayerAnimation) m_PlayerAnimation = getComponentInChildren<IPlayerSyncAnimation>(true);
  // A gun manager that is not there yet is looked for again by SlowLoop.
  findWeaponParts();
  remote_ = !isMine();
  if (remote_ && HeatTarget) HeatTarget->setActive(true);
  if (net::NetworkClient* client = Client(); client && client->currentRoom())
    FrienlyFire = client->currentRoom()
                      ->customProperties.get(PropertiesKeys::RoomFriendlyFire)
                      .valueOr(false);
  // Starting from the real head gives onCorrectPose a proper head offset even when a correction
  // comes before the first update.
  if (HeatTarget) {
    HeadPos = HeatTarget->transform().position();
    HeadRot = HeatTarget->transform().rotation();
  }
  // Run once directly so that name and team do not wait for the first full second.
  SlowLoop();
}

// Refreshes what may change during a match but need not be checked each frame: the owner's name,
// the team and parts that turned up late. Without an owner the previous values stay.
void ks_PlayerSync::SlowLoop() {
  engine::Ref<net::NetworkViewComponent> view = nexoView();
  const net::Player* owner = view ? view->owner() : nullptr;
  if (owner == nullptr) return;
  RemotePlayerName = owner->nickName;
  RemoteTeam = GetTeamEnum(owner);
  gameObject().setName(RemotePlayerName);
  if (DrawName) DrawName->SetName(RemotePlayerName);
  const net::NetworkClient* client = Client();
  // This alone does not settle who is an enemy: OnUpdate asks for one-team mode first and then
  // treats everyone as one.
  isFriend = client && RemoteTeam == GetTeamEnum(client->localPlayer());
  if (GManager == nullptr) findWeaponParts();
  roomMenu_.find(world());
}

void ks_PlayerSync::findWeaponParts() {
  if (NetworkGuns.empty()) NetworkGuns = getComponentsInChildren<INetworkGun>(true);
  if (GManager != nullptr) return;
  // IGunManager is an interface, so all components are fetched and tested by cast. The first match
  // wins.
  for (const engine::Ref<engine::Component>& part :
       getComponentsInChildren<engine::Component>(true))
    if (auto* manager = dynamic_cast<IGunManager*>(part.get())) {
      GManager = manager;
      return;
    }
}

// Runs the once-a-second refresh on every copy, then splits by role. The owner just stamps the
// time of its pose; a remote copy applies the received pose, feeds the animation, sets friend or
// enemy handling and shows the right gun.
void ks_PlayerSync::OnUpdate() {
  slowTimer_ += world().time().deltaTime();
  if (slowTimer_ >= 1.0f) {
    slowTimer_ = 0.0f;
    SlowLoop();
  }
  // The pose the next write carries is this frame's.
  if (!remote_) poseTimeMs_ = serviceNowMs();
  if (!remote_ || !isRoomReady()) return;
  // The two position and rotation controls are the fallback for when snapshot interpolation is off
  // or has no pose to give. The head is then blended here as well, its position smoothly and its
  // rotation directly.
  if (!SnapshotInterpolation || !updateFromPoses()) {
    UpdatePosition();
    UpdateRotation();
    if (HeatTarget && m_ReceivedNetworkUpdate) {
      engine::Transform& head = HeatTarget->transform();
      head.setPosition(
          engine::lerp(head.position(), HeadPos, world().time().deltaTime() * SmoothingDelay));
      head.setRotation(HeadRot);
    }
  }
  if (m_PlayerAnimation)
    m_PlayerAnimation->SetRemoteInputs(ReceivedState(), m_grounded, velocity,
                                       static_cast<int>(FPState));
  if (isOneTeamMode() || !isFriend)
    Enemy();
  else
    TeamMate();
  // While blocked, the loop must not run: RPCSetWBlocked hid the guns, and this would show one
  // again in the next frame.
  if (!isWeaponBlocked && GManager != nullptr) {
    engine::Ref<INetworkGun> shown;
    for (const engine::Ref<INetworkGun>& gun : NetworkGuns) {
      if (!gun) continue;
      // The first model with the received id is shown and every other one hidden, including a
      // second model with the same id. If none matches, CurrenGun becomes empty and later shots
      // are ignored.
      if (!shown && gun->GetWeaponID() == CurNetGun) {
        shown = gun;
        gun->gameObject().setActive(true);
        gun->SetUpType();
      } else {
        gun->gameObject().setActive(false);
      }
    }
    // A weapon without a model shows nothing and replays nothing.
    CurrenGun = shown;
  }
}

// An enemy can be hurt, and its name is drawn only for a spectator.
void ks_PlayerSync::Enemy() {
  if (PDM) PDM->DamageEnabled = true;
  if (DrawName) {
    DrawName->setEnabled(roomMenu_ && roomMenu_->isSpectatorMode());
  }
}

void ks_PlayerSync::TeamMate() {
  // Team mates take damage only if the room allows friendly fire, as read in start.
  if (PDM) PDM->DamageEnabled = FrienlyFire;
  if (DrawName) DrawName->setEnabled(true);
  // The local player walks through team mates.
  if (m_CController && m_CController->enabled()) m_CController->setEnabled(false);
  ignoreTeamMateHitBoxes();
}

void ks_PlayerSync::ignoreTeamMateHitBoxes() {
  // Done once per local player object: a respawned local player is a new
  // collider that the team mate's hit boxes would block again.
  const std::int32_t localView = ks_GameManager::Static(world()).m_view;
  if (localView <= 0 || localView == ignoredForView_) return;
  engine::Ref<engine::GameObject> local = FindPlayerRoot(localView);
  if (!local) return;
  engine::Ref<physics::CharacterController> localCollider =
      local->getComponent<physics::CharacterController>();
  // Returning before ignoredForView_ is set means the next frame tries again, until the local
  // collider is active.
  if (!localCollider || !localCollider->isActiveAndEnabled()) return;
  physics::PhysicsSystem& physics = physics::PhysicsSystem::of(world());
  if (engine::Ref<ks_BodyPartManager> body = getComponentInChildren<ks_BodyPartManager>(true))
    for (const ks_BodyPartManager::Part& part : body->HitBoxs)
      if (part.m_Collider && part.m_Collider->isActiveAndEnabled())
        physics.ignoreCollision(*localCollider, *part.m_Collider);
  // Remembering the view id stops the pairs from being set again each frame; a new local player
  // with another id starts the work afresh.
  ignoredForView_ = localView;
  SendInfo = true;
}

// Shows one gun model and hides the rest. The local choice comes from the gun manager, the remote
// one from the received id. Only the remote case changes CurrenGun, since that is the gun on which
// calls are replayed.
void ks_PlayerSync::CurrentTPVGun(bool local) {
  if (GManager == nullptr) return;
  const int id = local ? GManager->GetCurrentGunID() : CurNetGun;
  bool found = false;
  for (const engine::Ref<INetworkGun>& gun : NetworkGuns) {
    if (!gun) continue;
    if (!found && gun->GetWeaponID() == id) {
      found = true;
      gun->gameObject().setActive(true);
      if (!local) {
        CurrenGun = gun;
        gun->SetUpType();
      }
    } else {
      gun->gameObject().setActive(false);
    }
  }
}

engine::Ref<engine::GameObject> ks_PlayerSync::NetGunsRoot() {
  const ks_GameData* data = ks_GameData::Instance();
  // If no pick-up is dropped at death, the models stay visible, so the one matching the gun in
  // hand is selected first.
  if (data == nullptr || !data->DropGunOnDeath) CurrentTPVGun(true);
  if (NetworkGuns.empty() || !NetworkGuns.front()) return {};
  // The models are taken to share one parent, so the first one's parent stands for all of them.
  engine::Transform* parent = NetworkGuns.front()->transform().parent();
  return parent ? parent->gameObject().ref() : engine::Ref<engine::GameObject>();
}

void ks_PlayerSync::SetNetworkWeapon(GunType weaponType) {
  if (!m_PlayerAnimation) return;
  m_PlayerAnimation->SetGunType(static_cast<int>(weaponType));
  // Kept so that RPCSetWBlocked can return to this type after a block has set the animation to -1.
  m_PlayerAnimation->cacheWeaponType = static_cast<int>(weaponType);
}

// ---------------------------------------------------------------- owner side

void ks_PlayerSync::IsFire(GunType m_type, float t_spread, Vector3 pos, Quaternion rot) {
  // Only the owner reports shots. Sending to Others leaves the owner out, which has already fired
  // on its own side.
  if (!isMine()) return;
  if (engine::Ref<net::NetworkViewComponent> view = nexoView())
    view->rpc(FireSyncCall{static_cast<std::int32_t>(m_type), t_spread, pos, rot},
              net::RpcTarget::Others);
}

void ks_PlayerSync::IsFireGrenade(float t_spread, Vector3 pos, Quaternion rot, Vector3 angular) {
  if (!isMine()) return;
  if (engine::Ref<net::NetworkViewComponent> view = nexoView())
    view->rpc(FireGrenadeCall{t_spread, pos, rot, angular}, net::RpcTarget::Others);
}

void ks_PlayerSync::SetActiveGrenade(bool active) {
  if (!isMine()) return;
  if (engine::Ref<net::NetworkViewComponent> view = nexoView())
    view->rpc(SyncOffAmmoGrenadeCall{active}, net::RpcTarget::Others);
}

void ks_PlayerSync::SetWeaponBlocked(bool isBlocked) {
  // The flag is stored before the ownership test because OnNexoPlayerConnected later sends it to
  // newcomers.
  isWeaponBlocked = isBlocked;
  if (!isMine()) return;
  if (engine::Ref<net::NetworkViewComponent> view = nexoView())
    view->rpc(SetWeaponBlockedCall{isBlocked}, net::RpcTarget::Others);
}

void ks_PlayerSync::OnNexoPlayerConnected(const net::Player&) {
  // The calls are not buffered: a newcomer learns the blocking from here.
  if (!isMine()) return;
  // This goes to all the others, not just the newcomer; those who already know the state simply
  // apply the same value again.
  if (engine::Ref<net::NetworkViewComponent> view = nexoView())
    view->rpc(SetWeaponBlockedCall{isWeaponBlocked}, net::RpcTarget::Others);
}

// ---------------------------------------------------------------- remote copies

void ks_PlayerSync::FireSync(int m_type, float m_spread, Vector3 pos, Quaternion rot) {
  // Without a shown model there is nothing to fire from, so the shot is not replayed.
  if (!CurrenGun) return;
  switch (static_cast<GunType>(m_type)) {
    // These types fire the gun without asking for a body animation here, unlike the machine gun,
    // the pistol and the knife.
    case GunType::Shotgun:
    case GunType::Sniper:
    case GunType::Burst:
      CurrenGun->Fire(m_spread, pos, rot);
      break;
    case GunType::Machinegun:
      CurrenGun->Fire(m_spread, pos, rot);
      if (m_PlayerAnimation) m_PlayerAnimation->PlayFire("RifleFire");
      break;
    case GunType::Pistol:
      CurrenGun->Fire(m_spread, pos, rot);
      if (m_PlayerAnimation) m_PlayerAnimation->PlayFire("PistolFire");
      break;
    // Grenades are replayed by FireGrenadeRpc, whose call also carries the angular value.
    case GunType::Grenade:
      break;
    case GunType::Knife:
      CurrenGun->KnifeFire();
      if (m_PlayerAnimation) m_PlayerAnimation->PlayFire("FireKnife");
      break;
  }
}

void ks_PlayerSync::FireGrenadeRpc(float m_spread, Vector3 pos, Quaternion rot, Vector3 angular) {
  if (CurrenGun) CurrenGun->GrenadeFire(m_spread, pos, rot, angular);
}

void ks_PlayerSync::SyncOffAmmoGrenade(bool active) {
  if (!CurrenGun) {
    engine::Log::error("Grenade is not active on TPS Player");
    return;
  }
  // Checked against the model shown here, because the call may arrive when this copy already
  // shows, or still shows, another weapon.
  const GunType type = CurrenGun->WeaponType();
  if (type == GunType::Grenade)
    CurrenGun->DesactiveGrenade(active);
  else
    engine::Log::error("Gun type is not grenade, can't desactive it: {}", GunTypeName(type));
}

// Blocking hides every gun at once. Unblocking shows none here; OnUpdate does that in its next
// run, using the latest received id.
void ks_PlayerSync::RPCSetWBlocked(bool isBlocked) {
  isWeaponBlocked = isBlocked;
  if (isBlocked)
    for (const engine::Ref<INetworkGun>& gun : NetworkGuns)
      if (gun) gun->gameObject().setActive(false);
  if (m_PlayerAnimation) {
    m_PlayerAnimation->isWeaponsBlocked = isBlocked;
    // A gun type of -1 stands for no weapon in the animation; the cached type brings the former
    // stance back.
    m_PlayerAnimation->SetGunType(isBlocked ? -1 : m_PlayerAnimation->cacheWeaponType);
  }
}

// ---------------------------------------------------------------- wire checks

void ks_PlayerSync::onCallDropped(const net::MessageInfo&) {
  // Shared by all five registered calls: a dropped call is counted and has no other effect.
  ++refused_;
}

// Moves the player to a corrected position. The head offset has to be measured before the move:
// with the body at 0 and the head at 1.6 up, a correction to x = 5 puts the head at x = 5, still
// 1.6 up. The owner is moved too but returns before the parts that concern remote copies.
void ks_PlayerSync::onCorrectPose(const CorrectPoseCall& call, const net::MessageInfo&) {
  ++corrections_;
  const Vector3 headOffset = HeadPos - transform().position();
  transform().setPosition(call.position);
  if (!remote_) return;
  // A copy jumps with its owner and forgets what it guessed from before.
  poses_ = makePoseBuffer();
  correction_ = Vector3{0.0f};
  // Passing the same point as target and current position makes the estimated speed zero, so the
  // copy does not slide on after the jump.
  m_PositionControl.Receive(call.position, call.position, world().time().timeAsDouble(), 0.1f);
  HeadPos = call.position + headOffset;
  if (HeatTarget) HeatTarget->transform().setPosition(HeadPos);
}

void ks_PlayerSync::onFireSync(const FireSyncCall& call, const net::MessageInfo&) {
  FireSync(call.type, call.spread, call.position, call.rotation);
}

void ks_PlayerSync::onFireGrenadeRpc(const FireGrenadeCall& call, const net::MessageInfo&) {
  FireGrenadeRpc(call.spread, call.position, call.rotation, call.angular);
}

void ks_PlayerSync::onSyncOffAmmoGrenade(const SyncOffAmmoGrenadeCall& call,
                                         const net::MessageInfo&) {
  SyncOffAmmoGrenade(call.active);
}

void ks_PlayerSync::onRPCSetWBlocked(const SetWeaponBlockedCall& call, const net::MessageInfo&) {
  RPCSetWBlocked(call.blocked);
}

void ks_PlayerSync::UpdatePosition() {
  // Until the first update has arrived the control has no received target, so the copy stays where
  // it was placed.
  if (!m_PositionModel.SynchronizeEnabled || !m_ReceivedNetworkUpdate) return;
  engine::Transform& t = transform();
  t.setLocalPosition(m_PositionControl.UpdatePosition(t.localPosition(), world().time().deltaTime(),
                                                      world().time().timeAsDouble()));
}

void ks_PlayerSync::UpdateRotation() {
  if (!m_RotationModel.SynchronizeEnabled || !m_ReceivedNetworkUpdate) return;
  engine::Transform& t = transform();
  t.setLocalRotation(
      m_RotationControl.UpdateRotation(t.localRotation(), world().time().deltaTime()));
}

void ks_PlayerSync::OnNexoSerializeView(net::NetworkStream& stream, const net::MessageInfo& info) {
  if (stream.isWriting())
    write(stream);
  else
    read(stream, info);
}

// Sends one update. Each value goes out even if its source is missing, because the reader counts
// on fixed places.
void ks_PlayerSync::write(net::NetworkStream& stream) {
  const engine::Transform& t = transform();
  if (m_PositionModel.SynchronizeEnabled) {
    stream.sendNext(t.localPosition());
    if (m_PositionModel.sendsValues()) {
      stream.sendNext(m_PositionControl.SynchronizedSpeed());
      stream.sendNext(m_PositionControl.SynchronizedTurnSpeed());
    }
  }
  if (m_RotationModel.SynchronizeEnabled) stream.sendNext(t.localRotation());
  // Without a head target the body's own pose fills these two places.
  stream.sendNext(HeatTarget ? HeatTarget->transform().position() : t.position());
  stream.sendNext(HeatTarget ? HeatTarget->transform().rotation() : t.rotation());
  PlayerMotion motion;
  if (Controller) motion = Controller->Motion();
  stream.sendNext(static_cast<std::int32_t>(motion.State));
  stream.sendNext(motion.Grounded);
  // With no gun manager the id is -1, the layout's value for no gun.
  stream.sendNext(static_cast<std::int32_t>(GManager ? GManager->GetCurrentGunID() : -1));
  stream.sendNext(static_cast<std::int32_t>(FPState));
  stream.sendNext(motion.Velocity);
  // Zero means OnUpdate has not stamped a pose yet, so the current time is sent instead.
  stream.sendNext(poseTimeMs_ != 0 ? poseTimeMs_ : serviceNowMs());
}

void ks_PlayerSync::read(net::NetworkStream& stream, const net::MessageInfo& info) {
  // Everything is read into locals first: a bad update changes nothing.
  Vector3 position{0.0f}, speed{0.0f}, headPos{0.0f}, vel{0.0f};
  Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f}, headRot{1.0f, 0.0f, 0.0f, 0.0f};
  float turnSpeed = 0.0f;
  std::int32_t state = 0, gun = 0, fpState = 0;
  bool grounded = false;
  // Once this turns false, the && chains take no further values, and the checks below leave it
  // false.
  bool ok = true;
  if (m_PositionModel.SynchronizeEnabled) {
    ok = ok && take(stream, position);
    if (m_PositionModel.sendsValues()) ok = ok && take(stream, speed) && take(stream, turnSpeed);
  }
  if (m_RotationModel.SynchronizeEnabled) ok = ok && take(stream, rotation);
  ok = ok && take(stream, headPos) && take(stream, headRot) && take(stream, state) &&
       take(stream, grounded) && take(stream, gun) && take(stream, fpState) && take(stream, vel);
  // The layout admits 0 to 15; here the value must also lie between Idle and Climbing.
  ok = ok && state >= static_cast<int>(PlayerState::Idle) &&
       state <= static_cast<int>(PlayerState::Climbing);
  // The writer's send time, believed only within the second before the relay
  // stamped the update: no later, and no older than a plausible uplink.
  std::int32_t sendMs = info.serverTime;
  // If the entry is missing or has another type, the relay's own stamp stays in use.
  if (const std::int32_t* claimed = stream.receiveNext().as<std::int32_t>()) {
    // Unsigned subtraction stays right when the millisecond counter wraps: a claim of 2147483600
    // and a server time of -2147483646 give an age of 50.
    const std::int32_t age = static_cast<std::int32_t>(static_cast<std::uint32_t>(info.serverTime) -
                                                       static_cast<std::uint32_t>(*claimed));
    // A claim 20 ms in the future becomes age 0, and one 3000 ms old becomes 1000.
    sendMs = static_cast<std::int32_t>(static_cast<std::uint32_t>(info.serverTime) -
                                       static_cast<std::uint32_t>(std::clamp(age, 0, 1000)));
  }
  if (!ok) {
    // Only the first bad update is logged, so a steady run of them cannot flood the log; the
    // counter goes on counting.
    if (dropped_++ == 0)
      engine::Log::warning("Player stream from actor {} is malformed; update dropped",
                           info.senderActor);
    return;
  }
  if (m_PositionModel.SynchronizeEnabled) {
    if (m_PositionModel.sendsValues()) m_PositionControl.SetSynchronizedValues(speed, turnSpeed);
    const net::NetworkClient* client = Client();
    // A rate of 10 gives 0.1 s, which is also assumed without a client. The minimum of 1 keeps a
    // zero rate out of the division.
    const float interval =
        1.0f / static_cast<float>(client ? std::max(1, client->settings().serializationRate) : 10);
    // The first update passes its own position as the current one, so the estimated speed starts
    // at zero instead of reflecting the distance from the spawn point.
    m_PositionControl.Receive(position,
                              m_ReceivedNetworkUpdate ? transform().localPosition() : position,
                              world().time().timeAsDouble(), interval);
  }
  // Slerp works on unit quaternions, so the received rotation is normalised before it is stored.
  if (m_RotationModel.SynchronizeEnabled) m_RotationControl.Receive(glm::normalize(rotation));
  // An empty buffer takes this update's send time as its new time base, before the pose is added.
  if (poses_.empty()) timeBaseMs_ = sendMs;
  receivePose(TimedPose{serviceSeconds(sendMs), position, glm::normalize(rotation), headPos,
                        glm::normalize(headRot)});
  // From here on the fields are only stored; OnUpdate turns them into head pose, animation input
  // and visible gun.
  HeadPos = headPos;
  HeadRot = glm::normalize(headRot);
  m_state = state;
  m_grounded = grounded;
  CurNetGun = gun;
  FPState = static_cast<PlayerFPState>(fpState);
  velocity = vel;
  // Set once the controls hold real values, as it opens UpdatePosition, UpdateRotation and the
  // head blend.
  m_ReceivedNetworkUpdate = true;
}

}  // namespace zorn::game
