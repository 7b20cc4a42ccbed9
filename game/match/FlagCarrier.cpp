/*
 * Looks up the carrier's network view id, 0 when the object has no view, and places a carried flag
 * kFlagHeight above the object's position.
 */
#include "game/match/FlagCarrier.h"

#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/net/network_view_component.h"

namespace zorn::game {

std::int32_t FlagCarrier::CarrierView() const {
  const engine::Ref<net::NetworkViewComponent> view = ks_NexoHelper::GetNexoView(gameObject());
  return view ? view->viewId() : 0;
}

engine::Vector3 FlagCarrier::FlagPosition() const {
  return transform().position() + engine::Vector3{0.0f, kFlagHeight, 0.0f};
}

}  // namespace zorn::game
