// The settings page of the match menu: loads the stored settings into its
// controls and stores each change the moment it is made.

#include <cmath>

#include "game/config/PersistedSettings.h"
#include "game/config/TextFormat.h"
#include "game/core/ks_EventHandler.h"
#include "game/hud/ks_UIReferences.h"
#include "game/match/ks_GameManager.h"
#include "game/player/ks_PlayerVoice.h"
#include "platform/engine/game_object.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/world.h"

namespace zorn::game {

// The list is built once, on the first call, and the reference stays valid afterwards.
// LoadSettings fills the drop-down in this order, so a level's position is its number: "Medium" is
// 2. Reordering the names changes what a stored number selects.
const std::vector<std::string>& ks_UIReferences::QualityLevelNames() {
  static const std::vector<std::string> names{"Very Low", "Low",       "Medium",
                                              "High",     "Very High", "Ultra"};
  return names;
}

// The member pointer picks which setting to write, so the handlers below share this one path. The
// body lives in this source file, so a handler placed in another one could not instantiate it.
template <typename T, typename V>
void ks_UIReferences::Store(T PersistedSettings::*field, V value) {
  PersistedSettings* settings = PersistedSettings::Current();
  // Without settings the value is dropped silently; the callers' own fields and interface changes
  // still take effect.
  if (settings == nullptr) return;
  settings->Set(world().local<engine::KeyValueStore>(), field, value);
}

void ks_UIReferences::LoadSettings() {
  const PersistedSettings* stored = PersistedSettings::Current();
  if (stored == nullptr) return;
  // The controls' change handlers write back what they are given, so copy first.
  const PersistedSettings s = *stored;
  if (IMVToggle) IMVToggle->setIsOn(s.InvertMouseVertical);
  if (IMHToggle) IMHToggle->setIsOn(s.InvertMouseHorizontal);
  if (MuteVoiceToggle) MuteVoiceToggle->setIsOn(s.MuteVoiceChat);
  if (PushToTalkToggle) PushToTalkToggle->setIsOn(s.PushToTalk);
  // Set from the stored value first, so the flag is right even when the panel has no motion blur
  // toggle.
  useMotionBlur = s.MotionBlur;
  if (MotionBlurToogle) {
    MotionBlurToogle->setIsOn(s.MotionBlur);
    useMotionBlur = MotionBlurToogle->isOn();
  }
  if (QualityDropdown) {
    // Clearing first keeps a repeated load from appending the six names again and showing twelve
    // entries.
    QualityDropdown->options.clear();
    std::vector<std::string> names;
    for (const std::string& name : QualityLevelNames()) names.push_back(ToUpperText(name));
    QualityDropdown->addOptions(names);
    // Selected only after the options exist, because the value is an index into them.
    QualityDropdown->setValue(s.QualityLevel(static_cast<int>(QualityLevelNames().size())));
  }
  if (AnisoDropdown) AnisoDropdown->setValue(s.Aniso);
  if (VolumeSlider) VolumeSlider->setValue(s.Volume);
  if (SensitivitySlider) SensitivitySlider->setValue(s.Sensitivity);
  if (SensitivityAimSlider) SensitivityAimSlider->setValue(s.SensitivityAim);
  if (FovSlider) FovSlider->setValue(static_cast<float>(s.WeaponFov));
  // Switched directly, so the display follows the setting even without a toggle.
  if (FrameRateUI) FrameRateUI->setActive(s.FrameRate);
  if (FrameRateToggle) FrameRateToggle->setIsOn(s.FrameRate);
  ChrAberration = s.ChromaticAberration;
  ssao = s.AmbientOcclusion;
  Antialiasing = s.Antialiasing;
  Bloom = s.Bloom;
  const bool effects[] = {ChrAberration, ssao, Antialiasing, Bloom};
  // The array order must match EffectToggles, with ambient occlusion second. The loop stops at the
  // shorter list: with three toggles, Bloom gets no control but its field is still loaded. Setting
  // without notifying keeps the handlers from storing and raising the change event for each
  // switch.
  for (std::size_t i = 0; i < EffectToggles.size() && i < std::size(effects); ++i)
    if (EffectToggles[i]) EffectToggles[i]->setIsOnWithoutNotify(effects[i]);
}

void ks_UIReferences::OnChangeQuality(int id) {
  Store(&PersistedSettings::Quality, id);
}

void ks_UIReferences::OnChangeAniso(int id) {
  Store(&PersistedSettings::Aniso, id);
}

void ks_UIReferences::OnVolumeChannge(float v) {
  Store(&PersistedSettings::Volume, v);
}

void ks_UIReferences::OnSensitivityChannge(float v) {
  Store(&PersistedSettings::Sensitivity, v);
}

void ks_UIReferences::OnAimSensitivityChannge(float v) {
  Store(&PersistedSettings::SensitivityAim, v);
}

void ks_UIReferences::OnGunFovChannge(float v) {
  // The setting is a whole number, so the fraction is cut off: a slider at 62.9 stores 62, and the
  // next load puts the slider at 62.
  Store(&PersistedSettings::WeaponFov, static_cast<int>(std::trunc(v)));
}

void ks_UIReferences::OnChangeIMV(bool v) {
  Store(&PersistedSettings::InvertMouseVertical, v);
}

void ks_UIReferences::OnChangeIMH(bool v) {
  Store(&PersistedSettings::InvertMouseHorizontal, v);
}

void ks_UIReferences::SetFrameActive(bool act) {
  if (FrameRateUI) FrameRateUI->setActive(act);
  Store(&PersistedSettings::FrameRate, act);
}

void ks_UIReferences::SetMotionBlur(bool v) {
  // The field must change before RaiseEffectChange, which reads the fields, not the argument.
  useMotionBlur = v;
  Store(&PersistedSettings::MotionBlur, v);
  RaiseEffectChange();
}

namespace {

// The local player's voice hooks, when the local player is in the scene.
ks_PlayerVoice* LocalVoice() {
  engine::Ref<ks_GameManager> manager = ks_GameManager::Instance();
  // Callers must handle null, as the menu can be used while there is no local player.
  if (!manager || !manager->OurPlayer) return nullptr;
  return manager->OurPlayer->getComponent<ks_PlayerVoice>().get();
}

}  // namespace

void ks_UIReferences::SetMuteVoiceChat(bool b) {
  // Stored whether or not a player exists; only the immediate call to the voice hooks depends on
  // one.
  Store(&PersistedSettings::MuteVoiceChat, b);
  if (ks_PlayerVoice* voice = LocalVoice()) voice->OnMuteChange(b);
}

void ks_UIReferences::SetPushToTalk(bool b) {
  Store(&PersistedSettings::PushToTalk, b);
  if (ks_PlayerVoice* voice = LocalVoice()) voice->OnPushToTalkChange(b);
}

void ks_UIReferences::OnCrhAb(bool v) {
  ChrAberration = v;
  Store(&PersistedSettings::ChromaticAberration, v);
  RaiseEffectChange();
}

void ks_UIReferences::SSAO(bool v) {
  ssao = v;
  Store(&PersistedSettings::AmbientOcclusion, v);
  RaiseEffectChange();
}

void ks_UIReferences::OnAntialiasing(bool v) {
  Antialiasing = v;
  Store(&PersistedSettings::Antialiasing, v);
  RaiseEffectChange();
}

void ks_UIReferences::OnBloom(bool v) {
  Bloom = v;
  Store(&PersistedSettings::Bloom, v);
  RaiseEffectChange();
}

void ks_UIReferences::RaiseEffectChange() {
  // Sends all five switches together, so changing one repeats the others' current values: turning
  // only bloom off gives true, true, false, true, true. All are bools and ssao comes fourth here,
  // so a swapped argument would still compile.
  ks_EventHandler::SetEffectChange(ChrAberration, Antialiasing, Bloom, ssao, useMotionBlur);
}

}  // namespace zorn::game
