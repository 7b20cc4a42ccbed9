// Line of sight with lag compensation: a shooter hits what its screen
// showed, which is the victim some time ago; the rules rewind the victim by
// that time and ask the map's static collision whether a line from the
// shooter's eye reaches it.

#include <algorithm>
#include <vector>

#include "game/rules/MatchRules.h"
#include "game/rules/MatchRulesState.h"
#include "game/rules/StaticGeometry.h"

namespace zorn::game {

using engine::Vector3;

namespace {

// The pose at time `t`, between the two accepted poses around it.
MatchRules::Pose PoseAt(const std::deque<MatchRules::Pose>& poses, double t) {
  auto after = std::find_if(poses.begin(), poses.end(),
                            [&](const MatchRules::Pose& pose) { return pose.at >= t; });
  if (after == poses.begin()) return poses.front();
  if (after == poses.end()) return poses.back();
  const MatchRules::Pose& before = *(after - 1);
  const double span = after->at - before.at;
  const float k = span > 0.0 ? static_cast<float>((t - before.at) / span) : 1.0f;
  MatchRules::Pose pose = *after;
  pose.at = t;
  pose.position = engine::lerp(before.position, after->position, k);
  pose.eye = engine::lerp(before.eye, after->eye, k);
  return pose;
}

}  // namespace

bool MatchRules::inSight(const Player& shooter, const std::deque<Pose>& seen, double now) const {
  if (!walls_ || seen.empty() || !shooter.hasPose) return true;
  // The eye a client claims may not float away from its checked pose.
  auto eyeOf = [&](const Pose& pose) {
    return engine::distance(pose.eye, pose.position) <= settings_.eyeReach
               ? pose.eye
               : pose.position + Vector3{0.0f, settings_.eyeHeight, 0.0f};
  };
  // Head, centre, legs: a victim half behind cover is still seen.
  auto reaches = [&](Vector3 eye, const Pose& victim) {
    return walls_->Clear(eye, victim.position + Vector3{0.0f, settings_.headAbove, 0.0f}) ||
           walls_->Clear(eye, victim.position) ||
           walls_->Clear(eye, victim.position - Vector3{0.0f, settings_.legsBelow, 0.0f});
  };
  const double latency =
      std::clamp(shooter.valid.at - shooter.valid.sent, 0.0, double{settings_.sendTimeMaxAge});
  const double rewind = std::min(2.0 * latency + settings_.interpolationDelay,
                                 static_cast<double>(settings_.maxRewind));
  const double viewAt = now - rewind;
  if (reaches(eyeOf(shooter.valid), PoseAt(seen, viewAt))) return true;

  // Where a copy may have shown the victim: any pose of the window, and
  // each carried on at its speed as far as copies extrapolate over a gap.
  const double since = viewAt - settings_.sightTolerance;
  std::vector<Pose> shown;
  for (auto victim = seen.rbegin(); victim != seen.rend() && victim->at >= since; ++victim) {
    shown.push_back(*victim);
    auto before = std::next(victim);
    if (before == seen.rend() || victim->at <= before->at) continue;
    const float ahead = settings_.copyExtrapolation / static_cast<float>(victim->at - before->at);
    Pose carried = *victim;
    carried.position += (victim->position - before->position) * ahead;
    shown.push_back(carried);
  }
  for (auto eye = shooter.history.rbegin(); eye != shooter.history.rend() && eye->at >= since;
       ++eye)
    for (const Pose& victim : shown)
      if (reaches(eyeOf(*eye), victim)) return true;
  return false;
}

}  // namespace zorn::game
