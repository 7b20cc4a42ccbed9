/*
 * Polls the stored master volume against the value last applied and pushes it to the listener only
 * when they differ.
 */
#include "game/controls/SettingsEffects.h"

#include "game/config/PersistedSettings.h"
#include "platform/audio/audio_source.h"

namespace zorn::game {

bool SettingsEffects::Apply() {
  const PersistedSettings* settings = PersistedSettings::Of(world());
  if (settings == nullptr) return false;
  applied_ = settings->MasterVolume();
  audio::setListenerVolume(world(), applied_);
  return true;
}

void SettingsEffects::start() {
  Apply();
}

void SettingsEffects::update() {
  const PersistedSettings* settings = PersistedSettings::Of(world());
  // A world without stored settings is skipped, leaving the listener's volume alone.
  if (settings != nullptr && settings->MasterVolume() != applied_) Apply();
}

}  // namespace zorn::game
