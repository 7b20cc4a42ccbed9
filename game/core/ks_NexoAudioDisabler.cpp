/*
 * Waits frame by frame until the game data is cached, then destroys the object if voice chat is
 * off, or applies isGlobal if it is on.
 */
#include "game/core/ks_NexoAudioDisabler.h"

#include "game/core/GameDataAnswers.h"
#include "platform/engine/world.h"

namespace zorn::game {

void ks_NexoAudioDisabler::start() {
  startRoutine(WaitForData());
}

engine::Routine ks_NexoAudioDisabler::WaitForData() {
  while (!GameDataAnswers::Of(world()).DataCached()) co_await engine::wait::nextFrame();
  if (!GameDataAnswers::Of(world()).VoiceChat()) {
    world().destroy(gameObject().ref());
  } else if (isGlobal) {
    world().dontDestroyOnLoad(gameObject().ref());
  }
}

}  // namespace zorn::game
