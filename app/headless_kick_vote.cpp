/*
 * Each frame the voter first considers asking for one timed vote against the player with the
 * highest actor number, then answers an open vote with yes once it has seen it for kAnswerDelay.
 * Vote serials tell one vote from the next, so a vote is answered once. AddHeadlessVoter sets the
 * vote and clock after adding the component; without them OnUpdate does nothing.
 */
#include "app/headless_kick_vote.h"

#include <fmt/format.h>

#include "game/match/ks_KickVotation.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"

namespace zorn::app {

namespace {

std::string NameOf(const net::NetworkClient& client, std::int32_t actor) {
  const net::Player* player = client.player(actor);
  return player != nullptr ? player->nickName : fmt::format("actor {}", actor);
}

}  // namespace

void HeadlessVoter::OnUpdate() {
  net::NetworkClient* client = Client();
  if (client == nullptr || !client->inRoom() || client->localPlayer() == nullptr || !now) return;
  if (!vote) return;
  const std::int32_t self = client->localPlayer()->actorNumber;
  // The single chance is spent even when the last player in the list is this one, and then no vote
  // is asked for.
  if (!asked_ && askAt >= 0.0 && now() >= askAt) {
    asked_ = true;
    const std::vector<const net::Player*> players = client->players();  // by actor number
    if (!players.empty() && players.back()->actorNumber != self) {
      if (say)
        say(fmt::format("{} asks for a vote to kick {}", NameOf(*client, self),
                        players.back()->nickName));
      vote->RequestKick(players.back()->actorNumber);
    }
  }
  const auto& current = vote->Current();
  if (!vote->IsOpen || !current || vote->isAgainMy || vote->Voted) return;
  // A new serial restarts the delay: a vote first seen at 20.0 s is answered on the first frame
  // from 21.0 s on.
  if (current->Serial() != seen_) {
    seen_ = current->Serial();
    openedAt_ = now();
  }
  if (answered_ == current->Serial() || now() - openedAt_ < kAnswerDelay) return;
  answered_ = current->Serial();
  if (say)
    say(fmt::format("{} votes yes to kick {}", NameOf(*client, self),
                    NameOf(*client, current->Target())));
  vote->SendVote(true);
}

void AddHeadlessVoter(game::ks_KickVotation& vote, double askAt, std::function<double()> now,
                      std::function<void(const std::string&)> say) {
  engine::Ref<HeadlessVoter> voter = vote.gameObject().addComponent<HeadlessVoter>();
  voter->vote = vote.gameObject().getComponent<game::ks_KickVotation>();
  voter->askAt = askAt;
  voter->now = std::move(now);
  voter->say = std::move(say);
}

}  // namespace zorn::app
