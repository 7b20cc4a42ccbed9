#pragma once

// Whatever may touch and carry a flag: a player's copy or a bot. The flags
// ask this of every object on the master client, so the master alone judges
// who touched a flag, from the positions it sees itself.

#include <cstdint>
#include <string>

#include "game/core/ks_NexoHelper.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace zorn::game {

class FlagCarrier : public engine::Component {
 public:
  // [m] height above the carrier's feet where a carried flag rides.
  static constexpr float kFlagHeight = 1.6f;

  virtual Team CarrierTeam() const = 0;
  virtual bool CarrierAlive() const = 0;
  virtual std::string CarrierName() const = 0;
  // The actor number of the human who plays this object; 0 for a bot.
  virtual std::int32_t CarrierActor() const = 0;
  // The network view id of the object; 0 while it has none.
  std::int32_t CarrierView() const;
  engine::Vector3 FlagPosition() const;
};

}  // namespace zorn::game
