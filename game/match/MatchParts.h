#pragma once

#include <optional>

// What the match manager asks of the scene pieces built beside it (character
// selector, room menu, round timer, HUD, in-room chat). Each piece implements
// its interface on its own component; the manager finds it in the scene by
// type and skips the step when the piece is absent.

#include <cstdint>
#include <string>

#include "game/config/Color.h"
#include "game/core/DamageCause.h"
#include "game/core/ks_NexoHelper.h"
#include "game/match/MatchTypes.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/engine/world.h"

namespace zorn::engine {
class Transform;
}

namespace zorn::game {

// A character the player can spawn as: Prefab names its player template.
struct ks_PlayerSelectorInfo {
  std::string Name;
  std::string Preview;
  std::string Prefab;
};

class ICharacterSelector {
 public:
  virtual ~ICharacterSelector() = default;
  virtual bool IsSelected() const = 0;
  virtual bool isChangeOfTeam() const = 0;
  // Shows the cards for the team; the choice ends in SpawnSelectedPlayer.
  virtual void OpenSelection(Team team) = 0;
  // Spawns again with the character already chosen.
  virtual void SpawnSelected() = 0;
};

// The room menu as the manager, the player copies and the character
// selector see it. The real one is ks_RoomMenu; stand-ins may keep the
// defaults of the last two.
class IRoomMenu {
 public:
  virtual ~IRoomMenu() = default;
  virtual bool isSpectatorMode() const = 0;
  virtual void SetWaitForSpectator(bool wait) = 0;
  // The local player has entered play in this round (the selector sets it
  // when it spawns the player).
  virtual bool isPlayingNow() const { return false; }
  virtual void SetPlaying(bool /*playing*/) {}
  // What the HUD's buttons ask of the room menu.
  // The room assigns teams by itself ("AutoTeam").
  virtual bool isAutoTeam() const { return false; }
  virtual void JoinTeam(Team /*team*/) {}
  virtual void OnSpectator(bool /*active*/) {}
  virtual void Suicide() {}
  // Keeps the class for the next spawn and closes the class panel.
  virtual void ChangeClass(PlayerClass /*playerClass*/) {}
  // The touch controls' menu buttons, the same as the menu's keys: the pause
  // menu, the scoreboard while held, the class panel during play.
  virtual void OnPause() {}
  // One more change of team would be accepted in this match scene.
  virtual bool CanChangeTeam() const { return true; }
  virtual void HoldScoreboard(bool /*held*/) {}
  virtual void ToggleClassPanel() {}
};

// How a match goes on after a round: a new round, or one match with results.
enum class RoundStyle { Rounds = 0, OneMacht = 1 };

// The round timer as the room settings drive it: the kill limit finishes the
// round, and the room's "GamePerRounds" sets the style.
class IRoundEnd {
 public:
  virtual ~IRoundEnd() = default;
  // Every call raises OnRoundEnd; only the first of a round finishes it.
  virtual void FinishRound() = 0;
  virtual void SetRoundStyle(RoundStyle style) = 0;
};

// The bot manager's kill table, for the kill limit and the winner of the
// one-team mode.
class IBotScores {
 public:
  virtual ~IBotScores() = default;
  // Bots are on and at least one bot record exists.
  virtual bool HasActiveBots() const = 0;
  // The bot with most kills; empty name and 0 without bots.
  virtual std::string TopBotName() const = 0;
  virtual int TopBotKills() const = 0;
  // Kills of the team's bots (a DM team counts its bots' kills too).
  virtual int TeamBotKills(Team /*team*/) const { return 0; }
  // Bots playing for the team: they count as its players while a match waits.
  virtual int TeamBotCount(Team /*team*/) const { return 0; }
  // A new round starts from scratch: the bots' counts back to 0, their fire
  // and their damage (switched off by the round's end) back on.
  virtual void StartNewRound() {}
};

// The local player's damage manager, as the room menu's suicide reaches it.
// Removes a player from the room. Only the master client's request counts,
// and the relay checks that again; the scoreboard's kick entry calls this
// and nothing else.
class IPlayerKicker {
 public:
  virtual ~IPlayerKicker() = default;
  virtual void KickPlayer(const net::Player& player) = 0;
};

class ILocalPlayerDamage {
 public:
  virtual ~ILocalPlayerDamage() = default;
  virtual void Suicide() = 0;
};

// What the room menu, the room settings and the idle watch ask of the HUD
// controller. Every call is optional on the HUD's side: a panel it lacks is
// skipped.
class IRoomHud {
 public:
  virtual ~IRoomHud() = default;
  // The pause menu (scoreboard, top and bottom menus).
  virtual bool isMenuActive() const = 0;
  virtual void ShowMenu(bool active) = 0;
  virtual bool isScoreboardActive() const = 0;
  virtual void ShowScoreboard(bool active) = 0;
  // Only the options page is open (the scoreboard key then does nothing).
  virtual bool isOnlyMenuActive() const = 0;
  // The "assigning a team" waiting panel.
  virtual void AutoTeam(bool waiting) = 0;
  // Marks the chosen class's button.
  virtual void OnChangeClass(int playerClass) = 0;
  // The player HUD canvas: shown while the local player is alive.
  virtual void SetPlayerHudVisible(bool visible) = 0;
  // The class-change panel shown during play; none when the HUD has none.
  virtual engine::Ref<engine::GameObject> ClassPanel() const = 0;
  // The scoreboard panels of the player HUD for the room's mode.
  virtual void SetScorePanels(bool twoTeams, bool oneTeam, bool killLimit) = 0;
  // The two team score texts.
  virtual void SetTeamScores(int team1, int team2) = 0;
  // The one-team score text (the leader label).
  virtual void SetOneTeamScoreText(const std::string& text) = 0;
  // The idle warning with the seconds left; hidden by HideAFK.
  virtual void SetAFKCount(float seconds) = 0;
  virtual void HideAFK() = 0;
};

// The room menu's view of the match end: true once the match is over (the
// results screen is up), so a respawn countdown neither fades nor spawns.
class IMatchFinish {
 public:
  virtual ~IMatchFinish() = default;
  virtual bool isFinish() const = 0;
};

class IRoundTimer {
 public:
  virtual ~IRoundTimer() = default;
  virtual bool isInitialized() const = 0;
  virtual void Init() = 0;
  virtual void GetTime(bool resetReference) = 0;
};

class IMatchHud {
 public:
  virtual ~IMatchHud() = default;
  virtual void SetWaitingPlayersText(const std::string& text, bool show) = 0;
  virtual void FinalFade(bool fadeIn, bool goToLobby, float delay) = 0;
  virtual void ShowCrosshair(bool show) = 0;
};

class IRoomChat {
 public:
  virtual ~IRoomChat() = default;
  virtual void Refresh() = 0;
  virtual void AddLocalLine(const std::string& line) = 0;
};

// The marker of a kill line that shows the headshot icon on every client;
// the notices' 20 and 30 show none.
inline constexpr int kKillFeedHeadshotMarker = 1;

// The kill feed: takes one kill line from the killer's client and shares it.
// gunId picks the weapon icon (6 marks a headshot); marker kHeadshotMarker
// shows the headshot icon.
class IKillFeed {
 public:
  virtual ~IKillFeed() = default;
  virtual void OnKillFeed(const std::string& killer, const std::string& victim,
                          const std::string& how, const std::string& team, int gunId,
                          int marker) = 0;
};

// The HUD's player panel as the local player's health sees it.
class IPlayerHealthHud {
 public:
  virtual ~IPlayerHealthHud() = default;
  // Seconds of spawn protection left: 2, 1, 0 after a spawn with 3 s.
  virtual void OnSpawnCount(int seconds) = 0;
  // Shown when the local player dies (killer and weapon id), hidden at respawn.
  virtual void OnKillCam(bool show, const std::string& killer, int gunId) = 0;
  // Health read-out: the text ("85<size=12>/100</size>"), the bar's fill in
  // 0..1 and the colour both take from the health gradient.
  virtual void SetHealth(const std::string& text, float fill, const Color& color) = 0;
};

// The kill camera on the kill-camera template: follows the killer, or the
// dead body's hips for deaths without one.
class IKillCam {
 public:
  virtual ~IKillCam() = default;
  // senderActor: actor number of the client that dealt the hit (0: unknown).
  virtual void SetTarget(std::int32_t senderActor, DamageCause cause, const std::string& killer,
                         engine::Transform* pelvis) = 0;
};

// The marker over a fallen team mate, on the pooled "deathicon" object.
class IClampIcon {
 public:
  virtual ~IClampIcon() = default;
  // Shows `icon` clamped to the screen for `seconds`, `size` pixels wide.
  virtual void SetTempIcon(const std::string& icon, float seconds, float size) = 0;
};

// The damage indicator on the local player: points at where a hit came from.
class IDamageIndicator {
 public:
  virtual ~IDamageIndicator() = default;
  virtual void AttackFrom(engine::Vector3 position) = 0;
};

// The crosshair's hit marker, shown on the shooter's client.
class IHitMarker {
 public:
  virtual ~IHitMarker() = default;
  virtual void OnHit() = 0;
};

// The bot manager's statistics: a bot killed the local player.
class IBotKills {
 public:
  virtual ~IBotKills() = default;
  virtual void SetBotKill(const std::string& botName) = 0;
  // The named bot's team; none when the bot is not known.
  virtual std::optional<Team> BotTeam(const std::string& /*botName*/) { return std::nullopt; }
};

}  // namespace zorn::game
