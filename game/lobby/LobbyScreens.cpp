// The lobby's presentation: its music and the screens of the start-up and
// of connecting. They only show; the start-up's own timing stays in
// StartFade, so a seeded match steps the same frames whatever is drawn.

#include <algorithm>

#include "game/config/PersistedSettings.h"
#include "game/config/ks_Localization.h"
#include "game/lobby/ks_Lobby.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/world.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/text.h"

namespace zorn::game {

namespace {

// [Units: 1/s] how fast the fades move their parameter
constexpr float kBlackFadeRate = 1.0f;
// The fade parameter runs from 1 to 0, so at 2 per second the loading screen takes half a second
// to go.
constexpr float kLoadingFadeRate = 2.0f;
// Rising is very slow: reaching a volume of 0.2 takes 20 seconds, while falling from it at the
// rate below takes 0.4.
constexpr float kMusicUpRate = 0.01f;  // volume per second
constexpr float kMusicDownRate = 0.5f;
// StartFade in ks_Lobby.cpp counts with constants of its own, so a change here does not move the
// moment the name is asked for.
constexpr float kStartWait = 0.5f;  // [Units: s] black before the fade

void SetAlpha(const engine::Ref<ui::CanvasGroup>& group, float alpha) {
  if (group) group->setAlpha(alpha);
}

void SetShown(const engine::Ref<ui::CanvasGroup>& group, bool shown) {
  if (group) group->gameObject().setActive(shown);
}

}  // namespace

void ks_Lobby::StartMusic() {
  if (BackgroundSound.empty()) return;
  // An audio source already on the object is reused; one is added only when there is none.
  if (!BackSource) BackSource = getComponent<audio::AudioSource>();
  if (!BackSource) BackSource = gameObject().addComponent<audio::AudioSource>();
  BackSource->clip = BackgroundSound;
  BackSource->loop = true;
  BackSource->playOnAwake = false;
  // FadeAudioBack climbs from the current volume, so the source has to start silent for the music
  // to fade in.
  BackSource->setVolume(0.0f);
  if (const PersistedSettings* settings = PersistedSettings::Of(world()))
    BackgroundVolume = settings->BackgroundVolume;
  // Saved settings may lie outside the range; the clamp keeps the fade's target between silence
  // and the maximum.
  BackgroundVolume = std::clamp(BackgroundVolume, 0.0f, MaxBackgroundVolume);
  FadeMusic(true);
}

void ks_Lobby::FadeMusic(bool up) {
  if (!BackSource) return;
  // Only one fade may run: two at once would pull the same volume in opposite directions.
  if (music_) stopRoutine(music_);
  music_ = startRoutine(FadeAudioBack(up));
}

engine::Routine ks_Lobby::FadeAudioBack(bool up) {
  if (up) {
    BackSource->play();
    // The step is cut off at the target, so the loop ends exactly on it. A volume already at the
    // target or above is left as it is.
    while (BackSource->volume < BackgroundVolume) {
      BackSource->setVolume(std::min(
          BackgroundVolume, BackSource->volume + kMusicUpRate * world().time().deltaTime()));
      co_await engine::wait::nextFrame();
    }
    co_return;
  }
  while (BackSource->volume > 0.0f) {
    BackSource->setVolume(
        std::max(0.0f, BackSource->volume - kMusicDownRate * world().time().deltaTime()));
    co_await engine::wait::nextFrame();
  }
  BackSource->stop();
}

engine::Routine ks_Lobby::BlackScreenFade() {
  SetShown(BlackScreen, true);
  SetAlpha(BlackScreen, 1.0f);
  SetShown(LoadingScreen, true);
  SetAlpha(LoadingScreen, 1.0f);
  if (LoadingScreenText) {
    const ks_Localization* texts = ks_Localization::Instance();
    const std::string text = texts != nullptr ? texts->GetText(39) : std::string();
    LoadingScreenText->text = text.empty() ? std::string("Loading...") : text;
  }
  // The black screen holds until the game data exists, and only then does the short wait begin.
  co_await engine::wait::until([] { return ks_GameData::Instance() != nullptr; });
  co_await engine::wait::seconds(kStartWait);
  for (float d = 1.0f; d > 0.0f; d -= kBlackFadeRate * world().time().deltaTime()) {
    SetAlpha(BlackScreen, FadeCurve(d));
    co_await engine::wait::nextFrame();
  }
  // The loop leaves as soon as d reaches 0 or less without drawing that value, so the end of the
  // curve is set here.
  SetAlpha(BlackScreen, FadeCurve(0.0f));
  SetShown(BlackScreen, false);
  ShowLoading(true);
}

void ks_Lobby::ShowLoading(bool autoHide, float showTime) {
  if (!LoadingScreen) return;
  // A new request replaces the running one; otherwise an older routine could hide the screen in
  // the middle of the new showing.
  if (loading_) stopRoutine(loading_);
  loading_ = startRoutine(ShowLoadingScreen(autoHide, showTime));
}

engine::Routine ks_Lobby::ShowLoadingScreen(bool autoHide, float showTime) {
  SetShown(LoadingScreen, true);
  SetAlpha(LoadingScreen, 1.0f);
  engine::Ref<anim::Animator> animator = LoadingScreen->getComponentInChildren<anim::Animator>();
  if (animator) {
    animator->setBool("show", true);
    animator->play("show", -1, 0.0f);
  }
  // Without autoHide the routine ends here and the screen stays up until a later call replaces or
  // hides it.
  if (!autoHide) co_return;
  co_await engine::wait::seconds(showTime);
  if (animator) animator->setBool("show", false);
  for (float d = 1.0f; d > 0.0f; d -= kLoadingFadeRate * world().time().deltaTime()) {
    SetAlpha(LoadingScreen, FadeCurve(d));
    co_await engine::wait::nextFrame();
  }
  SetShown(LoadingScreen, false);
}

}  // namespace zorn::game
