#pragma once

// One scoreboard row: a player's (or a bot's) name, kills, deaths and score.
// The row object's name is its key: nickname followed by actor number for a
// player ("Ann3"), the bot's name for a bot. A player row that finds its
// player gone or on another team removes itself; the next pass makes a new
// row under the right panel.

#include <cstdint>
#include <optional>

#include "game/core/ks_NexoHelper.h"
#include "game/hud/ScoreboardParts.h"
#include "game/match/BotStatistics.h"
#include "platform/engine/component.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace zorn::game {

class Scoreboard;

class ks_PlayerScoreboardUI : public ks_NexoHelper {
 public:
  // Opacity of the local player's own row background.
  static constexpr float kOwnRowAlpha = 0.35f;

  engine::Ref<ui::Text> NameText;
  engine::Ref<ui::Text> KillsText;
  engine::Ref<ui::Text> DeathsText;
  engine::Ref<ui::Text> ScoreText;
  engine::Ref<engine::GameObject> KickButton;
  engine::Ref<engine::GameObject> LevelIcon;
  // The row's player by actor number (0 for a bot row): a player record
  // pointer would dangle once the player leaves.
  std::int32_t cachePlayer = 0;
  engine::Ref<Scoreboard> UIReference;
  engine::Ref<ui::Image> BackgroundImage;
  Team InitTeam = Team::None;
  std::optional<BotsStats> Bot;

  // A player row (`bot` none) or a bot row (`player` none).
  void Init(const net::Player* player, engine::Ref<Scoreboard> uir, const BotsStats* bot);
  void InitBot();
  void Refresh();
  // The row's kick control: only the master client, only another human's row.
  void Kick();
  // The row was tapped: another human's row opens the HUD's pop-up.
  void OnClick();
  void Destroy();
  int GetScore() const;
  Team GetTeam() const { return InitTeam; }
  bool isBot() const { return Bot.has_value(); }
  // The row's player while still in the room, else none.
  const net::Player* Player() const;

  // Wires the row's own button to OnClick and the kick control's to Kick.
  void awake() override;

  // "Ann3": the key of a player's row.
  static std::string RowName(const net::Player& player);

 private:
  void WriteTexts(const net::Player& player);
  bool isLocalRow() const;
};

}  // namespace zorn::game
