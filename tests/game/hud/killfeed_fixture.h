#pragma once

// Client worlds of one room (the match fixture) with the kill feed on the
// match object and a HUD canvas holding the kill feed panel and the
// scoreboard.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/hud/KillFeedPanel.h"
#include "game/hud/Scoreboard.h"
#include "game/hud/ks_KillFeed.h"
#include "game/match/PlayerProperties.h"
#include "platform/engine/log.h"
#include "platform/ui/ui.h"
#include "tests/game/match/match_fixture.h"

namespace zorn::game::testing {

struct HudPeer {
  Peer* peer = nullptr;
  Ref<ks_KillFeed> feed;
  Ref<KillFeedPanel> panel;
  Ref<Scoreboard> board;

  // The feed lines on screen, top first, as "killer|how|killed".
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const Ref<ks_KillFeedUI>& line : panel->Lines())
      lines.push_back(line->KillerText->text + "|" + line->WeaponText->text + "|" +
                      line->KilledText->text);
    return lines;
  }
  // Row names of a panel, top first.
  std::vector<std::string> Rows(const Ref<ui::RectTransform>& panelRect) const {
    std::vector<std::string> names;
    for (const Ref<ks_PlayerScoreboardUI>& row : board->RowsOf(*panelRect))
      names.push_back(row->name());
    return names;
  }
};

class FeedFixture : public MatchFixture {
 protected:
  HudPeer& Join(const std::string& nickname, net::Hashtable room = {{"GameMode", "TDM"}}) {
    Peer& peer = join(nickname, std::move(room));
    World::Scope scope(*peer.world);
    auto& hud = huds_.emplace_back(std::make_unique<HudPeer>());
    hud->peer = &peer;
    Ref<ui::Canvas> canvas = ui::createCanvas(*peer.world, "Hud");
    hud->panel = BuildKillFeedPanel(canvas->gameObject());
    hud->board = BuildScoreboard(canvas->gameObject());
    hud->feed = peer.manager->gameObject().addComponent<ks_KillFeed>();
    run(0.2);
    return *hud;
  }

  // Runs `call` with the peer's world current, as engine callbacks do.
  template <class F>
  void In(HudPeer& hud, F&& call) {
    World::Scope scope(*hud.peer->world);
    call();
  }

  void SetTeam(HudPeer& hud, Team team) {
    hud.peer->client().setLocalPlayerProperties(
        {{"Team", team == Team::None ? net::Value() : net::Value(std::string(TeamName(team)))}});
  }
  void SetScore(HudPeer& hud, int score) {
    hud.peer->client().setLocalPlayerProperties({{"Score", score}});
  }

  std::vector<std::unique_ptr<HudPeer>> huds_;
};

}  // namespace zorn::game::testing
