#pragma once

// The kick vote of a match scene, on its own networked object. A player asks
// the master client for a vote on another player; the master checks the
// request (a room of three or more, a target in the room other than the
// asker, no vote running, one request per asker in RequestInterval) and
// opens it for everyone with the list of who may answer: the players in the
// room at that moment, the target excepted. Each answer goes to every client,
// which keeps one per stamped sender, so a new master counts the same votes.
// Only the master ends a vote: on a majority, or "not kicked" after
// VoteTime; the vote also closes when its target leaves. A yes asks the relay
// to kick the target (IPlayerKicker), which removes him for good.
//
//   object->addComponent<net::NetworkViewComponent>()->sceneViewId = kKickVoteViewId;
//   object->addComponent<ks_KickVotation>();

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/core/ks_ManagedBehaviour.h"
#include "game/match/KickVote.h"
#include "game/match/KickVoteCalls.h"
#include "platform/engine/input.h"
#include "platform/engine/subscription.h"
#include "platform/engine/transient.h"
#include "platform/net/network_view.h"

namespace zorn::game {

// The scene view of the vote object in every copy of a map.
inline constexpr std::int32_t kKickVoteViewId = 3;

// What the vote shows: its panel (ks_KickVotationUI).
class IKickVotationPanel {
 public:
  virtual ~IKickVotationPanel() = default;
  // again: the local player is the target and does not answer.
  virtual void OpenVotatation(bool again, const std::string& by, const std::string& target) = 0;
  virtual void OnSendLocalVote(bool yes) = 0;
  virtual void OnReceiveVote(int yes, int no) = 0;
  virtual void OnFinish(bool kicked) = 0;
};

class ks_KickVotation : public Managed<ks_KickVotation> {
 public:
  static constexpr int kMinPlayers = 3;

  engine::KeyCode YesKey = engine::KeyCode::F1;
  engine::KeyCode NoKey = engine::KeyCode::F2;
  bool IsOpen = false;
  int YesCount = 0;
  int NoCount = 0;
  // Actor number of the player voted on; 0 none.
  std::int32_t TargetPlayer = 0;
  // The local player is the target (it cannot vote).
  bool isAgainMy = false;
  bool Voted = false;
  // Players who may answer the running vote.
  int AllVoters = 0;
  // [Units: s] a vote with no majority this long ends "not kicked".
  float VoteTime = 30.0f;
  // [Units: s] least time between two requests of one player.
  float RequestInterval = 30.0f;

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void OnUpdate() override;

  // Asks the master for a vote on that player (the scoreboard pop-up's kick entry).
  void RequestKick(std::int32_t player);
  void SendVote(bool yes);
  const std::optional<KickVote>& Current() const { return vote_; }

 private:
  void RpcRequestKick(const KickRequestCall& call, const net::MessageInfo& info);
  void RpcOpenVotation(const OpenVotationCall& call, const net::MessageInfo& info);
  void RPCReceiveVote(const ReceiveVoteCall& call, const net::MessageInfo& info);
  void EndVotation(const EndVotationCall& call, const net::MessageInfo& info);
  // Why the master turns the request down; empty: it opens the vote.
  std::string RequestProblem(std::int32_t requester, std::int32_t target) const;
  void CountVotes();
  void SendEnd(bool kicked);
  void Close(bool kicked);
  void OnNexoPlayerDisconnected(const net::Player& player);
  bool IsMaster() const;
  IKickVotationPanel* Panel() const;
  double Now() const;

  std::optional<KickVote> vote_;
  double openedAt_ = 0.0;
  std::int32_t nextSerial_ = 1;
  // The master this client last saw: a new one counts the running vote.
  std::int32_t seenMaster_ = 0;
  std::map<std::int32_t, double> lastRequest_;
  engine::Transient<std::vector<engine::Subscription>> subscriptions_;
};

}  // namespace zorn::game
