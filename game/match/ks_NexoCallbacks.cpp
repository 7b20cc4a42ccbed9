/*
 * Turns the network client's listener callbacks into events that game components subscribe to.
 * Once awake has registered the object, each callback makes its world current, fetches that
 * world's Slots and raises the matching event if it has subscribers. The Slots belong to the world
 * and not to this component, so subscriptions do not depend on which callback object is alive.
 */
#include "game/match/ks_NexoCallbacks.h"

#include <stdexcept>

#include "game/core/SceneInstance.h"
#include "platform/engine/world.h"
#include "platform/net/network_system.h"

namespace zorn::game {

namespace {
ks_NexoCallbacks::Slots& CurrentSlots() {
  return ks_NexoCallbacks::Of(CurrentWorld("ks_NexoCallbacks"));
}
}  // namespace

// Works from an explicit world, so callers holding one need no current world; the static accessors
// below go through CurrentSlots instead.
ks_NexoCallbacks::Slots& ks_NexoCallbacks::Of(engine::World& world) {
  return world.local<Slots>();
}

auto ks_NexoCallbacks::PlayerPropertiesUpdate() -> Event<PlayerPropertiesEvent>& {
  return CurrentSlots().PlayerPropertiesUpdate;
}
auto ks_NexoCallbacks::PlayerLeftRoom() -> Event<PlayerEvent>& {
  return CurrentSlots().PlayerLeftRoom;
}
auto ks_NexoCallbacks::PlayerEnteredRoom() -> Event<PlayerEvent>& {
  return CurrentSlots().PlayerEnteredRoom;
}
auto ks_NexoCallbacks::RoomPropertiesUpdate() -> Event<RoomPropertiesEvent>& {
  return CurrentSlots().RoomPropertiesUpdate;
}
auto ks_NexoCallbacks::LeftRoom() -> Event<LeftRoomEvent>& {
  return CurrentSlots().LeftRoom;
}

void ks_NexoCallbacks::awake() {
  // Without a network system nothing is registered, and the events exist but are not raised from
  // here.
  if (net::NetworkSystem* system = net::NetworkSystem::of(world()))
    *listening_ = system->client().addListener(*this);
}

void ks_NexoCallbacks::onDestroy() {
  // Ends the registration before the object goes, so the client does not call back into a
  // destroyed listener.
  listening_->reset();
}

// The client calls back inside its service, which runs outside any component
// hook; the world is made current so handlers can reach their own statics.
void ks_NexoCallbacks::onPlayerPropertiesUpdate(const net::Player& target,
                                                const net::Hashtable& changed) {
  engine::World::Scope scope(world());
  const Slots& slots = Of(world());
  if (!slots.PlayerPropertiesUpdate.IsEmpty()) slots.PlayerPropertiesUpdate.Raise(target, changed);
}

void ks_NexoCallbacks::onPlayerLeftRoom(const net::Player& otherPlayer) {
  engine::World::Scope scope(world());
  const Slots& slots = Of(world());
  if (!slots.PlayerLeftRoom.IsEmpty()) slots.PlayerLeftRoom.Raise(otherPlayer);
}

void ks_NexoCallbacks::onPlayerEnteredRoom(const net::Player& newPlayer) {
  engine::World::Scope scope(world());
  const Slots& slots = Of(world());
  if (!slots.PlayerEnteredRoom.IsEmpty()) slots.PlayerEnteredRoom.Raise(newPlayer);
}

void ks_NexoCallbacks::onRoomPropertiesUpdate(const net::Hashtable& propertiesThatChanged) {
  engine::World::Scope scope(world());
  const Slots& slots = Of(world());
  if (!slots.RoomPropertiesUpdate.IsEmpty())
    slots.RoomPropertiesUpdate.Raise(propertiesThatChanged);
}

void ks_NexoCallbacks::onLeftRoom() {
  engine::World::Scope scope(world());
  const Slots& slots = Of(world());
  if (!slots.LeftRoom.IsEmpty()) slots.LeftRoom.Raise();
}

}  // namespace zorn::game
