// Bot statistics: counted once on the master and told to the others, calls
// from anyone else refused, the full-list text, and the leader query.

#include "tests/game/bots/manager_fixture.h"

namespace zorn::game::testing {
namespace {

using net::Value;

// Matches a part of each message, so callers may leave out the end, where the reason for a refusal
// stands. An entry counts once, however often the text occurs in it.
std::size_t CountLines(const engine::LogCapture& log, std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      log.entries().begin(), log.entries().end(),
      [text](const engine::LogEntry& e) { return e.message.find(text) != std::string::npos; }));
}

// The same death and kill are reported three times, once by each client, yet the records must move
// by one. This holds only if the reports of B and C change nothing and the master's own report
// travels to them.
TEST(BotManagerStats, EveryClientReportingADeathCountsItOnce) {
  BotRoom room;
  BotRoomPeer& a = room.join("A");
  BotRoomPeer& b = room.join("B");
  BotRoomPeer& c = room.join("C");
  // The names are kept because a name is what finds the same bot's record on all three clients.
  // Entries 0 and 2 are different bots, so the death and the kill land on separate records.
  const std::string victim = a.manager().BotsStatistics()[0].Name;
  const std::string killer = a.manager().BotsStatistics()[2].Name;

  // As the death handling runs on every client's copy of the bot.
  for (BotRoomPeer* peer : {&a, &b, &c}) {
    // Each client has its own world, and the scope makes that world the current one while its
    // manager works.
    engine::World::Scope scope(*peer->world);
    peer->manager().SetBotDeath(victim);
    peer->manager().SetBotKill(killer);
  }
  // Gives the master's calls time to reach B and C before the records are compared.
  room.run(0.5);

  for (BotRoomPeer* peer : {&a, &b, &c}) {
    SCOPED_TRACE(peer->nickname);
    EXPECT_EQ(peer->record(victim)->Deaths, 1);
    EXPECT_EQ(peer->record(killer)->Kills, 1);
    // One kill is worth 50 points. Had all three reports counted, the score would be 150.
    EXPECT_EQ(peer->record(killer)->Score, 50);
  }
}

// B sends and is not the master. C is in the room so that the refusal is checked on an ordinary
// client as well as on the master A.
TEST(BotManagerStats, CallsFromAnyoneButTheMasterAreDropped) {
  BotRoom room;
  BotRoomPeer& a = room.join("A");
  BotRoomPeer& b = room.join("B");
  BotRoomPeer& c = room.join("C");
  const std::string bot = a.manager().BotsStatistics()[0].Name;
  // Taken before the calls: the forged list holds a single bot, so accepting it would change the
  // size of the list.
  const std::size_t count = a.manager().BotsStatistics().size();

  engine::LogCapture log;
  Ref<NetworkViewComponent> forger = b.bots->getComponent<NetworkViewComponent>();
  // The arguments have the right types and name a real bot, which leaves the sender as the ground
  // for refusal. Others leaves out B itself, so each call arrives twice, on A and on C.
  forger->rpc("SyncBotStat", net::RpcTarget::Others,
              {Value(bot), Value(std::int32_t{0}), Value(std::uint8_t{0})});
  forger->rpc("SyncBotStat", net::RpcTarget::Others,
              {Value(bot), Value(std::int32_t{0}), Value(std::uint8_t{2})});
  // This text is well formed, with six fields and a closing bar. ParseStats would take it, so the
  // refusal has to come from the sender check.
  forger->rpc("SyncAllBotsStats", net::RpcTarget::Others,
              {Value(std::string("BOT Fake,99,0,0,1,5|"))});
  room.run(0.5);

  for (BotRoomPeer* peer : {&a, &c}) {
    SCOPED_TRACE(peer->nickname);
    ASSERT_NE(peer->record(bot), nullptr);
    EXPECT_EQ(peer->record(bot)->Kills, 0);
    EXPECT_EQ(peer->manager().BotsStatistics().size(), count);
    EXPECT_EQ(peer->record("BOT Fake"), nullptr);
  }
  // The line names the call and B's actor number, so the refusals of SyncAllBotsStats are not
  // counted with it.
  const std::string line = fmt::format(
      "Remote call SyncBotStat from actor {} dropped: not the master client", b.actor());
  EXPECT_EQ(CountLines(log, line), 4u) << "twice on each of A and C";
}

// The master itself sends here, so the sender check passes and the arguments alone can cause the
// refusal.
TEST(BotManagerStats, MalformedMasterCallsAreDroppedWithAReason) {
  BotRoom room;
  BotRoomPeer& a = room.join("A");
  BotRoomPeer& b = room.join("B");
  const std::string bot = a.manager().BotsStatistics()[0].Name;
  Ref<NetworkViewComponent> view = a.bots->getComponent<NetworkViewComponent>();

  engine::LogCapture log;
  const std::vector<std::vector<Value>> bad = {
      {Value(bot), Value(std::int32_t{0}), Value(std::uint8_t{4})},   // cmd out of range
      {Value(bot), Value(std::int32_t{-5}), Value(std::uint8_t{3})},  // no such view
      {Value(bot), Value(std::string("x")), Value(std::uint8_t{0})},  // wrong type
      {Value(bot)},                                                   // too short
  };
  // B is the one other client, so each bad call gives one log line: four rows, four lines.
  for (const std::vector<Value>& args : bad) view->rpc("SyncBotStat", net::RpcTarget::Others, args);
  // In order: too few fields, a letter where the kills belong, a team number out of range, and an
  // empty name.
  for (const char* text : {"BOT X,1,2|", "BOT X,a,0,0,1,5|", "BOT X,0,0,0,9,5|", ",0,0,0,1,5|"})
    view->rpc("SyncAllBotsStats", net::RpcTarget::Others, {Value(std::string(text))});
  room.run(0.5);

  EXPECT_EQ(b.record(bot)->Kills, 0);
  // Fails if the call with the view id -5 was written into the record before it was checked.
  EXPECT_NE(b.record(bot)->ViewID, -5);
  EXPECT_EQ(b.manager().BotsStatistics().size(), a.manager().BotsStatistics().size());
  EXPECT_EQ(b.record("BOT X"), nullptr);
  EXPECT_EQ(CountLines(log, "Remote call SyncBotStat from actor"), 4u);
  EXPECT_EQ(CountLines(log, "Remote call SyncAllBotsStats from actor"), 4u);
}

// Formatting and parsing are static and need neither a room nor a world, so the text format is
// tested alone.
TEST(BotManagerStats, StatsTextRoundTripsAndRejectsBrokenPieces) {
  const std::vector<BotsStats> stats = {{"BOT Ada", 3, 1, 150, Team::Delta, 2001},
                                        {"BOT Bo", 0, 4, 0, Team::None, 2002}};
  const std::string text = ks_AIMananger::FormatStats(stats);
  // The fields are name, kills, deaths, score, team as a number and view id. A bar closes each
  // record, the last one included.
  EXPECT_EQ(text, "BOT Ada,3,1,150,1,2001|BOT Bo,0,4,0,0,2002|");
  EXPECT_EQ(ks_AIMananger::FormatStats({}), "");

  const std::optional<std::vector<BotsStats>> back = ks_AIMananger::ParseStats(text);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[0].Name, "BOT Ada");
  EXPECT_EQ((*back)[0].Score, 150);
  EXPECT_EQ((*back)[0].Team, Team::Delta);
  EXPECT_EQ((*back)[1].ViewID, 2002);
  // The bars cut this text into five pieces, four of them empty. Those are passed over, and one
  // record remains.
  EXPECT_TRUE(ks_AIMananger::ParseStats("||BOT A,0,0,0,2,7||")->size() == 1u)
      << "empty pieces skip";
  // Empty text is a valid list of no bots: the optional holds an empty vector. Broken text gives
  // no value at all, which lets a caller tell the two apart.
  EXPECT_TRUE(ks_AIMananger::ParseStats("")->empty());

  // In order: a field missing, a field too many, a letter after the digit, team 4 just past the
  // last valid number, negative kills, and no name.
  for (const char* broken : {"BOT A,0,0,0,2|", "BOT A,0,0,0,2,7,8|", "BOT A,1x,0,0,2,7|",
                             "BOT A,0,0,0,4,7|", "BOT A,-1,0,0,2,7|", ",0,0,0,2,7|"}) {
    std::string why;
    EXPECT_FALSE(ks_AIMananger::ParseStats(broken, &why)) << broken;
    EXPECT_FALSE(why.empty()) << broken;
  }
}

// On a tie the earlier bot stays leader: with B and C both at 3 kills, B wins. With no kills at
// all the first bot still leads, so a list with bots in it has a leader.
TEST(BotManagerStats, TheLeaderIsTheFirstWithStrictlyMostKills) {
  BotRoom room(RoomOf("FFA", 3));
  BotRoomPeer& a = room.join("A");
  ks_AIMananger& bots = a.manager();
  // The handler is called directly, so the test supplies the sender. It has to be the master's
  // actor number, or the list would be refused.
  net::MessageInfo fromMaster;
  fromMaster.senderActor = a.actor();
  struct Case {
    const char* text;
    const char* leader;  // none: no result
  };
  const Case cases[] = {
      {"A,0,0,0,0,1|B,3,0,0,0,2|C,3,0,0,0,3|", "B"},
      {"A,0,0,0,0,1|B,0,0,0,0,2|", "A"},
      {"A,1,0,0,0,1|B,0,0,0,0,2|C,2,0,0,0,3|", "C"},
      {"", nullptr},
  };
  engine::World::Scope scope(*a.world);
  for (const Case& c : cases) {
    // Each call replaces the whole list, so the cases do not add up and nothing is reset between
    // them.
    bots.SyncAllBotsStats(BotStatsCall{c.text}, fromMaster);
    const BotsStats* best = bots.GetBotWithMoreKills();
    if (c.leader == nullptr) {
      EXPECT_EQ(best, nullptr) << c.text;
      EXPECT_EQ(bots.TopBotName(), "");
      EXPECT_FALSE(bots.HasActiveBots());
    } else {
      ASSERT_NE(best, nullptr) << c.text;
      EXPECT_EQ(best->Name, c.leader) << c.text;
      EXPECT_EQ(bots.TopBotName(), c.leader);
      EXPECT_EQ(bots.TopBotKills(), best->Kills);
    }
  }
}

TEST(BotManagerStats, OtherBotsAreTheLiveEnemiesOrEveryoneInFreeForAll) {
  for (const char* mode : {"TDM", "FFA"}) {
    SCOPED_TRACE(mode);
    BotRoom room(RoomOf(mode, 4));
    BotRoomPeer& a = room.join("A");
    ks_AIMananger& bots = a.manager();
    ASSERT_EQ(bots.AllBots.size(), 4u);
    ks_AIShooterAgent& asking = *bots.AllBots[0];
    ks_AIShooterAgent& dead = *bots.AllBots[3];
    // The bot stays in AllBots. Its changed name is the one sign of death given here, so
    // GetOtherBots has to leave it out by that name.
    dead.gameObject().setName(dead.AIName() + " (die)");

    const std::vector<Ref<GameObject>> others =
        bots.GetOtherBots(&asking.gameObject(), asking.AITeam);
    // The objects handed out sit below the bots' roots, so the bot's name is read from the root of
    // each.
    std::vector<std::string> names;
    for (const Ref<GameObject>& other : others)
      names.push_back(other->transform().root().gameObject().name());
    const bool ffa = std::string(mode) == "FFA";
    // TDM: bots 0,1 Delta, 2,3 Recon; 3 is dead. FFA: all but itself and the dead one.
    const std::vector<std::string> expected =
        ffa ? std::vector<std::string>{bots.AllBots[1]->AIName(), bots.AllBots[2]->AIName()}
            : std::vector<std::string>{bots.AllBots[2]->AIName()};
    // Comparing the vectors checks the order too: the bots come in the order of AllBots.
    EXPECT_EQ(names, expected);
    for (const Ref<GameObject>& other : others)
      EXPECT_NE(&other->transform(), &other->transform().root()) << "the aim points are handed out";
  }
}

}  // namespace
}  // namespace zorn::game::testing

namespace zorn::game::testing {
namespace {

TEST(BotManagerStats, ABotReachingTheFreeForAllKillLimitEndsTheRoundOnEveryClient) {
  BotRoomOptions options = RoomOf("FFA", 3);
  options.roomSettings = true;
  options.maxKills = 2;
  BotRoom room(options);
  BotRoomPeer& a = room.join("A");
  BotRoomPeer& b = room.join("B");
  const std::string leader = a.manager().BotsStatistics()[1].Name;
  // Each world has its own ks_RoundTime, so A and B can disagree about whether the round is over.
  auto finished = [](BotRoomPeer& peer) {
    return peer.world->findObjectOfType<ks_RoundTime>()->isFinish;
  };
  {
    // The first kill stays one below the limit of 2, so the round must still be open on both
    // clients.
    engine::World::Scope scope(*a.world);
    a.manager().SetBotKill(leader);
  }
  room.run(0.5);
  EXPECT_FALSE(finished(a));
  EXPECT_FALSE(finished(b));
  {
    // The second kill reaches the limit. It is reported on A alone, so B can end its round only
    // through what A sends.
    engine::World::Scope scope(*a.world);
    a.manager().SetBotKill(leader);
  }
  room.run(0.5);
  EXPECT_TRUE(finished(a));
  EXPECT_TRUE(finished(b)) << "the kill reached B by SyncBotStat, and B checked the limit";
  Ref<ks_RoomSettings> settings = b.world->findObjectOfType<ks_RoomSettings>();
  engine::World::Scope scope(*b.world);
  // Read on B, so the client that is not the master works out the same winner from its own
  // records.
  EXPECT_EQ(settings->GetWinnerName(), leader);
}

}  // namespace
}  // namespace zorn::game::testing
