// ks_PlayerSync: snapshot interpolation of a remote copy on the service clock.

#include <algorithm>
#include <cmath>

#include "game/player/ks_PlayerSync.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"

namespace zorn::game {

std::int32_t ks_PlayerSync::serviceNowMs() const {
  const net::NetworkClient* client = Client();
  return client != nullptr ? client->serverTime() : 0;
}

double ks_PlayerSync::serviceSeconds(std::int32_t serviceMs) const {
  // The service clock wraps; differences from the first update do not.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(serviceMs) -
                                   static_cast<std::uint32_t>(timeBaseMs_)) /
         1000.0;
}

double ks_PlayerSync::InterpolationDelay() const {
  return transit_ + 2.0 * transitJitter_ + InterpolationBuffer;
}

double ks_PlayerSync::renderTime() const {
  return serviceSeconds(serviceNowMs()) - InterpolationDelay();
}

namespace {

// Farther off than this the shown moment jumps to the service clock.
constexpr double kRenderClockSnap = 1.0;  // [s]
// The shown moment runs at most this much faster or slower while it catches up.
constexpr double kRenderClockSlew = 0.25;
// Time constant of the catch-up. [s]
constexpr double kRenderClockEase = 0.5;
// Share of each new transit sample in its running estimate.
constexpr double kTransitWeight = 0.1;

}  // namespace

double ks_PlayerSync::advanceRenderClock(float deltaTime) {
  const double target = renderTime();
  if (!renderClockSet_ || std::abs(target - renderClock_) > kRenderClockSnap) {
    renderClock_ = target;
    renderClockSet_ = true;
    return renderClock_;
  }
  renderClock_ += deltaTime;
  const double error = target - renderClock_;
  const double limit = kRenderClockSlew * deltaTime;
  renderClock_ += std::clamp(error * std::min(1.0, deltaTime / kRenderClockEase), -limit, limit);
  return renderClock_;
}

PoseBuffer ks_PlayerSync::makePoseBuffer() const {
  return m_PositionModel.TeleportEnabled
             ? PoseBuffer(ExtrapolationLimit, m_PositionModel.TeleportIfDistanceGreaterThan)
             : PoseBuffer(ExtrapolationLimit);
}

void ks_PlayerSync::receivePose(const TimedPose& pose) {
  const bool first = poses_.empty();
  const double age = std::max(0.0, serviceSeconds(serviceNowMs()) - pose.time);
  // A first update, or a service clock that moved by more than the snap
  // distance, starts the estimate afresh.
  if (first || std::abs(age - transit_) > kRenderClockSnap) {
    transit_ = age;
    transitJitter_ = 0.0;
  } else {
    transitJitter_ += (std::abs(age - transit_) - transitJitter_) * kTransitWeight;
    transit_ += (age - transit_) * kTransitWeight;
  }
  const double now = renderClockSet_ ? renderClock_ : renderTime();
  const engine::Vector3 before = first ? engine::Vector3{0.0f} : poses_.Sample(now).position;
  if (!poses_.Add(pose)) return;
  // Where a guess past the last update was wrong, the shown pose would jump to
  // the new path: the difference is eased out instead.
  if (!first) correction_ += before - poses_.Sample(now).position;
  poses_.Trim(now - 0.5);
}

bool ks_PlayerSync::updateFromPoses() {
  if (poses_.empty() || !m_ReceivedNetworkUpdate) return false;
  const float dt = world().time().deltaTime();
  const TimedPose pose = poses_.Sample(advanceRenderClock(dt));
  correction_ *= std::exp(-dt / std::max(CorrectionTime, 1e-3f));
  engine::Transform& t = transform();
  if (m_PositionModel.SynchronizeEnabled) t.setLocalPosition(pose.position + correction_);
  if (m_RotationModel.SynchronizeEnabled) t.setLocalRotation(pose.rotation);
  if (HeatTarget) {
    engine::Transform& head = HeatTarget->transform();
    head.setPosition(pose.headPosition + correction_);
    head.setRotation(pose.headRotation);
  }
  return true;
}

}  // namespace zorn::game
