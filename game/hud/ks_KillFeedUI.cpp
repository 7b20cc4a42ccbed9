#include "game/hud/ks_KillFeedUI.h"

#include "platform/engine/world.h"

namespace zorn::game {

void ks_KillFeedUI::Init(const KillFeed& feed) {
  if (KillerText) {
    KillerText->text = feed.Killer;
    KillerText->setColor(feed.KillerColor);
  }
  if (KilledText) {
    KilledText->text = feed.Killed;
    KilledText->setColor(feed.KilledColor);
  }
  if (WeaponText) WeaponText->text = feed.HowKill;
  if (KillTypeImage) KillTypeImage->gameObject().setActive(feed.HeatShot);
  if (Alpha) Alpha->setAlpha(1.0f);
  startRoutine(Hide());
}

engine::Routine ks_KillFeedUI::Hide() {
  co_await engine::wait::seconds(kShowTime);
  if (Alpha) {
    while (Alpha->alpha() > 0.0f) {
      Alpha->setAlpha(Alpha->alpha() - world().time().deltaTime());
      co_await engine::wait::nextFrame();
    }
  }
  world().destroy(gameObject().ref());
}

}  // namespace zorn::game
