// The bot manager's places: how many bots play on which team, their names,
// a human taking a bot's place, and what a joining client learns.

#include <set>

#include "tests/game/bots/manager_fixture.h"

namespace zorn::game::testing {
namespace {

// Counts records, not live bot objects. The two can differ once a bot has given its seat to a
// player.
int CountTeam(const std::vector<BotsStats>& stats, Team team) {
  return static_cast<int>(std::count_if(stats.begin(), stats.end(),
                                        [team](const BotsStats& s) { return s.Team == team; }));
}

// The master never picks a team here, so it holds no seat and the bot counts follow from room size
// and mode alone. With two teams, each gets maxPlayers / 2 slots, rounded down, and one bot per
// slot: 5 gives 2 + 2. FFA has no slots and fills the full size, so 8 gives 8 bots.
TEST(BotManagerPlaces, RoomSizeAndModeDecideSlotsAndBots) {
  struct Case {
    const char* mode;
    int maxPlayers;
    bool withBots;
    std::size_t slotsPerTeam;
    int delta, recon, none;
  };
  const Case cases[] = {
      {"TDM", 5, true, 2, 2, 2, 0},                                 // odd: one place without a bot
      {"TDM", 1, true, 0, 0, 0, 0},                                 // below two: nothing
      {"CTF", 6, true, 3, 3, 3, 0},  {"FFA", 8, true, 0, 0, 0, 8},  // one team: no slots, team None
      {"TDM", 8, false, 0, 0, 0, 0},                                // bots off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.mode << " max " << c.maxPlayers << " bots " << c.withBots);
    // A fresh room for each case, since the properties the bot manager works from are set when the
    // room is created.
    BotRoom room(RoomOf(c.mode, c.maxPlayers, c.withBots));
    BotRoomPeer& master = room.join("A");
    ks_AIMananger& bots = master.manager();
    EXPECT_EQ(bots.isBotsActive(), c.withBots);
    // NumberOfBots mirrors the room size, not the bots present: it is 8 in the case with bots off,
    // and 5 where four bots play.
    EXPECT_EQ(bots.NumberOfBots, c.maxPlayers);
    EXPECT_EQ(bots.Team1PlayersSlots.size(), c.slotsPerTeam);
    EXPECT_EQ(bots.Team2PlayersSlots.size(), c.slotsPerTeam);
    const std::vector<BotsStats>& stats = bots.BotsStatistics();
    EXPECT_EQ(CountTeam(stats, Team::Delta), c.delta);
    EXPECT_EQ(CountTeam(stats, Team::Recon), c.recon);
    EXPECT_EQ(CountTeam(stats, Team::None), c.none);
    // On the master, the agent list, the transform list and the records have the same length as
    // long as no bot has lost its seat.
    EXPECT_EQ(bots.AllBots.size(), stats.size());
    EXPECT_EQ(bots.AllBotsTransforms.size(), stats.size());

    // Every bot: a "BOT " name, unique, its slot, its object's team and view.
    std::set<std::string> names;
    for (const BotsStats& s : stats) {
      // rfind with start position 0 can match only at the very beginning, so a result of 0 means
      // the name starts with the prefix.
      EXPECT_EQ(s.Name.rfind("BOT ", 0), 0u) << s.Name;
      names.insert(s.Name);
      ks_AIShooterAgent* agent = bots.GetBot(s.ViewID);
      // Fatal, because the checks below dereference the agent.
      ASSERT_NE(agent, nullptr) << s.Name;
      EXPECT_EQ(agent->AIName(), s.Name);
      EXPECT_EQ(agent->gameObject().name(), s.Name);
      EXPECT_EQ(agent->AITeam, s.Team);
      EXPECT_EQ(master.match->FindActor(s.ViewID).get(), &agent->gameObject())
          << "announced to the actor registry";
    }
    // The set drops duplicates, so equal sizes mean that no two bots share a name.
    EXPECT_EQ(names.size(), stats.size());
    for (const auto* slots : {&bots.Team1PlayersSlots, &bots.Team2PlayersSlots})
      for (const ks_AIMananger::PlayersSlots& slot : *slots) {
        // A slot names either a player or a bot. With nobody on a team yet, each slot still
        // belongs to its bot.
        EXPECT_TRUE(slot.Player.empty());
        EXPECT_FALSE(slot.Bot.empty());
      }
  }
}

TEST(BotManagerPlaces, TeamBotsAppearAtTheirTeamsSpawnPoints) {
  BotRoom room;
  BotRoomPeer& master = room.join("A");
  for (const Ref<ks_AIShooterAgent>& agent : master.manager().AllBots) {
    const float x = agent->transform().position().x;
    // The fixture puts the Delta point at x = 20, the Recon point at x = -20 and the one for all
    // teams at x = 0, with no spawn spread. A tolerance of 1 therefore tells the three apart.
    const float expected = agent->AITeam == Team::Delta ? 20.0f : -20.0f;
    EXPECT_NEAR(x, expected, 1.0f) << agent->AIName();
  }
}

TEST(BotManagerPlaces, AnEmptyNamePoolGivesNumberedNamesNeverTwice) {
  // The setup hook runs before the manager's first frame, so the one-name pool is in place when
  // names are drawn. Four bots then share one pool name, and the other three are numbered from 1.
  BotRoom room({.mode = "FFA", .maxPlayers = 4, .setup = [](ks_AIMananger& bots) {
                  bots.BotsNames = {"Solo"};
                }});
  BotRoomPeer& master = room.join("A");
  std::set<std::string> names;
  for (const BotsStats& s : master.manager().BotsStatistics()) names.insert(s.Name);
  // Comparing sets ignores which bot got which name, but a repeated name would leave fewer than
  // four entries and fail.
  EXPECT_EQ(names, (std::set<std::string>{"BOT Solo", "BOT 1", "BOT 2", "BOT 3"}));
}

TEST(BotManagerPlaces, AHumanJoiningReconTakesTheFirstFreePlaceAndItsBotLeaves) {
  BotRoom room;
  BotRoomPeer& master = room.join("A");
  BotRoomPeer& human = room.join("B");
  ks_AIMananger& bots = master.manager();
  ASSERT_EQ(bots.Team2PlayersSlots.size(), 2u);
  // Both names are copied, since the slot's Bot string is emptied when the human takes the seat.
  const std::string replaced = bots.Team2PlayersSlots[0].Bot;
  const std::string kept = bots.Team2PlayersSlots[1].Bot;
  ASSERT_NE(human.record(replaced), nullptr) << "the joiner knows the bot";

  human.client().setLocalPlayerProperties({{"Team", "Recon"}});
  // Half a second covers the trip of the property change to the master and of the record's removal
  // back to the human, at about 30 ms each way.
  room.run(0.5);

  EXPECT_EQ(bots.Team2PlayersSlots[0].Player, "B");
  EXPECT_TRUE(bots.Team2PlayersSlots[0].Bot.empty());
  EXPECT_EQ(bots.Team2PlayersSlots[1].Bot, kept);
  // The two questions differ. For a bot, a seat counts as taken by a player or a bot, so Recon is
  // full; for a human, a seat held by a bot is still free, so the second one counts.
  EXPECT_FALSE(bots.hasSpaceInTeamForBot(Team::Recon));
  EXPECT_TRUE(bots.hasSpaceInTeam(Team::Recon));
  for (BotRoomPeer* peer : {&master, &human}) {
    EXPECT_EQ(peer->record(replaced), nullptr) << peer->nickname;
    EXPECT_NE(peer->record(kept), nullptr) << peer->nickname;
    EXPECT_EQ(peer->manager().BotsStatistics().size(), 3u) << peer->nickname;
  }

  // The same team again, and a team without slots, change nothing.
  const auto before = bots.Team2PlayersSlots;
  // The callback is called directly with a copy of the player, so the repeated changes reach the
  // master's manager without a trip through the relay.
  net::Player again = *human.client().localPlayer();
  bots.OnNexoPlayerPropertiesChanged(again, {{"Team", "Recon"}});
  bots.OnNexoPlayerPropertiesChanged(again, {{"Team", "Spectators"}});
  // A change without a "Team" key must not touch the seats either.
  bots.OnNexoPlayerPropertiesChanged(again, {{"Kills", 3}});
  EXPECT_EQ(bots.Team2PlayersSlots[0].Player, before[0].Player);
  EXPECT_EQ(bots.Team2PlayersSlots[1].Bot, before[1].Bot);

  // The bot keeps playing, but its next death is its last.
  ks_AIShooterAgent* leaving = nullptr;
  // The record is already gone, so the bot has to be found by its agent's name among the live
  // ones.
  for (const Ref<ks_AIShooterAgent>& agent : bots.AllBots)
    if (agent->AIName() == replaced) leaving = agent.get();
  ASSERT_NE(leaving, nullptr);
  const std::size_t live = bots.AllBots.size();
  BotRoom::KillOnMaster(master, *leaving);
  // Longer than the default respawn delay of 5 s, so a bot due to come back would have done so by
  // now.
  room.run(6.0);
  EXPECT_EQ(bots.AllBots.size(), live - 1);
  for (const Ref<ks_AIShooterAgent>& agent : bots.AllBots) EXPECT_NE(agent->AIName(), replaced);
  // The dead bot had no record left, so its death must not cost another bot its own.
  EXPECT_EQ(bots.BotsStatistics().size(), 3u);
}

TEST(BotManagerPlaces, ASeatAHumanLeftOrSwitchedFromGoesBackToABot) {
  BotRoom room;
  BotRoomPeer& master = room.join("A");
  BotRoomPeer& human = room.join("B");
  // C never picks a team. It is there to show that seat changes reach a client that takes no part
  // in them.
  BotRoomPeer& other = room.join("C");
  ks_AIMananger& bots = master.manager();
  ASSERT_EQ(bots.BotsStatistics().size(), 4u);

  // Recon, then Delta: the Recon seat he left is a bot's again.
  human.client().setLocalPlayerProperties({{"Team", "Recon"}});
  room.run(0.5);
  human.client().setLocalPlayerProperties({{"Team", "Delta"}});
  room.run(0.5);
  EXPECT_EQ(bots.Team1PlayersSlots[0].Player, "B");
  EXPECT_TRUE(bots.Team2PlayersSlots[0].Player.empty());
  // The refill's name is read from the slot, as it need not be the name of the bot that sat there
  // before.
  const std::string refill = bots.Team2PlayersSlots[0].Bot;
  ASSERT_FALSE(refill.empty());
  EXPECT_NE(other.record(refill), nullptr) << "the others learn of the new bot";

  // He leaves: his Delta seat is a bot's again, and the room has its size.
  room.leave(human);
  room.run(0.5);
  EXPECT_TRUE(bots.Team1PlayersSlots[0].Player.empty());
  EXPECT_FALSE(bots.Team1PlayersSlots[0].Bot.empty());
  // No space for a bot on either team means that all four seats are filled again; the empty Player
  // above shows that Delta's first seat went to a bot.
  EXPECT_FALSE(bots.hasSpaceInTeamForBot(Team::Delta));
  EXPECT_FALSE(bots.hasSpaceInTeamForBot(Team::Recon));
  EXPECT_EQ(bots.BotsStatistics().size(), 4u);
  EXPECT_EQ(other.manager().BotsStatistics().size(), 4u);
}

// The players here are bare nicknames without clients, handed straight to the master's callback. C
// and D take the two Delta seats in order, each removing one bot's record, so 4 records become 2.
TEST(BotManagerPlaces, AFullTeamTakesNoFurtherHuman) {
  BotRoom room;
  BotRoomPeer& master = room.join("A");
  ks_AIMananger& bots = master.manager();
  // The callbacks below run outside the room's stepping, so the master's world is made current for
  // them by hand.
  engine::World::Scope scope(*master.world);
  for (const char* nick : {"C", "D"}) {
    net::Player player;
    player.nickName = nick;
    bots.OnNexoPlayerPropertiesChanged(player, {{"Team", "Delta"}});
  }
  ASSERT_EQ(bots.Team1PlayersSlots[0].Player, "C");
  ASSERT_EQ(bots.Team1PlayersSlots[1].Player, "D");
  EXPECT_EQ(bots.BotsStatistics().size(), 2u);
  EXPECT_FALSE(bots.hasSpaceInTeam(Team::Delta));

  net::Player late;
  late.nickName = "E";
  bots.OnNexoPlayerPropertiesChanged(late, {{"Team", "Delta"}});
  // E is turned away: no seat changes hands, and no Recon bot is removed to make room.
  EXPECT_EQ(bots.Team1PlayersSlots[0].Player, "C");
  EXPECT_EQ(bots.Team1PlayersSlots[1].Player, "D");
  EXPECT_EQ(bots.BotsStatistics().size(), 2u);
}

// A bot whose seat went to a player keeps playing without a record until its
// next death; a client that joins meanwhile gets no record of it, yet its
// copy must still name it (kill lines, plates) and know its team.
TEST(BotManagerPlaces, ABotGivingItsSeatToAPlayerIsStillNamedOnALaterJoinersCopy) {
  BotRoom room;
  BotRoomPeer& master = room.join("A");
  BotRoomPeer& human = room.join("B");
  ks_AIMananger& bots = master.manager();
  const std::string replaced = bots.Team2PlayersSlots[0].Bot;
  human.client().setLocalPlayerProperties({{"Team", "Recon"}});
  room.run(0.5);
  // The record must be gone before C joins; otherwise C would receive it and the copy could take
  // its name from there.
  ASSERT_EQ(bots.FindRecord(replaced), nullptr);

  BotRoomPeer& late = room.join("C");
  EXPECT_EQ(late.record(replaced), nullptr) << "no record of the leaving bot";
  int named = 0;
  // This walks the master's live agents rather than its records, so the bot without a record is
  // included.
  for (const Ref<ks_AIShooterAgent>& bot : bots.AllBots) {
    SCOPED_TRACE(bot->AIName());
    Ref<ks_AIShooterAgent> copy = late.agent(bot->getComponent<NetworkViewComponent>()->viewId());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->AIName(), bot->AIName());
    EXPECT_EQ(copy->AITeam, bot->AITeam);
    named += copy->AIName() == replaced ? 1 : 0;
  }
  // Shows that the loop really met the replaced bot, and that exactly one copy carries its name.
  EXPECT_EQ(named, 1);
}

// A bot object whose instantiation data is not a name and a team keeps its
// records' identity and says so.
TEST(BotManagerPlaces, ABotObjectWithBrokenIdentityDataIsNamedByTheRecordsAlone) {
  BotRoom room;
  BotRoomPeer& master = room.join("A");
  // The capture has to exist before the object is created, as the message is logged during
  // instantiation.
  engine::LogCapture log;
  Ref<engine::GameObject> object;
  {
    engine::World::Scope scope(*master.world);
    // The data holds a number and then a string, where a name and a team are expected. No record
    // has this object's view id either, so its name stays empty.
    object = master.system->instantiateRoomObject(kBotDeltaTemplate, {0, 0, 0}, {1, 0, 0, 0}, 0,
                                                  {net::Value(std::int32_t{7}), net::Value("x")});
  }
  ASSERT_TRUE(object);
  EXPECT_TRUE(object->getComponent<ks_AIShooterAgent>()->AIName().empty());
  EXPECT_TRUE(log.contains("dropped its instantiation data: not a name and a team"));
}

TEST(BotManagerPlaces, AJoinerGetsTheFullListAndItsCopiesTakeNamesByView) {
  BotRoom room;
  BotRoomPeer& master = room.join("A");
  ks_AIMananger& bots = master.manager();
  const std::string scorer = bots.BotsStatistics()[1].Name;
  // The counters change before B joins, so B can only have them from the list it receives on
  // joining. Two different records are used so that mixed-up entries would show.
  bots.SetBotKill(scorer);
  bots.SetBotKill(scorer);
  bots.SetBotDeath(bots.BotsStatistics()[0].Name);

  BotRoomPeer& joiner = room.join("B");
  ks_AIMananger& theirs = joiner.manager();
  EXPECT_TRUE(theirs.hasMasterInfo);
  ASSERT_EQ(theirs.BotsStatistics().size(), bots.BotsStatistics().size());
  // Compared index by index, so the joiner must also keep the master's order.
  for (std::size_t i = 0; i < bots.BotsStatistics().size(); ++i) {
    const BotsStats& mine = bots.BotsStatistics()[i];
    const BotsStats& copy = theirs.BotsStatistics()[i];
    EXPECT_EQ(copy.Name, mine.Name);
    EXPECT_EQ(copy.Kills, mine.Kills);
    EXPECT_EQ(copy.Deaths, mine.Deaths);
    EXPECT_EQ(copy.Score, mine.Score);
    EXPECT_EQ(copy.Team, mine.Team);
    EXPECT_EQ(copy.ViewID, mine.ViewID);
    // View ids are the same in both worlds, so the master's record leads to the joiner's own copy
    // of that bot.
    Ref<ks_AIShooterAgent> agent = joiner.agent(mine.ViewID);
    ASSERT_TRUE(agent) << mine.Name;
    EXPECT_EQ(agent->AIName(), mine.Name);
    EXPECT_EQ(agent->AITeam, mine.Team);
    EXPECT_EQ(agent->BotStat.Kills, mine.Kills);
  }
  EXPECT_EQ(theirs.FindRecord(scorer)->Kills, 2);
  // Two kills are worth 100 points, and the score arrives along with the kill count.
  EXPECT_EQ(theirs.FindRecord(scorer)->Score, 100);
  EXPECT_TRUE(theirs.AllBots.empty()) << "only the master drives bots";
}

}  // namespace
}  // namespace zorn::game::testing

namespace zorn::game::testing {
namespace {

TEST(BotManagerPlaces, APlayerInTheRoomBeforeTheMastersSceneStartedStillLearnsTheBots) {
  BotRoom room;
  // A joins first but without a scene, so no bots exist yet and its manager() must not be called
  // until enter() has built the scene.
  BotRoomPeer& master = room.join("A", false);
  BotRoomPeer& early = room.join("B");
  room.enter(master);
  // B's scene is already running when the bots appear, so B has to learn of them from messages
  // sent while it is in the room, not from a list sent on joining.
  room.run(0.5);
  ASSERT_EQ(master.manager().BotsStatistics().size(), 4u);
  EXPECT_EQ(early.manager().BotsStatistics().size(), 4u);
  for (const BotsStats& s : master.manager().BotsStatistics()) {
    Ref<ks_AIShooterAgent> copy = early.agent(s.ViewID);
    ASSERT_TRUE(copy) << s.Name;
    EXPECT_EQ(copy->AIName(), s.Name);
  }
}

}  // namespace
}  // namespace zorn::game::testing
