#pragma once

// The headless players' part in kick votes: a player answers yes a moment
// after a vote opens (never on himself), and one of them may ask, at a set
// match time, for a vote on the last player who joined the room.

#include <cstdint>
#include <functional>
#include <string>

#include "game/core/ks_ManagedBehaviour.h"
#include "game/match/ks_KickVotation.h"

namespace zorn::app {

class HeadlessVoter : public game::Managed<HeadlessVoter> {
 public:
  // [Units: s] a player thinks this long before answering.
  static constexpr double kAnswerDelay = 1.0;

  // [Units: s] of match time when this player asks; below 0 never.
  double askAt = -1.0;
  std::function<double()> now;
  std::function<void(const std::string&)> say;
  // The vote it takes part in (beside it on its object).
  engine::Ref<game::ks_KickVotation> vote;

  void OnUpdate() override;

 private:
  bool asked_ = false;
  std::int32_t answered_ = 0;  // serial of the last vote answered
  std::int32_t seen_ = 0;      // serial of the vote seen open
  double openedAt_ = 0.0;
};

// Adds the voter beside the scene's vote.
void AddHeadlessVoter(game::ks_KickVotation& vote, double askAt, std::function<double()> now,
                      std::function<void(const std::string&)> say);

}  // namespace zorn::app
