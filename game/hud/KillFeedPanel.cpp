/*
 * Shows kill reports as rows on the HUD by copying inactive originals into two panels, and also
 * builds those panels and originals. A new copy goes in as the first child, and the stacking done
 * in lateUpdate follows child order, so the newest row stands on top. Kills shown one at a time
 * use a single pop-up that is refilled instead of copied. The attach step has to come first,
 * because without panels and originals the copying yields nothing and the report draws no row.
 */
#include "game/hud/KillFeedPanel.h"

#include "game/hud/RowStack.h"
#include "platform/engine/world.h"
#include "platform/ui/ui.h"

namespace zorn::game {

using engine::GameObject;
using engine::Ref;

namespace {

// The text ignores raycasts, so a feed line or pop-up does not catch clicks meant for controls
// beneath it.
Ref<ui::Text> AddText(GameObject& parent, const char* name, engine::Vector2 anchor,
                      engine::Vector2 offset, engine::Vector2 size, int fontSize) {
  Ref<ui::Text> text =
      ui::createRect(parent, name, anchor, offset, size)->gameObject().addComponent<ui::Text>();
  text->fontSize = fontSize;
  text->raycastTarget = false;
  return text;
}

// A copy of an inactive original under `panel`, active, on top.
template <class T>
Ref<T> Copy(GameObject& self, const Ref<GameObject>& original,
            const Ref<ui::RectTransform>& panel) {
  // An empty result covers a missing original, a missing panel and a failed copy alike, so callers
  // test the reference before they fill it.
  if (!original || !panel) return {};
  Ref<GameObject> copy = self.world().instantiate(
      original, engine::vec3::zero, engine::quat::identity, panel->gameObject().ref());
  if (!copy) return {};
  // Child order is display order: with lines A, B in the panel, a new C gives C, A, B.
  copy->transform().setAsFirstSibling();
  copy->setActive(true);
  return copy->getComponent<T>();
}

// Reads the panel's children afresh on each call, so a line that has gone needs no bookkeeping
// here. Children being destroyed can still hang under the panel and are passed over.
template <class T>
std::vector<Ref<T>> ChildrenWith(const Ref<ui::RectTransform>& panel) {
  std::vector<Ref<T>> found;
  if (!panel) return found;
  engine::Transform& parent = panel->transform();
  for (std::size_t i = 0; i < parent.childCount(); ++i) {
    GameObject& child = parent.child(i).gameObject();
    if (!child.activeSelf() || child.isDestroying()) continue;
    if (Ref<T> part = child.getComponent<T>()) found.push_back(part);
  }
  return found;
}

}  // namespace

void KillFeedPanel::SetKillFeed(const KillFeed& feed) {
  if (Ref<ks_KillFeedUI> line = Copy<ks_KillFeedUI>(gameObject(), KillfeedPrefab, KillfeedPanel))
    line->Init(feed);
}

void KillFeedPanel::SetLocalKillFeed(const ks_KillFeed::LocalKillInfo& info,
                                     ks_KillFeed::LocalKillDisplay display, ks_KillFeed& feed) {
  // Multiple mode adds fresh copies for each kill. Any other mode refills the one individual
  // pop-up, which is handed the feed as well.
  if (display == ks_KillFeed::LocalKillDisplay::Multiple) {
    // The kill line ends up above its headshot bonus line.
    if (info.HeadShot)
      if (Ref<ks_LocalKillUI> bonus =
              Copy<ks_LocalKillUI>(gameObject(), LocalKillPrefab, LocalKillPanel))
        bonus->InitMultiple(info, true);
    // Copied second, so it takes index 0 and pushes a headshot bonus down to index 1.
    if (Ref<ks_LocalKillUI> kill =
            Copy<ks_LocalKillUI>(gameObject(), LocalKillPrefab, LocalKillPanel))
      kill->InitMultiple(info, false);
    return;
  }
  if (!LocalKillIndividual) {
    // Nothing will ever report this kill shown: let the queue move on.
    feed.LocalDisplayDone();
    return;
  }
  // Set before InitIndividual, so the pop-up already holds the feed that sent this kill when it
  // starts showing.
  LocalKillIndividual->KillFeed = Ref<ks_KillFeed>(&feed);
  LocalKillIndividual->InitIndividual(info, feed.IndividualShowTime);
}

std::vector<Ref<ks_KillFeedUI>> KillFeedPanel::Lines() const {
  return ChildrenWith<ks_KillFeedUI>(KillfeedPanel);
}

std::vector<Ref<ks_LocalKillUI>> KillFeedPanel::MultiplePopUps() const {
  return ChildrenWith<ks_LocalKillUI>(LocalKillPanel);
}

// Stacking every frame closes the gap after a line disappears, with no call needed from whatever
// removed it.
void KillFeedPanel::lateUpdate() {
  if (KillfeedPanel) StackRows(*KillfeedPanel, LineHeight);
  if (LocalKillPanel) StackRows(*LocalKillPanel, LineHeight);
}

Ref<KillFeedPanel> BuildKillFeedPanel(GameObject& parent) {
  Ref<ui::RectTransform> root = ui::createRect(parent, "KillFeed");
  root->stretch();
  GameObject& rootObject = root->gameObject();
  // Feed lines top right, local kills under the crosshair.
  Ref<ui::RectTransform> lines = ui::createRect(rootObject, "KillfeedPanel", {1.0f, 1.0f},
                                                {-230.0f, -160.0f}, {440.0f, 280.0f});
  // At the default 28 units a row, this height of 120 fits four pop-ups (112), and the feed
  // panel's 280 fits ten lines.
  Ref<ui::RectTransform> kills =
      ui::createRect(rootObject, "LocalKillPanel", {0.5f, 0.5f}, {0.0f, -150.0f}, {360.0f, 120.0f});
  return AttachKillFeedPanel(rootObject, lines, kills);
}

Ref<KillFeedPanel> AttachKillFeedPanel(GameObject& host, Ref<ui::RectTransform> lines,
                                       Ref<ui::RectTransform> localKills) {
  Ref<KillFeedPanel> panel = host.addComponent<KillFeedPanel>();
  // The parameters are empty after these moves, so later steps must read the panel's own fields.
  panel->KillfeedPanel = std::move(lines);
  panel->LocalKillPanel = std::move(localKills);
  // Originals live under an inactive holder, so they never wake or show.
  Ref<GameObject> originals = ui::createRect(host, "KillFeedTemplates")->gameObject().ref();
  originals->setActive(false);
  Ref<ui::RectTransform> line = ui::createRect(*originals, "KillfeedLine", {0.5f, 0.5f},
                                               {0.0f, 0.0f}, {440.0f, panel->LineHeight});
  GameObject& lineObject = line->gameObject();
  Ref<ks_KillFeedUI> lineUi = lineObject.addComponent<ks_KillFeedUI>();
  lineUi->Alpha = lineObject.addComponent<ui::CanvasGroup>();
  lineUi->Alpha->blocksRaycasts = false;
  lineUi->KillerText = AddText(lineObject, "Killer", {0.0f, 0.5f}, {80.0f, 0.0f}, {160, 24}, 14);
  lineUi->WeaponText = AddText(lineObject, "Weapon", {0.5f, 0.5f}, {0.0f, 0.0f}, {120, 24}, 12);
  lineUi->KilledText = AddText(lineObject, "Killed", {1.0f, 0.5f}, {-80.0f, 0.0f}, {160, 24}, 14);
  Ref<ui::RectTransform> icon =
      ui::createRect(lineObject, "HeadShotIcon", {0.5f, 0.5f}, {70.0f, 0.0f}, {22, 22});
  lineUi->KillTypeImage = icon->gameObject().addComponent<ui::Image>();
  lineUi->KillTypeImage->sprite = "HeadShotIcon";
  lineUi->KillTypeImage->raycastTarget = false;
  // Switched off itself, not just through its holder, since a copy is parented to the live panel.
  // Copy switches it on after putting it first.
  lineObject.setActive(false);
  panel->KillfeedPrefab = lineObject.ref();

  // Shared by the copied original and the individual pop-up, both of which start out inactive.
  auto buildPopUp = [&](GameObject& holder, const char* name) {
    Ref<ui::RectTransform> rect =
        ui::createRect(holder, name, {0.5f, 0.5f}, {0.0f, -150.0f}, {360.0f, 90.0f});
    GameObject& object = rect->gameObject();
    Ref<ks_LocalKillUI> popUp = object.addComponent<ks_LocalKillUI>();
    popUp->Alpha = object.addComponent<ui::CanvasGroup>();
    popUp->Alpha->blocksRaycasts = false;
    popUp->NameText = AddText(object, "Name", {0.5f, 1.0f}, {0.0f, -14.0f}, {360, 26}, 18);
    popUp->ValueText = AddText(object, "Value", {0.5f, 0.5f}, {0.0f, 0.0f}, {360, 24}, 16);
    popUp->ExtraText = AddText(object, "Extra", {0.5f, 0.0f}, {0.0f, 16.0f}, {360, 32}, 12);
    object.setActive(false);
    return popUp;
  };
  panel->LocalKillPrefab = buildPopUp(*originals, "LocalKillMultiple")->gameObject().ref();
  // The individual pop-up sits beside the panel, not in its stack.
  GameObject& beside = panel->LocalKillPanel && panel->LocalKillPanel->transform().parent()
                           ? panel->LocalKillPanel->transform().parent()->gameObject()
                           : host;
  // Were it a child of LocalKillPanel, StackRows would move it and MultiplePopUps would list it
  // while active.
  panel->LocalKillIndividual = buildPopUp(beside, "LocalKillIndividual");
  return panel;
}

}  // namespace zorn::game
