/*
 * Gives a player object its local or remote role and reports remote ones to the rest of the game.
 * The role is settled in awake, which sets the team, the tag and the parts left switched on. After
 * that, start either names the local object or announces the remote one, and onDestroy withdraws
 * an announcement that was made.
 */
#include "game/player/ks_PlayerSettings.h"

#include <string>

#include "game/core/ks_EventHandler.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/net/network_system.h"
#include "platform/net/network_view_component.h"
#include "platform/physics/layers.h"

namespace zorn::game {

namespace {

// Empty references are skipped, so an authored list may have gaps.
void SetEnabled(const std::vector<engine::Ref<engine::Component>>& scripts, bool enabled) {
  for (const engine::Ref<engine::Component>& script : scripts)
    if (script) script->setEnabled(enabled);
}

// The local team by its name; anything but the two teams plays as All (FFA).
Team LocalTeamByName(const std::optional<std::string>& name) {
  // An empty optional equals no name, so a player without a team ends up as All too.
  if (name == TeamName(Team::Delta)) return Team::Delta;
  if (name == TeamName(Team::Recon)) return Team::Recon;
  return Team::All;
}

}  // namespace

bool IsPlayerObject(const engine::GameObject& object) {
  for (std::string_view tag : PlayerTags)
    if (object.compareTag(tag)) return true;
  return false;
}

bool ks_PlayerSettings::isLocal() const {
  engine::Ref<net::NetworkViewComponent> view = getComponent<net::NetworkViewComponent>();
  // Both conditions are needed: without a view or a network system nobody else could own the
  // object.
  if (!view || net::NetworkSystem::of(world()) == nullptr) return true;
  return view->isMine();
}

// The switch runs at wake so the parts of the other role never start.
void ks_PlayerSettings::awake() {
  if (isLocal())
    SetupLocal();
  else
    SetupRemote();
}

void ks_PlayerSettings::SetupLocal() {
  m_Team = LocalTeamByName(myTeam());
  SetEnabled(RemoteOnlyScripts, false);
  if (RemoteObjects) RemoteObjects->setActive(false);
  gameObject().setTag(std::string(LocalTag));
}

void ks_PlayerSettings::SetupRemote() {
  SetEnabled(LocalOnlyScripts, false);
  if (LocalObjects) LocalObjects->setActive(false);
  engine::Ref<net::NetworkViewComponent> view = getComponent<net::NetworkViewComponent>();
  // The team of a remote copy comes from the player owning the view, not from the local player's
  // name as in SetupLocal.
  m_Team = GetTeamEnum(view ? view->owner() : nullptr);
  gameObject().setTag(std::string(RemoteTag));
  // Shots pass the capsule and land on the hit boxes inside it.
  gameObject().setLayer(physics::kIgnoreRaycastLayer);
}

void ks_PlayerSettings::start() {
  if (isLocal()) {
    if (isConnected()) gameObject().setName(LocalName());
    return;
  }
  if (!isRoomReady()) return;
  // Remembered so that onDestroy reports a departure just for an actor whose arrival was reported.
  announced_ = true;
  ks_EventHandler::OnRemoteActorChange(&transform(), true, true);
}

void ks_PlayerSettings::onDestroy() {
  if (announced_) ks_EventHandler::OnRemoteActorChange(&transform(), false, true);
}

}  // namespace zorn::game
