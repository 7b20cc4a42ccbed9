/*
 * Runs the round clock as the service time elapsed since a start stamp held in a room property, so
 * clients count from a shared moment. The master writes the stamp and the others follow it;
 * OnFixedUpdate turns it into the time left and calls FinishRound when none remains. The kill
 * limit in the room settings reaches FinishRound as well. From there a countdown leads to
 * FinishGame, which either shows the results screen or resets the match and starts the next round.
 * isFinish stays set between the two, so the ending steps run once per round.
 */
#include "game/match/ks_RoundTime.h"

#include <fmt/format.h>

#include <cmath>

#include "game/config/PropertiesKeys.h"
#include "game/config/ks_GameData.h"
#include "game/config/ks_GameTexts.h"
#include "game/core/SceneInstance.h"
#include "game/core/ks_EventHandler.h"
#include "game/core/ks_UtilityHelper.h"
#include "game/match/MatchEnd.h"
#include "game/match/PlayerProperties.h"
#include "game/match/ks_GameFinish.h"
#include "game/match/ks_GameManager.h"
#include "game/match/ks_NexoCallbacks.h"
#include "game/match/ks_RoomMenu.h"
#include "game/match/ks_RoomSettings.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/net/network_view_component.h"

namespace zorn::game {

using engine::Log;
using engine::Ref;
using net::Hashtable;
using net::Value;

namespace {

// The service clock wraps at 2^32 ms.
constexpr double kServiceClockWrap = 4294967.296;

}  // namespace

Ref<ks_RoundTime> ks_RoundTime::Instance() {
  return SceneInstance<ks_RoundTime>::Get();
}

template <class T>
T* ks_RoundTime::Part() const {
  return MatchEnd::FindPart<T>(world());
}

// Takes the standing from the room and lets the room settings, if there are any, override scores
// and limit. ks_RoomSettings::GetWinnerName uses it too, so both name a winner from the same
// figures. Without a client the result is an empty standing.
RoundStanding ks_RoundTime::RoundState(ks_NexoHelper& from) {
  const net::NetworkClient* client = from.Client();
  if (client == nullptr) return {};
  RoundStanding state =
      MatchEnd::StateOf(*client, from.GetGameMode(), MatchEnd::FindPart<IBotScores>(from.world()));
  engine::World::Scope scope(from.world());
  if (const Ref<ks_RoomSettings> settings = ks_RoomSettings::Instance()) {
    // DM measures teams by their kills as well; the limit is the settings' copy.
    state.DeltaScore = settings->TeamScore(Team::Delta);
    state.ReconScore = settings->TeamScore(Team::Recon);
    state.MaxKills = settings->MaxKills;
  }
  return state;
}

// ---------------------------------------------------------------- lifecycle

void ks_RoundTime::awake() {
  // Without a connection there is no round to time: the main menu is loaded and the base awake is
  // skipped. Default game data supplies the scene name when no instance exists.
  if (!isConnected()) {
    const ks_GameData* data = ks_GameData::Instance();
    ks_UtilityHelper::LoadLevel(data != nullptr ? data->MainMenuScene
                                                : ks_GameData().MainMenuScene);
    return;
  }
  ks_ManagedBehaviour::awake();
  // GetTimeServed measures the wait after loading from here, in game time and not in service time.
  sceneLoadedAt_ = world().time().time();
  Pause = false;
  if (Ref<net::NetworkViewComponent> view = nexoView()) {
    view->addCall(this, &ks_RoundTime::RpcStartTime);
  } else {
    Log::error("Round timer on {} has no network view", name());
  }
}

void ks_RoundTime::start() {
  const net::NetworkClient* client = Client();
  // Other clients do not start the clock themselves: the start call or a changed stamp in the room
  // does it for them.
  if (client != nullptr && client->isMasterClient()) Init();
}

void ks_RoundTime::onEnable() {
  if (!isConnected()) return;
  ks_ManagedBehaviour::onEnable();
  if (!subscribed_) {
    ks_NexoCallbacks::Of(world()).RoomPropertiesUpdate.Subscribe(
        this, &ks_RoundTime::OnNexoCustomRoomPropertiesChanged);
    subscribed_ = true;
  }
}

void ks_RoundTime::onDisable() {
  ks_ManagedBehaviour::onDisable();
  if (subscribed_) {
    ks_NexoCallbacks::Of(world()).RoomPropertiesUpdate.Unsubscribe(
        this, &ks_RoundTime::OnNexoCustomRoomPropertiesChanged);
    subscribed_ = false;
  }
}

void ks_RoundTime::onDestroy() {
  onDisable();
  ks_ManagedBehaviour::onDestroy();
  SceneInstance<ks_RoundTime>::Release(*this);
}

// ---------------------------------------------------------------- the clock

double ks_RoundTime::ServiceNow() const {
  const net::NetworkClient* client = Client();
  return client != nullptr ? client->serverTimestamp() : 0.0;
}

// Example of the wrap: a stamp of 4294960 and a clock that now reads 20 differ by -4294940, which
// is below minus half the wrap, so 4294967.296 is added and 27.296 seconds have passed. A slightly
// negative difference, from a stamp just ahead of this client's clock, is left alone and merely
// shows a little more time.
double ks_RoundTime::SinceReference() const {
  double since = ServiceNow() - static_cast<double>(m_Reference);
  // A round that spans the service clock's wrap still counts forward.
  if (since < -kServiceClockWrap / 2) since += kServiceClockWrap;
  return since;
}

bool ks_RoundTime::GetTimeServed() const {
  return world().time().time() - sceneLoadedAt_ > kServedTime;
}

void ks_RoundTime::SetRoomOpen(bool open) {
  net::NetworkClient* client = Client();
  if (client == nullptr || !client->isMasterClient()) return;
  client->setRoomOpen(open);
  client->setRoomVisible(open);
}

void ks_RoundTime::Init() {
  const Ref<ks_GameManager> manager = ks_GameManager::Instance();
  // A match still waiting for players gets no stamp, so its clock stands still and only the
  // waiting text appears. The 2 is the same number that ks_RoomSettings passes to WaitForPlayers
  // in CTF; change them together.
  if (manager && manager->GameMatchState == MatchState::Waiting) {
    const net::NetworkClient* client = Client();
    if (auto* hud = Part<IMatchHud>())
      hud->SetWaitingPlayersText(fmt::format(fmt::runtime(ks_GameTexts::WaitingPlayers),
                                             client != nullptr ? client->playerCount() : 0, 2),
                                 true);
    return;
  }
  GetTime(true);
}

// Reads the round's length and settles its start. resetReference matters on the master alone: true
// writes a new stamp, false keeps the current one. Other clients take the room's stamp either way.
void ks_RoundTime::GetTime(bool resetReference) {
  net::NetworkClient* client = Client();
  const net::Room* room = client != nullptr ? client->currentRoom() : nullptr;
  if (room == nullptr) return;
  const Hashtable& properties = room->customProperties;
  // A wrong-typed length keeps the last good one rather than a round of 0 s.
  if (properties.find(PropertiesKeys::TimeRoomKey) != nullptr)
    RoundDuration =
        PlayerProperties::ReadInt(properties, PropertiesKeys::TimeRoomKey, RoundDuration);
  if (client->isMasterClient()) {
    if (resetReference) StampReference(*client);
  } else if (properties.find(StartTimeKey) != nullptr) {
    m_Reference = PlayerProperties::ReadFloat(properties, StartTimeKey, m_Reference);
  }
  // Opens the clock: OnFixedUpdate does nothing until Initialized is set. The flag is not cleared
  // here afterwards, so later rounds skip this step.
  if (!Initialized) {
    if (const Ref<ks_GameManager> manager = ks_GameManager::Instance())
      manager->SetGameState(MatchState::Playing);
    Initialized = true;
  }
}

// Used when the time has run out but this client may not finish the round yet. The master begins
// the round afresh with a new stamp, the others read the room's stamp again.
void ks_RoundTime::Refresh() {
  net::NetworkClient* client = Client();
  const net::Room* room = client != nullptr ? client->currentRoom() : nullptr;
  if (room == nullptr) return;
  if (client->isMasterClient()) {
    StampReference(*client);
  } else if (room->customProperties.find(StartTimeKey) != nullptr) {
    m_Reference = PlayerProperties::ReadFloat(room->customProperties, StartTimeKey, m_Reference);
  }
}

void ks_RoundTime::RestartTime() {
  net::NetworkClient* client = Client();
  const net::Room* room = client != nullptr ? client->currentRoom() : nullptr;
  if (room == nullptr) return;
  RoundDuration =
      PlayerProperties::ReadInt(room->customProperties, PropertiesKeys::TimeRoomKey, RoundDuration);
  if (client->isMasterClient())
    StampReference(*client);
  else
    m_Reference = static_cast<float>(ServiceNow());
}

// ownReference_ lets OnFixedUpdate tell a stamp this client wrote from one it inherited, for
// instance on becoming master during a round. Both fields hold the same float, so comparing them
// with == is exact.
void ks_RoundTime::StampReference(net::NetworkClient& client) {
  m_Reference = static_cast<float>(ServiceNow());
  ownReference_ = m_Reference;
  hasOwnReference_ = true;
  client.setRoomProperties(Hashtable{{StartTimeKey, Value(m_Reference)}});
}

void ks_RoundTime::OnNexoCustomRoomPropertiesChanged(const Hashtable& changed) {
  // Every client follows the room's stamp whenever it changes, not only
  // when it happens to ask: a new round's stamp can arrive after the client
  // has started the round itself.
  const net::NetworkClient* client = Client();
  // Comes before the master check because a changed length applies to the master as well, while
  // the stamp below is for the others.
  if (changed.find(PropertiesKeys::TimeRoomKey) != nullptr)
    RoundDuration = PlayerProperties::ReadInt(changed, PropertiesKeys::TimeRoomKey, RoundDuration);
  if (client == nullptr || client->isMasterClient()) return;
  const Value* stamp = changed.find(StartTimeKey);
  if (stamp == nullptr || stamp->isNull()) return;
  const float reference = PlayerProperties::ReadFloat(changed, StartTimeKey, m_Reference);
  // NaN would fail the test for time remaining in OnFixedUpdate and take the path of a round that
  // has run out; an infinite stamp would keep the clock from ever counting down.
  if (!std::isfinite(reference)) {
    Log::warning("Room property \"{}\" is not a finite time; the round clock keeps its start",
                 StartTimeKey);
    return;
  }
  m_Reference = reference;
  // A client that was not part of the start (no team yet when a waiting
  // match began) starts its clock on the stamp, like everyone else.
  if (!Initialized) GetTime(false);
}

void ks_RoundTime::OnFixedUpdate() {
  if (!Initialized || Pause) return;
  // A 300 second round whose stamp lies 290 seconds back has 10 seconds left. The time is derived
  // anew at each step and not counted down, so skipped steps cause no drift.
  const double remaining = static_cast<double>(RoundDuration) - SinceReference();
  const net::NetworkClient* client = Client();
  if (remaining > 0.0001) {
    CurrentTime = static_cast<float>(remaining);
    // Notes which stamp was seen with time left; the end of the round below compares against it.
    runningReference_ = m_Reference;
    sawRunning_ = true;
    // roomClose makes this happen once per round; FinishGame clears it when it opens the room
    // again.
    if (remaining <= kCloseRoomTime && !roomClose && client != nullptr &&
        client->isMasterClient()) {
      roomClose = true;
      SetRoomOpen(false);
      Log::info("Close room to prevent player join");
    }
    return;
  }
  // The master ends rounds on the clock. Another client ends only a round
  // it has seen running: one that joins on a finished round's stamp waits
  // for the master's next one instead of finishing a round by itself.
  const bool master = client != nullptr && client->isMasterClient();
  // A stamp that changed since the last running step fails this comparison, so having watched one
  // round does not entitle a client to finish another.
  const bool sawThisRound = sawRunning_ && runningReference_ == m_Reference;
  // A stamp the master wrote itself is fresh: a round shorter than the wait
  // after loading ends on time, not after a restart.
  // (A room without a length keeps the wait.)
  const bool ownStamp =
      master && RoundDuration > 0 && hasOwnReference_ && ownReference_ == m_Reference;
  if ((GetTimeServed() || ownStamp) && (master || sawThisRound)) {
    CurrentTime = 0.0f;
    FinishRound();
  } else {
    Refresh();
  }
}

// Rounds up, so 59.2 seconds read 01:00 and 125.3 read 02:06. Minutes wrap at 60 and hours are
// dropped: 3725 seconds read 02:05.
std::string ks_RoundTime::FormatTime(float seconds) {
  const double total = std::ceil(static_cast<double>(seconds));
  const int minutes = static_cast<int>(std::floor(std::fmod(total / 60.0, 60.0)));
  const int rest = static_cast<int>(std::floor(std::fmod(total, 60.0)));
  return fmt::format("{0:02}:{1:02}", minutes, rest);
}

void ks_RoundTime::OnUpdate() {
  // Zero means no clock is running, before the first step or after the end, and the HUD keeps its
  // last text.
  if (CurrentTime == 0.0f) return;
  // The text changes once a second; the HUD hears only the changes.
  const double shown = std::ceil(static_cast<double>(CurrentTime));
  if (shown == shownSeconds_) return;
  shownSeconds_ = shown;
  if (auto* hud = Part<IRoundHud>()) hud->SetRoundTime(FormatTime(CurrentTime));
}

// ---------------------------------------------------------------- starting

void ks_RoundTime::RpcStartTime(const StartTimeCall& call, const net::MessageInfo&) {
  const Ref<ks_GameManager> manager = ks_GameManager::Instance();
  // A player without a team is not spawned by this call; the clock of such a client starts on the
  // room's stamp instead.
  if (!manager || manager->LocalPlayerTeam == Team::None) return;
  if (auto* hud = Part<IMatchHud>()) hud->SetWaitingPlayersText("Starting Match...", true);
  invoke("StartTime", static_cast<float>(call.wait), [this] { StartTime(); });
}

void ks_RoundTime::StartTime() {
  // The stamp is left as it is here, since a new one would move the start for everybody.
  GetTime(false);
  Pause = false;
  if (auto* hud = Part<IMatchHud>()) hud->SetWaitingPlayersText("", false);
  if (const Ref<ks_GameManager> manager = ks_GameManager::Instance())
    manager->SpawnPlayer(manager->LocalPlayerTeam);
}

// Restarts the clock and respawns the player in the same team, leaving kills, scores and bots
// untouched. FinishGame is the path that resets them.
void ks_RoundTime::StartNewRoundAndKeepData() {
  GetTime(true);
  isFinish = false;
  if (const Ref<ks_RoomMenu> menu = ks_RoomMenu::Instance()) {
    menu->isFinish = false;
    menu->isPlaying = false;
  }
  ks_UtilityHelper::LockCursor(false);
  if (const Ref<ks_GameManager> manager = ks_GameManager::Instance())
    manager->SpawnPlayer(manager->LocalPlayerTeam);
}

// ---------------------------------------------------------------- finishing

void ks_RoundTime::FinishRound() {
  if (isConnected()) ks_EventHandler::OnRoundEndEvent();
  if (isFinish) return;
  isFinish = true;
  // Remembered so that FinishGame can recognise the old stamp if the room still holds it when the
  // next round starts.
  finishedReference_ = m_Reference;
  hasFinishedReference_ = true;
  if (const Ref<ks_RoomMenu> menu = ks_RoomMenu::Instance()) menu->isFinish = true;
  const Ref<ks_GameManager> manager = ks_GameManager::Instance();
  if (manager) manager->GameFinish = true;

  if (m_RoundStyle == RoundStyle::OneMacht) {
    // A match that is over takes no newcomers, however early it ended.
    roomClose = true;
    SetRoomOpen(false);
    // The results are gathered now, before the countdown; FinishGame shows them once it has run
    // out.
    if (const Ref<ks_GameFinish> finish = world().findObjectOfType<ks_GameFinish>(true))
      finish->CollectData();
    else
      Log::warning("One-match round ended without a results screen in the scene");
  }

  if (auto* hud = Part<IRoundHud>()) hud->SetCountDown(m_countdown);
  invokeRepeating("Countdown", 1.0f, 1.0f, [this] { Countdown(); });

  // This name stays when there is no client or no game data to work out a winner.
  std::string winner(ks_GameTexts::NoOneWonName);
  const ks_GameData* data = ks_GameData::Instance();
  if (const net::NetworkClient* client = Client(); client != nullptr && data != nullptr)
    winner = MatchEnd::GetWinner(RoundState(*this), *data).Name;
  if (auto* hud = Part<IRoundHud>()) hud->SetFinalText(m_RoundStyle, winner);
  if (auto* hud = Part<IMatchHud>()) hud->ShowCrosshair(false);
  Log::info("Round over, winner: {}", winner);

  if (manager) manager->SetGameState(MatchState::Finishing);
}

// Called once a second. Starting from 3, the calls show 2, 1 and 0, and the third one ends the
// wait. The repeat is cancelled before FinishGame, and the count is restored for the next round.
void ks_RoundTime::Countdown() {
  m_countdown -= 1;
  if (auto* hud = Part<IRoundHud>()) hud->SetCountDown(m_countdown);
  if (m_countdown > 0) return;
  cancelInvoke("Countdown");
  FinishGame();
  m_countdown = kCountdown;
}

void ks_RoundTime::FinishGame() {
  ks_UtilityHelper::LockCursor(false);
  // isFinish stays true on this path, so a single match cannot be finished again behind its
  // results screen.
  if (m_RoundStyle == RoundStyle::OneMacht) {
    if (const Ref<ks_GameFinish> finish = world().findObjectOfType<ks_GameFinish>(true))
      finish->Show();
    return;
  }

  GetTime(true);
  net::NetworkClient* client = Client();
  // Until the master's new stamp arrives the room still holds the finished
  // round's start; counting on it would end the new round at once.
  if (client != nullptr && !client->isMasterClient() && hasFinishedReference_ &&
      m_Reference == finishedReference_)
    m_Reference = static_cast<float>(ServiceNow());

  // With or without room settings the same properties are reset. This has to precede the menu's
  // StartNewRound below: its automatic assignment hands teams to players who have none, and the
  // reset is what takes the local player's team away.
  if (const Ref<ks_RoomSettings> settings = ks_RoomSettings::Instance()) {
    settings->ResetRoom();
  } else if (client != nullptr) {
    const ks_GameData* data = ks_GameData::Instance();
    MatchEnd::ResetRoom(*client, data != nullptr ? data->RolePrefix() : std::string());
  }
  if (auto* bots = Part<IBotScores>()) bots->StartNewRound();
  // Cleared after m_Reference has moved to the new start; with the old one the clock would find
  // the time already used up and finish again.
  isFinish = false;
  if (const Ref<ks_GameManager> manager = ks_GameManager::Instance()) {
    manager->GameFinish = false;
    manager->DestroyPlayer(true);
  }
  if (const Ref<ks_RoomMenu> menu = ks_RoomMenu::Instance()) menu->StartNewRound();
  ks_UtilityHelper::LockCursor(false);
  if (auto* hud = Part<IRoundHud>()) hud->ResetRound();
  if (auto* hud = Part<IPlayerHealthHud>()) hud->OnKillCam(false, "", 0);
  m_countdown = kCountdown;
  // Closed again for the last seconds of this round too.
  roomClose = false;
  SetRoomOpen(true);
  Log::info("New round");
}

}  // namespace zorn::game
