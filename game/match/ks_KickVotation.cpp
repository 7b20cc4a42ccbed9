/*
 * Carries a kick vote from request to result through remote calls on one network view. RequestKick
 * asks the master, whose RpcRequestKick checks the request and broadcasts RpcOpenVotation; answers
 * then reach all clients through SendVote and RPCReceiveVote. The master's CountVotes, or its
 * timeout in OnUpdate, broadcasts the result, and EndVotation closes the vote on each client.
 * IsOpen and vote_ are set together on opening and cleared together in Close, and the serial ties
 * answers and endings to their vote.
 */
#include "game/match/ks_KickVotation.h"

#include "game/match/MatchParts.h"
#include "game/match/ks_NexoCallbacks.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/net/network_view_component.h"

namespace zorn::game {

using engine::Log;

namespace {

constexpr const char* kNoVoteRunning = "no such vote running";

std::string NameOf(const net::NetworkClient* client, std::int32_t actor) {
  const net::Player* player = client != nullptr ? client->player(actor) : nullptr;
  return player != nullptr ? player->nickName : fmt::format("actor {}", actor);
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

void ks_KickVotation::awake() {
  ks_ManagedBehaviour::awake();
  // The calls are registered on the view, so without one this client neither receives nor sends
  // any part of a vote.
  engine::Ref<net::NetworkViewComponent> view = nexoView();
  if (!view) {
    Log::error("Kick vote on {} has no network view", name());
    return;
  }
  view->addCall(this, &ks_KickVotation::RpcRequestKick);
  view->addCall(this, &ks_KickVotation::RpcOpenVotation);
  view->addCall(this, &ks_KickVotation::RPCReceiveVote);
  view->addCall(this, &ks_KickVotation::EndVotation);
}

void ks_KickVotation::onEnable() {
  ks_ManagedBehaviour::onEnable();
  subscriptions_->clear();
  subscriptions_->push_back(ks_NexoCallbacks::Of(world()).PlayerLeftRoom.Connect(
      this, &ks_KickVotation::OnNexoPlayerDisconnected));
}

void ks_KickVotation::onDisable() {
  ks_ManagedBehaviour::onDisable();
  subscriptions_->clear();
}

double ks_KickVotation::Now() const {
  return world().time().timeAsDouble();
}

bool ks_KickVotation::IsMaster() const {
  const net::NetworkClient* client = Client();
  return client != nullptr && client->isMasterClient();
}

IKickVotationPanel* ks_KickVotation::Panel() const {
  return world().findInterface<IKickVotationPanel>();
}

// ---------------------------------------------------------------- asking

void ks_KickVotation::RequestKick(std::int32_t player) {
  net::NetworkClient* client = Client();
  // Early checks that spare a round trip; the master decides again in RequestProblem and also
  // applies the interval, which is not tested here.
  if (player == 0 || IsOpen || client == nullptr || !client->inRoom()) return;
  if (client->players().size() < static_cast<std::size_t>(kMinPlayers)) {
    Log::info("there are not enough players.");
    return;
  }
  if (client->localPlayer() != nullptr && client->localPlayer()->actorNumber == player) {
    Log::info("You can not send a vote for yourself.");
    return;
  }
  if (engine::Ref<net::NetworkViewComponent> view = nexoView())
    view->rpc(KickRequestCall{player}, net::RpcTarget::MasterClient);
}

// Dereferences the client unchecked: RpcRequestKick calls this only after IsMaster() has found a
// client.
std::string ks_KickVotation::RequestProblem(std::int32_t requester, std::int32_t target) const {
  const net::NetworkClient* client = Client();
  if (IsOpen) return "a vote is running";
  if (client->player(requester) == nullptr) return "the asker is not in the room";
  if (client->player(target) == nullptr) return fmt::format("actor {} is not in the room", target);
  if (target == requester) return "a player cannot ask for his own kick";
  if (client->players().size() < static_cast<std::size_t>(kMinPlayers))
    return fmt::format("fewer than {} players in the room", kMinPlayers);
  auto last = lastRequest_.find(requester);
  // Measured from the last accepted request: with 30 s, after one accepted at 10 another is
  // refused at 25 and let through at 40.
  if (last != lastRequest_.end() && Now() - last->second < RequestInterval)
    return fmt::format("asked again within {} s", RequestInterval);
  return {};
}

void ks_KickVotation::RpcRequestKick(const KickRequestCall& call, const net::MessageInfo& info) {
  engine::World::Scope scope(world());
  if (!IsMaster()) return;  // asked of the master only; a stray copy changes nothing
  const std::int32_t target = call.target;
  if (std::string problem = RequestProblem(info.senderActor, target); !problem.empty()) {
    Log::warning("Kick vote request from actor {} refused: {}", info.senderActor, problem);
    return;
  }
  // Written only on acceptance, so a refused request does not restart the asker's wait. The map is
  // local; a new master does not inherit it.
  lastRequest_[info.senderActor] = Now();
  std::vector<std::int32_t> voters;
  // The list is fixed here and travels with the call, so clients agree on who may answer even if
  // someone joins later. Three players give two voters.
  for (const net::Player* player : Client()->players())
    if (player->actorNumber != target) voters.push_back(player->actorNumber);
  if (engine::Ref<net::NetworkViewComponent> view = nexoView()) {
    // Sends the current serial and steps past it: a vote sent as 4 leaves 5 here, and a client
    // receiving 4 raises its own counter to at least 5.
    view->rpc(OpenVotationCall{nextSerial_++, target, info.senderActor, std::move(voters)},
              net::RpcTarget::All);
  }
}

// ---------------------------------------------------------------- the vote

void ks_KickVotation::RpcOpenVotation(const OpenVotationCall& call, const net::MessageInfo& info) {
  engine::World::Scope scope(world());
  net::NetworkClient* client = Client();
  if (client == nullptr) return;
  vote_.emplace(call.serial, call.target, call.requester, call.voters);
  // A later master numbers on from the votes it has seen.
  nextSerial_ = std::max(nextSerial_, call.serial + 1);
  openedAt_ = Now();
  seenMaster_ = info.senderActor;
  const net::Player* local = client->localPlayer();
  TargetPlayer = call.target;
  YesCount = NoCount = 0;
  Voted = false;
  isAgainMy = local != nullptr && local->actorNumber == call.target;
  AllVoters = static_cast<int>(vote_->Voters().size());
  IsOpen = true;
  if (IKickVotationPanel* panel = Panel())
    panel->OpenVotatation(isAgainMy, NameOf(client, call.requester), NameOf(client, call.target));
}

void ks_KickVotation::OnUpdate() {
  if (!IsOpen || !vote_) return;
  const net::NetworkClient* client = Client();
  if (client == nullptr || !client->inRoom()) return;
  const net::Player* master = client->masterClient();
  const std::int32_t masterActor = master != nullptr ? master->actorNumber : 0;
  if (masterActor != seenMaster_) {
    seenMaster_ = masterActor;
    // The new master takes over the count and the clock.
    if (IsMaster()) {
      // A new master grants a full VoteTime again: opened at 100 and taken over at 120, a 30 s
      // vote runs to 150. It counts at once because the old master may have left after the
      // deciding answer, with no further answer to trigger a count.
      openedAt_ = Now();
      CountVotes();
      if (!IsOpen) return;
    }
  }
  if (IsMaster() && Now() - openedAt_ >= VoteTime) {
    SendEnd(false);
    return;
  }
  // Stays below the timer, since a master who has voted or is the target must still end the vote
  // on time.
  if (isAgainMy || Voted || TargetPlayer == 0) return;
  const engine::InputState* input = world().findLocal<engine::InputState>();
  if (input == nullptr) return;
  if (input->getKeyDown(YesKey))
    SendVote(true);
  else if (input->getKeyDown(NoKey))
    SendVote(false);
}

void ks_KickVotation::SendVote(bool yes) {
  if (!IsOpen || !vote_ || isAgainMy || Voted) return;
  // Set before sending, so another key press cannot send a second answer. The tally changes only
  // in RPCReceiveVote, not here.
  Voted = true;
  if (engine::Ref<net::NetworkViewComponent> view = nexoView())
    view->rpc(ReceiveVoteCall{yes, vote_->Serial()}, net::RpcTarget::All);
  if (IKickVotationPanel* panel = Panel()) panel->OnSendLocalVote(yes);
}

void ks_KickVotation::RPCReceiveVote(const ReceiveVoteCall& call, const net::MessageInfo& info) {
  engine::World::Scope scope(world());
  // Answers still on their way when the vote ended are normal; others are not.
  if (!IsOpen || !vote_ || vote_->Serial() != call.serial) {
    Log::debug("{} from actor {} dropped: {}", ReceiveVoteCall::name, info.senderActor,
               kNoVoteRunning);
    return;
  }
  // Cast returns the reason for a refusal, or an empty string once the answer is taken; a refused
  // one changes neither the counts nor the panel.
  if (std::string problem = vote_->Cast(info.senderActor, call.yes); !problem.empty()) {
    net::logDroppedCall(ReceiveVoteCall::name, info.senderActor, problem);
    return;
  }
  YesCount = vote_->YesCount();
  NoCount = vote_->NoCount();
  if (IKickVotationPanel* panel = Panel()) panel->OnReceiveVote(YesCount, NoCount);
  if (IsMaster()) CountVotes();
}

void ks_KickVotation::CountVotes() {
  if (!vote_) return;
  switch (vote_->Count()) {
    case KickVoteOutcome::Kicked:
      if (auto* kicker = world().findInterface<IPlayerKicker>()) {
        if (const net::Player* target = Client()->player(vote_->Target()))
          kicker->KickPlayer(*target);
      }
      SendEnd(true);
      break;
    case KickVoteOutcome::NotKicked:
      SendEnd(false);
      break;
    case KickVoteOutcome::Open:
      break;
  }
}

void ks_KickVotation::SendEnd(bool kicked) {
  if (!vote_) return;
  // Closes nothing itself: the master closes like everyone else, when EndVotation arrives with a
  // matching serial.
  if (engine::Ref<net::NetworkViewComponent> view = nexoView())
    view->rpc(EndVotationCall{kicked, vote_->Serial()}, net::RpcTarget::All);
}

void ks_KickVotation::EndVotation(const EndVotationCall& call, const net::MessageInfo&) {
  engine::World::Scope scope(world());
  // A repeated ending, or one for an earlier serial, stops here, so the panel gets one OnFinish
  // per vote.
  if (!IsOpen || !vote_ || vote_->Serial() != call.serial) return;
  Close(call.kicked);
}

void ks_KickVotation::Close(bool kicked) {
  IsOpen = false;
  Voted = true;
  TargetPlayer = 0;
  vote_.reset();
  if (IKickVotationPanel* panel = Panel()) panel->OnFinish(kicked);
}

void ks_KickVotation::OnNexoPlayerDisconnected(const net::Player& player) {
  // Each client closes by itself, without a call from the master, and reports "kicked" whatever
  // the tally. An ending that arrives later finds no vote and is ignored.
  if (IsOpen && vote_ && player.actorNumber == vote_->Target()) Close(true);
}

}  // namespace zorn::game
