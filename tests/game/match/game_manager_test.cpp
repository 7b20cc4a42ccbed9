/*
 * Runs the match managers of several clients in one process and checks that they agree on spawns,
 * on the registry of other actors, on the match state and on who is master. Each test joins peers
 * to one room, acts on one client's manager, mostly through In, and then calls run so that the
 * messages arrive before the other clients are inspected. What a client does to itself can be
 * checked at once. The first peer to join is the master and has actor number 1, which the expected
 * log lines rely on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/match/PlayerProperties.h"
#include "platform/engine/log.h"
#include "tests/game/match/match_fixture.h"

namespace zorn::game::testing {
namespace {

using engine::LogCapture;

// Height must match up to float rounding, while x and z may stray by kSpread in the ground plane.
// Offsets of 1.2 and 1.6 give a distance of 2.0 and pass; 1.5 and 1.5 give about 2.12 and fail.
// The extra 1e-4 absorbs rounding at the rim.
void ExpectNearPoint(const Vector3& position, const Vector3& point) {
  EXPECT_FLOAT_EQ(position.y, point.y + ks_GameManager::kSpawnHeight);
  const float dx = position.x - point.x;
  const float dz = position.z - point.z;
  EXPECT_LE(std::sqrt(dx * dx + dz * dz), kSpread + 1e-4f);
}

// Runs a call with the peer's world as the current one. All peers share one process, so without
// the scope, code that asks for the current world could act for another client.
template <class F>
void In(Peer& peer, F&& call) {
  World::Scope scope(*peer.world);
  call(peer.gm());
}

class GameManagerTest : public MatchFixture {};

TEST_F(GameManagerTest, PlayersSpawnAtTheirTeamsPointsAndEveryCopyIsRegisteredByActor) {
  Peer& a = join("a");
  Peer& b = join("b");
  In(a, [](ks_GameManager& gm) { gm.SpawnPlayer(Team::Delta); });
  In(b, [](ks_GameManager& gm) { gm.SpawnPlayer(Team::Recon); });
  ASSERT_TRUE(a.gm().OurPlayer);
  ASSERT_TRUE(b.gm().OurPlayer);
  // The spawn carries no extra data with the object; the team travels as a player property,
  // checked below once it has arrived.
  EXPECT_EQ(a.gm().OurPlayer->getComponent<NetworkViewComponent>()->instantiationData().size(), 0u);
  ExpectNearPoint(a.gm().OurPlayer->transform().position(), kDeltaPoint);
  ExpectNearPoint(b.gm().OurPlayer->transform().position(), kReconPoint);
  EXPECT_TRUE(a.gm().EnterInGamePlay);
  EXPECT_EQ(a.gm().LocalPlayerTeam, Team::Delta);
  EXPECT_TRUE(a.parts->crosshair);
  run(0.5);

  // The team property arrived, and each copy is found by view id and by player.
  EXPECT_EQ(PlayerProperties::GetPlayerTeam(*b.client().player(a.actor())), Team::Delta);
  // Kept from b's first life, so that the end of the test can show this view is gone after the
  // respawns.
  const std::int32_t bView = b.gm().LocalActor.ViewID;
  Ref<GameObject> bCopy = a.gm().FindActor(bView);
  ASSERT_TRUE(bCopy);
  EXPECT_EQ(bCopy->name(), "b");
  EXPECT_EQ(a.gm().FindActor(*a.client().player(b.actor())), bCopy);
  EXPECT_EQ(a.gm().FindActor(a.gm().LocalActor.ViewID), a.gm().OurPlayer);
  // The lookup by name returns a pointer to a registry record, not a game object, so for the local
  // player it must be the address of LocalActor itself.
  ASSERT_NE(a.gm().FindActor(std::string("a")), nullptr);
  EXPECT_EQ(a.gm().FindActor(std::string("a")), &a.gm().LocalActor);
  EXPECT_EQ(a.gm().FindActor(9999), nullptr);
  ASSERT_EQ(a.gm().OthersActorsInScene.size(), 1u);
  EXPECT_TRUE(a.gm().OthersActorsInScene[0].isAlive);

  // Respawns land inside the spread every time; the registry keeps one entry
  // for b, dead in between and alive again with its new view.
  for (int i = 0; i < 20; ++i) {
    In(b, [](ks_GameManager& gm) { gm.SpawnPlayer(Team::Recon); });
    ExpectNearPoint(b.gm().OurPlayer->transform().position(), kReconPoint);
    // Long enough for the removal and the new object to cross the link, about 30 ms each way,
    // before the next respawn.
    run(0.2);
  }
  ASSERT_EQ(a.gm().OthersActorsInScene.size(), 1u);
  EXPECT_TRUE(a.gm().OthersActorsInScene[0].isAlive);
  EXPECT_EQ(a.gm().FindActor(b.gm().LocalActor.ViewID), a.gm().OthersActorsInScene[0].Actor);
  EXPECT_EQ(a.system->findView(bView), nullptr);
}

// A nickname could match either twin, so the lookup here goes by player. The watcher never spawns,
// and both twins are others to it, which gives exactly two entries.
TEST_F(GameManagerTest, PlayersSharingANicknameAreNeverMixedUp) {
  Peer& watcher = join("watcher");
  Peer& first = join("twin");
  Peer& second = join("twin");
  In(first, [](ks_GameManager& gm) { gm.SpawnPlayer(Team::Delta); });
  In(second, [](ks_GameManager& gm) { gm.SpawnPlayer(Team::Recon); });
  run(0.5);
  ASSERT_EQ(watcher.gm().OthersActorsInScene.size(), 2u);
  Ref<GameObject> ofFirst = watcher.gm().FindActor(*watcher.client().player(first.actor()));
  Ref<GameObject> ofSecond = watcher.gm().FindActor(*watcher.client().player(second.actor()));
  ASSERT_TRUE(ofFirst && ofSecond);
  EXPECT_NE(ofFirst, ofSecond);
  ExpectNearPoint(ofFirst->transform().position(), kDeltaPoint);
  ExpectNearPoint(ofSecond->transform().position(), kReconPoint);

  // The first one dies: only its entry goes dead.
  In(first, [](ks_GameManager& gm) { gm.DestroyPlayer(true); });
  run(0.5);
  // The dead player's entry stays in the list, so one comparison covers both: false for the first
  // actor, true for the second.
  for (const SceneActors& entry : watcher.gm().OthersActorsInScene)
    EXPECT_EQ(entry.isAlive, entry.ActorNumber == second.actor());
}

// A state change passes two gates: SetGameState does nothing on a client that is not the master,
// and each receiver checks the sender. Calling the remote methods directly on the view goes past
// the first gate, so only the second can stop them.
TEST_F(GameManagerTest, OnlyTheMasterClientDecidesTheMatchState) {
  LogCapture log;
  Peer& master = join("master");
  Peer& b = join("b");
  Peer& c = join("c");
  In(master, [](ks_GameManager& gm) { gm.SetGameState(MatchState::Playing); });
  run(0.5);
  for (Peer* p : {&master, &b, &c}) EXPECT_EQ(p->gm().GameMatchState, MatchState::Playing);

  // A non-master's own call does nothing; a forged call is refused everywhere,
  // by the sender the service names, whatever the argument.
  In(b, [](ks_GameManager& gm) { gm.SetGameState(MatchState::Finishing); });
  b.manager->nexoView()->rpc("RPCMatchState", net::RpcTarget::All, {net::Value(std::int32_t{3})});
  b.manager->nexoView()->rpc("RPCSyncGame", c.actor(), {net::Value(std::int32_t{2})});
  run(0.5);
  for (Peer* p : {&master, &b, &c}) EXPECT_EQ(p->gm().GameMatchState, MatchState::Playing);
  EXPECT_TRUE(
      log.contains(engine::LogLevel::Warning,
                   "Remote call RPCMatchState from actor 2 dropped: not the master client"));
  EXPECT_TRUE(log.contains("Remote call RPCSyncGame from actor 2 dropped: not the master client"));

  // Even the master cannot send a state that does not exist.
  master.manager->nexoView()->rpc("RPCMatchState", net::RpcTarget::All,
                                  {net::Value(std::int32_t{7})});
  // Both calls come from the rightful sender, so the argument alone decides. 7 is an int but no
  // state; the text spells a state's name but has the wrong type. Each refusal has its own log
  // line.
  master.manager->nexoView()->rpc("RPCMatchState", net::RpcTarget::All, {net::Value("Waiting")});
  run(0.5);
  for (Peer* p : {&master, &b, &c}) EXPECT_EQ(p->gm().GameMatchState, MatchState::Playing);
  EXPECT_TRUE(
      log.contains("Remote call RPCMatchState from actor 1 dropped: argument 0 (state) is 7"));
  EXPECT_TRUE(log.contains(
      "Remote call RPCMatchState from actor 1 dropped: argument 0 (state) is not an int"));
}

// The wait has two conditions in a team mode. Once the second client joins, two of two players are
// in the room, yet the match stays in Waiting; a Delta player alone does not change that, and the
// Recon spawn moves it to Starting.
TEST_F(GameManagerTest, AWaitingMatchSyncsLateJoinersAndStartsOnceBothTeamsHavePlayers) {
  LogCapture log;
  Peer& master = join("master", {{"GameMode", "CTF"}});
  bool waiting = false;
  In(master, [&](ks_GameManager& gm) { waiting = gm.WaitForPlayers(2); });
  EXPECT_TRUE(waiting);
  EXPECT_EQ(master.gm().WaitingPlayersAmount, 2);
  EXPECT_EQ(master.gm().GameMatchState, MatchState::Waiting);

  Peer& late = join("late");
  run(0.5);
  EXPECT_TRUE(log.contains("Player connected: late"));
  EXPECT_TRUE(log.contains("Game sync by master, match state: Waiting"));
  EXPECT_EQ(late.gm().GameMatchState, MatchState::Waiting);
  EXPECT_EQ(late.parts->inits, 1);    // the timer shows the wait on a non-master
  EXPECT_EQ(master.parts->inits, 0);  // the master was never sent its own sync

  // One team only: the match waits for the other one.
  In(master, [](ks_GameManager& gm) { gm.SpawnPlayer(Team::Delta); });
  run(0.5);
  EXPECT_EQ(master.parts->resets, 0);
  ASSERT_FALSE(late.parts->waitingTexts.empty());
  EXPECT_EQ(late.parts->waitingTexts.back(), "Waiting for players in both teams");

  In(late, [](ks_GameManager& gm) { gm.SpawnPlayer(Team::Recon); });
  run(0.5);
  // One start resets the master's timer once and brings one RpcStartTime to each client. A start
  // triggered twice would show as a count of 2.
  EXPECT_EQ(master.parts->resets, 1);
  for (Peer* p : {&master, &late}) {
    EXPECT_EQ(p->gm().GameMatchState, MatchState::Starting);
    EXPECT_EQ(p->parts->startTimes, 1);
  }

  // A third player arrives after the start: the buffered start time and the
  // current state both reach it.
  Peer& third = join("third");
  run(0.5);
  EXPECT_EQ(third.gm().GameMatchState, MatchState::Starting);
  EXPECT_EQ(third.parts->startTimes, 1);
}

// In this mode no team condition applies: with both players on Team::All the match still starts
// once the second has spawned.
TEST_F(GameManagerTest, TooFewPlayersShowTheWaitingCount) {
  Peer& master = join("master", {{"GameMode", "FFA"}});
  In(master, [](ks_GameManager& gm) {
    EXPECT_TRUE(gm.WaitForPlayers(2));
    gm.SpawnPlayer(Team::All);
  });
  run(0.3);
  ASSERT_FALSE(master.parts->waitingTexts.empty());
  EXPECT_EQ(master.parts->waitingTexts.back(), "WAITING FOR PLAYERS <b>1 OF 2</b>");
  // Without a team, any point of the map serves.
  const Vector3 at = master.gm().OurPlayer->transform().position();
  // Finds the point used from x alone. With a spread of 2 the points cover x from 8 to 12, -12 to
  // -8 and -2 to 2, so cuts at 5 and -5 cannot confuse them.
  const Vector3 nearest = at.x > 5.0f ? kDeltaPoint : at.x < -5.0f ? kReconPoint : kAnyPoint;
  ExpectNearPoint(at, nearest);
  Peer& second = join("second");
  run(0.3);
  In(second, [](ks_GameManager& gm) { gm.SpawnPlayer(Team::All); });
  run(0.5);
  EXPECT_EQ(second.gm().GameMatchState, MatchState::Starting);
  In(master, [](ks_GameManager& gm) { EXPECT_FALSE(gm.WaitForPlayers(2)); });
}

// A disconnect has two sides: the leaver cleans up and loads its menu scene, while those who stay
// log the departure and take the next player as master.
TEST_F(GameManagerTest, TheMasterLeavingHandsTheMatchToTheNextPlayer) {
  LogCapture log;
  Peer& master = join("master");
  Peer& b = join("b");
  Peer& c = join("c");
  In(master, [](ks_GameManager& gm) { gm.SetGameState(MatchState::Playing); });
  run(0.3);

  master.client().disconnect();
  run(0.5);
  EXPECT_TRUE(log.contains("Clean up a bit after server quit, cause: "));
  EXPECT_EQ(master.world->activeSceneName(), "MainMenu");
  EXPECT_FALSE(master.client().isMessageQueueRunning());
  EXPECT_TRUE(log.contains("Player disconnected: master"));
  EXPECT_TRUE(log.contains("The old masterclient left, we have a new masterclient: b"));
  EXPECT_TRUE(b.client().isMasterClient());
  ASSERT_FALSE(c.parts->chatLines.empty());
  EXPECT_EQ(c.parts->chatLines.back(), "We have a new masterclient: b");

  // The new master's word counts now; the others' still does not.
  In(c, [](ks_GameManager& gm) { gm.SetGameState(MatchState::Waiting); });
  In(b, [](ks_GameManager& gm) { gm.SetGameState(MatchState::Finishing); });
  run(0.5);
  EXPECT_EQ(b.gm().GameMatchState, MatchState::Finishing);
  EXPECT_EQ(c.gm().GameMatchState, MatchState::Finishing);

  // A newcomer is synced by the new master.
  Peer& d = join("d");
  run(0.5);
  EXPECT_EQ(d.gm().GameMatchState, MatchState::Finishing);
}

// The first spawn gives the client a living player, so the refused second call must also remove
// it: OurPlayer ends empty, no TestActor is left, and the room camera, inactive until then, is
// switched on.
TEST_F(GameManagerTest, NoSpawnAfterTheRoundEnded) {
  Peer& a = join("a");
  Ref<GameObject> camera;
  {
    World::Scope scope(*a.world);
    camera = a.world->createObject("RoomCamera");
    camera->setActive(false);
  }
  a.gm().m_RoomCamera = camera;
  In(a, [](ks_GameManager& gm) { gm.SpawnPlayer(Team::Delta); });
  EXPECT_FALSE(camera->activeSelf());
  a.gm().GameFinish = true;
  In(a, [](ks_GameManager& gm) { gm.SpawnPlayer(Team::Delta); });
  run(0.1);
  EXPECT_FALSE(a.gm().OurPlayer);
  EXPECT_TRUE(camera->activeSelf());
  EXPECT_EQ(a.world->findObjectsOfType<TestActor>().size(), 0u);
}

TEST_F(GameManagerTest, SpawnPointSelection) {
  Peer& a = join("a");
  ks_GameManager& gm = a.gm();
  // The list of all points holds the two team points as well as the neutral one.
  EXPECT_EQ(gm.AllSpawnPoints.size(), 3u);
  EXPECT_EQ(gm.DeltaSpawnPoint.size(), 1u);
  // Enabling a point again does not enter it twice.
  a.points[0]->setEnabled(false);
  a.points[0]->setEnabled(true);
  EXPECT_EQ(gm.DeltaSpawnPoint.size(), 1u);
  EXPECT_EQ(gm.AllSpawnPoints.size(), 3u);

  // One point: every sequential pick is that point.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(gm.GetAnTeamSpawnPoint(Team::Delta, true), a.points[0]);
  // Three points: 1, 2, 0, 1; a Recon pick moves the same cursor.
  std::vector<Ref<ks_SpawnPoint>> picked;
  // The cursor steps before it reads: from 0 to 1, then 2, then 3 % 3 = 0, and it ends on 1.
  for (int i = 0; i < 4; ++i) picked.push_back(gm.GetAnTeamSpawnPoint(Team::All, true));
  EXPECT_EQ(picked,
            (std::vector<Ref<ks_SpawnPoint>>{a.points[1], a.points[2], a.points[0], a.points[1]}));
  // The shared cursor steps from 1 to 2, and 2 % 1 = 0 selects the only Recon point, a.points[1].
  // The next pick over all points steps from 0 to 1; had the Recon pick left the cursor alone, it
  // would return a.points[2].
  EXPECT_EQ(gm.GetAnTeamSpawnPoint(Team::Recon, true), a.points[1]);
  EXPECT_EQ(gm.currentReconSpawnPoint, 0);
  EXPECT_EQ(gm.GetAnTeamSpawnPoint(Team::All, true), a.points[1]);

  // No point for a team: none and a log line, and no spawn.
  LogCapture log;
  // With the list emptied, SpawnPlayer must give up rather than fall back on another team's point.
  gm.ReconSpawnPoint.clear();
  EXPECT_FALSE(gm.GetAnTeamSpawnPoint(Team::Recon, false));
  In(a, [](ks_GameManager& m) { m.SpawnPlayer(Team::Recon); });
  EXPECT_FALSE(gm.OurPlayer);
  EXPECT_TRUE(log.contains(engine::LogLevel::Error, "No spawn point"));
}

// The event's first flag says alive, the second whether it is a real player. A repeated arrival
// reuses the entry and a death only clears isAlive, so the size stays 1 and the bot can still be
// found by name.
TEST_F(GameManagerTest, BotsAreRegisteredOnceAndStayWhenTheyDie) {
  Peer& a = join("a");
  World::Scope scope(*a.world);
  Ref<GameObject> bot = a.world->createObject("Bot 1");
  ks_EventHandler::OnRemoteActorChange(&bot->transform(), true, false);
  ks_EventHandler::OnRemoteActorChange(&bot->transform(), true, false);
  ASSERT_EQ(a.gm().OthersActorsInScene.size(), 1u);
  EXPECT_FALSE(a.gm().OthersActorsInScene[0].isRealPlayer);
  ks_EventHandler::OnRemoteActorChange(&bot->transform(), false, false);
  ASSERT_EQ(a.gm().OthersActorsInScene.size(), 1u);
  EXPECT_FALSE(a.gm().OthersActorsInScene[0].isAlive);
  ASSERT_NE(a.gm().FindActor(std::string("Bot 1")), nullptr);
  EXPECT_EQ(a.gm().FindActor(std::string("nobody")), nullptr);
  // A departure of an unknown actor adds nothing.
  Ref<GameObject> other = a.world->createObject("Bot 2");
  ks_EventHandler::OnRemoteActorChange(&other->transform(), false, false);
  EXPECT_EQ(a.gm().OthersActorsInScene.size(), 1u);
}

}  // namespace
}  // namespace zorn::game::testing
