#pragma once

// `zorn play --replay FILE --view N`: a record played back in the window
// through the same scene and renderer, from player N's camera, with the
// replay keys (pause, speed, seek) of ReplayControls.

#include <string>

namespace zorn::app {

struct PlayReplayOptions {
  std::string record;
  int view = 1;
  int width = 1280;
  int height = 720;
  std::string fonts;
  // Set: write the frame at `after` seconds of match to this PNG and exit.
  std::string screenshot;
  double after = 5.0;
};

// The exit code: 2 for a record or view that cannot be shown, 1 when the
// replay leaves its record.
int RunPlayReplay(const PlayReplayOptions& options);

}  // namespace zorn::app
