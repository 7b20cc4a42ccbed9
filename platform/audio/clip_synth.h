#pragma once

// Sounds made up for clips that have no recording: a short shape chosen by
// the clip's name (a noise burst for shots and blasts, a low thump for steps
// and landings, a click for reloads and draws, else a soft blip), the same
// every time for one name.

#include <string_view>

#include "platform/audio/mixer.h"

namespace zorn::audio {

SoundClip synthesizeClip(std::string_view name, int sampleRate);

}  // namespace zorn::audio
