/*
 * Drives the room menu of a match: pause menu, scoreboard and class panel, team choice, spectating
 * and leaving. OnUpdate reads the keys and runs automatic team placement, which waits for
 * CanSpawn, picks a team with BalancedTeam and spawns through the game manager. JoinTeam is the
 * manual way in and enforces the limit on team changes. Leaving goes through LeftOfRoom, and the
 * room's own callback then brings OnLeftRoom, which ends in the lobby. The chosen class lives in
 * per-world statics, while the flags for playing, finished and spectating decide which inputs
 * count.
 */
#include "game/match/ks_RoomMenu.h"

#include <fmt/format.h>

#include <algorithm>

#include "game/config/LocalizedTextIds.h"
#include "game/config/PersistedSettings.h"
#include "game/config/PropertiesKeys.h"
#include "game/config/ks_GameData.h"
#include "game/config/ks_Localization.h"
#include "game/core/SceneInstance.h"
#include "game/core/ks_EventHandler.h"
#include "game/core/ks_UtilityHelper.h"
#include "game/match/PlayerProperties.h"
#include "game/match/ks_GameManager.h"
#include "game/match/ks_NexoCallbacks.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/net/network_system.h"

namespace zorn::game {

using engine::Log;
using engine::Ref;

namespace {

// Empty when no localization is loaded, so a notice then goes out without its phrase.
std::string LocalizedText(int id) {
  const ks_Localization* texts = ks_Localization::Instance();
  return texts != nullptr ? texts->GetText(id) : std::string();
}

}  // namespace

// ---------------------------------------------------------------- statics

ks_RoomMenu::Statics& ks_RoomMenu::Static(engine::World& world) {
  return world.local<Statics>();
}

ks_RoomMenu::Statics& ks_RoomMenu::Static() {
  return WorldStatics<Statics>("ks_RoomMenu");
}

Ref<ks_RoomMenu> ks_RoomMenu::Instance() {
  return SceneInstance<ks_RoomMenu>::Get();
}

// Updates the running value and the saved one together, then flushes the store. Needs a current
// world, which ChangeClass(playerClass) provides with its Scope.
void ks_RoomMenu::SetPlayerClass(game::PlayerClass playerClass) {
  Static().PlayerClass = playerClass;
  PlayerProperties::SavePlayerClass(playerClass);
  if (auto* store = engine::World::current()->findLocal<engine::KeyValueStore>()) store->save();
}

// Searched at creation and again at start (the HUD canvas may be built after
// the match object), not every frame.
IRoomHud* ks_RoomMenu::Hud() const {
  return hud_.get();
}

void ks_RoomMenu::FindHud() {
  hud_.find(world(), true);
}

void ks_RoomMenu::start() {
  // Does nothing if awake already found the HUD; otherwise it repeats the HUD setup that awake had
  // to skip.
  if (hud_) return;
  FindHud();
  IRoomHud* hud = Hud();
  if (hud == nullptr || !isConnected()) return;
  if (!ButtonsClassPlay) ButtonsClassPlay = hud->ClassPanel();
  hud->OnChangeClass(static_cast<int>(Static().PlayerClass));
  hud->SetPlayerHudVisible(false);
}

// ---------------------------------------------------------------- look settings

void ks_RoomMenu::SetIMV(bool value) {
  // The field changes even when settings or store are missing; then the choice holds for this menu
  // but is not persisted.
  imv = value;
  PersistedSettings* settings = PersistedSettings::Current();
  auto* store = world().findLocal<engine::KeyValueStore>();
  if (settings != nullptr && store != nullptr)
    settings->Set(*store, &PersistedSettings::InvertMouseVertical, value);
}

void ks_RoomMenu::SetIMH(bool value) {
  imh = value;
  PersistedSettings* settings = PersistedSettings::Current();
  auto* store = world().findLocal<engine::KeyValueStore>();
  if (settings != nullptr && store != nullptr)
    settings->Set(*store, &PersistedSettings::InvertMouseHorizontal, value);
}

// ---------------------------------------------------------------- lifecycle

void ks_RoomMenu::awake() {
  engine::World::Scope scope(world());
  // Outside a connection the whole setup is skipped, the base awake included.
  if (!isConnected()) return;
  Managed<ks_RoomMenu>::awake();
  GM = ks_GameManager::Instance();
  // Read before AllowAutoTeam, which chooses between an immediate and a delayed spawn by Mode.
  Mode = GetGameMode();
  FindHud();
  IRoomHud* hud = Hud();
  if (hud != nullptr) ButtonsClassPlay = hud->ClassPanel();
  // Read here as well: the room settings may wake after the menu.
  if (const net::Room* room = Client()->currentRoom())
    AutoTeamSelection =
        AutoTeamSelection ||
        PlayerProperties::ReadBool(room->customProperties, PropertiesKeys::TeamSelectionKey);
  if (AutoTeamSelection) AllowAutoTeam();
  Static().PlayerClass = PlayerProperties::GetSavePlayerClass();
  if (hud != nullptr) {
    hud->OnChangeClass(static_cast<int>(Static().PlayerClass));
    hud->SetPlayerHudVisible(false);
  }
}

// Enable and disable leave the tick registration alone: the menu stays
// registered until destroyed.
void ks_RoomMenu::onEnable() {
  // The flag keeps subscribing and unsubscribing paired: a second enable adds no second handler,
  // and the onDisable call from onDestroy is harmless after a normal disable.
  if (subscribed_) return;
  ks_EventHandler::Of(world()).OnLocalPlayerSpawn.Subscribe(this, &ks_RoomMenu::OnLocalPlayerSpawn);
  ks_EventHandler::Of(world()).OnLocalPlayerDeath.Subscribe(this, &ks_RoomMenu::OnLocalPlayerDeath);
  ks_NexoCallbacks::Of(world()).LeftRoom.Subscribe(this, &ks_RoomMenu::OnLeftRoom);
  subscribed_ = true;
}

void ks_RoomMenu::onDisable() {
  if (!subscribed_) return;
  ks_EventHandler::Of(world()).OnLocalPlayerSpawn.Unsubscribe(this,
                                                              &ks_RoomMenu::OnLocalPlayerSpawn);
  ks_EventHandler::Of(world()).OnLocalPlayerDeath.Unsubscribe(this,
                                                              &ks_RoomMenu::OnLocalPlayerDeath);
  ks_NexoCallbacks::Of(world()).LeftRoom.Unsubscribe(this, &ks_RoomMenu::OnLeftRoom);
  subscribed_ = false;
}

void ks_RoomMenu::onDestroy() {
  // Called directly so that the events drop their handlers to this object even if it was still
  // enabled.
  onDisable();
  Managed<ks_RoomMenu>::onDestroy();
  SceneInstance<ks_RoomMenu>::Release(*this);
}

void ks_RoomMenu::OnLocalPlayerSpawn() {
  if (IRoomHud* hud = Hud()) hud->SetPlayerHudVisible(true);
}

void ks_RoomMenu::OnLocalPlayerDeath() {
  if (IRoomHud* hud = Hud()) hud->SetPlayerHudVisible(false);
}

// ---------------------------------------------------------------- per frame

void ks_RoomMenu::TogglePauseMenu() {
  engine::World::Scope scope(world());
  IRoomHud* hud = Hud();
  if (hud == nullptr || !GM || !GM->EnterInGamePlay || isFinish || SpectatorMode) return;
  // Holds the state before the toggle, which is also what cursor and crosshair need: if the menu
  // was open (true), it closes, the cursor locks and the crosshair returns.
  const bool open = hud->isMenuActive();
  hud->ShowMenu(!open);
  ks_UtilityHelper::LockCursor(open);
  if (auto* matchHud = world().findInterface<IMatchHud>()) matchHud->ShowCrosshair(open);
}

void ks_RoomMenu::HoldScoreboard(bool held) {
  IRoomHud* hud = Hud();
  if (hud == nullptr || hud->isOnlyMenuActive() || isFinish) return;
  // Toggled on the way down and again on the way up: the board shows while held.
  if (held != hud->isScoreboardActive()) hud->ShowScoreboard(!hud->isScoreboardActive());
}

// Flips m_showbuttons on each accepted press, but touches panel and cursor only when the panel's
// real state matches the old flag. If the flag was false and the panel was already visible, only
// the flag changes.
void ks_RoomMenu::ToggleClassPanel() {
  engine::World::Scope scope(world());
  const ks_GameData* data = ks_GameData::Instance();
  // The key is ignored while the player is typing in chat, so a letter in a message does not open
  // the panel.
  if (!isPlaying || !ButtonsClassPlay || (data != nullptr && data->isChating)) return;
  const bool wasOpen = m_showbuttons;
  m_showbuttons = !m_showbuttons;
  if (wasOpen && ButtonsClassPlay->activeSelf()) {
    ButtonsClassPlay->setActive(false);
    ks_UtilityHelper::LockCursor(true);
  } else if (!wasOpen && !ButtonsClassPlay->activeSelf()) {
    ButtonsClassPlay->setActive(true);
    ks_UtilityHelper::LockCursor(false);
  }
}

void ks_RoomMenu::OnUpdate() {
  const engine::InputState& input = world().local<engine::InputState>();
  if (input.getKeyDown(PauseMenuKey)) TogglePauseMenu();

  if (input.getKeyDown(ScoreboardKey)) HoldScoreboard(true);
  if (input.getKeyUp(ScoreboardKey)) HoldScoreboard(false);

  // Turns the view only until the player is in the match. Scaling by deltaTime keeps the speed
  // independent of frame rate: a speed of 10 over a 0.02 s frame turns by 0.2.
  if (RotateCamera && !isPlaying && !SpectatorMode)
    transform().rotate({0.0f, CameraRotationSpeed * world().time().deltaTime(), 0.0f});

  // A negative canSpawnAt_ means no delay is pending. This runs before AutoTeam below, so a delay
  // that ends this frame lets the player be placed in the same frame.
  if (canSpawnAt_ >= 0.0f && world().time().time() >= canSpawnAt_) {
    CanSpawn = true;
    canSpawnAt_ = -1.0f;
  }
  // Called every frame until a placement sets AlredyAuto; the calls made while CanSpawn is false
  // only keep the HUD's auto-team display on.
  if (AutoTeamSelection && !AlredyAuto) AutoTeam();

  if (input.getKeyDown(ChangeClassKey)) ToggleClassPanel();

  if (Mode == GameMode::FFA) SortPlayers();

  if (SpectatorMode && input.getKeyUp(engine::KeyCode::Escape)) ks_UtilityHelper::LockCursor(false);
}

// ---------------------------------------------------------------- teams

void ks_RoomMenu::Notice(const std::string& text, const std::string& team) {
  // Team notices travel as a kill event with an empty second name; the gun id and marker are the
  // constants reserved for notices.
  ks_EventHandler::KillEvent(LocalName(), "", text, team, kNoticeGunId, kNoticeMarker);
}

void ks_RoomMenu::AutoTeam() {
  engine::World::Scope scope(world());
  const bool oneTeam = Mode == GameMode::FFA;
  const std::string text = LocalizedText(oneTeam ? TextId::JoinedMatch : TextId::JoinedTeam);
  IRoomHud* hud = Hud();
  if (!CanSpawn || isPlaying || AlredyAuto) {
    if (hud != nullptr) hud->AutoTeam(true);
    return;
  }
  // Marks the placement as done, so OnUpdate does not start another one next frame.
  AlredyAuto = true;
  if (!GM) GM = ks_GameManager::Instance();
  if (oneTeam) {
    ks_UtilityHelper::LockCursor(true);
    if (GM) GM->SpawnPlayer(Team::All);
    // The notice names Delta even for the one-team mode's All.
    Notice(text, std::string(TeamName(Team::Delta)));
  } else {
    const Team team = BalancedTeam();
    ks_UtilityHelper::LockCursor(true);
    if (GM) GM->SpawnPlayer(team);
    Notice(text + PlayerProperties::GetTeamName(team), std::string(TeamName(team)));
  }
  isPlaying = true;
  if (hud != nullptr) hud->AutoTeam(false);
}

// Replays the placement of all teamless players in actor order and returns the local player's
// share, so clients that place themselves at the same moment do not all pick the same side. With
// Delta 2, Recon 1 and actors 4 and 6 waiting, actor 4 gets Recon (2 to 2), then local actor 6
// gets Delta on the tie.
Team ks_RoomMenu::BalancedTeam() const {
  const net::NetworkClient* client = Client();
  const net::Player* local = client != nullptr ? client->localPlayer() : nullptr;
  std::vector<const net::Player*> players = GetPlayerList();
  std::sort(players.begin(), players.end(), [](const net::Player* a, const net::Player* b) {
    return a->actorNumber < b->actorNumber;
  });
  // The local player is always among those to place: its own reset may not
  // have come back from the room yet.
  auto isLocal = [local](const net::Player* player) {
    return local != nullptr && player->actorNumber == local->actorNumber;
  };
  int delta = 0;
  int recon = 0;
  for (const net::Player* player : players) {
    if (isLocal(player)) continue;
    const Team team = PlayerProperties::GetPlayerTeam(*player);
    // The comparison adds 1 or 0; players on neither side are not counted and get their turn in
    // the second loop.
    delta += team == Team::Delta;
    recon += team == Team::Recon;
  }
  // A tie goes to Delta.
  auto smaller = [&] { return delta > recon ? Team::Recon : Team::Delta; };
  for (const net::Player* player : players) {
    const Team team = PlayerProperties::GetPlayerTeam(*player);
    // Players already on a side keep it. The local player is never skipped, even if an old team is
    // still stored for him.
    if (!isLocal(player) && (team == Team::Delta || team == Team::Recon)) continue;
    const Team given = smaller();
    if (isLocal(player)) return given;
    (given == Team::Delta ? delta : recon) += 1;
  }
  // Reached only when the local player is not in the list. Outside a room the list is empty, and 0
  // to 0 gives Delta.
  return smaller();
}

// The one-team mode may spawn at once. Other modes clear CanSpawn and set a deadline that OnUpdate
// turns back into permission; calling this again restarts the delay.
void ks_RoomMenu::AllowAutoTeam() {
  if (Mode == GameMode::FFA) {
    CanSpawn = true;
    return;
  }
  CanSpawn = false;
  canSpawnAt_ = world().time().time() + kAutoTeamDelay;
}

// Both isPlaying and AlredyAuto must be cleared, because AutoTeam places nobody while either is
// set. TeamChanges is left alone, so the limit on changes runs on across rounds.
void ks_RoomMenu::StartNewRound() {
  isFinish = false;
  isPlaying = false;
  AlredyAuto = false;
  if (AutoTeamSelection) AllowAutoTeam();
}

bool ks_RoomMenu::CanChangeTeam() const {
  engine::World::Scope scope(world());
  const ks_GameData* data = ks_GameData::Instance();
  // Without loaded game data the limit comes from a default-constructed ks_GameData. With a limit
  // of 3, the third change passes (2 < 3) and the fourth is refused.
  const int limit = data != nullptr ? data->MaxChangeTeamTimes : ks_GameData().MaxChangeTeamTimes;
  return TeamChanges < limit;
}

void ks_RoomMenu::JoinTeam(int id) {
  engine::World::Scope scope(world());
  // Ids are 0 for All, 1 for Delta and 2 for Recon; any other id means None. JoinTeam(Team) must
  // use the same numbers.
  const Team team = id == 2   ? Team::Recon
                    : id == 1 ? Team::Delta
                    : id == 0 ? Team::All
                              : Team::None;
  if (!GM) GM = ks_GameManager::Instance();
  // The HUD hides its change button past the limit; the menu holds the line
  // for any other caller too.
  // A player without a team (a new round reset it) is joining, not changing.
  const net::NetworkClient* client = Client();
  const net::Player* local = client != nullptr ? client->localPlayer() : nullptr;
  const bool inTeam = local != nullptr && PlayerProperties::GetPlayerTeam(*local) != Team::None;
  // Counts as a change only if the player has joined before and still holds a team, so the first
  // join of a match or round does not use up the allowance.
  const bool change = GM && ks_GameManager::Static(world()).Joined && inTeam;
  if (change) {
    if (!CanChangeTeam()) {
      Log::info("Team change refused: {} changes already made in this match", TeamChanges);
      // Returns before the notice and the spawn, so a refused change leaves the player where he
      // was.
      return;
    }
    ++TeamChanges;
  }
  const bool oneTeam = Mode == GameMode::FFA;
  const std::string text = LocalizedText(oneTeam ? TextId::JoinedMatch : TextId::JoinedTeam);
  if (oneTeam) {
    Notice(text, std::string(TeamName(team)));
  } else {
    Notice(fmt::format("{0} {1}", text, PlayerProperties::GetTeamName(team)),
           std::string(TeamName(team)));
  }
  if (GM) GM->SpawnPlayer(team);
}

// Maps back to the ids above, with -1 for None, so both overloads share one limit check and one
// notice.
void ks_RoomMenu::JoinTeam(Team team) {
  JoinTeam(team == Team::Recon ? 2 : team == Team::Delta ? 1 : team == Team::All ? 0 : -1);
}

// Compares the stored team property as text, so a player whose property is not set yet is not
// counted. Outside a room the count is 0.
int ks_RoomMenu::GetPlayerInDeltaCount() const {
  const net::NetworkClient* client = Client();
  if (client == nullptr || !client->inRoom()) return 0;
  int count = 0;
  for (const net::Player* player : client->players())
    if (PlayerProperties::ReadString(player->customProperties, PropertiesKeys::TeamKey) == "Delta")
      ++count;
  return count;
}

int ks_RoomMenu::GetPlayerInReconCount() const {
  const net::NetworkClient* client = Client();
  if (client == nullptr || !client->inRoom()) return 0;
  int count = 0;
  for (const net::Player* player : client->players())
    if (PlayerProperties::ReadString(player->customProperties, PropertiesKeys::TeamKey) == "Recon")
      ++count;
  return count;
}

std::vector<const net::Player*> ks_RoomMenu::GetPlayerList() const {
  const net::NetworkClient* client = Client();
  if (client == nullptr || !client->inRoom()) return {};
  return client->players();
}

// A positive result puts player2 first: 3 kills against 7 gives 4. If either has no stored kills
// the result is 0, a tie, unlike the order in SortPlayers.
int ks_RoomMenu::GetSortPlayerByKills(const net::Player& player1, const net::Player& player2) {
  const bool both = player1.customProperties.find(PropertiesKeys::KillsKey) != nullptr &&
                    player2.customProperties.find(PropertiesKeys::KillsKey) != nullptr;
  if (!both) return 0;
  return PlayerProperties::GetKills(player2) - PlayerProperties::GetKills(player1);
}

void ks_RoomMenu::SortPlayers() {
  FFAPlayerSort = GetPlayerList();
  // An empty list leaves PlayerStar at the last known name.
  if (FFAPlayerSort.empty()) return;
  // Most kills first; equal kills (or none stored) by actor number, so every
  // client names the same leader and the order is a strict weak ordering.
  std::stable_sort(FFAPlayerSort.begin(), FFAPlayerSort.end(),
                   [](const net::Player* a, const net::Player* b) {
                     const int ka = PlayerProperties::GetKills(*a);
                     const int kb = PlayerProperties::GetKills(*b);
                     // Kills of 5, 5 and 2 for actors 7, 3 and 1 give the order 3, 7, 1.
                     if (ka != kb) return ka > kb;
                     return a->actorNumber < b->actorNumber;
                   });
  PlayerStar = FFAPlayerSort.front()->nickName;
}

// Uses the order from the last SortPlayers, which OnUpdate runs only in FFA; with no sorted list
// it falls back to the local player, and the result can be null.
const net::Player* ks_RoomMenu::GetPlayerStar() const {
  if (!FFAPlayerSort.empty()) return FFAPlayerSort.front();
  const net::NetworkClient* client = Client();
  return client != nullptr ? client->localPlayer() : nullptr;
}

// ---------------------------------------------------------------- play

void ks_RoomMenu::ChangeClass() {
  engine::World::Scope scope(world());
  // Before the player is in play the panel stays up and the cursor keeps its state; the flag below
  // is reset in either case.
  if (isPlaying && GM && GM->EnterInGamePlay) {
    if (ButtonsClassPlay) ButtonsClassPlay->setActive(false);
    ks_UtilityHelper::LockCursor(true);
  }
  m_showbuttons = false;
}

void ks_RoomMenu::ChangeClass(game::PlayerClass playerClass) {
  engine::World::Scope scope(world());
  // Stored first, so the class is already set when the panel closes.
  SetPlayerClass(playerClass);
  ChangeClass();
}

void ks_RoomMenu::Suicide() {
  engine::World::Scope scope(world());
  ks_GameManager::Statics& statics = ks_GameManager::Static(world());
  const Ref<net::NetworkViewComponent> view = FindPlayerView(statics.m_view);
  ILocalPlayerDamage* damage = nullptr;
  if (view) {
    // The damage part is known only by its interface, so the components under the player's view
    // are tried one by one until a cast succeeds.
    for (const Ref<engine::Component>& part :
         view->gameObject().getComponentsInChildren<engine::Component>(true)) {
      if ((damage = dynamic_cast<ILocalPlayerDamage*>(part.get())) != nullptr) break;
    }
  }
  if (!view || damage == nullptr) {
    Log::error("This view {} is not found", statics.m_view);
    return;
  }
  damage->Suicide();
  ks_UtilityHelper::LockCursor(true);
  // Only the local player's own view counts towards the limit.
  if (!view->isMine()) return;
  // Incremented before the test, so the suicide that reaches kMaxSuicides is itself the one that
  // makes the player leave. The cursor locked above is then freed again for the lobby.
  if (++statics.SuicideCount >= kMaxSuicides) {
    isPlaying = false;
    statics.isAlive = false;
    ks_UtilityHelper::LockCursor(false);
    LeftOfRoom();
  }
}

void ks_RoomMenu::OnSpectator(bool active) {
  engine::World::Scope scope(world());
  SpectatorMode = active;
  ks_UtilityHelper::LockCursor(active);
  if (SpectatorCamera) {
    // Resets the local rotation on entering, so spectating starts from the same view each time.
    if (active) SpectatorCamera->transform().setLocalRotation(engine::Quaternion{1, 0, 0, 0});
    SpectatorCamera->setEnabled(active);
  }
}

// ---------------------------------------------------------------- leaving

void ks_RoomMenu::LeftOfRoom() {
  engine::World::Scope scope(world());
  net::NetworkClient* client = Client();
  if (client != nullptr && client->isConnected() && client->inRoom()) {
    // The scene is not loaded here: OnLeftRoom does that once the room has been left. Loading at
    // once is for when there is no room to leave and so no callback to wait for.
    client->leaveRoom();
    return;
  }
  const ks_GameData* data = ks_GameData::Instance();
  ks_UtilityHelper::LoadLevel(data != nullptr ? data->MainMenuScene : ks_GameData().MainMenuScene);
}

void ks_RoomMenu::OnLeftRoom() {
  engine::World::Scope scope(world());
  Log::info("OnLeftRoom (local)");
  // The round timer beside this menu stops with the room.
  for (const Ref<engine::Component>& part : gameObject().getComponents<engine::Component>()) {
    // The timer is recognised by its interface among the components on this object and disabled,
    // not destroyed.
    if (dynamic_cast<IRoundTimer*>(part.get()) != nullptr) part->setEnabled(false);
  }
  if (IMatchHud* fade = world().findInterface<IMatchHud>(true)) {
    // The HUD's fade takes over the move to the lobby after a delay of 1, so this returns without
    // loading the scene a second time.
    fade->FinalFade(true, true, 1.0f);
    return;
  }
  // Without a HUD to fade there is nothing to wait for.
  const ks_GameData* data = ks_GameData::Instance();
  ks_UtilityHelper::LoadLevel(data != nullptr ? data->MainMenuScene : ks_GameData().MainMenuScene);
}

}  // namespace zorn::game
