#include "game/player/PoseBuffer.h"

#include <algorithm>
#include <cmath>

namespace zorn::game {

namespace {

// Poses closer together than this are one moment: no division by their gap.
constexpr double kSameMoment = 1e-6;
// Faster than any run, fall or jump pad: two poses this far apart for their
// gap were a teleport, not movement (a long gap under loss is not). [m/s]
constexpr double kFastestMove = 25.0;

}  // namespace

bool PoseBuffer::isJump(const TimedPose& a, const TimedPose& b) const {
  const double apart = engine::distance(a.position, b.position);
  return apart > jumpDistance_ && apart > kFastestMove * std::abs(b.time - a.time);
}

bool PoseBuffer::Add(const TimedPose& pose) {
  if (!poses_.empty() && pose.time <= poses_.back().time) return false;
  poses_.push_back(pose);
  return true;
}

TimedPose PoseBuffer::Sample(double time) const {
  if (poses_.empty()) return {};
  if (time <= poses_.front().time) return poses_.front();
  const TimedPose& last = poses_.back();
  if (time >= last.time) {
    TimedPose pose = last;
    if (poses_.size() < 2) return pose;
    const TimedPose& before = poses_[poses_.size() - 2];
    const double gap = last.time - before.time;
    if (gap < kSameMoment || isJump(before, last)) return pose;
    const auto ahead = static_cast<float>(std::min(time - last.time, extrapolationLimit_) / gap);
    pose.position = last.position + (last.position - before.position) * ahead;
    pose.headPosition = last.headPosition + (last.headPosition - before.headPosition) * ahead;
    pose.time = time;
    return pose;
  }
  // The first pose after `time`; the one before it exists since time > front.
  auto after = std::upper_bound(poses_.begin(), poses_.end(), time,
                                [](double t, const TimedPose& p) { return t < p.time; });
  const TimedPose& a = *(after - 1);
  const TimedPose& b = *after;
  if (isJump(a, b)) {
    TimedPose pose = a;
    pose.time = time;
    return pose;
  }
  const double gap = b.time - a.time;
  const auto t = static_cast<float>(gap < kSameMoment ? 1.0 : (time - a.time) / gap);
  TimedPose pose;
  pose.time = time;
  pose.position = engine::lerp(a.position, b.position, t);
  pose.rotation = engine::quat::slerp(a.rotation, b.rotation, t);
  pose.headPosition = engine::lerp(a.headPosition, b.headPosition, t);
  pose.headRotation = engine::quat::slerp(a.headRotation, b.headRotation, t);
  return pose;
}

void PoseBuffer::Trim(double time) {
  // Keep two, so extrapolation still has a velocity.
  while (poses_.size() > 2 && poses_[1].time <= time) poses_.pop_front();
}

}  // namespace zorn::game
