#pragma once

// Keeps a voice-chat object only when the game data switches voice chat on.

#include "platform/engine/component.h"
#include "platform/engine/routine.h"

namespace zorn::game {

class ks_NexoAudioDisabler : public engine::Component {
 public:
  // Keep the object across scene loads.
  bool isGlobal = false;

  void start() override;

 private:
  engine::Routine WaitForData();
};

}  // namespace zorn::game
