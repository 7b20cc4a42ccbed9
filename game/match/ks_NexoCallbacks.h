#pragma once

// The one scene object that receives the service's in-room callbacks and
// fans them out to game components through per-world static events:
//
//   ks_NexoCallbacks::PlayerEnteredRoom().Subscribe(this, &ks_PlayerSync::OnNexoPlayerConnected);
//
// Events are reached through the current world and throw std::logic_error
// when there is none. They outlive scene changes; the object does not.

#include "game/core/Event.h"
#include "platform/engine/component.h"
#include "platform/engine/transient.h"
#include "platform/net/client.h"

namespace zorn::engine {
class World;
}

namespace zorn::game {

class ks_NexoCallbacks : public engine::Component, public net::ClientListener {
 public:
  using PlayerPropertiesEvent = void(const net::Player& target, const net::Hashtable& changedProps);
  using PlayerEvent = void(const net::Player& player);
  using RoomPropertiesEvent = void(const net::Hashtable& propertiesThatChanged);
  using LeftRoomEvent = void();

  struct Slots {
    Event<PlayerPropertiesEvent> PlayerPropertiesUpdate;
    Event<PlayerEvent> PlayerLeftRoom;
    Event<PlayerEvent> PlayerEnteredRoom;
    Event<RoomPropertiesEvent> RoomPropertiesUpdate;
    Event<LeftRoomEvent> LeftRoom;
  };
  static Slots& Of(engine::World& world);

  static Event<PlayerPropertiesEvent>& PlayerPropertiesUpdate();
  static Event<PlayerEvent>& PlayerLeftRoom();
  static Event<PlayerEvent>& PlayerEnteredRoom();
  static Event<RoomPropertiesEvent>& RoomPropertiesUpdate();
  static Event<LeftRoomEvent>& LeftRoom();

  void awake() override;
  void onDestroy() override;

  void onPlayerPropertiesUpdate(const net::Player& target, const net::Hashtable& changed) override;
  void onPlayerLeftRoom(const net::Player& otherPlayer) override;
  void onPlayerEnteredRoom(const net::Player& newPlayer) override;
  void onRoomPropertiesUpdate(const net::Hashtable& propertiesThatChanged) override;
  void onLeftRoom() override;

 private:
  engine::Transient<net::ListenerSubscription> listening_;
};

}  // namespace zorn::game
