#pragma once

// The local player's kill pop-up. Individual: one permanent pop-up, shown
// for each kill in turn (victim, "KILLED IN ACTION" or "HEADSHOT!", weapon
// and score), hidden after the show time and an out animation, then the
// kill feed is told so the next queued kill can show. Multiple: a new pop-up
// per kill (and one more for a headshot bonus), each fading after 7 s.

#include <string>

#include "game/hud/ks_KillFeed.h"
#include "platform/engine/component.h"
#include "platform/engine/routine.h"
#include "platform/engine/transient.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/text.h"

namespace zorn::game {

class ks_LocalKillUI : public engine::Component {
 public:
  // [Units: s] a Multiple pop-up's time on screen before it fades.
  static constexpr float kMultipleShowTime = 7.0f;

  engine::Ref<ui::Text> NameText;
  engine::Ref<ui::Text> ValueText;
  engine::Ref<ui::Text> ExtraText;
  engine::Ref<ui::CanvasGroup> Alpha;
  // The feed told when an individual pop-up has gone.
  engine::Ref<ks_KillFeed> KillFeed;
  // [Units: s] the show animation fades in over this time, the out animation
  // fades out over it (the pop-up's animation length).
  float AnimationTime = 0.35f;

  // "KILLED IN ACTION" / "HEADSHOT!" and "WEAPON <b>+50</b>[\nHEADSHOT! +25]".
  void InitIndividual(const ks_KillFeed::LocalKillInfo& info, float showTime);
  // headShot: the "HeadShot Bonus" line; otherwise the victim line.
  void InitMultiple(const ks_KillFeed::LocalKillInfo& info, bool headShot);
  // The pop-up is up (Individual: until it has hidden again).
  bool isShowing() const;

  void lateUpdate() override;

  static std::string IndividualValue(bool headShot);
  static std::string IndividualExtra(const std::string& weapon, bool headShot, int scorePerKill,
                                     int scorePerHeadShot);

 private:
  engine::Routine HideIndividual(float showTime);
  engine::Transient<engine::RoutineHandle> hiding_;
  engine::Transient<bool> hidden_;
};

}  // namespace zorn::game
