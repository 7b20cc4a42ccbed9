#pragma once

// Puts the stored audio settings into effect in a match scene: the master
// volume on the world's listener at start and again whenever the stored value
// changes (in-match edits write through PersistedSettings::Set). Look
// sensitivity, inversion and the weapon field of view are read by the
// movement controller and the gun themselves.

#include "platform/engine/component.h"

namespace zorn::game {

class SettingsEffects : public engine::Component {
 public:
  // Applies the stored master volume now; false for a world without stored settings.
  bool Apply();

  void start() override;
  void update() override;

 private:
  float applied_ = -1.0f;
};

}  // namespace zorn::game
