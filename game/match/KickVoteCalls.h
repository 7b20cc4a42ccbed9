#pragma once

// The remote calls of the kick vote, declared once. A player asks the
// master; the master opens and ends a vote (the relay takes those two from
// the master only); every voter answers everyone.

#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/net/protocol.h"
#include "platform/net/remote_call.h"

namespace zorn::game {

// A player's request for a vote on `target`, to the master.
struct KickRequestCall {
  static constexpr std::string_view name = "RpcRequestKick";
  static constexpr net::CallFrom from = net::CallFrom::Anyone;
  std::int32_t target = 0;
  static constexpr auto args() {
    return std::tuple{
        net::arg("target", &KickRequestCall::target, net::firstActorNumber, net::maxActorNumber)};
  }
};

// The master opens vote `serial` on `target`, asked by `requester`; `voters`
// are the players who may answer.
struct OpenVotationCall {
  static constexpr std::string_view name = "RpcOpenVotation";
  static constexpr net::CallFrom from = net::CallFrom::Master;
  std::int32_t serial = 0;
  std::int32_t target = 0;
  std::int32_t requester = 0;
  std::vector<std::int32_t> voters;
  static constexpr auto args() {
    return std::tuple{
        net::arg("serial", &OpenVotationCall::serial, 1, net::schema::int32Max),
        net::arg("target", &OpenVotationCall::target, net::firstActorNumber, net::maxActorNumber),
        net::arg("requester", &OpenVotationCall::requester, net::firstActorNumber,
                 net::maxActorNumber),
        net::arg("voters", &OpenVotationCall::voters, 0,
                 static_cast<double>(net::maxPlayersListed))};
  }
};

// One voter's answer to vote `serial`.
struct ReceiveVoteCall {
  static constexpr std::string_view name = "RPCReceiveVote";
  static constexpr net::CallFrom from = net::CallFrom::Anyone;
  bool yes = false;
  std::int32_t serial = 0;
  static constexpr auto args() {
    return std::tuple{net::arg("yes", &ReceiveVoteCall::yes),
                      net::arg("serial", &ReceiveVoteCall::serial, 1, net::schema::int32Max)};
  }
};

// The master ends vote `serial`.
struct EndVotationCall {
  static constexpr std::string_view name = "EndVotation";
  static constexpr net::CallFrom from = net::CallFrom::Master;
  bool kicked = false;
  std::int32_t serial = 0;
  static constexpr auto args() {
    return std::tuple{net::arg("kicked", &EndVotationCall::kicked),
                      net::arg("serial", &EndVotationCall::serial, 1, net::schema::int32Max)};
  }
};

}  // namespace zorn::game
