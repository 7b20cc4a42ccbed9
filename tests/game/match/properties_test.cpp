/*
 * Checks the helpers that turn player and room property tables into scores, teams, names, classes
 * and scene names, and the callbacks that report changes to those tables. The first group of tests
 * reads hand-built players and rooms inside one world that is current for the whole test. The
 * second joins several clients in one room: a write is made while one client's world is current,
 * the fake network is run, and the copies held by the other clients are read. The helpers take no
 * world argument, so the World::Scope in force decides whose state they touch. In the networked
 * tests a run must come between a write and a read on another client.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "game/config/PropertiesKeys.h"
#include "game/match/MatchScene.h"
#include "game/match/PlayerProperties.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "tests/game/match/match_fixture.h"

namespace zorn::game::testing {
namespace {

using engine::LogCapture;
using net::Hashtable;
using net::Player;
using net::Value;

// Builds a player that belongs to no client or room, so a test can give it property values of any
// type without a network. The default nickname is the one the role tag test expects back.
Player PlayerWith(Hashtable properties, std::string nickname = "nick") {
  Player player;
  player.actorNumber = 1;
  player.nickName = std::move(nickname);
  player.customProperties = std::move(properties);
  return player;
}

// A world with the game's content and an in-memory store, made current.
class PropertiesTest : public ::testing::Test {
 protected:
  PropertiesTest() : scope_(world_) {
    world_.setLocal(std::make_unique<engine::Resources>(zorn::engine::Resources::defaultRoot()));
    world_.setLocal(std::make_unique<engine::KeyValueStore>(std::filesystem::path()));
  }
  // The same store the class helpers use while this world is current, so a test can plant a raw
  // number here and read it back through PlayerProperties.
  engine::KeyValueStore& store() { return world_.local<engine::KeyValueStore>(); }

  // Declaration order matters: scope_ is built from world_, and members are destroyed in reverse,
  // so the scope ends while its world still exists.
  World world_;
  World::Scope scope_;
};

// Each row gives one property table and what all four readers must return for it, so a bad value
// under one key is also shown not to disturb the others.
TEST_F(PropertiesTest, PlayerReadersTakeDefaultsForAbsentAndMistypedValues) {
  struct Case {
    const char* name;
    Hashtable properties;
    int score, kills, deaths;
    Team team;
    // True when a value is present with the wrong type. Absent keys, null values and unknown team
    // text give the same defaults but log no error.
    bool logsWrongType;
  };
  // A float is not rounded into a score: 1.5 reads as 0 with an error, while the Kills of 4 beside
  // it still reads as 4. Text is not parsed either, so "7" gives 0 kills. Team names match by
  // exact case, so "delta" is None.
  const Case cases[] = {
      {"empty", {}, 0, 0, 0, Team::None, false},
      {"counters", {{"Score", 150}, {"Kills", 3}, {"Deaths", 2}}, 150, 3, 2, Team::None, false},
      {"null removes", {{"Score", Value()}}, 0, 0, 0, Team::None, false},
      {"float score", {{"Score", 1.5f}, {"Kills", 4}}, 0, 4, 0, Team::None, true},
      {"text kills", {{"Kills", "7"}}, 0, 0, 0, Team::None, true},
      {"Delta", {{"Team", "Delta"}}, 0, 0, 0, Team::Delta, false},
      {"Recon", {{"Team", "Recon"}}, 0, 0, 0, Team::Recon, false},
      {"All", {{"Team", "All"}}, 0, 0, 0, Team::All, false},
      {"None", {{"Team", "None"}}, 0, 0, 0, Team::None, false},
      {"lower case", {{"Team", "delta"}}, 0, 0, 0, Team::None, false},
      {"team number", {{"Team", 1}}, 0, 0, 0, Team::None, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each row keeps an error from one row out of the next row's count.
    LogCapture log;
    const Player p = PlayerWith(c.properties);
    EXPECT_EQ(PlayerProperties::GetPlayerScore(p), c.score);
    EXPECT_EQ(PlayerProperties::GetKills(p), c.kills);
    EXPECT_EQ(PlayerProperties::GetDeaths(p), c.deaths);
    EXPECT_EQ(PlayerProperties::GetPlayerTeam(p), c.team);
    EXPECT_EQ(log.count(engine::LogLevel::Error) > 0, c.logsWrongType);
  }
}

// A wrong-typed value is read every frame by the HUD and the menus: one line
// says it, and a new wrong value gets its own line.
TEST_F(PropertiesTest, AWrongTypedValueIsLoggedOnceHoweverOftenItIsRead) {
  LogCapture log;
  // Every pass builds a new Player, so logging once cannot depend on the same object being read
  // again.
  for (int frame = 0; frame < 60; ++frame)
    EXPECT_EQ(PlayerProperties::GetPlayerTeam(PlayerWith({{"Team", 1}})), Team::None);
  EXPECT_EQ(log.count(engine::LogLevel::Error), 1u);
  PlayerProperties::GetPlayerTeam(PlayerWith({{"Team", 2}}));
  EXPECT_EQ(log.count(engine::LogLevel::Error), 2u);
}

// Delta reads Team1Score and Recon reads Team2Score. All and None have no key of their own and
// give 0 even when both teams have scored.
TEST_F(PropertiesTest, RoomScoresMapTeamsToTheirKeys) {
  net::Room room;
  room.customProperties = Hashtable{{"Team1Score", 4}, {"Team2Score", 9}};
  EXPECT_EQ(PlayerProperties::GetRoomScore(room, Team::Delta), 4);
  EXPECT_EQ(PlayerProperties::GetRoomScore(room, Team::Recon), 9);
  EXPECT_EQ(PlayerProperties::GetRoomScore(room, Team::All), 0);
  EXPECT_EQ(PlayerProperties::GetRoomScore(room, Team::None), 0);
  EXPECT_EQ(PlayerProperties::GetRoomScore(net::Room{}, Team::Delta), 0);
}

TEST_F(PropertiesTest, TeamNamesColoursAndModeNames) {
  EXPECT_EQ(PlayerProperties::GetTeamName(Team::Delta), "Delta");
  EXPECT_EQ(PlayerProperties::GetTeamName(Team::Recon), "Recon");
  EXPECT_EQ(PlayerProperties::GetTeamName(Team::All), "Global");
  EXPECT_EQ(PlayerProperties::GetTeamName(Team::None), "Global");
  EXPECT_EQ(PlayerProperties::GetTeamColor(Team::Delta), Color::blue());
  EXPECT_EQ(PlayerProperties::GetTeamColor(Team::Recon), Color::green());
  EXPECT_EQ(PlayerProperties::GetTeamColor(Team::All), Color::white());
  EXPECT_EQ(PlayerProperties::GetName(GameMode::TDM), "Team Death Match");
  EXPECT_EQ(PlayerProperties::GetName(GameMode::FFA), "Free For All");
  EXPECT_EQ(PlayerProperties::GetName(GameMode::CTF), "Capture The Flag");
  EXPECT_EQ(PlayerProperties::GetName(GameMode::DM), "DM");
}

TEST_F(PropertiesTest, NickNameAndRoleShowsTheTagOnly) {
  EXPECT_EQ(PlayerProperties::NickNameAndRole(PlayerWith({})), "nick");
  // Having the key is what adds the tag: an empty role still yields the bold pair and a space,
  // whereas a missing role yields the bare nickname.
  EXPECT_EQ(PlayerProperties::NickNameAndRole(PlayerWith({{"UserRole", ""}})), "<b></b> nick");
  EXPECT_EQ(PlayerProperties::NickNameAndRole(PlayerWith({{"UserRole", "[Admin]"}})),
            "<b>[Admin]</b> nick");
  LogCapture log;
  // A role of the wrong type is treated as missing, so not even an empty bold pair appears.
  EXPECT_EQ(PlayerProperties::NickNameAndRole(PlayerWith({{"UserRole", 1}})), "nick");
}

TEST_F(PropertiesTest, SavedPlayerClassFallsBackToAssault) {
  struct Case {
    int stored;
    PlayerClass read;
  };
  for (const Case& c : {Case{0, PlayerClass::Assault}, Case{1, PlayerClass::Recon},
                        Case{2, PlayerClass::Support}, Case{3, PlayerClass::Engineer},
                        Case{7, PlayerClass::Assault}, Case{-1, PlayerClass::Assault}}) {
    store().setInt(PropertiesKeys::PlayerClassKey(), c.stored);
    // Engineer is passed in, yet a stored 7 or -1 must read as Assault: a number outside 0 to 3
    // does not fall back to the argument.
    EXPECT_EQ(PlayerProperties::GetSavePlayerClass(PlayerClass::Engineer), c.read) << c.stored;
  }
  store().deleteAll();
  EXPECT_EQ(PlayerProperties::GetSavePlayerClass(), PlayerClass::Assault);
  PlayerProperties::SavePlayerClass(PlayerClass::Support);
  // Reading by the literal key pins both the key text and the number, 2 for Support, which is what
  // the table above maps back to Support.
  EXPECT_EQ(store().getInt("zorn.playerclass"), 2);
  EXPECT_EQ(PlayerProperties::GetSavePlayerClass(), PlayerClass::Support);
}

TEST_F(PropertiesTest, OnlyMapsOfTheGameDataAreLoadedForARoom) {
  struct Case {
    const char* name;
    Hashtable properties;
    const char* scene;
    bool logs;
  };
  // The name must match a map of the game data exactly. Anything else, including a path that ends
  // in a real map name, goes to MainMenu with an error in the log.
  const Case cases[] = {
      {"arena", {{"LevelName", "arena"}}, "arena", false},
      {"test map", {{"LevelName", "test"}}, "test", false},
      {"unknown", {{"LevelName", "Lobby"}}, "MainMenu", true},
      {"path", {{"LevelName", "../arena"}}, "MainMenu", true},
      {"absent", {}, "MainMenu", true},
      {"number", {{"LevelName", 3}}, "MainMenu", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    net::Room room;
    room.name = "r";
    room.customProperties = c.properties;
    EXPECT_EQ(MatchSceneToLoad(&room), c.scene);
    EXPECT_EQ(log.count(engine::LogLevel::Error) > 0, c.logs);
  }
  EXPECT_EQ(MatchSceneToLoad(nullptr), "MainMenu");
}

// Properties and queries between clients of one room.
class NetworkPropertiesTest : public MatchFixture {};

TEST_F(NetworkPropertiesTest, CountersAddUpAndTeamQueriesFollowTheRoom) {
  Peer& a = join("a", {{"GameMode", "TDM"}});
  Peer& b = join("b");
  Peer& c = join("c");
  {
    World::Scope scope(*a.world);
    PlayerProperties::PostScore(*a.client().localPlayer(), 50);
    // No run separates the two posts, so reaching 50 + 25 = 75 must not depend on a network round
    // trip between them.
    PlayerProperties::PostScore(*a.client().localPlayer(), 25);
    PlayerProperties::PostKill(*a.client().localPlayer(), 1);
    PlayerProperties::PostDeaths(*a.client().localPlayer(), 2);
    PlayerProperties::SetTeamScore(*a.client().currentRoom(), Team::Recon);
    // Another player's counters are not ours to write.
    LogCapture log;
    // This write must be dropped: further down, the third client still reads 0 kills for this
    // player, not 5.
    PlayerProperties::PostKill(*a.client().player(b.actor()), 5);
  }
  for (auto [peer, team] : {std::pair{&b, Team::Delta}, std::pair{&c, Team::Recon}}) {
    World::Scope scope(*peer->world);
    // Spawning sets the team property and creates the networked player object that the lookups
    // below search for. The first client never spawns, which leaves it with no team and no object.
    peer->gm().SpawnPlayer(team);
  }
  run(0.5);
  const Player& aSeenByB = *b.client().player(a.actor());
  EXPECT_EQ(PlayerProperties::GetPlayerScore(aSeenByB), 75);
  EXPECT_EQ(PlayerProperties::GetKills(aSeenByB), 1);
  EXPECT_EQ(PlayerProperties::GetDeaths(aSeenByB), 2);
  EXPECT_EQ(PlayerProperties::GetKills(*c.client().player(b.actor())), 0);
  EXPECT_EQ(PlayerProperties::GetRoomScore(*c.client().currentRoom(), Team::Recon), 1);

  World::Scope scope(*b.world);
  ks_GameManager& helper = b.gm();
  EXPECT_EQ(helper.myTeam(), "Delta");
  EXPECT_EQ(helper.LocalName(), "b");
  EXPECT_TRUE(helper.isRoomReady());
  // No team property: None for the property reader, All for the helper.
  EXPECT_EQ(PlayerProperties::GetPlayerTeam(aSeenByB), Team::None);
  EXPECT_EQ(helper.GetTeamEnum(&aSeenByB), Team::All);
  EXPECT_EQ(helper.GetTeamEnum(nullptr), Team::All);
  EXPECT_EQ(helper.GetTeamEnum(b.client().player(c.actor())), Team::Recon);
  EXPECT_EQ(helper.GetPlayersInTeam("Recon").size(), 1u);
  // The second client is the one player in Delta, and it is found even though the first argument
  // is empty.
  EXPECT_EQ(PlayerProperties::GetPlayersInTeam({}, Team::Delta).size(), 1u);
  EXPECT_TRUE(PlayerProperties::isTeamMate(*b.client().localPlayer()));
  EXPECT_FALSE(PlayerProperties::isTeamMate(*b.client().player(c.actor())));
  EXPECT_EQ(helper.GetGameMode(), GameMode::TDM);
  EXPECT_FALSE(helper.isOneTeamMode());
  // Each player's object is found by its owner, never by a namesake.
  Ref<GameObject> cPlayer = helper.FindNexoPlayer(b.client().player(c.actor()));
  ASSERT_TRUE(cPlayer);
  EXPECT_EQ(cPlayer->getComponent<NetworkViewComponent>()->ownerActor(), c.actor());
  EXPECT_FALSE(helper.FindNexoPlayer(&aSeenByB));
  // A view id taken from another client's manager finds the matching object in this world, because
  // ids are shared across the room.
  EXPECT_EQ(helper.FindPlayerRoot(c.gm().LocalActor.ViewID), cPlayer);
  EXPECT_FALSE(helper.FindPlayerView(9999));
  // The match object is the room's: it is the master's to drive.
  EXPECT_FALSE(helper.isMine());
  EXPECT_TRUE(a.gm().isMine());
}

TEST_F(NetworkPropertiesTest, GameModeIsReadOnceAndRetriedUntilTheRoomNamesOne) {
  Peer& a = join("a", {{"GameMode", "Bomb"}});
  World::Scope scope(*a.world);
  Ref<ks_NexoHelper> helper = a.world->createObject("Helper")->addComponent<ks_NexoHelper>();
  // "Bomb" names no known mode, so the answer is FFA, but the flag stays false and the next call
  // reads the room again.
  EXPECT_EQ(helper->GetGameMode(), GameMode::FFA);
  EXPECT_FALSE(helper->GameModeDownloaded);
  a.client().setRoomProperties(Hashtable{{"GameMode", "CTF"}});
  EXPECT_EQ(helper->GetGameMode(), GameMode::CTF);
  EXPECT_TRUE(helper->GameModeDownloaded);
  // Kept for the component's life.
  a.client().setRoomProperties(Hashtable{{"GameMode", "DM"}});
  // The room already says DM here. The fresh component below reads DM, which proves that CTF is
  // the cached value and not a change still on its way.
  EXPECT_EQ(helper->GetGameMode(), GameMode::CTF);
  // A fresh component reads the room again.
  EXPECT_EQ(a.world->createObject("Other")->addComponent<ks_NexoHelper>()->GetGameMode(),
            GameMode::DM);
  // Out of the room it is FFA whatever was cached.
  a.client().leaveRoom();
  run(0.5);
  EXPECT_EQ(helper->GetGameMode(), GameMode::FFA);
  EXPECT_EQ(helper->LocalName(), "None");
}

TEST_F(NetworkPropertiesTest, CallbacksFanOutToEverySubscriberInOrder) {
  Peer& a = join("a");
  std::vector<std::string> seen;
  // The handles are kept past the block that makes them. The callbacks append to seen by
  // reference, so seen is declared first and outlives them.
  std::vector<engine::Subscription> subscriptions;
  {
    // The signals are looked up in the current world, so every subscription in this block hears
    // the first client's events.
    World::Scope scope(*a.world);
    subscriptions.push_back(ks_NexoCallbacks::PlayerEnteredRoom().Connect(
        [&](const Player& p) { seen.push_back("enter " + p.nickName); }));
    subscriptions.push_back(ks_NexoCallbacks::PlayerEnteredRoom().Connect(
        [&](const Player& p) { seen.push_back("second enter " + p.nickName); }));
    subscriptions.push_back(ks_NexoCallbacks::PlayerLeftRoom().Connect(
        [&](const Player& p) { seen.push_back("left " + p.nickName); }));
    subscriptions.push_back(ks_NexoCallbacks::PlayerPropertiesUpdate().Connect(
        [&](const Player& p, const Hashtable& changed) {
          for (const auto& [key, value] : changed)
            seen.push_back(p.nickName + " " + key + "=" + net::toString(value));
        }));
    subscriptions.push_back(
        ks_NexoCallbacks::RoomPropertiesUpdate().Connect([&](const Hashtable& changed) {
          for (const auto& [key, value] : changed) seen.push_back("room " + key);
        }));
    subscriptions.push_back(ks_NexoCallbacks::LeftRoom().Connect([&] { seen.push_back("gone"); }));
  }
  Peer& b = join("b");
  b.client().setLocalPlayerProperties(Hashtable{{"Kills", 2}});
  b.client().setRoomProperties(Hashtable{{"Team1Score", 1}});
  // Lets both property changes arrive before the leave, which fixes their place in the expected
  // list.
  run(0.3);
  b.client().leaveRoom();
  run(0.3);
  a.client().leaveRoom();
  run(0.3);
  // Comparing the whole list also catches extra, repeated or reordered events. The first client's
  // own leave appears as "gone", not as a player leaving.
  EXPECT_EQ(seen, (std::vector<std::string>{"enter b", "second enter b", "b Kills=2",
                                            "room Team1Score", "left b", "gone"}));
  // Another world's events are its own.
  World::Scope scope(*b.world);
  EXPECT_TRUE(ks_NexoCallbacks::PlayerEnteredRoom().IsEmpty());
}

}  // namespace
}  // namespace zorn::game::testing
