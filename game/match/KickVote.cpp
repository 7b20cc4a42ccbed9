/*
 * Keeps one vote's electorate and tally: the constructor fixes who may answer, Cast records at
 * most one answer per voter, and Count reads the majority without changing anything.
 */
#include "game/match/KickVote.h"

#include <algorithm>

#include <fmt/format.h>

namespace zorn::game {

KickVote::KickVote(std::int32_t serial, std::int32_t target, std::int32_t requester,
                   std::vector<std::int32_t> voters)
    : serial_(serial), target_(target), requester_(requester), voters_(std::move(voters)) {
  std::erase(voters_, target_);
  // MayVote's binary search needs this order, and unique drops only neighbouring duplicates; a
  // voter listed twice could raise the majority needed.
  std::sort(voters_.begin(), voters_.end());
  voters_.erase(std::unique(voters_.begin(), voters_.end()), voters_.end());
}

bool KickVote::MayVote(std::int32_t actor) const {
  return std::binary_search(voters_.begin(), voters_.end(), actor);
}

std::string KickVote::Cast(std::int32_t sender, bool yes) {
  if (sender == target_) return "the target does not vote";
  if (!MayVote(sender)) return "not in the room when the vote opened";
  if (answers_.contains(sender)) return "voted already";
  answers_[sender] = yes;
  ++(yes ? yes_ : no_);
  return {};
}

KickVoteOutcome KickVote::Count() const {
  // Rounded down, so 5 voters need 3 equal answers and 4 also need 3; a 2-2 split stays Open.
  const int half = static_cast<int>(voters_.size()) / 2;
  if (yes_ > half) return KickVoteOutcome::Kicked;
  if (no_ > half) return KickVoteOutcome::NotKicked;
  return KickVoteOutcome::Open;
}

}  // namespace zorn::game
