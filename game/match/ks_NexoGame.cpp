/*
 * Keeps one session object alive across scenes and handles both sides of a kick. KickPlayer sends
 * the kick event to the relay; on the kicked player's client, onEvent passes the relay's notice to
 * OnEventCustom, which stores a flag for the lobby to read later.
 */
#include "game/match/ks_NexoGame.h"

#include "game/config/PropertiesKeys.h"
#include "game/core/SceneInstance.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace zorn::game {

using engine::Log;
using engine::Ref;

Ref<ks_NexoGame> ks_NexoGame::Instance() {
  return SceneInstance<ks_NexoGame>::Get();
}

Ref<ks_NexoGame> ks_NexoGame::Ensure(engine::World& world) {
  // Instance() looks in the current world, so the given world must be made current before the
  // search.
  engine::World::Scope scope(world);
  if (Ref<ks_NexoGame> existing = Instance()) return existing;
  return world.createObject("NexoGame")->addComponent<ks_NexoGame>();
}

void ks_NexoGame::awake() {
  world().dontDestroyOnLoad(gameObject().ref());
  if (net::NetworkClient* client = Client()) *listening_ = client->addListener(*this);
}

void ks_NexoGame::onDestroy() {
  listening_->reset();
  SceneInstance<ks_NexoGame>::Release(*this);
}

void ks_NexoGame::onEvent(const net::EventData& event) {
  engine::World::Scope scope(world());
  OnEventCustom(event);
}

void ks_NexoGame::OnEventCustom(const net::EventData& data) {
  if (data.code != PropertiesKeys::KickPlayerEvent) return;
  // The relay carries out the master's kick and tells the player in its own
  // name (actor 0); the same event from any client is a forgery.
  if (data.senderActor != 0) {
    Log::warning("Kick refused: sent by actor {}, not by the server", data.senderActor);
    return;
  }
  // The server has taken the player out already; its "left" follows.
  RememberKick();
}

void ks_NexoGame::OnKick() {
  net::NetworkClient* client = Client();
  if (client == nullptr || !client->inRoom()) return;
  // Stored before leaving, so the flag is already saved when the lobby comes up.
  RememberKick();
  client->leaveRoom();
}

void ks_NexoGame::RememberKick() {
  if (auto* store = world().findLocal<engine::KeyValueStore>()) {
    store->setInt(PropertiesKeys::KickKey, 1);
    // Saved at once, not left to a later save. Without a store only the log line remains.
    store->save();
  }
  Log::info("Kicked from the room");
}

void ks_NexoGame::KickPlayer(const net::Player& player) {
  net::NetworkClient* client = Client();
  if (client == nullptr || !client->inRoom()) return;
  net::EventOptions options;
  // The player to kick is named by the event's target list; the payload stays empty.
  options.targetActors = {player.actorNumber};
  client->raiseEvent(PropertiesKeys::KickPlayerEvent, net::Value(), options);
}

}  // namespace zorn::game
