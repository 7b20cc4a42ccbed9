#pragma once

// The session object: made once by the lobby, kept across scene loads. It
// asks the relay to kick a player (event 101, from the master client only;
// the relay removes the player and tells him in its own name) and remembers why the player last
// left a room, so the lobby can tell the player.

#include "game/core/ks_NexoHelper.h"
#include "game/match/MatchParts.h"
#include "platform/engine/transient.h"
#include "platform/net/client.h"

namespace zorn::game {

class ks_NexoGame : public ks_NexoHelper, public net::ClientListener, public IPlayerKicker {
 public:
  // The session object of the current world, searched in the loaded scenes
  // on first use.
  static engine::Ref<ks_NexoGame> Instance();
  // Makes the session object on its own kept object ("NexoGame") unless the
  // world has one; the lobby calls it at start.
  static engine::Ref<ks_NexoGame> Ensure(engine::World& world);

  // The player last left a room because of a ping kick.
  bool hasPingKick = false;

  // The player last left a room because the idle watch removed it.
  bool hasAFKKick() const { return afkKick_; }
  void hasAFKKick(bool value) { afkKick_ = value; }

  // Asks the relay to kick that player (the relay refuses it from anyone
  // but the master client).
  void KickPlayer(const net::Player& player) override;
  void OnPingKick() { hasPingKick = true; }
  void OnEventCustom(const net::EventData& data);
  // Stores the kicked flag and leaves the room; nothing outside a room.
  void OnKick();

  void awake() override;
  void onDestroy() override;
  void onEvent(const net::EventData& event) override;

 private:
  // Stores the kicked flag the lobby shows.
  void RememberKick();
  bool afkKick_ = false;
  engine::Transient<net::ListenerSubscription> listening_;
};

}  // namespace zorn::game
