#pragma once

// The timed poses of a remote player and where it stands at a moment between
// them: snapshot interpolation. Times are seconds on one clock (the service
// time of the sender's writes); a copy samples a little in the past so that
// the moment usually lies between two poses it already has.

#include <deque>
#include <limits>

#include "platform/engine/math.h"

namespace zorn::game {

struct TimedPose {
  double time = 0.0;  // [Units: s]
  engine::Vector3 position{0.0f};
  engine::Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
  engine::Vector3 headPosition{0.0f};
  engine::Quaternion headRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

class PoseBuffer {
 public:
  // Past the newest pose a sample carries on at the last velocity for at
  // most this long, then holds. [Units: s] [Limit: >= 0]
  // Two poses farther apart than jumpDistance, and farther than any player
  // moves in the time between them, are a teleport: the copy jumps
  // at the later one's time instead of gliding, and guesses nothing past it
  // (a velocity taken from a jump would fling the copy across the map).
  // [Units: m] [Limit: > 0]
  explicit PoseBuffer(double extrapolationLimit = 0.25,
                      float jumpDistance = std::numeric_limits<float>::infinity())
      : extrapolationLimit_(extrapolationLimit), jumpDistance_(jumpDistance) {}

  // False (and nothing kept) for a pose not newer than the newest.
  bool Add(const TimedPose& pose);
  // The pose at `time`: interpolated between the two poses around it; before
  // the oldest, the oldest; past the newest, extrapolated (positions only).
  // Empty buffer: a default pose.
  TimedPose Sample(double time) const;
  // Forgets poses older than `time` except the one a sample at `time` needs.
  void Trim(double time);

  bool empty() const { return poses_.empty(); }
  std::size_t size() const { return poses_.size(); }
  const TimedPose& newest() const { return poses_.back(); }

 private:
  bool isJump(const TimedPose& a, const TimedPose& b) const;

  double extrapolationLimit_;
  float jumpDistance_;
  std::deque<TimedPose> poses_;
};

}  // namespace zorn::game
