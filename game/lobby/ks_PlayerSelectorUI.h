#pragma once

// One character card of the selection screen: picture, name and four bars
// (health, speed, regeneration, noise). Choosing it (its button, or Select())
// flies it to the screen's centre and then spawns the player with it.

#include <string>

#include "game/core/Curve.h"
#include "game/match/MatchParts.h"
#include "platform/anim/animator.h"
#include "platform/engine/component.h"
#include "platform/engine/routine.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace zorn::game {

class ks_PlayerSelector;

class ks_PlayerSelectorUI : public engine::Component {
 public:
  // Length of the whole choice: half flying, half resting at the centre. [Units: s]
  static constexpr float kChoiceTime = 2.0f;
  // How high the flight curve's 1 lifts the card. [Units: canvas units]
  static constexpr float kFlightHeight = 275.0f;

  engine::Ref<ui::Image> PlayerPreview;
  engine::Ref<ui::Text> PlayerNameText;
  // Fill bars.
  engine::Ref<ui::Image> HealthText;
  engine::Ref<ui::Image> SpeedText;
  engine::Ref<ui::Image> RegenerationText;
  engine::Ref<ui::Image> NoiseText;
  // Height profile of the flight over its progress 0..1.
  Curve VerticalCurve;
  engine::Ref<ks_PlayerSelector> Selector;
  ks_PlayerSelectorInfo Info;
  // The card's animator, when it has one; its trigger "play" is set when chosen.
  engine::Ref<anim::Animator> Anim;

  // Fills the card from a character record for this selector.
  void Set(const ks_PlayerSelectorInfo& info, ks_PlayerSelector* script);
  // Chooses this card; only the first call counts.
  void Select();
  bool isChosen() const { return chosen_; }

  // Wires the card's own button to Select.
  void awake() override;

 private:
  engine::Routine Flight();

  bool chosen_ = false;
};

}  // namespace zorn::game
