#pragma once

// Fades the audio source on its object in whenever the object is enabled.

#include "game/core/Curve.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/component.h"
#include "platform/engine/routine.h"

namespace zorn::game {

class ks_AudioFader : public engine::Component {
 public:
  float TargetVolume = 1.0f;
  // [Units: s] Wait before playing starts.
  float Delay = 0.0f;
  bool FadeInOnStart = true;
  // [Units: s] [Limit: > 0; 0 or less jumps straight to the curve's end]
  float FadeDutation = 1.0f;
  // Maps the fade's progress 0..1 to a volume.
  Curve FadeInCurve = Curve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
  engine::Ref<audio::AudioSource> ASource;

  void onEnable() override;

 private:
  engine::Routine FadeIn();
};

}  // namespace zorn::game
