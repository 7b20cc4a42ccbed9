#pragma once

// A player's copy as the flags see it: the team of the player who owns the
// object, alive while its health is above zero.

#include "game/match/FlagCarrier.h"

namespace zorn::game {

class PlayerFlagCarrier : public FlagCarrier {
 public:
  Team CarrierTeam() const override;
  bool CarrierAlive() const override;
  std::string CarrierName() const override;
  std::int32_t CarrierActor() const override;

 private:
  const net::Player* Owner() const;
};

}  // namespace zorn::game
