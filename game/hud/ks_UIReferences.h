#pragma once

// The controller of the match scene's interface: switches the canvas pieces
// by the local player's phase (team choice, class choice, playing, dead,
// spectating, menu pages, round end, leaving), shows the short-lived notices,
// runs the full-screen fade and the respawn countdown, and watches the ping
// against the room's limit. The room menu decides; this only shows.
//
// One per match scene, reached through Instance(). BuildHud (HudLayout.h)
// makes the canvas and fills the references; a missing piece is skipped.

#include <string>
#include <vector>

#include "game/config/Color.h"
#include "game/core/ks_NexoHelper.h"
#include "game/hud/ks_HudParts.h"
#include "game/hud/ks_PlayerUIBank.h"
#include "game/match/MatchTypes.h"
#include "game/match/ks_MatchParts.h"
#include "game/weapons/ks_WeaponParts.h"
#include "platform/engine/routine.h"
#include "platform/engine/transient.h"
#include "platform/net/value.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace zorn::net {
struct Player;
}

namespace zorn::game {

class ks_GameManager;

class ks_UIReferences : public ks_NexoHelper,
                        public ks_IMatchHud,
                        public ks_IPlayerHealthHud,
                        public ks_IWeaponHud {
 public:
  enum class RoomMenuState { Scoreboard = 0, Options = 1, Full = 2, Hidde = 3, Init = 4 };

  // [Units: s] a left-side notifier line stays up.
  static constexpr float kLeftNotifierTime = 7.0f;
  // [Units: s] between ping checks, and from a bad check to the kick.
  static constexpr float kPingCheckRate = 5.0f;
  static constexpr float kPingKickDelay = 11.0f;
  // [Units: s] between scoreboard refreshes while a page shows it.
  static constexpr float kScoreboardRate = 1.0f;

  using Object = engine::Ref<engine::GameObject>;
  using TextRef = engine::Ref<ui::Text>;

  RoomMenuState State = RoomMenuState::Init;
  engine::Ref<ui::RectTransform> Team1Panel;
  engine::Ref<ui::RectTransform> Team2Panel;
  engine::Ref<ui::RectTransform> TeamFFAPanel;
  std::string PlayerScoreboardPrefab;
  std::vector<engine::Ref<ui::Graphic>> Team1UI;
  std::vector<engine::Ref<ui::Graphic>> Team2UI;
  TextRef SpawnProtectionText;
  Object TDMScoreboardsRoot;
  Object FFAScoreboardRoot;
  Object ScoreboardUI;
  Object JoinBusttons;
  Object OptionsUI;
  Object FinalUI;
  std::string LocalKillPrefab;
  std::string KillfeedPrefab;
  engine::Ref<ui::RectTransform> LocalKillPanel;
  engine::Ref<ui::RectTransform> KillfeedPanel;
  engine::Ref<ui::RectTransform> LeftNotifierPanel;
  // Template of one line; it carries a ks_UILeftNotifier.
  std::string LeftNotifierPrefab;
  engine::Ref<ui::RectTransform> ScoreBoardPopUp;
  Object FFAJoinButton;
  Object BottonMenu;
  Object TopMenu;
  Object ClassButtonUI;
  Object SuicideButton;
  Object AutoTeamUI;
  Object SpectatorUI;
  Object SpectatorButton;
  Object BlackScreen;
  Object PingUI;
  Object FrameRateUI;
  Object LeaveComfirmUI;
  Object ButtonsClassPlay;
  Object JumpLadder;
  Object ChangeTeamButton;
  engine::Ref<ui::InputField> ChatInputField;
  // By PlayerClass value.
  std::vector<engine::Ref<ui::Button>> ClassButtons;
  std::vector<Object> TDMJoinButton;
  TextRef ChatText;
  TextRef FinalUIText;
  TextRef FinalCountText;
  TextRef FinalWinnerText;
  TextRef RoomNameText;
  TextRef GameModeText;
  TextRef MaxPlayerText;
  TextRef MaxKillsText;
  TextRef WaitingPlayersText;
  TextRef RespawnCountText;
  TextRef AFKText;
  TextRef Team1NameText;
  TextRef Team2NameText;
  TextRef SpectatorsCountText;
  // Mute and push-to-talk of the settings page.
  Object MuteVoiceToggle;
  Object PushToTalkToggle;
  engine::Ref<ui::CanvasGroup> FinalFadeAlpha;
  // The kill-camera panel; its ks_IKillCamPanel (if any) fills it.
  Object KillCamUI;
  bool ChrAberration = true;
  bool Antialiasing = true;
  bool Bloom = true;
  bool ssao = true;
  bool inTeam = false;
  // [Units: ms]
  int MaxRoomPing = 2000;
  bool startKickingByPing = false;
  int ChangeTeamTimes = 0;
  bool botsScoreInstance = false;
  engine::Ref<engine::Component> CacheGunPickUp;
  // The player whose scoreboard pop-up is open (actor number, 0 none).
  std::int32_t PlayerPopUp = 0;
  std::vector<int> LocaleTextIDs{126, 22, 38, 32, 33, 34, 127, 13, 12, 31};
  std::vector<std::string> LocaleStrings;
  bool useMotionBlur = false;

  // The scene's controller, found on first use and cached per world.
  static engine::Ref<ks_UIReferences> Instance();

  // ---- read-only state for the room menu ----
  bool isMenuActive() const { return State != RoomMenuState::Hidde; }
  bool isOnlyMenuActive() const { return State == RoomMenuState::Options; }
  bool isScoreboardActive() const { return State == RoomMenuState::Scoreboard; }
  // The player HUD holder among the children, or none.
  ks_PlayerUIBank* PlayerUI();

  // ---- menu pages ----
  void ShowMenu(bool active);
  void Resume();
  void ActiveOptions();
  void ActiveScoreboard();
  void ShowScoreboard(bool active);
  void OpenScoreboardPopUp(bool active, std::int32_t player);
  // ---- teams and classes ----
  void JoinTeam(int id);
  void ActiveChangeTeam();
  void AutoTeam(bool v);
  void SpectatorMode(bool active);
  void ChangeClass(int m_class);
  void OnChangeClass(int Class);
  // ---- death, respawn, round ----
  void OnKillCam(bool active, const std::string& killer, int gunID) override;
  void OnSpawnCount(int count) override;
  void SetHealth(const std::string& text, float fill, const Color& color) override;
  void FinalFade(bool fadein, bool goToLobby, float delay) override;
  void SetAFKCount(float seconds);
  void SetCountDown(int count);
  void SetFinalText(RoundStyle style, const std::string& winner);
  void ResetRound();
  void SetWaitingPlayersText(const std::string& text, bool show) override;
  void ShowCrosshair(bool show) override;
  // ---- notices and pick-ups ----
  void SetPickUp(bool show, int id, engine::Ref<engine::Component> gun, bool equiped);
  void OnPickUpClicked();
  void AddLeftNotifier(const std::string& text) override;
  void FireTypeText(const std::string& text) override;
  // ---- leaving and the rest ----
  void LeftRoom(bool quit);
  void CancelLeave();
  void Suicide();
  void SetChat(ui::InputField& field);

  // "1 VS 7" for 8 players in a one-team mode, "4 VS 4" (and "3 VS 3" for 7)
  // with two teams.
  static std::string MaxPlayersText(bool oneTeam, int maxPlayers);
  // Reads the room's name, mode, size and ping limit.
  void GetRoomInfo();
  void SetUpUI();
  void CheckPing();
  void StartPingKick();

  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  void OnPlayerSpawn();
  void OnPicUpMedKit(int amount);
  void OnLocalPlayerDeath();
  void OnRoundFinish();
  void OnLeftRoom();
  void OnPlayerLeftRoom(const net::Player& player);
  void OnPlayerPropertiesChanged(const net::Player& player, const net::Hashtable& changed);
  void OnRoomPropertiesChanged(const net::Hashtable& changed);

  engine::Routine RespawnCountDown();
  engine::Routine FadeRoutine(bool fadein, bool goToLobby, float delay);
  void StartScoreboardRefresh(float delay);
  void StopScoreboardRefresh();
  void RefreshScoreboard();
  bool CanChangeTeam();
  bool isMatchFinished() const;
  ks_IRoomMenuActions* RoomMenu() const;
  const std::string& Locale(std::size_t index) const;
  void HandAmmoTexts();
  void AddLine(const std::string& text);

  engine::Transient<engine::RoutineHandle> fade_;
  engine::Transient<engine::RoutineHandle> countdown_;
  engine::Transient<engine::Ref<ks_PlayerUIBank>> _PlayerBank;
  bool registered_ = false;
  bool subscribed_ = false;
  bool leavingToLobby_ = false;
};

}  // namespace zorn::game
