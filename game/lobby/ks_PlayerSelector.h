#pragma once

// The character selection of the match scene. When the local player must
// spawn and has no character yet (or is changing team), the match manager
// opens it: one card per character offered to the team, made from the card
// template under ListPanel. The chosen card flies to CenterReference and
// then the player spawns with that character; later spawns reuse it.
//
// Characters come from the authored lists; a scene built in code may fill
// empty lists from the game data with UseGameDataCharacters().

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/match/MatchParts.h"
#include "game/match/ks_GameManager.h"
#include "platform/engine/component.h"
#include "platform/engine/transient.h"
#include "platform/ui/rect_transform.h"

namespace zorn::ui {
class Canvas;
}

namespace zorn::game {

class ks_PlayerSelectorUI;

// What a character's player template says about it; a value is absent when
// the template lacks the component that carries it.
struct CharacterStats {
  // Damage manager.
  std::optional<float> health;
  std::optional<float> RegenerationSpeed;
  // Movement controller.
  std::optional<float> WalkSpeed;
  std::optional<float> FootStepVolume;
};

class ks_PlayerSelector : public engine::Component, public ICharacterSelector {
 public:
  std::vector<ks_PlayerSelectorInfo> DeltaPlayers;
  std::vector<ks_PlayerSelectorInfo> ReconPlayers;
  std::vector<ks_PlayerSelectorInfo> FFAPlayers;
  // The selection screen.
  engine::Ref<engine::GameObject> ContentUI;
  // The card template (an inactive object carrying a ks_PlayerSelectorUI).
  engine::Ref<engine::GameObject> PlayerOptionUI;
  // Parent of the cards, with a horizontal layout group and a size fitter.
  engine::Ref<ui::RectTransform> ListPanel;
  // Where the chosen card flies to.
  engine::Ref<ui::RectTransform> CenterReference;
  // Found in the scene at creation.
  engine::Ref<ks_GameManager> GameManager;
  Team SelectTeam = Team::None;
  ks_PlayerSelectorInfo Info;
  bool isSelected = false;
  // A team change is in progress (set by the HUD).
  bool m_isChangeOfTeam = false;
  std::vector<engine::Ref<engine::GameObject>> cacheList;

  // ---- ICharacterSelector ----
  bool IsSelected() const override { return isSelected; }
  bool isChangeOfTeam() const override { return m_isChangeOfTeam; }
  void OpenSelection(Team team) override;
  void SpawnSelected() override;

  void SetChangeOfTeam(bool changing) { m_isChangeOfTeam = changing; }
  // Records the choice, hides the screen and spawns with it.
  void SelectPlayer(const ks_PlayerSelectorInfo& info);
  // Destroys every card but `obj` and forgets them all.
  void DeleteAllBut(engine::Ref<engine::GameObject> obj);
  // The characters offered to a team: Delta's, Recon's, or the one-team list.
  const std::vector<ks_PlayerSelectorInfo>& PlayersFor(Team team) const;
  // The card at `index` of the open selection, or none.
  engine::Ref<ks_PlayerSelectorUI> Card(std::size_t index) const;
  // Fills the lists that are empty with the game data's two player templates
  // (Player2 for Delta, Player1 for Recon, both in one-team modes).
  void UseGameDataCharacters();
  // The values of a character's player template, read once per template from
  // its stored root or from an instance that never wakes. None for a name no
  // template has (with a warning).
  std::optional<CharacterStats> StatsOf(const std::string& prefab);

  void awake() override;

 private:
  engine::Transient<std::map<std::string, std::optional<CharacterStats>>> stats_;
};

// Builds a selection screen on `canvas`: the hidden screen, the card list,
// the centre mark and a card template, with the selector on the canvas object.
engine::Ref<ks_PlayerSelector> BuildPlayerSelector(ui::Canvas& canvas);

}  // namespace zorn::game
