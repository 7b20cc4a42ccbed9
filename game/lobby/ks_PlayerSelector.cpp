/*
 * Offers the characters of a team as cards and passes the chosen one to the match manager for
 * spawning. OpenSelection clones the card template once per character, and each card asks StatsOf
 * for the values behind its bars. A chosen card calls DeleteAllBut to remove its rivals, flies to
 * the centre and then calls SelectPlayer, which stores the choice and spawns. SpawnSelected
 * repeats the spawn from the stored Info and SelectTeam, so it relies on an earlier choice.
 * BuildPlayerSelector assembles the same screen in code.
 */
#include "game/lobby/ks_PlayerSelector.h"

#include "game/config/AnimatorContent.h"
#include "game/config/ks_GameData.h"
#include "game/lobby/ks_PlayerSelectorUI.h"
#include "game/player/ks_FirstPersonController.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "platform/anim/animator.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/text.h"
#include "platform/ui/widgets.h"

namespace zorn::game {

using engine::GameObject;
using engine::Log;
using engine::Ref;

namespace {

// Copies the values out, so the result outlives the object it was read from. A missing component
// leaves its fields empty, and the card then leaves those bars alone.
CharacterStats ReadStats(const GameObject& root) {
  CharacterStats stats;
  if (Ref<ks_PlayerDamageManager> health =
          root.getComponentInChildren<ks_PlayerDamageManager>(true)) {
    stats.health = health->health;
    stats.RegenerationSpeed = health->RegenerationSpeed;
  }
  if (Ref<ks_FirstPersonController> movement =
          root.getComponentInChildren<ks_FirstPersonController>(true)) {
    stats.WalkSpeed = movement->WalkSpeed;
    stats.FootStepVolume = movement->FootStepVolume;
  }
  return stats;
}

}  // namespace

void ks_PlayerSelector::awake() {
  // A manager already assigned is kept. If none is found here, SelectPlayer and SpawnSelected look
  // again before they spawn.
  if (!GameManager) GameManager = ks_GameManager::Instance();
}

const std::vector<ks_PlayerSelectorInfo>& ks_PlayerSelector::PlayersFor(Team team) const {
  if (team == Team::Delta) return DeltaPlayers;
  if (team == Team::Recon) return ReconPlayers;
  // Every team other than Delta and Recon ends here, Team::None included.
  return FFAPlayers;
}

void ks_PlayerSelector::OpenSelection(Team team) {
  // Kept because the choice comes many frames later, when SelectPlayer and SpawnSelected need the
  // team.
  SelectTeam = team;
  // Opened again before a choice (a team change): the old team's cards go.
  DeleteAllBut({});
  // A card chosen earlier switched the row's layout and fitter off in order to fly. They must be
  // on again or the new cards would not be arranged.
  if (ListPanel) {
    if (auto group = ListPanel->getComponent<ui::HorizontalLayoutGroup>()) group->setEnabled(true);
    if (auto fitter = ListPanel->getComponent<ui::ContentSizeFitter>()) fitter->setEnabled(true);
  }
  // A missing template or panel is only logged: the screen still opens, without cards.
  if (!PlayerOptionUI || !ListPanel) {
    Log::error("Character selection on {} has no card template or list panel", name());
  } else {
    for (const ks_PlayerSelectorInfo& record : PlayersFor(team)) {
      Ref<GameObject> card =
          world().instantiate(PlayerOptionUI, engine::vec3::zero, engine::quat::identity,
                              ListPanel->gameObject().ref());
      if (!card) continue;
      // The template is kept inactive, so the copy has to be switched on.
      card->setActive(true);
      if (Ref<ks_PlayerSelectorUI> ui = card->getComponent<ks_PlayerSelectorUI>())
        ui->Set(record, this);
      // Cached even when it has no ks_PlayerSelectorUI, so that DeleteAllBut can still destroy it.
      // A failed clone is skipped, so a card's index can be lower than its record's index.
      cacheList.push_back(card);
    }
  }
  // Opening the screen answers the team change request, so the flag is cleared.
  m_isChangeOfTeam = false;
  if (ContentUI) ContentUI->setActive(true);
}

// Spawns again with the last choice, without cards. With no manager in the scene, only the screen
// is hidden.
void ks_PlayerSelector::SpawnSelected() {
  if (ContentUI) ContentUI->setActive(false);
  if (!GameManager) GameManager = ks_GameManager::Instance();
  if (GameManager) GameManager->SpawnSelectedPlayer(Info, SelectTeam);
}

void ks_PlayerSelector::SelectPlayer(const ks_PlayerSelectorInfo& info) {
  // Stored before spawning so that later calls to SpawnSelected can reuse it.
  Info = info;
  if (ContentUI) ContentUI->setActive(false);
  if (!GameManager) GameManager = ks_GameManager::Instance();
  if (GameManager)
    GameManager->SpawnSelectedPlayer(info, SelectTeam);
  else
    Log::error("Character chosen but the scene has no match manager to spawn it");
  // Set after the spawn call, so during the first spawn IsSelected() still answers false. It is
  // set even when no manager was found.
  isSelected = true;
}

// An empty `obj` matches no live card, so all of them are destroyed. A kept card leaves the list
// as well; from then on its own Flight is responsible for destroying it.
void ks_PlayerSelector::DeleteAllBut(Ref<GameObject> obj) {
  for (const Ref<GameObject>& card : cacheList)
    if (card && !(card == obj)) world().destroy(card);
  cacheList.clear();
}

Ref<ks_PlayerSelectorUI> ks_PlayerSelector::Card(std::size_t index) const {
  // The second test covers a card that was destroyed while its entry remained in the list.
  if (index >= cacheList.size() || !cacheList[index]) return {};
  return cacheList[index]->getComponent<ks_PlayerSelectorUI>();
}

void ks_PlayerSelector::UseGameDataCharacters() {
  const ks_GameData* data = ks_GameData::Instance();
  if (data == nullptr) return;
  // The template name serves both as the displayed name and as the prefab to spawn.
  const ks_PlayerSelectorInfo recon{data->Player1, "", data->Player1};
  const ks_PlayerSelectorInfo delta{data->Player2, "", data->Player2};
  // Each list is checked on its own, so an authored list survives next to a filled one. The
  // one-team list offers Player1 first, then Player2.
  if (DeltaPlayers.empty()) DeltaPlayers = {delta};
  if (ReconPlayers.empty()) ReconPlayers = {recon};
  if (FFAPlayers.empty()) FFAPlayers = {recon, delta};
}

std::optional<CharacterStats> ks_PlayerSelector::StatsOf(const std::string& prefab) {
  auto& cache = *stats_;
  // An empty result counts as found too, so an unknown template is looked up and warned about only
  // once.
  if (auto found = cache.find(prefab); found != cache.end()) return found->second;
  std::optional<CharacterStats> stats;
  engine::World& w = world();
  // A stored root can be read directly, which avoids building an instance.
  if (Ref<GameObject> root = w.templateRoot(prefab)) {
    stats = ReadStats(*root);
  } else if (w.hasTemplate(prefab)) {
    // Built under an inactive holder, so none of its parts ever wakes.
    Ref<GameObject> holder = w.createObject("CharacterProbe");
    holder->setActive(false);
    if (Ref<GameObject> probe =
            w.instantiate(prefab, engine::vec3::zero, engine::quat::identity, holder))
      stats = ReadStats(*probe);
    // The probe was created under the holder, so destroying the holder removes both. The values
    // were already copied into stats.
    w.destroy(holder);
  } else {
    Log::warning("Unknown character template '{}': its card keeps the authored bars", prefab);
  }
  cache[prefab] = stats;
  return stats;
}

// ---------------------------------------------------------------- built in code

namespace {

// Adds a caption and, at the same height, a Filled image whose fill amount the card sets later.
// Neither takes raycasts, so a touch on them still reaches the card's button.
Ref<ui::Image> AddBar(GameObject& card, const char* label, float y) {
  Ref<ui::RectTransform> caption =
      ui::createRect(card, std::string(label) + "Label", {0.0f, 0.0f}, {50.0f, y}, {80.0f, 20.0f});
  Ref<ui::Text> text = caption->gameObject().addComponent<ui::Text>();
  text->text = label;
  text->fontSize = 12;
  text->raycastTarget = false;
  Ref<ui::RectTransform> back =
      ui::createRect(card, std::string(label) + "Bar", {0.0f, 0.0f}, {150.0f, y}, {110.0f, 12.0f});
  Ref<ui::Image> bar = back->gameObject().addComponent<ui::Image>();
  bar->type = ui::Image::Type::Filled;
  bar->raycastTarget = false;
  return bar;
}

}  // namespace

// Builds the screen hidden; OpenSelection shows it. The order inside matters for the card
// template, which must be inactive before its components are added.
Ref<ks_PlayerSelector> BuildPlayerSelector(ui::Canvas& canvas) {
  GameObject& root = canvas.gameObject();
  Ref<ui::RectTransform> content = ui::createRect(root, "CharacterSelection");
  content->stretch();
  // The dimmed backdrop also keeps touches off the game behind it.
  content->gameObject().addComponent<ui::Image>()->setColor({0.0f, 0.0f, 0.0f, 0.6f});

  // The width starts at 0 and is left to the size fitter, since it depends on the number of cards.
  // Two cards need 10 + 220 + 24 + 220 + 10 = 484 units.
  Ref<ui::RectTransform> list =
      ui::createRect(content->gameObject(), "List", {0.5f, 0.5f}, {0.0f, -40.0f}, {0.0f, 340.0f});
  Ref<ui::HorizontalLayoutGroup> row = list->gameObject().addComponent<ui::HorizontalLayoutGroup>();
  row->spacing = 24.0f;
  row->padding = {10.0f, 10.0f, 10.0f, 10.0f};
  row->verticalAlignment = ui::HorizontalLayoutGroup::Vertical::Middle;
  list->gameObject().addComponent<ui::ContentSizeFitter>();
  // A mark without size; Flight reads only its position.
  Ref<ui::RectTransform> center =
      ui::createRect(content->gameObject(), "Center", {0.5f, 0.5f}, {0.0f, 0.0f}, {0.0f, 0.0f});

  // The template sits beside the list, not in it, so the row never arranges it.
  Ref<ui::RectTransform> card = ui::createRect(content->gameObject(), "CharacterCard", {0.5f, 0.5f},
                                               {0.0f, 0.0f}, {220.0f, 320.0f});
  GameObject& cardObject = card->gameObject();
  // Done before any component is added, so the template itself never wakes; only its activated
  // copies do.
  cardObject.setActive(false);
  cardObject.addComponent<ui::Image>()->sprite = "CharacterCard";
  // Must be on the same object as ks_PlayerSelectorUI, whose awake looks for the button there. The
  // same holds for the animator that Flight looks up.
  cardObject.addComponent<ui::Button>();
  cardObject.addComponent<anim::Animator>()->setController(WorldAnimatorController(kCardAnimator));
  Ref<ks_PlayerSelectorUI> option = cardObject.addComponent<ks_PlayerSelectorUI>();
  Ref<ui::RectTransform> preview =
      ui::createRect(cardObject, "Preview", {0.5f, 1.0f}, {0.0f, -80.0f}, {200.0f, 140.0f});
  option->PlayerPreview = preview->gameObject().addComponent<ui::Image>();
  option->PlayerPreview->raycastTarget = false;
  Ref<ui::RectTransform> nameRect =
      ui::createRect(cardObject, "Name", {0.5f, 0.0f}, {0.0f, 150.0f}, {200.0f, 24.0f});
  option->PlayerNameText = nameRect->gameObject().addComponent<ui::Text>();
  option->PlayerNameText->raycastTarget = false;
  option->HealthText = AddBar(cardObject, "HEALTH", 115.0f);
  option->SpeedText = AddBar(cardObject, "SPEED", 90.0f);
  option->RegenerationText = AddBar(cardObject, "REGENERATION", 65.0f);
  option->NoiseText = AddBar(cardObject, "NOISE", 40.0f);
  // Up and over, landing on the centre.
  option->VerticalCurve = Curve({{0.0f, 0.0f}, {0.5f, 0.35f}, {1.0f, 0.0f}});

  // The selector lives on the canvas object, so hiding the content does not switch the selector
  // off.
  Ref<ks_PlayerSelector> selector = root.addComponent<ks_PlayerSelector>();
  selector->ContentUI = content->gameObject().ref();
  selector->PlayerOptionUI = cardObject.ref();
  selector->ListPanel = list;
  selector->CenterReference = center;
  content->gameObject().setActive(false);
  return selector;
}

}  // namespace zorn::game
