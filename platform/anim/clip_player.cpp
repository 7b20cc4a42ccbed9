/*
 * Moves the playing clips on in late update, blends their weights during a cross-fade and hands
 * the events they pass to receivers on the same object. Calls such as play() and crossFade() just
 * set ClipState fields and the one Fade; tick() then does the work, weights first, advance()
 * second. Starting a clip keeps its time, so beginning again takes a rewind(). An empty fade
 * target means no fade runs.
 */
#include "platform/anim/clip_player.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/receivers.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace zorn::anim {

namespace {

// Bounds how far a looping clip moves in one tick, and so the event passes: a 0.01 s clip at speed
// 1 moves 0.04 s in a 0.1 s frame.
constexpr int kMaxLoopsPerFrame = 4;

}  // namespace

void ClipPlayer::addClip(Clip clip) {
  // The floor keeps the length above zero, because advance() divides by it; NaN and infinity end
  // up there too.
  clip.length = std::isfinite(clip.length) && clip.length > 1e-4f ? clip.length : 1e-4f;
  std::stable_sort(
      clip.events.begin(), clip.events.end(),
      [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  ClipState made;
  made.wrapMode = clip.wrapMode;
  made.clip = std::move(clip);
  if (ClipState* existing = state(made.clip.name)) {
    *existing = std::move(made);
    return;
  }
  clips_.push_back(std::move(made));
}

ClipState* ClipPlayer::state(std::string_view name) {
  for (ClipState& clip : clips_)
    if (clip.clip.name == name) return &clip;
  return nullptr;
}

const ClipState* ClipPlayer::state(std::string_view name) const {
  for (const ClipState& clip : clips_)
    if (clip.clip.name == name) return &clip;
  return nullptr;
}

float ClipPlayer::length(std::string_view name) const {
  const ClipState* found = state(name);
  return found != nullptr ? found->length() : 0.0f;
}

WrapMode ClipPlayer::wrapOf(const ClipState& clip) const {
  if (clip.wrapMode != WrapMode::Default) return clip.wrapMode;
  return defaultWrapMode == WrapMode::Default ? WrapMode::Once : defaultWrapMode;
}

bool ClipPlayer::play(std::string_view name) {
  ClipState* target = state(name);
  if (target == nullptr) return false;
  for (ClipState& clip : clips_) {
    if (&clip == target) continue;
    clip.playing = false;
    clip.weight = 0.0f;
    clip.time = 0.0f;
  }
  target->playing = true;
  target->weight = 1.0f;
  // A fade left running towards another clip would pull this one's weight down on the next tick.
  fade_ = Fade{};
  return true;
}

bool ClipPlayer::crossFade(std::string_view name, float fadeLength) {
  if (!std::isfinite(fadeLength) || fadeLength <= 0.0f) return play(name);
  ClipState* target = state(name);
  if (target == nullptr) return false;
  // A target that already plays keeps its weight, so fading back to a half-faded clip does not
  // jump.
  if (!target->playing) target->weight = 0.0f;
  target->playing = true;
  fade_ = Fade{target->clip.name, fadeLength, 0.0f};
  return true;
}

void ClipPlayer::stop(std::string_view name) {
  if (ClipState* clip = state(name)) {
    clip->playing = false;
    clip->weight = 0.0f;
    clip->time = 0.0f;
    // Otherwise the fade would go on silencing the other clips for a target that no longer plays.
    if (fade_.target == name) fade_ = Fade{};
  }
}

void ClipPlayer::stop() {
  for (ClipState& clip : clips_) {
    clip.playing = false;
    clip.weight = 0.0f;
    clip.time = 0.0f;
  }
  fade_ = Fade{};
}

void ClipPlayer::rewind(std::string_view name) {
  if (ClipState* clip = state(name)) clip->time = 0.0f;
}

bool ClipPlayer::isPlaying(std::string_view name) const {
  const ClipState* clip = state(name);
  return clip != nullptr && clip->playing;
}

bool ClipPlayer::isPlaying() const {
  return std::any_of(clips_.begin(), clips_.end(), [](const ClipState& c) { return c.playing; });
}

void ClipPlayer::advance(ClipState& clip, float seconds) {
  // In the clip's own float time throughout: an event stored at 0.6 must
  // compare equal to a time that reached 0.6.
  const float speed = std::isfinite(clip.speed) ? clip.speed : 0.0f;
  const float length = clip.length();
  const float before = clip.time;
  float after = before + seconds * speed;
  const WrapMode wrap = wrapOf(clip);
  if (wrap == WrapMode::Loop) {
    after =
        std::clamp(after, before - length * kMaxLoopsPerFrame, before + length * kMaxLoopsPerFrame);
  } else {
    after = std::clamp(after, 0.0f, length);
  }
  // Collected first and delivered once the clip's time is stored: a receiver that adds clips can
  // move clips_ in memory, so `clip` must not be used after events go out.
  std::vector<AnimationEvent> fired;
  if (after > before) {
    for (float pass = 0.0f; pass * length <= after; pass += 1.0f) {
      for (const AnimationEvent& event : clip.clip.events) {
        // With length 1, before 0.9 and after 1.3, an event at 0.2 misses pass 0 and fires in pass
        // 1, at 1.2.
        const float at = pass * length + event.time;
        // A clip played from its start fires its events at 0 too.
        if ((at > before || (before == 0.0f && at == 0.0f)) && at <= after) fired.push_back(event);
      }
      if (wrap != WrapMode::Loop) break;
    }
  }
  if (wrap == WrapMode::Loop) {
    // floor wraps backward play as well: length 1 and after -0.3 give 0.7.
    clip.time = after - std::floor(after / length) * length;
  } else if (wrap == WrapMode::Once && after >= length && speed > 0.0f) {
    // Only forward play ends a Once clip; at negative speed it rests at 0 and stays playing.
    clip.playing = false;
    clip.weight = 0.0f;
    clip.time = 0.0f;
  } else {
    clip.time = after;
  }
  if (fired.empty()) return;
  forEachEnabled<AnimationEventReceiver>(gameObject(), [&](AnimationEventReceiver& receiver) {
    for (const AnimationEvent& event : fired) receiver.OnAnimationEvent(event);
  });
}

void ClipPlayer::tick(float seconds) {
  if (!std::isfinite(seconds) || seconds <= 0.0f) return;
  if (!fade_.target.empty()) {
    fade_.elapsed += seconds;
    const float share = std::min(1.0f, fade_.elapsed / fade_.length);
    for (ClipState& clip : clips_) {
      if (!clip.playing) continue;
      if (clip.clip.name == fade_.target) {
        // max here and min below keep weights from moving the wrong way. 0.05 s into a 0.2 s fade
        // the share is 0.25: the target gets at least 0.25, the others at most 0.75.
        clip.weight = std::max(clip.weight, share);
      } else {
        clip.weight = std::min(clip.weight, 1.0f - share);
        if (share >= 1.0f) {
          clip.playing = false;
          clip.time = 0.0f;
        }
      }
    }
    if (share >= 1.0f) fade_ = Fade{};
  }
  // By index: a receiver may add clips while events fire.
  for (std::size_t i = 0; i < clips_.size(); ++i)
    if (clips_[i].playing) advance(clips_[i], seconds);
}

void ClipPlayer::lateUpdate() {
  tick(world().time().deltaTime());
}

}  // namespace zorn::anim
