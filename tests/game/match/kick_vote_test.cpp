// Kick voting over the loopback relay: the master opens a vote it has
// checked, counts one answer per stamped sender from the players who were
// in the room when it opened, and alone ends it; a yes has the relay remove
// the target for good. Forged, repeated and late answers count for nothing.

#include <gtest/gtest.h>

#include "game/config/PropertiesKeys.h"
#include "game/match/ks_KickVotation.h"
#include "tests/game/match/room_fixture.h"

namespace zorn::game::testing {
namespace {

net::Hashtable VoteRoom() {
  return {{"GameMode", "TDM"}, {"RoomMaxKills", 0}, {"GamePerRounds", 0}, {"TimeRoom", 600}};
}

// What the vote showed on one client.
struct VotePanel : engine::Component, IKickVotationPanel {
  int opened = 0;
  bool again = false;
  std::string by, target;
  std::vector<bool> finished;
  void OpenVotatation(bool isTarget, const std::string& requester,
                      const std::string& voted) override {
    ++opened;
    again = isTarget;
    by = requester;
    target = voted;
  }
  void OnSendLocalVote(bool) override {}
  void OnReceiveVote(int, int) override {}
  void OnFinish(bool kicked) override { finished.push_back(kicked); }
};

class KickVoteTest : public RoomFixture {
 protected:
  // A room of `names`, the first the master, each with the vote object.
  void Room(std::initializer_list<const char*> names) {
    for (const char* name : names) AddVote(join(name, VoteRoom()));
  }
  void AddVote(RoomPeer& peer) {
    peer.in([&] {
      // Woken once its view id is set, as a scene's objects are.
      Ref<GameObject> object = peer.world->createObject("KickVotation");
      object->setActive(false);
      object->addComponent<NetworkViewComponent>()->sceneViewId = kKickVoteViewId;
      votes_.push_back(object->addComponent<ks_KickVotation>());
      panels_.push_back(object->addComponent<VotePanel>());
      object->setActive(true);
      return 0;
    });
    run(0.2);
  }
  RoomPeer& peer(std::size_t i) { return *peers_.at(i); }
  ks_KickVotation& vote(std::size_t i) { return *votes_.at(i); }
  VotePanel& panel(std::size_t i) { return *panels_.at(i); }
  std::int32_t actor(std::size_t i) { return peer(i).player().actorNumber; }
  void Request(std::size_t from, std::size_t target) {
    const std::int32_t who = actor(target);
    peer(from).in([&] { return vote(from).RequestKick(who), 0; });
    run(0.3);
  }
  void Vote(std::size_t from, bool yes) {
    peer(from).in([&] { return vote(from).SendVote(yes), 0; });
    run(0.3);
  }
  // A call as a modified client sends it, past its own vote object's checks.
  void Forge(std::size_t from, std::string_view method, std::vector<net::Value> args) {
    peer(from).client().rpc(kKickVoteViewId, std::string(method), net::RpcTarget::All,
                            std::move(args));
    run(0.3);
  }
  std::int32_t Serial() { return vote(0).Current() ? vote(0).Current()->Serial() : 0; }

  engine::LogCapture log_;
  std::vector<Ref<ks_KickVotation>> votes_;
  std::vector<Ref<VotePanel>> panels_;
};

TEST_F(KickVoteTest, TheOthersVotesKickThePlayerAndTheRelayKeepsHimOut) {
  Room({"Ann", "Bob", "Cid", "Dan"});
  Request(1, 3);  // Bob asks about Dan
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(vote(i).IsOpen);
    EXPECT_EQ(vote(i).AllVoters, 3) << "everyone but the target";
    EXPECT_EQ(panel(i).by, "Bob");
    EXPECT_EQ(panel(i).target, "Dan");
    EXPECT_EQ(panel(i).again, i == 3);
  }
  // The target's own answer is not sent.
  Vote(3, false);
  EXPECT_EQ(vote(0).NoCount, 0);
  Vote(2, true);
  EXPECT_TRUE(vote(0).IsOpen) << "one yes of three voters is no majority";
  Vote(1, true);
  runUntil(2.0, [&] { return !peer(3).client().inRoom(); });
  EXPECT_FALSE(peer(3).client().inRoom());
  EXPECT_EQ(peer(3).world->findLocal<engine::KeyValueStore>()->getInt(PropertiesKeys::KickKey, 0),
            1);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(vote(i).IsOpen);
    EXPECT_EQ(panel(i).finished, std::vector<bool>{true});
  }
  peer(3).client().joinRoom("r");
  run(0.5);
  EXPECT_FALSE(peer(3).client().inRoom());
  EXPECT_EQ(peer(3).net->recorder.lastError, net::ErrorCode::NotAllowed);
}

TEST_F(KickVoteTest, EachVoterCountsOnceAndOnlyWhileTheVoteIsOpen) {
  Room({"Ann", "Bob", "Cid", "Dan", "Eve"});
  Forge(1, ReceiveVoteCall::name, {true, 1});  // before any vote: nothing to count
  Request(1, 4);                     // about Eve; five in the room, four voters: three decide
  AddVote(join("Fay", VoteRoom()));  // joins after the vote opened
  const std::int32_t serial = Serial();
  struct Case {
    const char* what;
    std::size_t from;
    std::vector<net::Value> args;
    const char* refused;
  };
  for (const Case& c :
       {Case{"a first yes", 1, {true, serial}, nullptr},
        Case{"the same voter again", 1, {true, serial}, "voted already"},
        Case{"the target", 4, {false, serial}, "the target does not vote"},
        Case{"a player who was not there",
             5,
             {true, serial},
             "not in the room when the vote opened"},
        Case{"another vote's answer", 2, {true, serial + 1}, nullptr},
        Case{"malformed",
             2,
             {1, serial},
             "RPCReceiveVote from actor 3 dropped: argument 0 (yes) is not a flag"}}) {
    SCOPED_TRACE(c.what);
    Forge(c.from, ReceiveVoteCall::name, c.args);
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(vote(i).YesCount, 1);
      EXPECT_EQ(vote(i).NoCount, 0);
    }
    if (c.refused != nullptr) {
      EXPECT_TRUE(log_.contains(c.refused));
    }
  }
  EXPECT_TRUE(vote(0).IsOpen);
  EXPECT_TRUE(peer(4).client().inRoom());
  // Two no votes and a yes leave it open; a third no ends it "not kicked".
  Vote(2, false);
  Vote(3, false);
  EXPECT_TRUE(vote(0).IsOpen);
  Vote(0, false);
  EXPECT_FALSE(vote(0).IsOpen);
  EXPECT_EQ(panel(4).finished, std::vector<bool>{false});
  EXPECT_TRUE(peer(4).client().inRoom());
}

TEST_F(KickVoteTest, OnlyTheMasterOpensAndEndsAVoteAndItChecksEveryRequest) {
  Room({"Ann", "Bob", "Cid"});
  vote(0).RequestInterval = 2.0f * vote(0).VoteTime;
  // A player's own opening or ending is dropped by every client.
  Forge(1, OpenVotationCall::name, {7, actor(2), actor(1), std::vector<std::int32_t>{2}});
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(vote(i).IsOpen);
  Request(1, 2);
  Forge(1, EndVotationCall::name, {true, Serial()});
  EXPECT_TRUE(log_.contains("EndVotation from actor 2 dropped: not the master client"));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(vote(i).IsOpen);
  EXPECT_TRUE(peer(2).client().inRoom());
  // A second request while one runs, or a request asked past the vote
  // object's own checks, is refused by the master.
  struct Case {
    const char* what;
    std::vector<net::Value> args;
    const char* refused;
  };
  for (const Case& c :
       {Case{"while a vote runs", {actor(0)}, "a vote is running"},
        Case{"malformed", {std::string("Cid")}, "argument 0 (target) is not an int"}}) {
    SCOPED_TRACE(c.what);
    peer(1).client().rpc(kKickVoteViewId, std::string(KickRequestCall::name),
                         net::RpcTarget::MasterClient, c.args);
    run(0.3);
    EXPECT_TRUE(log_.contains(c.refused));
    EXPECT_EQ(vote(0).TargetPlayer, actor(2));
  }
  // No majority: the master ends it "not kicked" after its time.
  run(vote(0).VoteTime);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(vote(i).IsOpen);
    EXPECT_EQ(panel(i).finished, std::vector<bool>{false});
  }
  for (const Case& c :
       {Case{"the asker again within the interval", {actor(0)}, "asked again within 60 s"},
        Case{"about himself", {actor(2)}, "a player cannot ask for his own kick"},
        Case{"about no one in the room", {999}, "actor 999 is not in the room"}}) {
    SCOPED_TRACE(c.what);
    const std::size_t from = c.args[0] == net::Value(actor(2)) ? 2 : 1;
    peer(from).client().rpc(kKickVoteViewId, std::string(KickRequestCall::name),
                            net::RpcTarget::MasterClient, c.args);
    run(0.3);
    EXPECT_TRUE(log_.contains(c.refused));
    EXPECT_FALSE(vote(0).IsOpen);
  }
}

TEST_F(KickVoteTest, ANewMasterCountsTheVotesAndATargetWhoLeavesClosesIt) {
  Room({"Ann", "Bob", "Cid", "Dan", "Eve"});
  Request(1, 3);  // about Dan: four voters, three decide
  Vote(1, true);
  Vote(2, true);
  peer(0).client().disconnect();
  runUntil(2.0, [&] { return peer(1).client().isMasterClient(); });
  ASSERT_TRUE(peer(1).client().isMasterClient());
  EXPECT_EQ(vote(1).YesCount, 2);
  Vote(4, true);
  runUntil(2.0, [&] { return !peer(3).client().inRoom(); });
  EXPECT_FALSE(peer(3).client().inRoom()) << "the new master kicked on the votes it held";

  Request(2, 4);  // Cid about Eve, who then leaves
  ASSERT_TRUE(vote(1).IsOpen);
  peer(4).client().leaveRoom();
  run(0.5);
  EXPECT_FALSE(vote(1).IsOpen);
  EXPECT_FALSE(vote(2).IsOpen);
}

}  // namespace
}  // namespace zorn::game::testing
