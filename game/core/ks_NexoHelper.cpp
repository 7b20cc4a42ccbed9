/*
 * Answers questions about players, teams and views from the world's current network state; the
 * game mode is the one answer kept for reuse. Property lookups go through ClientOf, which gives
 * null without a world or a network system, and callers turn that null into an empty or default
 * result. Team and mode are stored as text properties, which GetTeamEnum and ParseGameMode match
 * exactly, including case.
 */
#include "game/core/ks_NexoHelper.h"

#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/net/network_system.h"

namespace zorn::game {

using engine::GameObject;
using engine::Ref;
using net::NetworkViewComponent;

std::string_view TeamName(Team team) {
  switch (team) {
    case Team::Delta:
      return "Delta";
    case Team::Recon:
      return "Recon";
    case Team::All:
      return "All";
    case Team::None:
      break;
  }
  // Reached by Team::None and by a value cast from outside the enum.
  return "None";
}

std::string_view GameModeName(GameMode mode) {
  switch (mode) {
    case GameMode::TDM:
      return "TDM";
    case GameMode::FFA:
      return "FFA";
    case GameMode::CTF:
      return "CTF";
    case GameMode::DM:
      return "DM";
  }
  // The switch covers the four modes, so just a value outside the enum gets here.
  return "FFA";
}

std::optional<GameMode> ParseGameMode(std::string_view name) {
  for (GameMode mode : kAllGameModes) {
    // Comparing with GameModeName keeps both directions on one set of names; "ctf" matches
    // nothing.
    if (GameModeName(mode) == name) return mode;
  }
  return std::nullopt;
}

namespace {

net::NetworkClient* ClientOf(engine::World* world) {
  if (world == nullptr) return nullptr;
  net::NetworkSystem* system = net::NetworkSystem::of(*world);
  return system != nullptr ? &system->client() : nullptr;
}

std::optional<std::string> TeamText(const net::Player& player) {
  // An absent property and one of another type both give null, so callers cannot tell them apart.
  const std::string* text = player.customProperties.get("Team").as<std::string>();
  if (text == nullptr) return std::nullopt;
  return *text;
}

}  // namespace

net::NetworkClient* ks_NexoHelper::Client() const {
  return ClientOf(&world());
}

net::NetworkClient* ks_NexoHelper::CurrentClient() {
  return ClientOf(engine::World::current());
}

std::optional<std::string> ks_NexoHelper::myTeam() const {
  const net::NetworkClient* client = Client();
  const net::Player* local = client != nullptr ? client->localPlayer() : nullptr;
  return local != nullptr ? TeamText(*local) : std::nullopt;
}

bool ks_NexoHelper::isRoomReady() const {
  const net::NetworkClient* client = Client();
  return client != nullptr && client->isConnected() && client->inRoom();
}

bool ks_NexoHelper::isConnected() const {
  const net::NetworkClient* client = Client();
  return client != nullptr && client->isConnected();
}

Ref<GameObject> ks_NexoHelper::FindPlayerRoot(std::int32_t view) const {
  Ref<NetworkViewComponent> found = FindPlayerView(view);
  return found ? found->gameObject().ref() : Ref<GameObject>();
}

Ref<NetworkViewComponent> ks_NexoHelper::FindPlayerView(std::int32_t view) const {
  net::NetworkSystem* system = net::NetworkSystem::of(world());
  return system != nullptr ? system->findView(view) : Ref<NetworkViewComponent>();
}

Ref<NetworkViewComponent> ks_NexoHelper::GetNexoView(const GameObject& go) {
  if (Ref<NetworkViewComponent> own = go.getComponent<NetworkViewComponent>()) return own;
  return go.getComponentInChildren<NetworkViewComponent>(true);
}

Ref<NetworkViewComponent> ks_NexoHelper::nexoView() const {
  return getComponentInParent<NetworkViewComponent>(true);
}

engine::Transform& ks_NexoHelper::Root() const {
  return transform().root();
}

engine::Transform* ks_NexoHelper::Parent() const {
  return transform().parent();
}

bool ks_NexoHelper::isMine() const {
  Ref<NetworkViewComponent> view = nexoView();
  // An object without a view counts as not mine.
  return view && view->isMine();
}

Ref<GameObject> ks_NexoHelper::FindNexoPlayer(const net::Player* p) const {
  if (p == nullptr) return {};
  net::NetworkSystem* system = net::NetworkSystem::of(world());
  if (system == nullptr) return {};
  for (const Ref<NetworkViewComponent>& view : world().findObjectsOfType<NetworkViewComponent>()) {
    // One actor can own several views; the name check below picks the one that sits on the
    // player's object.
    if (view->ownerActor() != p->actorNumber) continue;
    GameObject& object = view->gameObject();
    if (object.name() == p->nickName) return object.ref();
  }
  return {};
}

std::optional<std::string> ks_NexoHelper::GetTeam(const net::Player* p) const {
  if (p == nullptr || !isConnected()) return std::nullopt;
  return TeamText(*p);
}

Team ks_NexoHelper::GetTeamEnum(const net::Player* p) const {
  const std::optional<std::string> team = GetTeam(p);
  // An empty optional differs from both names, so the offline and null cases need no check of
  // their own before falling through to All.
  if (team == "Recon") return Team::Recon;
  if (team == "Delta") return Team::Delta;
  return Team::All;
}

GameMode ks_NexoHelper::GetGameMode() {
  const net::NetworkClient* client = Client();
  // Tested ahead of the cached value: once CTF has been read, a call without a current room
  // returns FFA while mGameMode still holds CTF.
  if (client == nullptr || !client->isConnected() || client->currentRoom() == nullptr)
    return GameMode::FFA;
  if (GameModeDownloaded) return mGameMode;
  const std::string* name =
      client->currentRoom()->customProperties.get("GameMode").as<std::string>();
  if (name == nullptr) return mGameMode;
  // Just a recognised name sets the flag. An unknown text leaves it unset, so the next call reads
  // the property again.
  if (std::optional<GameMode> mode = ParseGameMode(*name)) {
    mGameMode = *mode;
    GameModeDownloaded = true;
  }
  return mGameMode;
}

std::string ks_NexoHelper::LocalName() const {
  const net::NetworkClient* client = Client();
  if (client == nullptr || !client->isConnected() || client->localPlayer() == nullptr)
    return "None";
  return client->localPlayer()->nickName;
}

const std::vector<const net::Player*>& ks_NexoHelper::GetPlayersInTeam(std::string_view team) {
  // The list is shared by all calls on this component: asking for a second team overwrites the
  // first result, so a caller that needs both must copy.
  PlayerList.clear();
  if (const net::NetworkClient* client = Client()) {
    for (const net::Player* player : client->players()) {
      // A player without a team text yields an empty optional, which equals no team name, not even
      // an empty one.
      if (TeamText(*player) == team) PlayerList.push_back(player);
    }
  }
  return PlayerList;
}

}  // namespace zorn::game
