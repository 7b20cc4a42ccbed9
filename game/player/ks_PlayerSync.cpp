#include "game/player/ks_PlayerSync.h"

#include <cmath>

#include "game/config/PropertiesKeys.h"
#include "game/player/ks_FirstPersonController.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/net/network_system.h"
#include "platform/net/network_view.h"
#include "platform/net/network_view_component.h"

namespace zorn::game {

using engine::Quaternion;
using engine::Vector3;

namespace {

bool finite(float v) {
  return std::isfinite(v);
}
bool finite(const Vector3& v) {
  return finite(v.x) && finite(v.y) && finite(v.z);
}
bool finite(const Quaternion& q) {
  return finite(q.w) && finite(q.x) && finite(q.y) && finite(q.z) &&
         (q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z) > 1e-6f;
}

// Reads one value of type T; false when it is missing, mistyped or not finite.
template <typename T>
bool take(net::NetworkStream& stream, T& out) {
  const T* held = stream.receiveNext().as<T>();
  if (held == nullptr) return false;
  if constexpr (!std::is_same_v<T, bool> && !std::is_same_v<T, std::int32_t>)
    if (!finite(*held)) return false;
  out = *held;
  return true;
}

Quaternion rotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
  const float angle = engine::quat::angle(from, to);
  if (angle <= maxDegrees || angle < 1e-4f) return to;
  return engine::quat::slerp(from, to, maxDegrees / angle);
}

}  // namespace

void ks_SyncPositionControl::Receive(Vector3 position, Vector3 current, double time,
                                     float sendInterval) {
  // Speed that covers the remaining way in one send interval: the copy never
  // stalls short of a target the owner has stopped at.
  estimatedSpeed_ = engine::distance(current, position) / std::max(sendInterval, 1e-3f);
  target_ = position;
  receivedAt_ = time;
  stored_.push_back({position, time});
  const std::size_t keep =
      static_cast<std::size_t>(std::max(2, model_.ExtrapolateNumberOfStoredPositions + 1));
  while (stored_.size() > keep) stored_.pop_front();
}

Vector3 ks_SyncPositionControl::extrapolated(double now) const {
  using Ex = ks_SyncPositionModel::ExtrapolateOptions;
  // Never guess further ahead than half a second of silence.
  const float elapsed = static_cast<float>(std::clamp(now - receivedAt_, 0.0, 0.5));
  switch (model_.ExtrapolateOption) {
    case Ex::Disabled:
      return target_;
    case Ex::SynchronizeValues:
      return target_ + synchronizedSpeed_ * elapsed;
    case Ex::EstimateSpeedAndTurn: {
      if (stored_.size() < 2) return target_;
      const Stored& a = stored_.front();
      const Stored& b = stored_.back();
      const float span = static_cast<float>(b.time - a.time);
      if (span <= 1e-4f) return target_;
      return target_ + (b.position - a.position) / span * elapsed;
    }
    case Ex::FixedSpeed: {
      if (stored_.size() < 2) return target_;
      const Vector3 direction =
          engine::normalized(stored_.back().position - stored_[stored_.size() - 2].position);
      return target_ + direction * (model_.ExtrapolateSpeed * elapsed);
    }
  }
  return target_;
}

Vector3 ks_SyncPositionControl::UpdatePosition(Vector3 current, float deltaTime, double now) const {
  using In = ks_SyncPositionModel::InterpolateOptions;
  const Vector3 target = extrapolated(now);
  if (model_.TeleportEnabled &&
      engine::distance(current, target) > model_.TeleportIfDistanceGreaterThan)
    return target;
  switch (model_.InterpolateOption) {
    case In::Disabled:
      return target;
    case In::FixedSpeed:
      return engine::moveTowards(current, target, model_.InterpolateMoveTowardsSpeed * deltaTime);
    case In::EstimatedSpeed:
      return engine::moveTowards(current, target,
                                 estimatedSpeed_ * model_.InterpolateMoveTowardsSpeed * deltaTime);
    case In::SynchronizeValues:
      return engine::moveTowards(current, target,
                                 engine::magnitude(synchronizedSpeed_) * deltaTime);
    case In::Lerp:
      return engine::lerp(current, target, model_.InterpolateLerpSpeed * deltaTime);
  }
  return target;
}

Quaternion ks_SyncRotationControl::UpdateRotation(Quaternion current, float deltaTime) const {
  using In = ks_SyncRotationModel::InterpolateOptions;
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

ks_PlayerSync::ks_PlayerSync(const ks_PlayerSync& other) noexcept
    : ks_Managed(other),
      SmoothingDelay(other.SmoothingDelay),
      m_PositionModel(other.m_PositionModel),
      m_RotationModel(other.m_RotationModel) {}

void ks_PlayerSync::awake() {
  ks_Managed::awake();
  if (engine::Ref<net::NetworkViewComponent> view = nexoView())
    view->observe(this, &ks_PlayerSync::OnNexoSerializeView);
}

void ks_PlayerSync::start() {
  // Offline there is nothing to keep in step.
  if (!isConnected()) {
    world().destroy(engine::Ref<ks_PlayerSync>(this));
    return;
  }
  m_PositionControl = ks_SyncPositionControl(m_PositionModel);
  m_RotationControl = ks_SyncRotationControl(m_RotationModel);
  Controller = getComponent<ks_FirstPersonController>();
  remote_ = !isMine();
  if (remote_ && HeatTarget) HeatTarget->setActive(true);
  if (net::NetworkClient* client = Client(); client && client->currentRoom())
    FrienlyFire = client->currentRoom()
                      ->customProperties.get(PropertiesKeys::RoomFriendlyFire)
                      .valueOr(false);
  if (HeatTarget) {
    HeadPos = HeatTarget->transform().position();
    HeadRot = HeatTarget->transform().rotation();
  }
  SlowLoop();
}

void ks_PlayerSync::SlowLoop() {
  engine::Ref<net::NetworkViewComponent> view = nexoView();
  const net::Player* owner = view ? view->owner() : nullptr;
  if (owner == nullptr) return;
  RemotePlayerName = owner->nickName;
  RemoteTeam = GetTeamEnum(owner);
  gameObject().setName(RemotePlayerName);
  const net::NetworkClient* client = Client();
  isFriend = client && RemoteTeam == GetTeamEnum(client->localPlayer());
}

void ks_PlayerSync::OnUpdate() {
  slowTimer_ += world().time().deltaTime();
  if (slowTimer_ >= 1.0f) {
    slowTimer_ = 0.0f;
    SlowLoop();
  }
  if (!remote_ || !isRoomReady()) return;
  UpdatePosition();
  UpdateRotation();
  if (HeatTarget && m_ReceivedNetworkUpdate) {
    engine::Transform& head = HeatTarget->transform();
    head.setPosition(
        engine::lerp(head.position(), HeadPos, world().time().deltaTime() * SmoothingDelay));
    head.setRotation(HeadRot);
  }
}

void ks_PlayerSync::UpdatePosition() {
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
  stream.sendNext(HeatTarget ? HeatTarget->transform().position() : t.position());
  stream.sendNext(HeatTarget ? HeatTarget->transform().rotation() : t.rotation());
  ks_PlayerMotion motion;
  if (Controller) motion = Controller->Motion();
  stream.sendNext(static_cast<std::int32_t>(motion.State));
  stream.sendNext(motion.Grounded);
  stream.sendNext(static_cast<std::int32_t>(GManager ? GManager->GetCurrentGunID() : -1));
  stream.sendNext(static_cast<std::int32_t>(FPState));
  stream.sendNext(motion.Velocity);
}

void ks_PlayerSync::read(net::NetworkStream& stream, const net::MessageInfo& info) {
  // Everything is read into locals first: a bad update changes nothing.
  Vector3 position{0.0f}, speed{0.0f}, headPos{0.0f}, vel{0.0f};
  Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f}, headRot{1.0f, 0.0f, 0.0f, 0.0f};
  float turnSpeed = 0.0f;
  std::int32_t state = 0, gun = 0, fpState = 0;
  bool grounded = false;
  bool ok = true;
  if (m_PositionModel.SynchronizeEnabled) {
    ok = ok && take(stream, position);
    if (m_PositionModel.sendsValues()) ok = ok && take(stream, speed) && take(stream, turnSpeed);
  }
  if (m_RotationModel.SynchronizeEnabled) ok = ok && take(stream, rotation);
  ok = ok && take(stream, headPos) && take(stream, headRot) && take(stream, state) &&
       take(stream, grounded) && take(stream, gun) && take(stream, fpState) && take(stream, vel);
  ok = ok && state >= static_cast<int>(PlayerState::Idle) &&
       state <= static_cast<int>(PlayerState::Climbing);
  if (!ok) {
    if (dropped_++ == 0)
      engine::Log::warning("Player stream from actor {} is malformed; update dropped",
                           info.senderActor);
    return;
  }
  if (m_PositionModel.SynchronizeEnabled) {
    if (m_PositionModel.sendsValues()) m_PositionControl.SetSynchronizedValues(speed, turnSpeed);
    const net::NetworkClient* client = Client();
    const float interval =
        1.0f / static_cast<float>(client ? std::max(1, client->settings().serializationRate) : 10);
    m_PositionControl.Receive(position,
                              m_ReceivedNetworkUpdate ? transform().localPosition() : position,
                              world().time().timeAsDouble(), interval);
  }
  if (m_RotationModel.SynchronizeEnabled) m_RotationControl.Receive(glm::normalize(rotation));
  HeadPos = headPos;
  HeadRot = glm::normalize(headRot);
  m_state = state;
  m_grounded = grounded;
  CurNetGun = gun;
  FPState = static_cast<PlayerFPState>(fpState);
  velocity = vel;
  m_ReceivedNetworkUpdate = true;
}

}  // namespace zorn::game
