/*
 * Takes the local player from team choice to a networked body, and keeps the match state and the
 * list of remote actors in step with the room. A spawn runs from SpawnPlayer through the character
 * selector, or the default character, to SpawnSelectedPlayer, which needs registered spawn points;
 * GameFinish blocks both ends of that path. State changes start at the master in SetGameState and
 * are stored when the remote call arrives, so the master's copy is set the same way as the
 * others'. A Waiting state leads into CheckPlayersInMatch, which player team changes also trigger
 * and which lets the master start the match.
 */
#include "game/match/ks_GameManager.h"

#include <fmt/format.h>

#include "game/config/LocalizedTextIds.h"
#include "game/config/PropertiesKeys.h"
#include "game/config/ks_GameData.h"
#include "game/config/ks_GameTexts.h"
#include "game/config/ks_Localization.h"
#include "game/core/SceneInstance.h"
#include "game/core/ks_EventHandler.h"
#include "game/core/ks_UtilityHelper.h"
#include "game/match/PlayerProperties.h"
#include "game/match/ks_SpawnPoint.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/network_system.h"

namespace zorn::game {

using engine::GameObject;
using engine::Log;
using engine::Quaternion;
using engine::Ref;
using engine::Vector3;
using net::NetworkViewComponent;
using net::Value;

namespace {}  // namespace

ks_GameManager::Statics& ks_GameManager::Static(engine::World& world) {
  return world.local<Statics>();
}

ks_GameManager::Statics& ks_GameManager::Static() {
  return WorldStatics<Statics>("ks_GameManager");
}

Ref<ks_GameManager> ks_GameManager::Instance() {
  return SceneInstance<ks_GameManager>::Get();
}

// Searches the world on each call and can give null, so callers test the result; the match then
// runs on without that HUD, chat, menu or selector.
template <class T>
T* ks_GameManager::Part() const {
  return world().findInterface<T>();
}

// ---------------------------------------------------------------- lifecycle

void ks_GameManager::awake() {
  // The seed is read once here, so changing RandomSeed later has no effect on the spawn picks.
  random_->seed(RandomSeed);
  net::NetworkClient* client = Client();
  if (client != nullptr && client->isConnected()) {
    // The lobby paused the queue while the scene loaded.
    client->setMessageQueueRunning(true);
    // These values belong to the world, not to the scene, so they would carry over from the
    // previous match. Clearing Joined lets the first spawn restart the play clock.
    Statics& statics = Static(world());
    statics.Joined = false;
    statics.SuicideCount = 0;
    StartPlayTime = world().time().time();
    LocalActor.isRealPlayer = true;
    if (auto* hud = Part<IMatchHud>()) hud->ShowCrosshair(false);
  }
  // Both the sending in SetGameState and the receiving of these calls need this view; without it
  // the match state can't be shared.
  if (Ref<NetworkViewComponent> view = nexoView()) {
    view->addCall(this, &ks_GameManager::RPCMatchState);
    view->addCall(this, &ks_GameManager::RPCSyncGame);
  } else {
    Log::error("Match manager on {} has no network view", name());
  }
  // Spawn points that woke before the manager could not find it.
  for (const Ref<ks_SpawnPoint>& point : world().findObjectsOfType<ks_SpawnPoint>())
    RegisterSpawnPoint(point.get());
}

void ks_GameManager::onEnable() {
  if (net::NetworkClient* client = Client()) *listening_ = client->addListener(*this);
  // The flag keeps a repeated enable from subscribing twice, which would handle each actor change
  // twice.
  if (!subscribed_) {
    ks_EventHandler::Of(world()).RemoteActorsChange.Subscribe(this,
                                                              &ks_GameManager::OnRemoteActorChange);
    ks_EventHandler::Of(world()).OnRoundEnd.Subscribe(this, &ks_GameManager::OnGameFinish);
    subscribed_ = true;
  }
}

void ks_GameManager::onDisable() {
  if (subscribed_) {
    ks_EventHandler::Of(world()).RemoteActorsChange.Unsubscribe(
        this, &ks_GameManager::OnRemoteActorChange);
    ks_EventHandler::Of(world()).OnRoundEnd.Unsubscribe(this, &ks_GameManager::OnGameFinish);
    subscribed_ = false;
  }
  listening_->reset();
}

void ks_GameManager::onDestroy() {
  // The object may already have been disabled; subscribed_ is false by then, so the events aren't
  // unsubscribed a second time.
  onDisable();
  SceneInstance<ks_GameManager>::Release(*this);
}

void ks_GameManager::OnApplicationQuit() {
  if (net::NetworkClient* client = Client()) client->disconnect();
}

// ---------------------------------------------------------------- spawning

void ks_GameManager::SpawnPlayer(Team t_team) {
  // A spectator leaves here before the old body is destroyed or the team is published, so nothing
  // about the player changes.
  if (auto* menu = Part<IRoomMenu>(); menu != nullptr && menu->isSpectatorMode()) {
    menu->SetWaitForSpectator(true);
    return;
  }
  // A respawn replaces the body: the old one goes first, so the player never owns two through this
  // path.
  if (OurPlayer) {
    if (net::NetworkSystem* system = net::NetworkSystem::of(world())) system->destroy(OurPlayer);
    OurPlayer = nullptr;
  }
  // Checked after the old body is removed, so a spawn asked for after the end leaves the player
  // with the room camera and the team unchanged.
  if (GameFinish) {
    if (m_RoomCamera) m_RoomCamera->setActive(true);
    return;
  }
  // Shares the team with the room as text. The change comes back through onPlayerPropertiesUpdate,
  // where a name other than "None" makes clients check whether the match can start.
  if (net::NetworkClient* client = Client())
    client->setLocalPlayerProperties(net::Hashtable{
        {std::string(PropertiesKeys::TeamKey), Value(std::string(TeamName(t_team)))}});
  LocalPlayerTeam = t_team;

  ICharacterSelector* selector = Part<ICharacterSelector>();
  // With no selector the default character spawns at once. With nothing picked yet, or on a change
  // of team, the selection opens and the spawn has to come later through SpawnSelectedPlayer.
  // Otherwise the earlier pick is used again.
  if (selector == nullptr) {
    SpawnSelectedPlayer(DefaultCharacter(t_team), t_team);
  } else if (!selector->IsSelected() || selector->isChangeOfTeam()) {
    selector->OpenSelection(t_team);
  } else {
    selector->SpawnSelected();
  }
}

// Only Delta gets Player2; Recon and players without a team get Player1. Without game data the
// prefab name stays empty.
ks_PlayerSelectorInfo ks_GameManager::DefaultCharacter(Team team) {
  const ks_GameData* data = ks_GameData::Instance();
  ks_PlayerSelectorInfo info;
  if (data != nullptr) info.Prefab = team == Team::Delta ? data->Player2 : data->Player1;
  info.Name = info.Prefab;
  return info;
}

void ks_GameManager::SpawnSelectedPlayer(const ks_PlayerSelectorInfo& info, Team t_team) {
  // A card tapped after the round ended would put the player into a round
  // that is over; it waits for the next one like every other spawn.
  if (GameFinish) {
    if (m_RoomCamera) m_RoomCamera->setActive(true);
    Log::info("Spawn refused: the round is over");
    return;
  }
  // A player of neither team draws from all points, including those of the two teams.
  const std::vector<Ref<ks_SpawnPoint>>& list = t_team == Team::Delta   ? DeltaSpawnPoint
                                                : t_team == Team::Recon ? ReconSpawnPoint
                                                                        : AllSpawnPoints;
  Vector3 position;
  Quaternion rotation;
  if (!GetSpawn(list, position, rotation)) return;

  net::NetworkSystem* system = net::NetworkSystem::of(world());
  if (system == nullptr) {
    Log::error("Cannot spawn the local player: no network");
    return;
  }
  // The network layer instantiates only templates this world registered.
  OurPlayer = system->instantiate(info.Prefab, position, rotation, 0);
  // A failed instantiate stops here, before the camera, cursor and HUD change, so the overview
  // camera stays as it was.
  if (!OurPlayer) return;
  LocalActor.Actor = OurPlayer;
  LocalActor.ActorView = GetNexoView(*OurPlayer);
  LocalActor.Name = OurPlayer->name();
  // The ids are copied from the view because other code can then identify the local actor without
  // asking the network object.
  if (LocalActor.ActorView) {
    LocalActor.ViewID = LocalActor.ActorView->viewId();
    LocalActor.ActorNumber = LocalActor.ActorView->ownerActor();
  }

  if (auto* chat = Part<IRoomChat>()) chat->Refresh();
  if (m_RoomCamera) m_RoomCamera->setActive(false);
  if (auto* hud = Part<IMatchHud>()) hud->FinalFade(false, false, 0.0f);
  ks_UtilityHelper::LockCursor(true);

  Statics& statics = Static(world());
  // Only the first spawn of a match starts the play clock, so waiting in the menu isn't counted
  // and respawns don't reset it. With a first spawn at 25 s and the results at 325 s, PlayedTime
  // gives 300 s even after several deaths.
  if (!statics.Joined) {
    StartPlayTime = world().time().time();
    statics.Joined = true;
  }
  EnterInGamePlay = true;
  // Every spawn goes through here, the character selector's included.
  if (auto* menu = Part<IRoomMenu>()) menu->SetPlaying(true);
  // Raised once OurPlayer, LocalActor and the play clock are set, so subscribers can read them.
  ks_EventHandler::Of(world()).OnLocalPlayerSpawn.Raise();
  if (auto* hud = Part<IMatchHud>()) hud->ShowCrosshair(true);
}

// Respawns with the team held in the player's properties rather than LocalPlayerTeam. It does
// nothing for a player without a body, so it can't bring anyone into the match for the first time.
void ks_GameManager::SpawnPlayerIfAlreadyInstanced() {
  if (!OurPlayer) return;
  const net::NetworkClient* client = Client();
  const net::Player* local = client != nullptr ? client->localPlayer() : nullptr;
  SpawnPlayer(local != nullptr ? PlayerProperties::GetPlayerTeam(*local) : Team::None);
}

// Removes the body but leaves the team, the play clock and EnterInGamePlay alone. The camera is
// set even when there was no body.
void ks_GameManager::DestroyPlayer(bool ActiveCamera) {
  if (OurPlayer) {
    if (net::NetworkSystem* system = net::NetworkSystem::of(world())) system->destroy(OurPlayer);
    OurPlayer = nullptr;
  }
  if (m_RoomCamera) m_RoomCamera->setActive(ActiveCamera);
}

// position and rotation are written only when this returns true; callers must not use them
// otherwise.
bool ks_GameManager::GetSpawn(const std::vector<Ref<ks_SpawnPoint>>& list, Vector3& position,
                              Quaternion& rotation) {
  // Registered points are never taken off the lists, so those destroyed since then are left out
  // here. The raw pointers are used only within this call.
  std::vector<const ks_SpawnPoint*> live;
  for (const Ref<ks_SpawnPoint>& point : list)
    if (point) live.push_back(point.get());
  if (live.empty()) {
    Log::error("No spawn point to spawn at: the map needs one per team and one in total");
    return false;
  }
  // The upper end is excluded: with three live points the index is 0, 1 or 2.
  const ks_SpawnPoint& point = *live[random_->range(0, static_cast<int>(live.size()))];
  // Only x and z of the random offset are used, so players spread across the ground at a fixed
  // height. With SpawnSpace 2 and a sphere point of (0.5, 0.8, -0.25), the player lands at the
  // point plus (1.0, 0.55, -0.5).
  const Vector3 offset = random_->insideUnitSphere() * point.SpawnSpace;
  position = point.transform().position() + Vector3{offset.x, kSpawnHeight, offset.z};
  rotation = point.transform().rotation();
  return true;
}

void ks_GameManager::RegisterSpawnPoint(ks_SpawnPoint* point) {
  if (point == nullptr) return;
  const Ref<ks_SpawnPoint> ref(point);
  // A point enabled twice still counts once, so the random pick stays even.
  for (const Ref<ks_SpawnPoint>& known : AllSpawnPoints)
    if (known == ref) return;
  // A point of neither team goes into the common list alone, so Delta and Recon players don't
  // spawn there through SpawnSelectedPlayer.
  if (point->m_Team == Team::Delta) DeltaSpawnPoint.push_back(ref);
  if (point->m_Team == Team::Recon) ReconSpawnPoint.push_back(ref);
  AllSpawnPoints.push_back(ref);
}

Ref<ks_SpawnPoint> ks_GameManager::GetAnSpawnPoint() {
  if (AllSpawnPoints.empty()) return {};
  return AllSpawnPoints[random_->range(0, static_cast<int>(AllSpawnPoints.size()))];
}

Ref<ks_SpawnPoint> ks_GameManager::GetAnTeamSpawnPoint(Team team, bool sequencial) {
  const std::vector<Ref<ks_SpawnPoint>>& list = team == Team::Delta   ? DeltaSpawnPoint
                                                : team == Team::Recon ? ReconSpawnPoint
                                                                      : AllSpawnPoints;
  if (list.empty()) {
    Log::error("No spawn point for team {}", TeamName(team));
    return {};
  }
  const int count = static_cast<int>(list.size());
  if (!sequencial) return list[random_->range(0, count)];
  int& cursor = team == Team::Delta ? currentDeltaSpawnPoint : currentReconSpawnPoint;
  // The cursor moves before it is read, so three points are handed out as 1, 2, 0, 1. The modulo
  // also keeps it inside the list if the count has changed.
  cursor = (cursor + 1) % count;
  return list[cursor];
}

// ---------------------------------------------------------------- match state

int ks_GameManager::PlayersInTeam(Team team) const {
  const net::NetworkClient* client = Client();
  if (client == nullptr) return 0;
  int count = 0;
  for (const net::Player* player : client->players())
    if (PlayerProperties::GetPlayerTeam(*player) == team) ++count;
  // Bots count as team members, so a single player facing a bot team can satisfy the rule that
  // both teams need someone.
  if (const auto* bots = Part<IBotScores>()) count += bots->TeamBotCount(team);
  return count;
}

// Players who haven't picked a team are counted too, so the total can reach the minimum while one
// team is still empty.
int ks_GameManager::PlayersInMatch() const {
  const net::NetworkClient* client = Client();
  int count = client != nullptr ? client->playerCount() : 0;
  if (const auto* bots = Part<IBotScores>())
    count += bots->TeamBotCount(Team::Delta) + bots->TeamBotCount(Team::Recon);
  return count;
}

// Returns true while the match has to wait. With MinPlayers 4 and four players all in Delta it
// still waits, as a team mode needs someone on each side; a one-team mode would go ahead.
bool ks_GameManager::WaitForPlayers(int MinPlayers) {
  const int players = PlayersInMatch();
  if (isOneTeamMode()) {
    if (players >= MinPlayers) return false;
  } else if (players >= MinPlayers && PlayersInTeam(Team::Delta) > 0 &&
             PlayersInTeam(Team::Recon) > 0) {
    return false;
  }
  // Kept on this client before the state is announced, because the check that Waiting sets off
  // compares the player count with it.
  WaitingPlayersAmount = MinPlayers;
  SetGameState(MatchState::Waiting);
  return true;
}

// Doesn't touch GameMatchState itself: the call goes to everyone, the master included, and
// RPCMatchState stores it. On other clients this does nothing.
void ks_GameManager::SetGameState(MatchState state) {
  net::NetworkClient* client = Client();
  if (client == nullptr || !client->isMasterClient()) return;
  if (Ref<NetworkViewComponent> view = nexoView())
    view->rpc(MatchStateCall{static_cast<std::int32_t>(state)}, net::RpcTarget::All);
}

void ks_GameManager::RPCMatchState(const MatchStateCall& call, const net::MessageInfo&) {
  const auto state = static_cast<MatchState>(call.state);
  // Stored before the check below, which returns at once unless the state is Waiting.
  GameMatchState = state;
  // The bots may already fill both teams: no one else would come to start it.
  if (state == MatchState::Waiting) CheckPlayersInMatch();
}

void ks_GameManager::RPCSyncGame(const SyncGameCall& call, const net::MessageInfo&) {
  const auto state = static_cast<MatchState>(call.state);
  Log::info("Game sync by master, match state: {}", MatchStateName(state));
  GameMatchState = state;
  const net::NetworkClient* client = Client();
  // A client joining a running match sets up its round timer here. The master is left out because
  // CheckPlayersInMatch starts its timer.
  if (client != nullptr && !client->isMasterClient()) {
    if (auto* timer = Part<IRoundTimer>()) timer->Init();
  }
}

void ks_GameManager::ShowWaitingText() {
  auto* hud = Part<IMatchHud>();
  if (hud == nullptr) return;
  const int players = PlayersInMatch();
  // The pattern is only checked when it runs, so it must fit two arguments: the players present,
  // then the players needed.
  hud->SetWaitingPlayersText(
      fmt::format(fmt::runtime(ks_GameTexts::WaitingPlayers), players, WaitingPlayersAmount), true);
}

void ks_GameManager::CheckPlayersInMatch() {
  auto* timer = Part<IRoundTimer>();
  // An initialized timer means the match is already under way, so late team changes can't start it
  // again.
  if ((timer != nullptr && timer->isInitialized()) || GameMatchState != MatchState::Waiting) return;
  net::NetworkClient* client = Client();
  const int players = PlayersInMatch();
  // Every client gets this far and shows its own text; with 4 needed and 3 present, the waiting
  // text shows those two numbers.
  if (WaitingPlayersAmount > players) {
    ShowWaitingText();
    return;
  }
  // Enough players may be present with one side empty, so the text asks for teams instead of more
  // players.
  if (!isOneTeamMode() && (PlayersInTeam(Team::Delta) == 0 || PlayersInTeam(Team::Recon) == 0)) {
    if (auto* hud = Part<IMatchHud>()) {
      const ks_Localization* texts = ks_Localization::Instance();
      hud->SetWaitingPlayersText(texts != nullptr ? texts->GetText(TextId::WaitingForTeams) : "",
                                 true);
    }
    return;
  }
  // From here on only the master acts, so the match is started once and not by each client.
  if (client == nullptr || !client->isMasterClient()) return;
  // Starting first: the timer's first set-up then moves the match on to
  // Playing (the other order left the master's match "Starting" for good).
  SetGameState(MatchState::Starting);
  if (timer != nullptr) timer->GetTime(true);
  // Buffered, so a client that joins after the start receives this call too.
  if (Ref<NetworkViewComponent> view = nexoView())
    view->rpc(StartTimeCall{3}, net::RpcTarget::AllBuffered);
}

float ks_GameManager::PlayedTime() const {
  return world().time().time() - StartPlayTime;
}

// ---------------------------------------------------------------- actor registry

void ks_GameManager::OnRemoteActorChange(engine::Transform* trans, bool spawning,
                                         bool isRealPlayer) {
  if (trans == nullptr) return;
  GameObject& object = trans->gameObject();
  const Ref<NetworkViewComponent> view = GetNexoView(object);
  // Zero stands for "no owner" and "no view" in the matching below.
  const std::int32_t owner = view ? view->ownerActor() : 0;
  const std::int32_t viewId = view ? view->viewId() : 0;
  // Players are one entry per owner across respawns; room objects one per
  // view; objects without a view fall back to their name.
  auto same = [&](const SceneActors& entry) {
    // A departing object may have lost its view already; it is still itself.
    if (entry.Actor.get() == &object) return true;
    // The view id is ignored for owned objects because a respawn may bring a new one: owner 4
    // coming back with another view id still finds its old entry.
    if (owner != 0) return entry.ActorNumber == owner;
    if (viewId != 0) return entry.ActorNumber == 0 && entry.ViewID == viewId;
    return entry.ActorNumber == 0 && entry.ViewID == 0 && entry.Name == object.name();
  };
  for (SceneActors& entry : OthersActorsInScene) {
    if (!same(entry)) continue;
    // The new body and view replace the old ones, so a lookup by view id leads to the current
    // object. isRealPlayer stays as first recorded.
    if (spawning) {
      entry.Name = object.name();
      entry.Actor = object.ref();
      entry.ActorView = view;
      entry.ViewID = viewId;
      entry.isAlive = true;
    } else {
      // The entry stays in the list, marked dead, for the next spawn of the same actor to take
      // over.
      entry.isAlive = false;
    }
    return;
  }
  // A departure of an actor that was never listed must not add an entry.
  if (!spawning) return;
  OthersActorsInScene.push_back(
      SceneActors{object.name(), object.ref(), view, isRealPlayer, true, owner, viewId});
}

// Compares the id of the live view, not the stored ViewID, so an entry whose view is gone can't
// match. The local player's body is tried after the list.
Ref<GameObject> ks_GameManager::FindActor(std::int32_t ViewID) const {
  for (const SceneActors& entry : OthersActorsInScene) {
    if (entry.ActorView && entry.ActorView->viewId() == ViewID) return entry.Actor;
  }
  if (OurPlayer) {
    Ref<NetworkViewComponent> view = GetNexoView(*OurPlayer);
    if (view && view->viewId() == ViewID) return OurPlayer;
  }
  return {};
}

// Finds a player's current body by owner number, which stays the same across respawns; the result
// is empty when no live view belongs to that player.
Ref<GameObject> ks_GameManager::FindActor(const net::Player& player) const {
  for (const SceneActors& entry : OthersActorsInScene) {
    if (entry.ActorView && entry.ActorView->ownerActor() == player.actorNumber) return entry.Actor;
  }
  if (OurPlayer) {
    Ref<NetworkViewComponent> view = GetNexoView(*OurPlayer);
    if (view && view->ownerActor() == player.actorNumber) return OurPlayer;
  }
  return {};
}

// Remote actors match by object name, but the local player by nickname. The pointer may lead into
// OthersActorsInScene, where adding an actor can move the entries, so use it at once and don't
// keep it.
const SceneActors* ks_GameManager::FindActor(const std::string& actorName) const {
  for (const SceneActors& entry : OthersActorsInScene) {
    if (entry.Actor && entry.Actor->name() == actorName) return &entry;
  }
  const net::NetworkClient* client = Client();
  if (OurPlayer && client != nullptr && client->localPlayer() != nullptr &&
      client->localPlayer()->nickName == actorName)
    return &LocalActor;
  return nullptr;
}

// ---------------------------------------------------------------- service callbacks

void ks_GameManager::onPlayerEnteredRoom(const net::Player& player) {
  net::NetworkClient* client = Client();
  if (client == nullptr || !client->isMasterClient()) return;
  Log::info("Player connected: {}", player.nickName);
  // State calls to the room aren't buffered, so a newcomer has missed them. The master sends the
  // current state to that player alone.
  if (Ref<NetworkViewComponent> view = nexoView())
    view->rpc(SyncGameCall{static_cast<std::int32_t>(GameMatchState)}, player.actorNumber);
}

void ks_GameManager::onPlayerLeftRoom(const net::Player& player) {
  Log::info("Player disconnected: {}", player.nickName);
}

void ks_GameManager::onMasterClientSwitched(const net::Player& newMaster) {
  Log::info("The old masterclient left, we have a new masterclient: {}", newMaster.nickName);
  // Makes this world the current one while the callback runs, for code that looks up the current
  // world.
  engine::World::Scope scope(world());
  if (auto* chat = Part<IRoomChat>())
    chat->AddLocalLine("We have a new masterclient: " + newMaster.nickName);
}

void ks_GameManager::onDisconnected(net::DisconnectCause cause, const std::string&) {
  Log::info("Clean up a bit after server quit, cause: {}", net::toString(cause));
  engine::World::Scope scope(world());
  // Holds incoming messages while the scene changes; the awake of the next connected match turns
  // the queue back on.
  if (net::NetworkClient* client = Client()) client->setMessageQueueRunning(false);
  const ks_GameData* data = ks_GameData::Instance();
  // Without loaded game data the scene name comes from a default-constructed ks_GameData.
  world().loadScene(data != nullptr ? data->OnDisconnectScene : ks_GameData().OnDisconnectScene);
}

void ks_GameManager::onPlayerPropertiesUpdate(const net::Player&, const net::Hashtable& changed) {
  const net::Value* team = changed.find(PropertiesKeys::TeamKey);
  // Other property changes, such as scores, don't affect whether a match can start.
  if (team == nullptr) return;
  engine::World::Scope scope(world());
  const std::string* name = team->as<std::string>();
  // A removed value, one that isn't text, and "None" all count as having no team. Such a change
  // can't complete the teams, so it only refreshes the waiting text.
  if (name != nullptr && *name != "None") {
    CheckPlayersInMatch();
  } else if (GameMatchState == MatchState::Waiting) {
    ShowWaitingText();
  }
}

}  // namespace zorn::game
