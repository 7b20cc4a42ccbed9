#pragma once

// The copy of a human's player object as this client sees it: what the
// master checks a player's request against.

#include <cstdint>

#include "game/match/FlagCarrier.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"

namespace zorn::game {

// None for actor 0, or when the actor has no (live, if asked) copy here.
inline const engine::Transform* PlayerCopy(const engine::World& world, std::int32_t actor,
                                           bool mustLive) {
  if (actor == 0) return nullptr;
  for (const engine::Ref<FlagCarrier>& copy : world.findObjectsOfType<FlagCarrier>())
    if (copy->CarrierActor() == actor && (!mustLive || copy->CarrierAlive()))
      return &copy->transform();
  return nullptr;
}

}  // namespace zorn::game
