/*
 * Answers the flags' questions about a player by resolving the object's network owner on each
 * call: the view gives an actor number, the client turns it into a player, and team and name are
 * read from that. Nothing is cached here, so a change of owner shows at the next call.
 */
#include "game/player/PlayerFlagCarrier.h"

#include "game/match/PlayerProperties.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "platform/engine/game_object.h"
#include "platform/net/client.h"
#include "platform/net/network_view_component.h"

namespace zorn::game {

std::int32_t PlayerFlagCarrier::CarrierActor() const {
  const engine::Ref<net::NetworkViewComponent> view = ks_NexoHelper::GetNexoView(gameObject());
  return view ? view->ownerActor() : 0;
}

const net::Player* PlayerFlagCarrier::Owner() const {
  const net::NetworkClient* client = ks_NexoHelper::CurrentClient();
  const std::int32_t actor = CarrierActor();
  return client != nullptr && actor != 0 ? client->player(actor) : nullptr;
}

Team PlayerFlagCarrier::CarrierTeam() const {
  const net::Player* owner = Owner();
  return owner != nullptr ? PlayerProperties::GetPlayerTeam(*owner) : Team::None;
}

// An object whose owner cannot be found counts as not alive, even at full health.
bool PlayerFlagCarrier::CarrierAlive() const {
  const engine::Ref<ks_PlayerDamageManager> damage = getComponent<ks_PlayerDamageManager>();
  return Owner() != nullptr && damage && damage->health > 0.0f;
}

std::string PlayerFlagCarrier::CarrierName() const {
  const net::Player* owner = Owner();
  return owner != nullptr ? owner->nickName : std::string();
}

}  // namespace zorn::game
