#pragma once

// The legacy clip animation of a model: clips by name, each with a length,
// a wrap mode, a playback speed and its own time, played, stopped, rewound
// and cross-faded by name. Clips advance in late update on game time; named
// events authored on a clip (with an int argument) reach every
// AnimationEventReceiver on the same object as the clip passes them.
//   Once: stops at the end and goes back to the start.
//   Loop: wraps and goes on.
//   Clamp: holds the last frame and keeps playing until stopped.

#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/engine/component.h"

namespace zorn::anim {

enum class WrapMode { Default, Once, Loop, Clamp };

struct Clip {
  std::string name;
  float length = 1.0f;  // [Units: s] [Limit: > 0]
  WrapMode wrapMode = WrapMode::Default;
  std::vector<AnimationEvent> events;
};

struct ClipState {
  Clip clip;
  float speed = 1.0f;   // [Limit: finite]
  float time = 0.0f;    // [Units: s] into the clip
  float weight = 0.0f;  // [Limit: 0..1]
  bool playing = false;
  WrapMode wrapMode = WrapMode::Default;

  float length() const { return clip.length; }
};

class ClipPlayer final : public engine::Component {
 public:
  // The wrap of clips whose own is Default.
  WrapMode defaultWrapMode = WrapMode::Once;

  // Adds or replaces a clip (its time and speed start over).
  void addClip(Clip clip);
  // Null for a clip it does not have.
  ClipState* state(std::string_view name);
  const ClipState* state(std::string_view name) const;
  bool hasClip(std::string_view name) const { return state(name) != nullptr; }
  // Length of a clip, 0 for a missing one. [Units: s]
  float length(std::string_view name) const;

  // Plays the clip from where its time is, alone: the others stop. False
  // (and nothing changes) when there is no such clip.
  bool play(std::string_view name);
  // Blends into the clip over `fadeLength` seconds; the others fade out and stop.
  bool crossFade(std::string_view name, float fadeLength);
  void stop(std::string_view name);
  void stop();
  // Back to the start (time 0), playing or not.
  void rewind(std::string_view name);
  bool isPlaying(std::string_view name) const;
  bool isPlaying() const;

  void tick(float seconds);
  void lateUpdate() override;

 private:
  struct Fade {
    std::string target;
    float length = 0.0f;
    float elapsed = 0.0f;
  };
  WrapMode wrapOf(const ClipState& state) const;
  void advance(ClipState& state, float seconds);

  std::vector<ClipState> clips_;
  Fade fade_;
};

}  // namespace zorn::anim
