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
#include "game/hud/HudParts.h"
#include "game/hud/ScoreboardParts.h"
#include "game/hud/ks_PlayerUIBank.h"
#include "game/match/MatchParts.h"
#include "game/match/MatchTypes.h"
#include "game/match/RoundParts.h"
#include "game/player/VoiceControls.h"
#include "game/weapons/WeaponParts.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene_part.h"
#include "platform/engine/transient.h"
#include "platform/net/value.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"

namespace zorn::net {
struct Player;
}

namespace zorn::game {

class ks_GameManager;
class PersistedSettings;

class ks_UIReferences : public ks_NexoHelper,
                        public IMatchHud,
                        public IPlayerHealthHud,
                        public IWeaponHud,
                        public IRoomHud,
                        public IRoundHud,
                        public IScoreboardPopUp,
                        public IPickUpPrompt,
                        public RecorderIconSource {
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
  // Shown while this client's voice records; hidden by the player's voice hooks.
  Object RecorderIcon;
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
  // Settings page controls; each change is stored at once.
  engine::Ref<ui::Dropdown> QualityDropdown;
  engine::Ref<ui::Dropdown> AnisoDropdown;
  engine::Ref<ui::Slider> VolumeSlider;
  engine::Ref<ui::Slider> SensitivitySlider;
  engine::Ref<ui::Slider> SensitivityAimSlider;
  engine::Ref<ui::Slider> FovSlider;
  engine::Ref<ui::Toggle> IMVToggle;
  engine::Ref<ui::Toggle> IMHToggle;
  engine::Ref<ui::Toggle> FrameRateToggle;
  engine::Ref<ui::Toggle> MotionBlurToogle;
  engine::Ref<ui::Toggle> MuteVoiceToggle;
  engine::Ref<ui::Toggle> PushToTalkToggle;
  // The image-effect switches: chromatic aberration, ambient occlusion,
  // antialiasing, bloom.
  std::vector<engine::Ref<ui::Toggle>> EffectToggles;
  engine::Ref<ui::CanvasGroup> FinalFadeAlpha;
  // The kill-camera panel; its IKillCamPanel (if any) fills it.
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
  engine::ScenePart<IWeaponPickUp> CacheGunPickUp;
  // The player whose scoreboard pop-up is open (actor number, 0 none).
  std::int32_t PlayerPopUp = 0;
  std::vector<int> LocaleTextIDs{126, 22, 38, 32, 33, 34, 127, 13, 12, 31};
  std::vector<std::string> LocaleStrings;
  bool useMotionBlur = false;

  // The scene's controller, found on first use and cached per world.
  static engine::Ref<ks_UIReferences> Instance();

  // ---- read-only state for the room menu ----
  bool isMenuActive() const override { return State != RoomMenuState::Hidde; }
  bool isOnlyMenuActive() const override { return State == RoomMenuState::Options; }
  bool isScoreboardActive() const override { return State == RoomMenuState::Scoreboard; }
  // The player HUD holder among the children, or none.
  ks_PlayerUIBank* PlayerUI();

  // ---- menu pages ----
  void ShowMenu(bool active) override;
  void Resume();
  void ActiveOptions();
  void ActiveScoreboard();
  void ShowScoreboard(bool active) override;
  void OpenScoreboardPopUp(bool active, std::int32_t player) override;
  // ---- teams and classes ----
  void JoinTeam(int id);
  void ActiveChangeTeam();
  void AutoTeam(bool v) override;
  void SpectatorMode(bool active);
  void ChangeClass(int m_class);
  void OnChangeClass(int Class) override;
  // ---- death, respawn, round ----
  void OnKillCam(bool active, const std::string& killer, int gunID) override;
  void OnSpawnCount(int count) override;
  void SetHealth(const std::string& text, float fill, const Color& color) override;
  void FinalFade(bool fadein, bool goToLobby, float delay) override;
  void SetAFKCount(float seconds) override;
  void HideAFK() override;
  void SetCountDown(int count) override;
  void SetFinalText(RoundStyle style, const std::string& winner) override;
  void ResetRound() override;
  // ---- the player panel for the room menu and the round timer ----
  void SetRoundTime(const std::string& text) override;
  void SetPlayerHudVisible(bool visible) override;
  engine::Ref<engine::GameObject> ClassPanel() const override { return ButtonsClassPlay; }
  void SetScorePanels(bool twoTeams, bool oneTeam, bool killLimit) override;
  void SetTeamScores(int team1, int team2) override;
  void SetOneTeamScoreText(const std::string& text) override;
  void SetWaitingPlayersText(const std::string& text, bool show) override;
  void ShowCrosshair(bool show) override;
  // ---- notices and pick-ups ----
  void SetPickUp(bool show, int id, engine::Ref<engine::Component> gun, bool equiped) override;
  void OnPickUpClicked();
  void AddLeftNotifier(const std::string& text) override;
  void FireTypeText(const std::string& text) override;
  // ---- leaving and the rest ----
  void LeftRoom(bool quit);
  void CancelLeave();
  void Suicide();
  void SetChat(ui::InputField& field);

  // ---- settings page ----
  // The quality levels the drop-down offers, lowest first.
  static const std::vector<std::string>& QualityLevelNames();
  // Puts the stored settings into the controls.
  void LoadSettings();
  void OnChangeQuality(int id);
  void OnChangeAniso(int id);
  void OnVolumeChannge(float v);
  void OnSensitivityChannge(float v);
  void OnAimSensitivityChannge(float v);
  void OnGunFovChannge(float v);
  void OnChangeIMV(bool v);
  void OnChangeIMH(bool v);
  void SetFrameActive(bool act);
  void SetMotionBlur(bool v);
  void SetMuteVoiceChat(bool b);
  void SetPushToTalk(bool b);
  void OnCrhAb(bool v);
  void SSAO(bool v);
  void OnAntialiasing(bool v);
  void OnBloom(bool v);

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
  engine::Ref<engine::GameObject> RecorderIconObject() const override { return RecorderIcon; }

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
  IRoomMenu* RoomMenu() const;
  const std::string& Locale(std::size_t index) const;
  void HandAmmoTexts();
  void AttachDamageIndicator();
  void AddLine(const std::string& text);
  void RaiseEffectChange();
  // Stores one setting of the panel at once; nothing outside a client world.
  template <typename T, typename V>
  void Store(T PersistedSettings::*field, V value);

  engine::Transient<engine::RoutineHandle> fade_;
  engine::Transient<engine::RoutineHandle> countdown_;
  engine::Transient<engine::Ref<ks_PlayerUIBank>> _PlayerBank;
  bool registered_ = false;
  bool subscribed_ = false;
  bool leavingToLobby_ = false;
};

}  // namespace zorn::game
