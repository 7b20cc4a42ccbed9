/*
 * Gathers references to HUD objects, images and texts on one component, so that ks_UIReferences
 * can look it up once among its children and write health, score, clock and pick-up values through
 * it. A reference may be empty, so a writer tests it before use.
 */
#pragma once

// The per-player HUD pieces (health, ammunition, scores, clock, pick-up
// prompt). It has no behaviour: the components that own each piece fill it.

#include "game/lobby/ks_WeaponLoadoutUI.h"
#include "game/weapons/ks_DeathZone.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace zorn::game {

class ks_PlayerUIBank : public engine::Component, public IKillZoneHud {
 public:
  // The IKillZoneHud view of the bank: a caller that holds only the interface gets KillZoneUI as
  // it is now, which is an empty reference until that field is set.
  engine::Ref<engine::GameObject> KillZonePanel() const override { return KillZoneUI; }
  engine::Ref<engine::GameObject> PlayerUICanvas;
  engine::Ref<engine::GameObject> TwoTeamsScoreboard;
  engine::Ref<engine::GameObject> FFAScoreboard;
  engine::Ref<engine::GameObject> PickUpUI;
  engine::Ref<engine::GameObject> PickUpIconUI;
  engine::Ref<engine::GameObject> KillZoneUI;
  engine::Ref<engine::GameObject> AmmoUI;
  engine::Ref<engine::GameObject> MaxKillsUI;
  engine::Ref<ui::Image> SpeakerIcon;
  engine::Ref<ui::Image> DamageIndicator;
  engine::Ref<ui::Image> PlayerStateIcon;
  engine::Ref<ui::Image> SniperScope;
  engine::Ref<ui::Image> HealthBar;
  engine::Ref<ui::Text> AmmoText;
  engine::Ref<ui::Text> ClipText;
  engine::Ref<ui::Text> HealthText;
  engine::Ref<ui::Text> Team1ScoreText;
  engine::Ref<ui::Text> Team2ScoreText;
  engine::Ref<ui::Text> FFAScoreText;
  engine::Ref<ui::Text> TimeText;
  engine::Ref<ui::Text> FireTypeText;
  engine::Ref<ui::Text> PickUpText;
  engine::Ref<ks_WeaponLoadoutUI> LoadoutUI;
};

}  // namespace zorn::game
