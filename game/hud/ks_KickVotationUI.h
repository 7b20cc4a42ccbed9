#pragma once

// The kick vote's panel: who asks, about whom, the running counts, the
// local player's answer and the result, which hides itself 3 s later.
// Its kick control (RequestVotation) asks for a vote on the player of the
// scoreboard's row pop-up.
//
//   AddKickVotation(world, canvas);  // the vote object and this panel

#include <string>
#include <vector>

#include "game/match/ks_KickVotation.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text.h"
#include "platform/ui/widgets.h"

namespace zorn::game {

class ks_KickVotationUI : public engine::Component, public IKickVotationPanel {
 public:
  // [Units: s] the result stays this long.
  static constexpr float kHideDelay = 3.0f;

  engine::Ref<engine::GameObject> Window;
  engine::Ref<ui::Text> TitleText;
  engine::Ref<ui::Text> VotingText;
  engine::Ref<ui::Text> YesText;
  engine::Ref<ui::Text> NoText;
  engine::Ref<ui::Text> VoteConfirmation;
  engine::Ref<engine::GameObject> KeyInfoUI;
  std::string CacheTargetName;
  std::vector<int> LocaleTextIDs{54, 55, 110, 111, 56, 52, 53};
  std::vector<std::string> LocaleStrings;

  void start() override;
  void onEnable() override;

  void OpenVotatation(bool again, const std::string& by, const std::string& target) override;
  void OnSendLocalVote(bool yes) override;
  void OnReceiveVote(int yes, int no) override;
  void OnFinish(bool kicked) override;
  void Hide();
  // The row pop-up's kick control.
  void RequestVotation();

 private:
  void FetchTexts();
  std::string Text(std::size_t position) const;
};

// The vote object (scene view kKickVoteViewId) and its panel on the HUD canvas.
engine::Ref<ks_KickVotation> AddKickVotation(engine::World& world, ui::Canvas& canvas);

}  // namespace zorn::game
