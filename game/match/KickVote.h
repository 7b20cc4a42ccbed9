#pragma once

// One kick vote as every client keeps it: who is voted on, who may answer
// (the players in the room when it opened, the target excepted) and each
// voter's one answer, keyed by the sender the service stamped. The master
// client counts it; a new master counts the same record.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zorn::game {

enum class KickVoteOutcome { Open, Kicked, NotKicked };

class KickVote {
 public:
  KickVote() = default;
  KickVote(std::int32_t serial, std::int32_t target, std::int32_t requester,
           std::vector<std::int32_t> voters);

  std::int32_t Serial() const { return serial_; }
  std::int32_t Target() const { return target_; }
  std::int32_t Requester() const { return requester_; }
  const std::vector<std::int32_t>& Voters() const { return voters_; }
  int YesCount() const { return yes_; }
  int NoCount() const { return no_; }
  bool MayVote(std::int32_t actor) const;

  // Counts the sender's answer; empty when counted, otherwise why not.
  std::string Cast(std::int32_t sender, bool yes);
  // More than half of the voters on one answer decides.
  KickVoteOutcome Count() const;

 private:
  std::int32_t serial_ = 0;
  std::int32_t target_ = 0;
  std::int32_t requester_ = 0;
  std::vector<std::int32_t> voters_;
  std::map<std::int32_t, bool> answers_;
  int yes_ = 0;
  int no_ = 0;
};

}  // namespace zorn::game
