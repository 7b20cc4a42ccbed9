/*
 * Writes one feed line's names, colours and text into whichever widgets are set, makes it fully
 * opaque, and starts the routine that keeps it up, fades it and destroys it.
 */
#include "game/hud/ks_KillFeedUI.h"

#include "game/hud/HudFade.h"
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
  startRoutine(FadeOutAndDestroy(*this, Alpha, kShowTime));
}

}  // namespace zorn::game
