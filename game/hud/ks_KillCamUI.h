#pragma once

// The panel shown with the kill camera: the killer's name, his health left,
// the weapon's name and icon, and the "killed by" line. Names are anyone's
// text: their markup is made inert.

#include <string>

#include "game/hud/HudParts.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace zorn::game {

class ks_KillCamUI : public engine::Component, public IKillCamPanel {
 public:
  engine::Ref<ui::Text> KillerNameText;
  engine::Ref<ui::Text> KillerHealthText;
  engine::Ref<ui::Text> GunNameText;
  engine::Ref<ui::Image> GunImage;
  engine::Ref<ui::Text> KillCamSpectatingText;

  void Show(const std::string& killer, int gunId) override;
};

// The panel's texts and icon on the HUD's kill-camera panel.
engine::Ref<ks_KillCamUI> BuildKillCamPanel(engine::GameObject& panel);

}  // namespace zorn::game
