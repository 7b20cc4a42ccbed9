/*
 * Runs the match HUD by switching its objects on and off and filling in its texts. onEnable loads
 * the localized strings, lays out the panels and subscribes to game and room events; from then on
 * those events, button handlers and calls from other match code change what is shown. The
 * scoreboard refresh and the ping check are repeating timers, while the screen fade and the
 * respawn countdown are coroutines whose handles are kept so a new one replaces the old. Decisions
 * about teams, classes and spectating go to the room menu interface, which is looked up at each
 * use and may be absent.
 */
#include "game/hud/ks_UIReferences.h"

#include "game/hud/ks_DamageIndicator.h"
#include "game/player/BloodOverlay.h"

#include <fmt/format.h>

#include <cmath>

#include "game/config/PropertiesKeys.h"
#include "game/config/TextFormat.h"
#include "game/config/ks_GameData.h"
#include "game/config/ks_Localization.h"
#include "game/core/SceneInstance.h"
#include "game/core/ks_EventHandler.h"
#include "game/hud/ks_UILeftNotifier.h"
#include "game/lobby/ks_PlayerSelector.h"
#include "game/lobby/ks_WeaponsUI.h"
#include "game/match/PlayerProperties.h"
#include "game/match/ks_GameManager.h"
#include "game/match/ks_NexoCallbacks.h"
#include "game/match/ks_NexoGame.h"
#include "game/match/ks_RoomMenu.h"
#include "platform/engine/input.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"

namespace zorn::game {

using engine::Ref;

namespace {

// HUD references are optional: a layout that lacks a piece skips the step, and callers need no
// test of their own.
void Show(const ks_UIReferences::Object& object, bool show) {
  if (object) object->setActive(show);
}

template <class T>
void ShowOwner(const Ref<T>& component, bool show) {
  if (component) component->gameObject().setActive(show);
}

void SetText(const ks_UIReferences::TextRef& text, std::string value) {
  if (text) text->text = std::move(value);
}

// These names identify the timers: cancelInvoke has to be given the same one that started the
// call.
constexpr const char* kScoreboardRefresh = "UpdateScoreboard";
constexpr const char* kPingCheck = "CheckPing";
constexpr const char* kPingKick = "StartPingKick";

}  // namespace

Ref<ks_UIReferences> ks_UIReferences::Instance() {
  return SceneInstance<ks_UIReferences>::Get();
}

ks_PlayerUIBank* ks_UIReferences::PlayerUI() {
  // Searched again at each call until a bank is found, then kept. The result is null when there is
  // none, so callers test it.
  if (!*_PlayerBank) *_PlayerBank = getComponentInChildren<ks_PlayerUIBank>(true);
  return _PlayerBank->get();
}

IRoomMenu* ks_UIReferences::RoomMenu() const {
  return FindScenePart<IRoomMenu>(world());
}

bool ks_UIReferences::isMatchFinished() const {
  // A part that implements IMatchFinish has the last word; the room menu's own flag is read only
  // when no such part exists, and with neither the match counts as running.
  if (const IMatchFinish* finish = FindScenePart<IMatchFinish>(world())) return finish->isFinish();
  const Ref<ks_RoomMenu> menu = world().findObjectOfType<ks_RoomMenu>(true);
  return menu && menu->isFinish;
}

const std::string& ks_UIReferences::Locale(std::size_t index) const {
  // Static so that the returned reference stays valid. An index past the end, or strings that were
  // not loaded, gives an empty text instead of a bad read.
  static const std::string empty;
  return index < LocaleStrings.size() ? LocaleStrings[index] : empty;
}

// ---------------------------------------------------------------- lifecycle

void ks_UIReferences::awake() {
  // Without a ready room the room texts, team colours and ping limit stay as they were.
  if (!isRoomReady()) return;
  GetRoomInfo();
}

void ks_UIReferences::onEnable() {
  // The strings have to be in place before SetUpUI, which already writes one of them into the
  // kill-limit text.
  if (const ks_Localization* texts = ks_Localization::Instance())
    LocaleStrings = texts->GetTextArray(LocaleTextIDs);
  StartScoreboardRefresh(kScoreboardRate);
  SetUpUI();
  // A limit below 1 turns the ping check off. MaxRoomPing is filled by GetRoomInfo, which awake
  // runs when the room is ready.
  if (MaxRoomPing >= 1)
    invokeRepeating(kPingCheck, kPingCheckRate, kPingCheckRate, [this] { CheckPing(); });

  ks_EventHandler::Slots& events = ks_EventHandler::Of(world());
  events.OnLocalPlayerSpawn.Subscribe(this, &ks_UIReferences::OnPlayerSpawn);
  events.OnPickUp.Subscribe(this, &ks_UIReferences::OnPicUpMedKit);
  events.OnLocalPlayerDeath.Subscribe(this, &ks_UIReferences::OnLocalPlayerDeath);
  events.OnRoundEnd.Subscribe(this, &ks_UIReferences::OnRoundFinish);
  ks_NexoCallbacks::Slots& callbacks = ks_NexoCallbacks::Of(world());
  callbacks.LeftRoom.Subscribe(this, &ks_UIReferences::OnLeftRoom);
  subscribed_ = true;
  // Player and room callbacks are taken only in a ready room, and registered_ remembers that, so
  // onDisable removes exactly what was added even if the room is gone by then.
  if (isRoomReady()) {
    callbacks.PlayerLeftRoom.Subscribe(this, &ks_UIReferences::OnPlayerLeftRoom);
    callbacks.PlayerPropertiesUpdate.Subscribe(this, &ks_UIReferences::OnPlayerPropertiesChanged);
    callbacks.RoomPropertiesUpdate.Subscribe(this, &ks_UIReferences::OnRoomPropertiesChanged);
    registered_ = true;
  }
}

void ks_UIReferences::onDisable() {
  // Both repeating timers call into this object, so they stop with it; onEnable starts them again.
  StopScoreboardRefresh();
  cancelInvoke(kPingCheck);
  if (subscribed_) {
    ks_EventHandler::Slots& events = ks_EventHandler::Of(world());
    events.OnLocalPlayerSpawn.Unsubscribe(this, &ks_UIReferences::OnPlayerSpawn);
    events.OnPickUp.Unsubscribe(this, &ks_UIReferences::OnPicUpMedKit);
    events.OnLocalPlayerDeath.Unsubscribe(this, &ks_UIReferences::OnLocalPlayerDeath);
    events.OnRoundEnd.Unsubscribe(this, &ks_UIReferences::OnRoundFinish);
    ks_NexoCallbacks::Of(world()).LeftRoom.Unsubscribe(this, &ks_UIReferences::OnLeftRoom);
    subscribed_ = false;
  }
  if (registered_) {
    ks_NexoCallbacks::Slots& callbacks = ks_NexoCallbacks::Of(world());
    callbacks.PlayerLeftRoom.Unsubscribe(this, &ks_UIReferences::OnPlayerLeftRoom);
    callbacks.PlayerPropertiesUpdate.Unsubscribe(this, &ks_UIReferences::OnPlayerPropertiesChanged);
    callbacks.RoomPropertiesUpdate.Unsubscribe(this, &ks_UIReferences::OnRoomPropertiesChanged);
    registered_ = false;
  }
}

// ---------------------------------------------------------------- the room

std::string ks_UIReferences::MaxPlayersText(bool oneTeam, int maxPlayers) {
  // A limit of 8 gives "1 VS 7" with one team and "4 VS 4" with two.
  if (oneTeam) return fmt::format("1 VS {0}", maxPlayers - 1);
  return fmt::format("{0} VS {1}", maxPlayers / 2, maxPlayers / 2);
}

void ks_UIReferences::GetRoomInfo() {
  const net::NetworkClient* client = Client();
  const net::Room* room = client != nullptr ? client->currentRoom() : nullptr;
  if (room == nullptr) return;
  SetText(RoomNameText, ToUpperText(room->name));
  SetText(GameModeText, ToUpperText(PlayerProperties::GetName(GetGameMode())));
  SetText(MaxPlayerText, MaxPlayersText(isOneTeamMode(), room->maxPlayers));
  // Read before the game data test, so a missing ks_GameData costs only the team colours and not
  // the ping limit.
  MaxRoomPing = PlayerProperties::ReadInt(room->customProperties, PropertiesKeys::MaxPing);
  const ks_GameData* data = ks_GameData::Instance();
  if (data == nullptr) return;
  for (const Ref<ui::Graphic>& graphic : Team1UI)
    if (graphic) graphic->setColor(data->Team1Color);
  for (const Ref<ui::Graphic>& graphic : Team2UI)
    if (graphic) graphic->setColor(data->Team2Color);
}

// Brings the HUD to its state before play. It runs at each enable and again from ResetRound, so it
// sets objects both on and off instead of relying on how they were left.
void ks_UIReferences::SetUpUI() {
  // With fadein false the goToLobby flag loads no scene. Its effect here is to get past the
  // finished-match shortcut in FadeRoutine, so the screen does clear from black after one second.
  FinalFade(false, true, 1.0f);
  Show(ScoreboardUI, true);
  for (const Object& object : {OptionsUI, SpectatorUI, BlackScreen, ChangeTeamButton})
    Show(object, false);
  if (ks_PlayerUIBank* bank = PlayerUI()) ShowOwner(bank->SpeakerIcon, false);
  ShowOwner(ChatInputField, false);
  ShowOwner(ScoreBoardPopUp, false);

  // A player who already has a team keeps the join panels as they are; ResetRound clears inTeam to
  // have them offered again.
  if (!inTeam) {
    const bool oneTeam = isOneTeamMode();
    for (const Object& button : TDMJoinButton) Show(button, !oneTeam);
    Show(FFAJoinButton, oneTeam);
    Show(TDMScoreboardsRoot, !oneTeam);
    Show(FFAScoreboardRoot, oneTeam);
    Show(JoinBusttons, true);
  }

  // Settings are loaded only when the player is not in play or there is no room menu, so enabling
  // the HUD again in mid-play leaves them alone.
  const IRoomMenu* menu = RoomMenu();
  if (menu != nullptr && menu->isPlayingNow()) {
    Show(SuicideButton, true);
    Show(ClassButtonUI, false);
  } else {
    Show(TopMenu, false);
    Show(SuicideButton, false);
    Show(ClassButtonUI, true);
    LoadSettings();
  }

  const ks_GameData* data = ks_GameData::Instance();
  if (data != nullptr && !data->UseVoiceChat) {
    ShowOwner(MuteVoiceToggle, false);
    ShowOwner(PushToTalkToggle, false);
  }
  if (data != nullptr) {
    SetText(Team1NameText, ToUpperText(data->Team1Name));
    SetText(Team2NameText, ToUpperText(data->Team2Name));
  }
  if (const net::NetworkClient* client = Client(); client != nullptr && isConnected())
    if (const net::Room* room = client->currentRoom())
      SetText(MaxKillsText, fmt::format("{0} {1}",
                                        PlayerProperties::ReadInt(room->customProperties,
                                                                  PropertiesKeys::RoomMaxKills),
                                        Locale(0)));
}

// ---------------------------------------------------------------- menu pages

bool ks_UIReferences::CanChangeTeam() {
  const ks_GameData* data = ks_GameData::Instance();
  if (data == nullptr || !data->CanChangeTeam || isOneTeamMode()) return false;
  // Offered exactly when the room menu would take it.
  const IRoomMenu* menu = RoomMenu();
  // With no room menu to ask, the HUD falls back on its own count: a maximum of 2 allows a change
  // at counts 0 and 1 and refuses it at 2.
  if (menu == nullptr) return ChangeTeamTimes < data->MaxChangeTeamTimes;
  return !menu->isAutoTeam() && menu->CanChangeTeam();
}

void ks_UIReferences::ShowMenu(bool active) {
  for (const Object& object : {ScoreboardUI, BottonMenu, TopMenu}) Show(object, active);
  // The join buttons are hidden on opening as well as on closing; ActiveChangeTeam is what brings
  // them back during play.
  Show(JoinBusttons, false);
  Show(ChangeTeamButton, CanChangeTeam());
  if (active) {
    const IRoomMenu* menu = RoomMenu();
    Show(SuicideButton, menu != nullptr && menu->isPlayingNow());
    // A delay of 0 fills the scoreboard as the menu opens instead of one refresh period later.
    StartScoreboardRefresh(0.0f);
    State = RoomMenuState::Full;
  } else {
    Show(OptionsUI, false);
    ShowOwner(ScoreBoardPopUp, false);
    StopScoreboardRefresh();
    // Closing the menu also drops a team change that was begun but not completed.
    if (Ref<ks_PlayerSelector> selector = world().findObjectOfType<ks_PlayerSelector>(true))
      selector->SetChangeOfTeam(false);
    State = RoomMenuState::Hidde;
  }
}

void ks_UIReferences::Resume() {
  ShowMenu(false);
  State = RoomMenuState::Hidde;
  ShowCrosshair(true);
  ShowOwner(ScoreBoardPopUp, false);
}

void ks_UIReferences::ActiveOptions() {
  Show(ScoreboardUI, false);
  Show(OptionsUI, true);
  State = RoomMenuState::Options;
  ShowOwner(ScoreBoardPopUp, false);
}

void ks_UIReferences::ActiveScoreboard() {
  Show(ScoreboardUI, true);
  Show(OptionsUI, false);
  State = RoomMenuState::Scoreboard;
}

// Shows the scoreboard alone, without the menu bars that ShowMenu brings, and refreshes it only
// while it is visible.
void ks_UIReferences::ShowScoreboard(bool active) {
  Show(ScoreboardUI, active);
  if (active) {
    State = RoomMenuState::Scoreboard;
    StartScoreboardRefresh(kScoreboardRate);
  } else {
    State = RoomMenuState::Hidde;
    StopScoreboardRefresh();
  }
}

void ks_UIReferences::OpenScoreboardPopUp(bool active, std::int32_t player) {
  // The actor number is stored even when the pop-up is closing or absent, so PlayerPopUp reflects
  // the latest call.
  PlayerPopUp = player;
  if (!ScoreBoardPopUp) return;
  ScoreBoardPopUp->gameObject().setActive(active);
  if (!active) return;
  const engine::InputState* input = world().findLocal<engine::InputState>();
  // Placed at the first touch; without touch input the pop-up opens where it last was.
  if (input != nullptr && input->touchCount() > 0)
    ScoreBoardPopUp->setPosition(input->touch(0).position);
}

void ks_UIReferences::StartScoreboardRefresh(float delay) {
  // Cancelling first keeps a single timer under this name. Opening the menu twice would otherwise
  // leave two refreshes running.
  cancelInvoke(kScoreboardRefresh);
  invokeRepeating(kScoreboardRefresh, delay, kScoreboardRate, [this] { RefreshScoreboard(); });
}

void ks_UIReferences::StopScoreboardRefresh() {
  cancelInvoke(kScoreboardRefresh);
}

// Shared by the timer and the property callbacks; it does nothing while the scene has no
// scoreboard.
void ks_UIReferences::RefreshScoreboard() {
  if (IScoreboard* board = FindScenePart<IScoreboard>(world())) board->UpdateScoreboard();
}

// ---------------------------------------------------------------- teams and classes

void ks_UIReferences::JoinTeam(int id) {
  // Joining again after a new round reset the teams is no change.
  const bool wasInTeam = inTeam;
  IRoomMenu* menu = RoomMenu();
  // The number is cast without a check, so a button has to pass a valid Team value.
  if (menu != nullptr) menu->JoinTeam(static_cast<Team>(id));
  for (const Object& object : {JoinBusttons, ScoreboardUI, BottonMenu, ClassButtonUI, AutoTeamUI,
                               SpectatorUI, SpectatorButton, TopMenu})
    Show(object, false);
  inTeam = true;
  State = RoomMenuState::Hidde;
  if (menu != nullptr) menu->OnSpectator(false);
  StopScoreboardRefresh();
  // Only a switch made during play by someone already on a team is counted; the first join is
  // free. Counting comes before CanChangeTeam is asked, so the limit there already includes this
  // change.
  if (Ref<ks_GameManager> manager = world().findObjectOfType<ks_GameManager>(true);
      manager && manager->isEnterinGamePlay() && wasInTeam)
    ++ChangeTeamTimes;
  if (CanChangeTeam()) Show(ChangeTeamButton, true);
}

// Starts a team change without leaving the current team: the selector is told that the next choice
// is a change, and JoinTeam completes it. The one-team pieces are hidden because CanChangeTeam
// refuses such modes.
void ks_UIReferences::ActiveChangeTeam() {
  if (Ref<ks_PlayerSelector> selector = world().findObjectOfType<ks_PlayerSelector>(true))
    selector->SetChangeOfTeam(true);
  for (const Object& object : {FFAJoinButton, FFAScoreboardRoot, ChangeTeamButton})
    Show(object, false);
  Show(JoinBusttons, true);
  Show(TopMenu, true);
}

// Called with true it only puts up the notice. Called with false it closes the join panels as
// JoinTeam does, but sends no team to the room menu.
void ks_UIReferences::AutoTeam(bool v) {
  Show(AutoTeamUI, v);
  if (v) return;
  for (const Object& object :
       {JoinBusttons, ScoreboardUI, BottonMenu, ClassButtonUI, SpectatorUI, SpectatorButton})
    Show(object, false);
  inTeam = true;
  State = RoomMenuState::Hidde;
  StopScoreboardRefresh();
}

void ks_UIReferences::SpectatorMode(bool active) {
  // The room menu is told first, then the panels follow: the spectator panel and the join panels
  // are opposites, so leaving spectator mode brings the join choice back.
  if (IRoomMenu* menu = RoomMenu()) menu->OnSpectator(active);
  Show(SpectatorUI, active);
  for (const Object& object : {JoinBusttons, ScoreboardUI, BottonMenu, ClassButtonUI})
    Show(object, !active);
}

void ks_UIReferences::ChangeClass(int m_class) {
  std::optional<PlayerClass> chosen;
  switch (m_class) {
    case 0:
      chosen = PlayerClass::Assault;
      break;
    case 1:
      chosen = PlayerClass::Engineer;
      break;
    case 2:
      chosen = PlayerClass::Recon;
      break;
    case 3:
      chosen = PlayerClass::Support;
      break;
    default:
      break;
  }
  // A number outside 0 to 3 keeps the saved class, so a call with 7 saves it again and passes it
  // on unchanged.
  const PlayerClass current = chosen.value_or(PlayerProperties::GetSavePlayerClass());
  PlayerProperties::SavePlayerClass(current);
  OnChangeClass(static_cast<int>(current));
  if (IRoomMenu* menu = RoomMenu()) menu->ChangeClass(current);
}

void ks_UIReferences::OnChangeClass(int Class) {
  // The chosen class is the one button that cannot be pressed. For class 2 of four, buttons 0, 1
  // and 3 stay usable.
  for (std::size_t i = 0; i < ClassButtons.size(); ++i)
    if (ClassButtons[i]) ClassButtons[i]->interactable = static_cast<int>(i) != Class;
  // The in-play class panel carries the same buttons in the same order.
  if (!ButtonsClassPlay) return;
  int index = 0;
  for (const Ref<ui::Button>& button : ButtonsClassPlay->getComponentsInChildren<ui::Button>(true))
    button->interactable = index++ != Class;
}

// ---------------------------------------------------------------- death and respawn

void ks_UIReferences::OnLocalPlayerDeath() {
  // A dead player would otherwise keep the pick-up prompt and the ladder control on screen.
  if (ks_PlayerUIBank* bank = PlayerUI()) Show(bank->PickUpUI, false);
  Show(JumpLadder, false);
}

void ks_UIReferences::OnKillCam(bool active, const std::string& killer, int gunID) {
  if (active) {
    if (KillCamUI) {
      KillCamUI->setActive(true);
      // The panel's content is left to its IKillCamPanel components, so this code needs only the
      // killer's name and the gun's id.
      KillCamUI->forEachComponent<IKillCamPanel>(
          [&](IKillCamPanel& panel) { panel.Show(killer, gunID); });
    }
    // Two countdowns would write different numbers into the same label, so the running one is
    // stopped first. Hiding the kill cam does not stop the countdown.
    if (*countdown_) stopRoutine(*countdown_);
    *countdown_ = startRoutine(RespawnCountDown());
    return;
  }
  Show(KillCamUI, false);
}

engine::Routine ks_UIReferences::RespawnCountDown() {
  const ks_GameData* data = ks_GameData::Instance();
  // A respawn time that is missing or not positive becomes 5 seconds, which also keeps the
  // division below from dividing by zero.
  const float rt =
      data != nullptr && data->PlayerRespawnTime > 0.0f ? data->PlayerRespawnTime : 5.0f;
  // Progress from 0 to 1, not seconds. With 5 seconds in total, 1.2 seconds give 0.24, and the
  // label shows the floor of 3.8, which is 3; the first frame already shows 4.
  float d = 0.0f;
  while (d < 1.0f) {
    d += world().time().deltaTime() / rt;
    // The last frame can overshoot; the label never counts below zero.
    const int left = std::max(0, static_cast<int>(std::floor((1.0f - d) * rt)));
    SetText(RespawnCountText, FormatText(Locale(2), left));
    co_await engine::wait::nextFrame();
  }
}

void ks_UIReferences::OnPlayerSpawn() {
  Show(KillCamUI, false);
  AttachDamageIndicator();
  HandAmmoTexts();
}

// The local player object carries the damage indicator and the blood
// overlay, shown by its hits.
void ks_UIReferences::AttachDamageIndicator() {
  Ref<ks_GameManager> manager = ks_GameManager::Instance();
  // Without a manager or a local player there is nothing to attach to; the next spawn event tries
  // again.
  if (!manager || !manager->OurPlayer) return;
  // Added only when absent, so a spawn event that finds the same object again does not stack a
  // second indicator on it.
  if (!manager->OurPlayer->getComponent<ks_DamageIndicator>())
    manager->OurPlayer->addComponent<ks_DamageIndicator>();
  if (!manager->OurPlayer->getComponent<BloodOverlay>())
    manager->OurPlayer->addComponent<BloodOverlay>();
}

void ks_UIReferences::HandAmmoTexts() {
  ks_PlayerUIBank* bank = PlayerUI();
  if (bank == nullptr) return;
  for (const Ref<ks_WeaponsUI>& counter : world().findObjectsOfType<ks_WeaponsUI>()) {
    // Only empty fields are filled, so a counter that has its own labels keeps them.
    if (!counter->AmmoTextUI) counter->AmmoTextUI = bank->AmmoText;
    if (!counter->ClipText) counter->ClipText = bank->ClipText;
  }
}

void ks_UIReferences::OnSpawnCount(int count) {
  if (!SpawnProtectionText) return;
  SpawnProtectionText->text = ToUpperText(FormatText(Locale(6), count));
  // At 0 the label is hidden; a count of 3 shows it with the number put into the localized text.
  SpawnProtectionText->gameObject().setActive(count > 0);
}

void ks_UIReferences::SetHealth(const std::string& text, float fill, const Color& color) {
  ks_PlayerUIBank* bank = PlayerUI();
  if (bank == nullptr) return;
  SetText(bank->HealthText, text);
  if (bank->HealthBar) {
    bank->HealthBar->setFillAmount(fill);
    bank->HealthBar->setColor(color);
  }
}

// ---------------------------------------------------------------- fade

void ks_UIReferences::FinalFade(bool fadein, bool goToLobby, float delay) {
  // Once the way to the lobby has begun nothing turns it back.
  if (leavingToLobby_) return;
  // The new fade replaces the running one; together they would write opposite values to the same
  // overlay.
  if (*fade_) stopRoutine(*fade_);
  // Set before the routine starts, so a request that arrives during the fade is already turned
  // away.
  if (fadein && goToLobby) leavingToLobby_ = true;
  *fade_ = startRoutine(FadeRoutine(fadein, goToLobby, delay));
}

engine::Routine ks_UIReferences::FadeRoutine(bool fadein, bool goToLobby, float delay) {
  auto setAlpha = [this](float alpha) {
    if (FinalFadeAlpha) FinalFadeAlpha->setAlpha(alpha);
  };
  // After the match has ended an ordinary fade just clears the overlay, leaving the final screen
  // visible. A fade with goToLobby set still runs.
  if (!goToLobby && isMatchFinished()) {
    setAlpha(0.0f);
    co_return;
  }
  // The overlay has to be on before its opacity matters, since a finished fade-out leaves it
  // switched off.
  if (FinalFadeAlpha) FinalFadeAlpha->gameObject().setActive(true);
  if (fadein) {
    float alpha = 0.0f;
    setAlpha(alpha);
    // Opacity changes by 1 per second of game time, so either direction takes one second: frames
    // of 0.25 seconds give 0.25, 0.5, 0.75 and 1. The delay is not used when fading in.
    while (alpha < 1.0f) {
      co_await engine::wait::nextFrame();
      alpha = std::min(1.0f, alpha + world().time().deltaTime());
      setAlpha(alpha);
    }
    if (goToLobby) {
      const ks_GameData* data = ks_GameData::Instance();
      // Loading begins only when the screen is fully covered, so the change of scene is hidden;
      // without game data a fixed scene name is used.
      world().loadSceneAsync(data != nullptr ? data->MainMenuScene : "MainMenu");
    }
    co_return;
  }
  float alpha = 1.0f;
  setAlpha(alpha);
  // The wait happens at full opacity, so the delay adds to the one second of fading: a delay of 1
  // clears the screen after about two.
  if (delay > 0.0f) co_await engine::wait::seconds(delay);
  while (alpha > 0.0f) {
    co_await engine::wait::nextFrame();
    alpha = std::max(0.0f, alpha - world().time().deltaTime());
    setAlpha(alpha);
  }
  if (FinalFadeAlpha) FinalFadeAlpha->gameObject().setActive(false);
}

// ---------------------------------------------------------------- round

void ks_UIReferences::OnRoundFinish() {
  Show(ScoreboardUI, true);
  // Ends the fade and the respawn countdown together. The handles are cleared afterwards so that a
  // later call does not try to stop a routine that is already gone.
  stopAllRoutines();
  *fade_ = {};
  *countdown_ = {};
  // A fade stopped halfway would leave its last opacity over the scoreboard.
  if (FinalFadeAlpha) FinalFadeAlpha->setAlpha(0.0f);
}

void ks_UIReferences::SetFinalText(RoundStyle style, const std::string& winner) {
  Show(FinalUI, true);
  // Index 3 is the text for a single-match round style and index 4 the one for the others.
  SetText(FinalUIText, Locale(style == RoundStyle::OneMacht ? 3 : 4));
  SetText(FinalWinnerText, ToUpperText(fmt::format("{0} {1}", winner, Locale(5))));
}

void ks_UIReferences::SetCountDown(int count) {
  SetText(FinalCountText, std::to_string(count));
}

void ks_UIReferences::ResetRound() {
  Show(FinalUI, false);
  // Has to come before SetUpUI, which skips the join panels for a player who is still on a team.
  inTeam = false;
  SetUpUI();
  if (!JoinBusttons) return;
  // Join buttons that were disabled during the last round can be pressed again.
  for (const Ref<ui::Button>& button : JoinBusttons->getComponentsInChildren<ui::Button>(true))
    button->interactable = true;
}

void ks_UIReferences::SetWaitingPlayersText(const std::string& text, bool show) {
  if (!WaitingPlayersText) return;
  WaitingPlayersText->text = text;
  // The parent is switched, not the label, so what else sits under that parent appears and
  // disappears with the text.
  if (engine::Transform* parent = WaitingPlayersText->transform().parent())
    parent->gameObject().setActive(show);
}

void ks_UIReferences::ShowCrosshair(bool show) {
  if (ICrosshair* crosshair = FindScenePart<ICrosshair>(world())) crosshair->Show(show);
}

void ks_UIReferences::SetAFKCount(float seconds) {
  if (!AFKText) return;
  AFKText->gameObject().setActive(true);
  // Two decimals are always written, so 7.5 seconds appear as 7.50 and the text keeps a steady
  // width as it counts.
  AFKText->text = FormatText(Locale(9), fmt::format("{:.2f}", seconds));
}

void ks_UIReferences::HideAFK() {
  ShowOwner(AFKText, false);
}

// ---------------------------------------------------------------- player panel

void ks_UIReferences::SetRoundTime(const std::string& text) {
  if (ks_PlayerUIBank* bank = PlayerUI()) SetText(bank->TimeText, text);
}

void ks_UIReferences::SetPlayerHudVisible(bool visible) {
  if (ks_PlayerUIBank* bank = PlayerUI()) Show(bank->PlayerUICanvas, visible);
}

// The three flags are independent: the caller decides which score panel fits the mode and whether
// a kill limit is displayed.
void ks_UIReferences::SetScorePanels(bool twoTeams, bool oneTeam, bool killLimit) {
  ks_PlayerUIBank* bank = PlayerUI();
  if (bank == nullptr) return;
  Show(bank->TwoTeamsScoreboard, twoTeams);
  Show(bank->FFAScoreboard, oneTeam);
  Show(bank->MaxKillsUI, killLimit);
}

void ks_UIReferences::SetTeamScores(int team1, int team2) {
  ks_PlayerUIBank* bank = PlayerUI();
  if (bank == nullptr) return;
  SetText(bank->Team1ScoreText, std::to_string(team1));
  SetText(bank->Team2ScoreText, std::to_string(team2));
}

void ks_UIReferences::SetOneTeamScoreText(const std::string& text) {
  if (ks_PlayerUIBank* bank = PlayerUI()) SetText(bank->FFAScoreText, text);
}

// ---------------------------------------------------------------- notices

void ks_UIReferences::OnPicUpMedKit(int amount) {
  // Goes to AddLine directly, so the text keeps its case: 25 gives "+25 Health". AddLeftNotifier
  // turns its text to capitals first.
  AddLine(fmt::format("+{0} Health", amount));
}

void ks_UIReferences::AddLeftNotifier(const std::string& text) {
  AddLine(ToUpperText(text));
}

void ks_UIReferences::AddLine(const std::string& text) {
  // With no panel, no template name or no such template in the world, the notice is dropped
  // without an error.
  if (!LeftNotifierPanel || LeftNotifierPrefab.empty() || !world().hasTemplate(LeftNotifierPrefab))
    return;
  Ref<engine::GameObject> line = world().instantiate(LeftNotifierPrefab, engine::Vector3{0.0f},
                                                     engine::Quaternion{1.0f, 0.0f, 0.0f, 0.0f},
                                                     LeftNotifierPanel->gameObject().ref());
  if (!line) return;
  // A line with a ks_UILeftNotifier handles its own removal; one without it is destroyed here
  // after the same time, so lines do not pile up in the panel.
  if (Ref<ks_UILeftNotifier> notifier = line->getComponent<ks_UILeftNotifier>())
    notifier->SetInfo(text, kLeftNotifierTime);
  else
    world().destroy(line, kLeftNotifierTime);
}

void ks_UIReferences::FireTypeText(const std::string& text) {
  if (ks_PlayerUIBank* bank = PlayerUI()) SetText(bank->FireTypeText, text);
}

void ks_UIReferences::SetPickUp(bool show, int id, Ref<engine::Component> gun, bool equiped) {
  // A gun that is empty or does not implement IWeaponPickUp gives null, which makes
  // OnPickUpClicked do nothing. It is stored before the bank is tested, so the click works even
  // without a prompt.
  CacheGunPickUp = dynamic_cast<IWeaponPickUp*>(gun.get());
  ks_PlayerUIBank* bank = PlayerUI();
  if (bank == nullptr) return;
  if (!show) {
    Show(bank->PickUpUI, false);
    return;
  }
  const ks_GameData* data = ks_GameData::Instance();
  // GetWeapon is asked only when there are weapons to choose from.
  if (data == nullptr || data->AllWeapons.empty()) return;
  const ks_GunInfo& info = data->GetWeapon(id);
  // Text 7 is used for a weapon the player already has and text 8 for one he does not; the
  // weapon's name is put into it.
  SetText(bank->PickUpText, ToUpperText(FormatText(Locale(equiped ? 7 : 8), info.Name)));
  Show(bank->PickUpUI, true);
  if (bank->PickUpIconUI) {
    if (Ref<ui::Image> icon = bank->PickUpIconUI->getComponentInChildren<ui::Image>(true))
      icon->sprite = info.GunIcon;
    // A weapon without an icon hides the icon object, so the previous weapon's picture does not
    // stay beside the new name.
    bank->PickUpIconUI->setActive(!info.GunIcon.empty());
  }
}

void ks_UIReferences::OnPickUpClicked() {
  if (CacheGunPickUp) CacheGunPickUp->PickUp();
}

// ---------------------------------------------------------------- ping

void ks_UIReferences::CheckPing() {
  const net::NetworkClient* client = Client();
  if (client == nullptr || client->currentRoom() == nullptr) return;
  // A ping equal to the limit already counts as too high: with a limit of 200, 199 passes and 200
  // warns. One reading below the limit calls off a pending kick.
  if (client->roundTripTime() < MaxRoomPing) {
    Show(PingUI, false);
    cancelInvoke(kPingKick);
    startKickingByPing = false;
    return;
  }
  Show(PingUI, true);
  // The flag lets a run of bad readings schedule one kick, timed from the first of them, instead
  // of one more at each check.
  if (!startKickingByPing) {
    startKickingByPing = true;
    invoke(kPingKick, kPingKickDelay, [this] { StartPingKick(); });
  }
}

void ks_UIReferences::StartPingKick() {
  // The session is told of the reason before the room is left. The ping check then stops, so it
  // cannot schedule another kick on the way out.
  if (Ref<ks_NexoGame> session = ks_NexoGame::Instance()) session->OnPingKick();
  cancelInvoke(kPingCheck);
  if (net::NetworkClient* client = Client(); client != nullptr && client->currentRoom() != nullptr)
    client->leaveRoom();
}

// ---------------------------------------------------------------- leaving and the rest

void ks_UIReferences::LeftRoom(bool quit) {
  // Leaving takes two steps: a call with false only opens the confirmation, and the confirmed call
  // with true covers the screen and leaves the room.
  if (!quit) {
    Show(LeaveComfirmUI, true);
    return;
  }
  Show(BlackScreen, true);
  Show(LeaveComfirmUI, false);
  if (net::NetworkClient* client = Client(); client != nullptr && client->currentRoom() != nullptr)
    client->leaveRoom();
}

void ks_UIReferences::CancelLeave() {
  Show(LeaveComfirmUI, false);
}

void ks_UIReferences::OnLeftRoom() {
  // Closing the menu also stops the scoreboard refresh, which has no room to report on any more.
  ShowMenu(false);
}

void ks_UIReferences::Suicide() {
  // The room menu carries out the request; the HUD menu closes whether or not there is one.
  if (IRoomMenu* menu = RoomMenu()) menu->Suicide();
  ShowMenu(false);
}

void ks_UIReferences::SetChat(ui::InputField& field) {
  if (field.text().empty()) return;
  if (IRoomChatSender* chat = FindScenePart<IRoomChatSender>(world()))
    chat->SendChatMessage(field.text());
  // The field is cleared even when no chat sender was found, so the text is not kept for another
  // try.
  field.setText("");
}

void ks_UIReferences::OnPlayerLeftRoom(const net::Player& player) {
  // The row is removed as soon as the player leaves instead of waiting for the next timed refresh.
  if (IScoreboard* board = FindScenePart<IScoreboard>(world())) board->RemovePlayer(player);
}

void ks_UIReferences::OnPlayerPropertiesChanged(const net::Player&, const net::Hashtable&) {
  // A changed property is drawn at once. The arguments are ignored because the scoreboard is
  // updated as a whole.
  RefreshScoreboard();
}

void ks_UIReferences::OnRoomPropertiesChanged(const net::Hashtable&) {
  RefreshScoreboard();
}

}  // namespace zorn::game
