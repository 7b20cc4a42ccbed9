/*
 * Fills and shows the kick-vote panel, and builds it together with the networked vote object. A
 * vote passes through OpenVotatation, then OnSendLocalVote and OnReceiveVote as answers come in,
 * then OnFinish, which schedules Hide. The texts come from LocaleStrings by position, so the order
 * of LocaleTextIDs is part of the logic. RequestVotation goes the other way, from the HUD's row
 * pop-up to the vote object.
 */
#include "game/hud/ks_KickVotationUI.h"

#include "game/config/TextFormat.h"
#include "game/config/ks_Localization.h"
#include "game/hud/ks_UIReferences.h"
#include "platform/engine/world.h"
#include "platform/net/network_view_component.h"
#include "platform/ui/ui.h"

namespace zorn::game {

namespace {

constexpr const char* kHide = "Hide";

// Places one line of text, centred horizontally, at y from the panel's top edge. It takes no
// pointer hits, so it cannot block controls beneath it.
engine::Ref<ui::Text> PanelText(engine::GameObject& parent, std::string name, float y) {
  engine::Ref<ui::RectTransform> rect =
      ui::createRect(parent, std::move(name), {0.5f, 1.0f}, {0.0f, y}, {300.0f, 22.0f});
  engine::Ref<ui::Text> text = rect->gameObject().addComponent<ui::Text>();
  text->fontSize = 14;
  text->raycastTarget = false;
  return text;
}

}  // namespace

void ks_KickVotationUI::start() {
  if (Window) Window->setActive(false);
}

void ks_KickVotationUI::onEnable() {
  FetchTexts();
}

// Positions used: 0 title, 1 question, 2 yes, 3 no, 4 confirmation, 5 kicked, 6 not kicked.
// Without a localization the list keeps its length but holds empty strings.
void ks_KickVotationUI::FetchTexts() {
  const ks_Localization* texts = ks_Localization::Instance();
  LocaleStrings.clear();
  for (int id : LocaleTextIDs) LocaleStrings.push_back(texts ? texts->GetText(id) : std::string());
}

std::string ks_KickVotationUI::Text(std::size_t position) const {
  return position < LocaleStrings.size() ? LocaleStrings[position] : std::string();
}

void ks_KickVotationUI::OpenVotatation(bool again, const std::string& by,
                                       const std::string& target) {
  // A hide may still be pending from the last result: a vote opened 1 s after it would otherwise
  // vanish 2 s later.
  cancelInvoke(kHide);
  FetchTexts();  // the language may have changed since the last vote
  // Kept for OnFinish, which is told only the outcome and not the name.
  CacheTargetName = target;
  if (TitleText) TitleText->text = FormatText(Text(0), by);
  if (VotingText) VotingText->text = FormatText(Text(1), target);
  if (YesText) YesText->text = "0";
  if (NoText) NoText->text = "0";
  if (VoteConfirmation) VoteConfirmation->text.clear();
  if (KeyInfoUI) KeyInfoUI->setActive(!again);
  if (Window) Window->setActive(true);
}

// The coloured yes or no word is built first and then inserted into the confirmation sentence. The
// key hint goes away because the answer has been given.
void ks_KickVotationUI::OnSendLocalVote(bool yes) {
  if (KeyInfoUI) KeyInfoUI->setActive(false);
  const std::string word =
      yes ? "<color=green>" + Text(2) + "</color>" : "<color=red>" + Text(3) + "</color>";
  if (VoteConfirmation) VoteConfirmation->text = FormatText(Text(4), word);
}

// Both numbers are running totals that replace the shown ones, not increments.
void ks_KickVotationUI::OnReceiveVote(int yes, int no) {
  if (YesText) YesText->text = std::to_string(yes);
  if (NoText) NoText->text = std::to_string(no);
}

void ks_KickVotationUI::OnFinish(bool kicked) {
  if (VotingText) VotingText->text = FormatText(Text(kicked ? 5 : 6), CacheTargetName);
  if (KeyInfoUI) KeyInfoUI->setActive(false);
  invoke(kHide, kHideDelay, [this] { Hide(); });
}

void ks_KickVotationUI::Hide() {
  if (Window) Window->setActive(false);
}

void ks_KickVotationUI::RequestVotation() {
  engine::Ref<ks_UIReferences> hud = ks_UIReferences::Instance();
  if (!hud) return;
  // The pop-up's player is read before the pop-up is closed with player 0. It closes even when the
  // world has no vote object.
  if (engine::Ref<ks_KickVotation> vote = world().findObjectOfType<ks_KickVotation>())
    vote->RequestKick(hud->PlayerPopUp);
  hud->OpenScoreboardPopUp(false, 0);
}

engine::Ref<ks_KickVotation> AddKickVotation(engine::World& world, ui::Canvas& canvas) {
  engine::Ref<engine::GameObject> object = world.createObject("KickVotation");
  object->addComponent<net::NetworkViewComponent>()->sceneViewId = kKickVoteViewId;
  engine::Ref<ks_KickVotation> vote = object->addComponent<ks_KickVotation>();

  engine::Ref<ui::RectTransform> window = ui::createRect(
      canvas.gameObject(), "KickVotation", {0.0f, 0.5f}, {170.0f, 0.0f}, {320.0f, 170.0f});
  window->gameObject().addComponent<ui::Image>()->setColor(ui::Color{0.0f, 0.0f, 0.0f, 0.6f});
  engine::GameObject& panelObject = window->gameObject();
  engine::Ref<ks_KickVotationUI> panel = panelObject.addComponent<ks_KickVotationUI>();
  // The window is the very object that carries this component, so hiding it switches the panel's
  // own object off too.
  panel->Window = panelObject.ref();
  // Rows are 26 units apart and 22 high, which leaves a gap of 4; a new row should continue the
  // step after -146.
  panel->TitleText = PanelText(panelObject, "Title", -16.0f);
  panel->VotingText = PanelText(panelObject, "Question", -42.0f);
  panel->YesText = PanelText(panelObject, "Yes", -68.0f);
  panel->NoText = PanelText(panelObject, "No", -94.0f);
  panel->VoteConfirmation = PanelText(panelObject, "Confirmation", -120.0f);
  engine::Ref<ui::Text> keys = PanelText(panelObject, "Keys", -146.0f);
  keys->text = "F1 / F2";
  panel->KeyInfoUI = keys->gameObject().ref();
  return vote;
}

}  // namespace zorn::game
