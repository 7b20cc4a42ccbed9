#pragma once

// The match scoreboard: one row per player and bot under the panel of their
// team (or the single free-for-all panel), highest score on top, and the
// count of players without a team. The HUD controller owns the page it
// sits on and decides when the once-a-second refresh runs:
//
//   Ref<Scoreboard> board = BuildScoreboard(page);   // rows, panels, spectator line
//   board->StartRefresh(1.0f);                          // every 1 s after 1 s
//   board->StopRefresh();
//
// Any player's or the room's property change refreshes at once; a player
// leaving takes his row with him. Ties in score keep a fixed order: the row
// made later stands higher.

#include <string>
#include <vector>

#include "game/core/ks_NexoHelper.h"
#include "game/hud/HudParts.h"
#include "game/hud/ScoreboardParts.h"
#include "game/hud/ks_PlayerScoreboardUI.h"
#include "game/match/BotStatistics.h"
#include "platform/engine/subscription.h"
#include "platform/engine/transient.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace zorn::game {

class Scoreboard : public ks_NexoHelper, public IScoreboard, public BotScoreboardRows {
 public:
  // [Units: s] period of the running refresh.
  static constexpr float kRefreshRate = 1.0f;
  // [Units: canvas units] height of one row in its panel.
  float RowHeight = 30.0f;

  engine::Ref<ui::RectTransform> Team1Panel;
  engine::Ref<ui::RectTransform> Team2Panel;
  engine::Ref<ui::RectTransform> TeamFFAPanel;
  // The two-team and the free-for-all boards (the panels' holders).
  engine::Ref<engine::GameObject> TDMScoreboardsRoot;
  engine::Ref<engine::GameObject> FFAScoreboardRoot;
  // Inactive original of a row (ks_PlayerScoreboardUI), copied for each row.
  engine::Ref<engine::GameObject> PlayerScoreboardPrefab;
  engine::Ref<ui::Text> SpectatorsCountText;
  // Every live row, in creation order.
  std::vector<engine::Ref<ks_PlayerScoreboardUI>> cachePlayerScoreboard;
  // Working lists of the sort: all rows (one team), or Delta's and Recon's.
  std::vector<engine::Ref<ks_PlayerScoreboardUI>> cachePlayerScoreboardSorted;
  std::vector<engine::Ref<ks_PlayerScoreboardUI>> cachePlayerScoreboardSorted2;
  // Bot rows are made once, in the first pass that finds bots.
  bool botsScoreInstance = false;

  void UpdateScoreboard() override;
  bool ExistPlayerOnList(const net::Player& player) const;
  engine::Ref<ks_PlayerScoreboardUI> GetPlayerScoreboardUI(const net::Player& player) const;
  void UpdateBotScoreboard();
  engine::Ref<ks_PlayerScoreboardUI> GetBotScoreboardUI(const BotsStats& bot) const;
  void SortScoreboard();
  // Takes the row off the list; does not destroy it.
  void RemoveUIPlayer(const ks_PlayerScoreboardUI& row);
  // Destroys the bot's row now (the bot manager took the bot out).
  void RemoveUIBot(const std::string& name) override;
  void OnPlayerLeftRoom(const net::Player& player);
  void RemovePlayer(const net::Player& player) override { OnPlayerLeftRoom(player); }

  // Refresh every kRefreshRate seconds, the first after `delay`.
  void StartRefresh(float delay);
  void StopRefresh();
  bool isRefreshing() const;
  int SpectatorCount() const { return spectators_; }

  // Rows of a panel in display order (top first), live rows only.
  std::vector<engine::Ref<ks_PlayerScoreboardUI>> RowsOf(const ui::RectTransform& panel) const;

  void onEnable() override;
  void onDisable() override;
  // Stacks each panel's rows top-down in sibling order.
  void lateUpdate() override;

 private:
  engine::Ref<ks_PlayerScoreboardUI> MakeRow(ui::RectTransform* panel);
  ui::RectTransform* PanelFor(Team team);
  void OrderRows(std::vector<engine::Ref<ks_PlayerScoreboardUI>>& rows);

  int spectators_ = 0;
  engine::Transient<std::vector<engine::Subscription>> subscriptions_;
};

// The whole board under `parent`: both team panels, the free-for-all panel,
// the spectator line and the row original.
engine::Ref<Scoreboard> BuildScoreboard(engine::GameObject& parent);
// The scoreboard on `host` over panels built elsewhere (the HUD's scoreboard
// page); only the row original is made, under an inactive holder on `host`.
engine::Ref<Scoreboard> AttachScoreboard(engine::GameObject& host,
                                         engine::Ref<ui::RectTransform> team1,
                                         engine::Ref<ui::RectTransform> team2,
                                         engine::Ref<ui::RectTransform> ffa,
                                         engine::Ref<ui::Text> spectators);

}  // namespace zorn::game
