/*
 * Fills the panel that tells a dead player who killed him and with what, and builds that panel's
 * labels and icon. BuildKillCamPanel creates the widgets and stores them in the component it
 * returns; Show later writes into them, skipping a widget whose reference is empty. The killer's
 * health is read from his object at the moment of the call, so it is a snapshot and does not
 * follow later changes.
 */
#include "game/hud/ks_KillCamUI.h"

#include <cmath>

#include "game/config/LocalizedTextIds.h"
#include "game/config/TextFormat.h"
#include "game/config/ks_GameData.h"
#include "game/config/ks_Localization.h"
#include "game/match/ks_GameManager.h"
#include "game/player/ks_DrawName.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widgets.h"

namespace zorn::game {

using engine::Ref;

void ks_KillCamUI::Show(const std::string& killer, int gunId) {
  // Only the texts take the escaped name. FindActor further down is given the raw one.
  const std::string name = ui::Text::escapeRichText(killer);
  if (const ks_GameData* data = ks_GameData::Instance();
      data != nullptr && gunId >= 0 && gunId < static_cast<int>(data->AllWeapons.size())) {
    const ks_GunInfo& gun = data->GetWeapon(gunId);
    if (GunImage) GunImage->sprite = gun.GunIcon;
    if (GunNameText) GunNameText->text = ToUpperText(gun.Name);
  }
  if (KillerNameText) KillerNameText->text = name;
  // This text has a size tag of its own, so markup is live in it, and a raw name with tags could
  // restyle the line.
  if (KillCamSpectatingText) {
    const ks_Localization* texts = ks_Localization::Instance();
    const std::string killedBy = texts != nullptr ? texts->GetText(TextId::KilledBy) : "";
    KillCamSpectatingText->text =
        FormatText("<size=8>{0}:</size>\n{1}", ToUpperText(killedBy), name);
  }
  if (!KillerHealthText) return;
  Ref<ks_GameManager> manager = ks_GameManager::Instance();
  const SceneActors* actor = manager ? manager->FindActor(killer) : nullptr;
  // Without an actor in the scene the text is emptied, so that an earlier killer's health does not
  // stay on the panel.
  if (actor == nullptr || !actor->Actor) {
    KillerHealthText->text.clear();
    return;
  }
  // Actors with the damage component are read directly, others through IPlateHealth. Both are
  // rounded down: 37.8 reads as 37.
  if (Ref<ks_PlayerDamageManager> damage = actor->Actor->getComponent<ks_PlayerDamageManager>())
    KillerHealthText->text =
        FormatText("HEALTH: {0}", static_cast<int>(std::floor(damage->health)));
  else if (const IPlateHealth* bot = actor->Actor->findInterface<IPlateHealth>())
    KillerHealthText->text =
        FormatText("HEALTH: {0}", static_cast<int>(std::floor(bot->PlateHealth())));
}

namespace {

Ref<ui::Text> PanelLabel(engine::GameObject& panel, const char* name, engine::Vector2 offset,
                         engine::Vector2 size, int fontSize) {
  Ref<ui::RectTransform> rect = ui::createRect(panel, name, {0.5f, 0.5f}, offset, size);
  Ref<ui::Text> label = rect->gameObject().addComponent<ui::Text>();
  label->fontSize = fontSize;
  // Labels take no pointer hits, so they cannot block what lies beneath them.
  label->raycastTarget = false;
  return label;
}

}  // namespace

Ref<ks_KillCamUI> BuildKillCamPanel(engine::GameObject& panel) {
  Ref<ks_KillCamUI> shown = panel.addComponent<ks_KillCamUI>();
  shown->KillCamSpectatingText =
      PanelLabel(panel, "KilledBy", {-120.0f, 30.0f}, {220.0f, 40.0f}, 18);
  shown->KillerNameText = PanelLabel(panel, "KillerName", {-120.0f, -5.0f}, {220.0f, 24.0f}, 16);
  shown->KillerHealthText = PanelLabel(panel, "KillerHealth", {120.0f, 30.0f}, {200.0f, 24.0f}, 16);
  shown->GunNameText = PanelLabel(panel, "GunName", {120.0f, 0.0f}, {200.0f, 24.0f}, 16);
  Ref<ui::RectTransform> icon =
      ui::createRect(panel, "GunImage", {0.5f, 0.5f}, {120.0f, -28.0f}, {90.0f, 30.0f});
  shown->GunImage = icon->gameObject().addComponent<ui::Image>();
  shown->GunImage->raycastTarget = false;
  return shown;
}

}  // namespace zorn::game
