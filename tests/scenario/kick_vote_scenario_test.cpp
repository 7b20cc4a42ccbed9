// A kick vote in a whole headless match: the first player asks, the others
// vote yes, the relay removes the last player, who is told in the lobby and
// cannot get back into the room. The match's relay takes a vote's opening
// and end from the master client only.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/headless_match.h"
#include "game/match/ks_KickVotation.h"
#include "platform/engine/log.h"
#include "platform/net/client.h"
#include "tests/scenario/bot_scenario.h"

namespace zorn::app::bots {
namespace {

bool Printed(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

TEST(KickVoteScenario, APlayersVotePassesWithTheOthersAndTheKickedOneStaysOut) {
  engine::LogCapture log;
  std::vector<std::string> lines;
  HeadlessMatchOptions options = BotOptions(0, 3);
  options.kickVoteAt = 6.0;
  std::unique_ptr<HeadlessMatch> match = MakeMatch(std::move(options), &lines);
  for (int i = 0; i < 4; ++i) match->addClient(Role::Player);
  ASSERT_TRUE(match->runUntilSpawned(5.0));

  // Before the vote: a player's own end of a vote, or his own opening, is
  // refused by the relay (a client in another's name could not even try).
  match->client(1).rpc(game::kKickVoteViewId, std::string(game::EndVotationCall::name),
                       net::RpcTarget::All, {true, 1});
  match->client(1).rpc(game::kKickVoteViewId, std::string(game::OpenVotationCall::name),
                       net::RpcTarget::All, {1, 4, 2, std::vector<std::int32_t>{1, 2, 3}});
  match->run(0.5);
  EXPECT_TRUE(log.contains("EndVotation is for the master client only"));
  EXPECT_TRUE(log.contains("RpcOpenVotation is for the master client only"));

  for (double t = 0.0; t < 10.0 && !match->isInLobby(3); t += 0.5) match->run(0.5);
  match->run(3.0);
  EXPECT_TRUE(Printed(lines, "Player 1 asks for a vote to kick Player 4"));
  EXPECT_TRUE(Printed(lines, "Player 2 votes yes to kick Player 4"));
  EXPECT_FALSE(Printed(lines, "Player 4 votes"));
  ASSERT_TRUE(match->isInLobby(3));
  EXPECT_EQ(match->lobbyNotices(3), std::vector<std::string>{"kicked from the room"});
  EXPECT_TRUE(
      Printed(lines, "Player 4 could not join room zorn-match again: kicked from this room"));
  EXPECT_FALSE(match->client(3).inRoom());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(match->client(i).inRoom()) << i;
  EXPECT_FALSE(match->failure()) << *match->failure();
}

}  // namespace
}  // namespace zorn::app::bots
