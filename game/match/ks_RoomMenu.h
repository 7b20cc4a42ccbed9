#pragma once

// The local player's side of the match menu: joining a team (by choice or
// automatically), the pause menu and the scoreboard keys, class change during
// play, suicide, leaving the room and spectator mode. It also holds the look
// settings the camera reads, the chosen class, the round-finished flag and,
// in the one-team mode, the current leader.
//
// Sits on the match object beside the manager; reaches the HUD through
// IRoomHud and the local player's damage through ILocalPlayerDamage.

#include <string>
#include <vector>

#include "game/core/ks_ManagedBehaviour.h"
#include "game/match/MatchParts.h"
#include "game/match/MatchTypes.h"
#include "platform/engine/input.h"
#include "platform/engine/scene_part.h"
#include "platform/engine/subscription.h"
#include "platform/engine/transient.h"

namespace zorn::net {
struct Player;
}

namespace zorn::game {

class ks_GameManager;

class ks_RoomMenu : public Managed<ks_RoomMenu>, public IRoomMenu {
 public:
  // Per-world statics, kept across scene loads.
  struct Statics {
    // The class the local player spawns with; read by the weapon manager
    // and the kit thrower at spawn.
    game::PlayerClass PlayerClass = game::PlayerClass::Assault;
  };
  static Statics& Static();
  static Statics& Static(engine::World& world);
  // The menu of the current world's scene, found and cached on first use.
  static engine::Ref<ks_RoomMenu> Instance();
  // Chosen on the HUD's class buttons: kept in the static and stored; the
  // player spawns with it next time.
  static void SetPlayerClass(game::PlayerClass playerClass);

  // Weapon id and icon size of the menu's kill-feed notices.
  static constexpr int kNoticeGunId = 777;
  static constexpr int kNoticeMarker = 30;
  // Seconds after creation before the automatic assignment in team modes.
  static constexpr float kAutoTeamDelay = 3.0f;
  // Suicides in one match scene that remove the player from the room.
  static constexpr int kMaxSuicides = 3;

  bool isPlaying = false;
  float m_sensitive = 2.0f;
  float SensitivityAim = 0.0f;
  // [Units: degrees]
  int WeaponCameraFog = 60;
  // One-team mode: the room's players by kills, highest first.
  std::vector<const net::Player*> FFAPlayerSort;
  std::string PlayerStar;
  bool isFinish = false;
  bool SpectatorMode = false;
  bool WaitForSpectator = false;
  bool AutoTeamSelection = false;
  engine::KeyCode ScoreboardKey = engine::KeyCode::N;
  engine::KeyCode PauseMenuKey = engine::KeyCode::Escape;
  engine::KeyCode ChangeClassKey = engine::KeyCode::M;
  bool RotateCamera = true;
  // [Units: degrees per second]
  float CameraRotationSpeed = 5.0f;
  engine::Ref<engine::GameObject> ButtonsClassPlay;
  engine::Ref<ks_GameManager> GM;
  bool CanSpawn = false;
  bool AlredyAuto = false;
  bool m_showbuttons = false;
  GameMode Mode = GameMode::TDM;
  bool imv = false;
  bool imh = false;
  // The spectator camera component (a child of this object); enabled with
  // spectator mode. None skips it.
  engine::Ref<engine::Component> SpectatorCamera;
  // Team joins after the first one in this match scene.
  int TeamChanges = 0;

  // Inverted look axes; the setters also store "zorn.settings.imv"/"imh".
  bool GetIMV() const { return imv; }
  void SetIMV(bool value);
  bool GetIMH() const { return imh; }
  void SetIMH(bool value);

  // Team 1 Delta, 2 Recon, 0 every player for himself; spawns the player.
  // A change of team past the game data's MaxChangeTeamTimes is refused.
  void JoinTeam(int id);
  void JoinTeam(Team team) override;
  // True while one more team change is allowed in this match scene.
  bool CanChangeTeam() const override;
  void AutoTeam();
  // The team the automatic assignment gives the local player: everyone in
  // the room still without a team is handed one in actor order, each to the
  // smaller team (a tie to Delta), after those who have one. Every client
  // works out the same split, however many ask at the same moment.
  Team BalancedTeam() const;
  // A new round: the round's flags cleared and the automatic assignment
  // runs again (after the same delay as at scene start, in team modes, so
  // that everyone's reset has arrived first).
  void StartNewRound();
  void ChangeClass();
  // The HUD's class buttons during play: keeps the class, closes the panel.
  void ChangeClass(game::PlayerClass playerClass) override;
  void Suicide() override;
  void LeftOfRoom();
  void OnSpectator(bool active) override;
  // The touch pause button and the pause key.
  void TogglePauseMenu();
  void OnPause() override { TogglePauseMenu(); }
  // The scoreboard key or button going down (held) and up; nothing while
  // only the options page is open or once the round has finished.
  void HoldScoreboard(bool held) override;
  // The class key or button during play: opens or closes the class panel.
  void ToggleClassPanel() override;

  int GetPlayerInDeltaCount() const;
  int GetPlayerInReconCount() const;
  std::vector<const net::Player*> GetPlayerList() const;
  // The leader of FFAPlayerSort, or the local player when it is empty.
  const net::Player* GetPlayerStar() const;
  // Player2's kills minus player1's when both have "Kills", else 0.
  static int GetSortPlayerByKills(const net::Player& player1, const net::Player& player2);
  // Re-sorts FFAPlayerSort (most kills first, ties by actor number) and
  // updates PlayerStar.
  void SortPlayers();

  // IRoomMenu
  bool isSpectatorMode() const override { return SpectatorMode; }
  void SetWaitForSpectator(bool wait) override { WaitForSpectator = wait; }
  bool isPlayingNow() const override { return isPlaying; }
  bool isAutoTeam() const override { return AutoTeamSelection; }
  void SetPlaying(bool playing) override { isPlaying = playing; }

  void OnUpdate() override;
  void OnLeftRoom();
  void OnLocalPlayerSpawn();
  void OnLocalPlayerDeath();

  void awake() override;
  void start() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // The HUD controller, or none.
  IRoomHud* Hud() const;

 private:
  void Notice(const std::string& text, const std::string& team);
  void FindHud();
  // CanSpawn now in the one-team mode, after kAutoTeamDelay in team modes.
  void AllowAutoTeam();

  bool subscribed_ = false;
  // When the automatic assignment may happen in team modes [Units: s of game time].
  float canSpawnAt_ = -1.0f;
  engine::ScenePart<IRoomHud> hud_;
};

}  // namespace zorn::game
