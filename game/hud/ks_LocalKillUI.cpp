/*
 * Shows the local player's kills, either on one pop-up used again and again or on a separate
 * pop-up per kill. InitIndividual starts HideIndividual, which fades in, holds, fades out and
 * raises hidden_; lateUpdate then deactivates the object and tells the feed. InitMultiple instead
 * starts a routine that ends by destroying the pop-up, and the feed is not told.
 */
#include "game/hud/ks_LocalKillUI.h"

#include <fmt/format.h>

#include "game/config/TextFormat.h"
#include "game/config/ks_GameData.h"
#include "game/config/ks_GameTexts.h"
#include "game/hud/HudFade.h"
#include "platform/engine/world.h"

namespace zorn::game {

namespace {

ks_GameData::ScoreRewards Rewards() {
  if (const ks_GameData* data = ks_GameData::Instance()) return data->ScoreReward;
  return {};
}

}  // namespace

std::string ks_LocalKillUI::IndividualValue(bool headShot) {
  return ToUpperText(headShot ? ks_GameTexts::HeadShot : ks_GameTexts::KillingInAction);
}

std::string ks_LocalKillUI::IndividualExtra(const std::string& weapon, bool headShot,
                                            int scorePerKill, int scorePerHeadShot) {
  // The headshot score is listed on its own line and not added in: 50 and 25 stay two figures, not
  // 75.
  if (headShot)
    return fmt::format("{0} <b>+{1}</b>\n{2} +{3}", ToUpperText(weapon), scorePerKill,
                       ToUpperText(ks_GameTexts::HeadShot), scorePerHeadShot);
  return fmt::format("{0} <b>+{1}</b>", ToUpperText(weapon), scorePerKill);
}

bool ks_LocalKillUI::isShowing() const {
  return gameObject().activeSelf();
}

void ks_LocalKillUI::InitIndividual(const ks_KillFeed::LocalKillInfo& info, float showTime) {
  const ks_GameData::ScoreRewards rewards = Rewards();
  if (NameText) NameText->text = info.Killed;
  if (ValueText) ValueText->text = IndividualValue(info.HeadShot);
  if (ExtraText)
    ExtraText->text =
        IndividualExtra(info.Weapon, info.HeadShot, rewards.ScorePerKill, rewards.ScorePerHeadShot);
  *hidden_ = false;
  // The object is activated before the routine starts, since deactivation ends its routines.
  gameObject().setActive(true);
  // A routine left from an earlier kill would write Alpha alongside the new one and hide the
  // pop-up too early.
  if (*hiding_) stopRoutine(*hiding_);
  *hiding_ = startRoutine(HideIndividual(showTime));
}

void ks_LocalKillUI::InitMultiple(const ks_KillFeed::LocalKillInfo& info, bool headShot) {
  const ks_GameData::ScoreRewards rewards = Rewards();
  if (NameText) NameText->text = headShot ? std::string(ks_GameTexts::HeatShotBonus) : info.Killed;
  if (ValueText)
    ValueText->text = std::to_string(headShot ? rewards.ScorePerHeadShot : rewards.ScorePerKill);
  if (ExtraText) ExtraText->text.clear();
  gameObject().setActive(true);
  if (Alpha) Alpha->setAlpha(1.0f);
  startRoutine(FadeOutAndDestroy(*this, Alpha, kMultipleShowTime));
}

engine::Routine ks_LocalKillUI::HideIndividual(float showTime) {
  // The show animation: in over AnimationTime, then held.
  for (float t = 0.0f; Alpha && t < AnimationTime; t += world().time().deltaTime()) {
    Alpha->setAlpha(AnimationTime > 0.0f ? t / AnimationTime : 1.0f);
    co_await engine::wait::nextFrame();
  }
  // The loop usually stops short of full opacity: with 0.35 s, a last step at 0.33 gives about
  // 0.94.
  if (Alpha) Alpha->setAlpha(1.0f);
  co_await engine::wait::seconds(showTime);
  for (float t = 0.0f; Alpha && t < AnimationTime; t += world().time().deltaTime()) {
    // No check for zero is needed here, as the loop body runs only when AnimationTime is above 0.
    Alpha->setAlpha(1.0f - t / AnimationTime);
    co_await engine::wait::nextFrame();
  }
  if (Alpha) Alpha->setAlpha(0.0f);
  // Hidden in lateUpdate: deactivating here would end this routine from inside.
  *hidden_ = true;
}

void ks_LocalKillUI::lateUpdate() {
  if (!*hidden_) return;
  *hidden_ = false;
  // Deactivation comes before the report because LocalDisplayDone may show the next kill on this
  // same pop-up at once. In the opposite order that new kill would be hidden straight away.
  gameObject().setActive(false);
  if (KillFeed) KillFeed->LocalDisplayDone();
}

}  // namespace zorn::game
