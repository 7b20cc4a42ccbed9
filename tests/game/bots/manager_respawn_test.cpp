// Respawns in the order of death under the old names, and the master
// handover: the new master adopts the live bots and respawns the dead.

#include "tests/game/bots/manager_fixture.h"

namespace zorn::game::testing {
namespace {

// The master's live bot of that name, or none.
ks_AIShooterAgent* LiveBot(BotRoomPeer& master, const std::string& name) {
  for (const Ref<ks_AIShooterAgent>& bot : master.manager().AllBots)
    if (bot && bot->AIName() == name) return bot.get();
  return nullptr;
}

TEST(BotManagerRespawn, TwoDeathsOneSecondApartComeBackAtFiveAndSixSecondsInOrder) {
  BotRoom room;
  BotRoomPeer& a = room.join("A");
  BotRoomPeer& b = room.join("B");
  ks_AIMananger& bots = a.manager();
  ks_AIShooterAgent* first = bots.AllBots[0].get();
  ks_AIShooterAgent* second = bots.AllBots[2].get();
  const std::string firstName = first->AIName();
  const std::string secondName = second->AIName();
  const Team secondTeam = second->AITeam;
  const std::int32_t firstView = bots.FindRecord(firstName)->ViewID;

  BotRoom::KillOnMaster(a, *first);
  EXPECT_EQ(bots.AllBots.size(), 3u);
  room.run(1.0);
  BotRoom::KillOnMaster(a, *second);
  EXPECT_EQ(bots.AllBots.size(), 2u);

  room.run(3.9);  // 4.9 s after the first death
  EXPECT_EQ(LiveBot(a, firstName), nullptr);
  room.run(0.2);  // 5.1 s
  ks_AIShooterAgent* back = LiveBot(a, firstName);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(LiveBot(a, secondName), nullptr);
  EXPECT_EQ(bots.AllBots.back().get(), back);
  room.run(1.0);  // 6.1 s
  ks_AIShooterAgent* backToo = LiveBot(a, secondName);
  ASSERT_NE(backToo, nullptr);
  EXPECT_EQ(backToo->AITeam, secondTeam);
  EXPECT_EQ(bots.AllBots.back().get(), backToo);
  EXPECT_EQ(bots.AllBots.size(), 4u);
  EXPECT_TRUE(bots.SpawningBots.empty());
  room.run(0.5);

  // Every client's record follows the new object; the dead ones are gone.
  const std::int32_t newView = back->getComponent<NetworkViewComponent>()->viewId();
  EXPECT_NE(newView, firstView);
  EXPECT_EQ(a.system->objectOf(firstView).get(), nullptr);
  for (BotRoomPeer* peer : {&a, &b}) {
    SCOPED_TRACE(peer->nickname);
    EXPECT_EQ(peer->record(firstName)->ViewID, newView);
    EXPECT_EQ(peer->record(firstName)->Deaths, 1);
    Ref<ks_AIShooterAgent> copy = peer->agent(newView);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->AIName(), firstName);
    EXPECT_EQ(copy->BotStat.ViewID, newView);
    EXPECT_EQ(peer->agents().size(), 4u) << "dead bodies are removed everywhere";
  }
  EXPECT_EQ(bots.GetBot(newView), back);
}

TEST(BotManagerRespawn, ASecondReportOfOneDeathSchedulesOneRespawn) {
  BotRoom room(RoomOf("FFA", 2));
  BotRoomPeer& a = room.join("A");
  ks_AIMananger& bots = a.manager();
  ks_AIShooterAgent* bot = bots.AllBots[0].get();
  const std::string name = bot->AIName();
  BotRoom::KillOnMaster(a, *bot);
  {
    engine::World::Scope scope(*a.world);
    bots.OnBotDeath(*bot);
  }
  room.run(5.5);
  EXPECT_EQ(bots.AllBots.size(), 2u);
  EXPECT_EQ(bots.FindRecord(name)->Deaths, 1);
}

TEST(BotManagerRespawn, ANewMasterTakesTheBotsOverAndRespawnsThem) {
  BotRoom room;
  BotRoomPeer& a = room.join("A");
  BotRoomPeer& b = room.join("B");
  b.client().setLocalPlayerProperties({{"Team", "Delta"}});
  room.run(0.5);
  ASSERT_EQ(a.manager().BotsStatistics().size(), 3u) << "B took a Delta bot's place";
  // One bot dies just before the master leaves; its respawn was A's to do.
  ks_AIShooterAgent* dying = a.manager().AllBots.back().get();
  const std::string dyingName = dying->AIName();
  BotRoom::KillOnMaster(a, *dying);
  room.run(0.5);
  // Its copy on B dies too (the health's death call does that on every client).
  Ref<ks_AIShooterAgent> copy = b.agent(dying->getComponent<NetworkViewComponent>()->viewId());
  ASSERT_TRUE(copy);
  copy->death = true;
  copy->gameObject().setName(dyingName + " (die)");

  room.leave(a);
  room.run(0.5);
  ASSERT_TRUE(b.client().isMasterClient());
  ks_AIMananger& bots = b.manager();
  // The bot that lost its place to B plays on until its next death.
  EXPECT_EQ(bots.AllBots.size(), 3u) << "the live bots are adopted";
  EXPECT_EQ(bots.AllBotsTransforms.size(), 3u);
  ASSERT_EQ(bots.Team1PlayersSlots.size(), 2u);
  EXPECT_EQ(bots.Team1PlayersSlots[0].Player, "B");
  EXPECT_FALSE(bots.Team1PlayersSlots[1].Bot.empty());
  EXPECT_FALSE(bots.hasSpaceInTeamForBot(Team::Recon));

  room.run(5.0);
  ks_AIShooterAgent* back = LiveBot(b, dyingName);
  ASSERT_NE(back, nullptr) << "the bot dead at the switch comes back";
  EXPECT_EQ(bots.AllBots.size(), 4u);

  // A bot that dies afterwards is respawned by the new master; the one
  // without a place is not.
  ks_AIShooterAgent* placeless = nullptr;
  ks_AIShooterAgent* next = nullptr;
  for (const Ref<ks_AIShooterAgent>& bot : bots.AllBots) {
    if (bot.get() == back) continue;
    (b.record(bot->AIName()) ? next : placeless) = bot.get();
  }
  ASSERT_NE(placeless, nullptr);
  ASSERT_NE(next, nullptr);
  const std::string placelessName = placeless->AIName();
  BotRoom::KillOnMaster(b, *placeless);
  const std::string nextName = next->AIName();
  BotRoom::KillOnMaster(b, *next);
  EXPECT_EQ(b.record(nextName)->Deaths, 1);
  room.run(5.5);
  ks_AIShooterAgent* again = LiveBot(b, nextName);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(b.record(nextName)->ViewID, again->getComponent<NetworkViewComponent>()->viewId());
  EXPECT_EQ(LiveBot(b, placelessName), nullptr);
  EXPECT_EQ(bots.AllBots.size(), 3u);
}

}  // namespace
}  // namespace zorn::game::testing

namespace zorn::game::testing {
namespace {

TEST(BotManagerRespawn, AShippedBotKilledThroughItsHealthCountsOnceAndReturnsEverywhere) {
  BotRoomOptions options = RoomOf("TDM", 4);
  options.realBots = true;
  BotRoom room(options);
  BotRoomPeer& a = room.join("A");
  BotRoomPeer& b = room.join("B");
  BotRoomPeer& c = room.join("C");
  ks_AIMananger& bots = a.manager();
  ASSERT_EQ(bots.AllBots.size(), 4u);
  ks_AIShooterAgent& victim = *bots.AllBots[0];
  const std::string name = victim.AIName();
  const std::int32_t oldView = victim.getComponent<NetworkViewComponent>()->viewId();
  {
    engine::World::Scope scope(*a.world);
    Ref<ks_AIShooterHealth> health = victim.getComponent<ks_AIShooterHealth>();
    ASSERT_TRUE(health);
    health->DoDamage(1000, "Kestrel Carbine", Vector3{0.0f}, 0, false, Team::Recon, false);
  }
  room.run(1.0);
  // The bots fight meanwhile: only the victim's own line is certain.
  for (BotRoomPeer* peer : {&a, &b, &c}) EXPECT_EQ(peer->record(name)->Deaths, 1) << peer->nickname;
  EXPECT_EQ(bots.GetBot(oldView), nullptr);

  room.run(4.5);
  ks_AIShooterAgent* back = nullptr;
  for (const Ref<ks_AIShooterAgent>& bot : bots.AllBots)
    if (bot->AIName() == name) back = bot.get();
  ASSERT_NE(back, nullptr);
  const std::int32_t newView = back->getComponent<NetworkViewComponent>()->viewId();
  room.run(0.5);
  for (BotRoomPeer* peer : {&a, &b, &c}) {
    SCOPED_TRACE(peer->nickname);
    EXPECT_EQ(peer->system->objectOf(oldView).get(), nullptr);
    Ref<ks_AIShooterAgent> copy = peer->agent(newView);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->AIName(), name);
    EXPECT_EQ(peer->record(name)->ViewID, newView);
    EXPECT_EQ(peer->record(name)->Deaths, 1);
  }
  // Whatever the bots did to each other meanwhile, every client counted it alike.
  for (const BotsStats& mine : bots.BotsStatistics()) {
    for (BotRoomPeer* peer : {&b, &c}) {
      ASSERT_NE(peer->record(mine.Name), nullptr);
      EXPECT_EQ(peer->record(mine.Name)->Kills, mine.Kills)
          << mine.Name << " on " << peer->nickname;
      EXPECT_EQ(peer->record(mine.Name)->Deaths, mine.Deaths)
          << mine.Name << " on " << peer->nickname;
    }
  }
}

}  // namespace
}  // namespace zorn::game::testing

namespace zorn::game::testing {
namespace {

TEST(BotManagerRespawn, AMasterHandedOverWhileStayingLetsGoOfTheBots) {
  BotRoom room(RoomOf("FFA", 3));
  BotRoomPeer& a = room.join("A");
  BotRoomPeer& b = room.join("B");
  // A bot dies on A, then A hands the room to B before its respawn.
  ks_AIShooterAgent* dying = a.manager().AllBots[0].get();
  const std::string name = dying->AIName();
  BotRoom::KillOnMaster(a, *dying);
  Ref<ks_AIShooterAgent> copy = b.agent(dying->getComponent<NetworkViewComponent>()->viewId());
  ASSERT_TRUE(copy);
  copy->death = true;
  copy->gameObject().setName(name + " (die)");
  ASSERT_TRUE(a.client().setMasterClient(b.actor()));
  room.run(0.5);
  ASSERT_TRUE(b.client().isMasterClient());
  EXPECT_TRUE(a.manager().AllBots.empty());
  EXPECT_TRUE(a.manager().SpawningBots.empty());
  EXPECT_EQ(b.manager().AllBots.size(), 2u);

  room.run(5.5);
  int named = 0;
  for (const Ref<ks_AIShooterAgent>& agent : b.agents())
    if (agent->AIName() == name && !agent->death) ++named;
  EXPECT_EQ(named, 1) << "respawned once, by the new master";
  EXPECT_EQ(b.manager().AllBots.size(), 3u);
  EXPECT_EQ(a.agents().size(), 3u);
}

}  // namespace
}  // namespace zorn::game::testing
