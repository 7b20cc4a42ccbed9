// The idle watch and the session object: an idle player is kicked and the
// lobby learns why; the master's kick, carried out by the relay, removes a player.

#include <gtest/gtest.h>

#include "game/config/PropertiesKeys.h"
#include "platform/engine/log.h"
#include "tests/game/match/room_fixture.h"

namespace zorn::game::testing {
namespace {

net::Hashtable Room() {
  return {{"GameMode", "TDM"},
          {"RoomMaxKills", 10},
          {"AutoTeam", false},
          {"GamePerRounds", 0},
          {"TimeRoom", 600}};
}

RoomSceneOptions DetectIdle(float limit) {
  return {.hud = true, .data = [limit](ks_GameData& d) {
            d.DetectAFK = true;
            d.AFKTimeLimit = limit;
          }};
}

class RoomSessionTest : public RoomFixture {};

// With a limit of 60: watching after 30 s, the warning counts the last 10 s
// down to 0, the kick comes just after 60 s, and the lobby scene still finds
// the reason on the session object.
TEST_F(RoomSessionTest, AnIdlePlayerIsKickedAndTheLobbyLearnsWhy) {
  RoomPeer& a = join("Ann", Room(), DetectIdle(60.0f));
  RoomPeer& b = join("Bob", Room());
  const float start = a.world->time().time();
  auto idle = [&] { return a.world->time().time() - start; };
  run(29.0 - idle());
  EXPECT_FALSE(a.afk->Watching);
  run(2.0);
  EXPECT_TRUE(a.afk->Watching);
  EXPECT_TRUE(a.parts->afkCounts.empty());
  run(51.0 - idle());
  ASSERT_FALSE(a.parts->afkCounts.empty());
  EXPECT_LE(a.parts->afkCounts.front(), 10.0f);
  EXPECT_GT(a.parts->afkCounts.front(), 9.0f);
  EXPECT_TRUE(a.client().inRoom());
  runUntil(12.0, [&] { return a.parts->lobbyFades > 0; });
  EXPECT_FALSE(a.client().inRoom());
  EXPECT_TRUE(a.afk->Leaving);
  EXPECT_NEAR(a.parts->afkCounts.back(), 0.0f, 0.1f);
  EXPECT_EQ(a.parts->lobbyFades, 1);
  // The stand-in HUD does not fade; the lobby is loaded by hand as the fade would.
  a.world->loadScene("MainMenu");
  run(0.1);
  Ref<ks_NexoGame> session = a.in([] { return ks_NexoGame::Instance(); });
  ASSERT_TRUE(session);
  EXPECT_EQ(session, a.session);
  EXPECT_TRUE(session->hasAFKKick());
  // The other player, who kept moving nothing but has no idle watch on, stays.
  EXPECT_TRUE(b.client().inRoom());
  EXPECT_FALSE(b.session->hasAFKKick());
}

// Any held key or touch restarts the count and hides a shown warning.
TEST_F(RoomSessionTest, InputResetsTheIdleCount) {
  RoomPeer& a = join("Ann", Room(), DetectIdle(20.0f));
  engine::InputState& input = a.world->local<engine::InputState>();
  run(15.0);
  EXPECT_TRUE(a.afk->Watching);
  EXPECT_FALSE(a.parts->afkCounts.empty());
  input.pressKey(engine::KeyCode::W);
  run(0.1);
  input.releaseKey(engine::KeyCode::W);
  EXPECT_FALSE(a.afk->Watching);
  EXPECT_EQ(a.parts->afkHidden, 1);
  run(15.0);
  input.beginTouch(1, {100.0f, 100.0f});
  run(0.1);
  input.endTouch(1);
  run(15.0);
  EXPECT_TRUE(a.client().inRoom());
  EXPECT_FALSE(a.session->hasAFKKick());
}

// Nobody can play through the finish countdown and the results screen: the
// watch rests there and counts again from the next round's start.
TEST_F(RoomSessionTest, TheIdleWatchRestsWhileTheRoundIsOver) {
  struct Case {
    int style;        // "GamePerRounds"
    double afterEnd;  // idle time after the round's end that must not kick
  };
  for (const Case& c : {Case{1, 60.0}, Case{0, 24.0}}) {
    SCOPED_TRACE(c.style);
    net::Hashtable room = Room();
    room.set("GamePerRounds", c.style);
    RoomPeer& a = join(c.style == 1 ? "Ann" : "Amy", room, DetectIdle(20.0f));
    run(15.0);
    EXPECT_TRUE(a.afk->Watching);
    a.in([&] { return a.timer->FinishRound(), 0; });
    run(c.afterEnd);
    EXPECT_TRUE(a.client().inRoom());
    EXPECT_FALSE(a.session->hasAFKKick());
    a.client().disconnect();
    run(0.5);
    peers_.clear();
  }
}

TEST_F(RoomSessionTest, IdleWatchIsOffUnlessTheGameDataAsksForIt) {
  RoomPeer& a = join("Ann", Room());
  run(80.0);
  EXPECT_FALSE(a.afk->enabled());
  EXPECT_TRUE(a.client().inRoom());
}

// The master client's kick goes through the relay, which removes the player
// and tells him in its own name; the player stores the flag the lobby shows.
// A kick event in any client's name is refused, the master's included.
TEST_F(RoomSessionTest, KickThroughTheRelayRemovesThePlayerAndIsStored) {
  RoomPeer& master = join("Ann", Room());
  RoomPeer& b = join("Bob", Room());
  RoomPeer& c = join("Cid", Room());
  engine::LogCapture log;
  c.in([&] { return c.session->KickPlayer(master.player()), 0; });
  run(0.5);
  EXPECT_TRUE(master.client().inRoom());
  for (const net::Player* sender : {&c.player(), &master.player()}) {
    net::EventData forged;
    forged.code = PropertiesKeys::KickPlayerEvent;
    forged.senderActor = sender->actorNumber;
    b.in([&] { return b.session->OnEventCustom(forged), 0; });
  }
  EXPECT_TRUE(log.contains("Kick refused: sent by actor"));
  run(0.2);
  EXPECT_TRUE(b.client().inRoom());
  EXPECT_EQ(b.world->findLocal<engine::KeyValueStore>()->getInt(PropertiesKeys::KickKey, 0), 0);

  const net::Player target = b.player();
  master.in([&] { return master.session->KickPlayer(target), 0; });
  runUntil(2.0, [&] { return !b.client().inRoom(); });
  EXPECT_FALSE(b.client().inRoom());
  EXPECT_TRUE(c.client().inRoom());
  EXPECT_EQ(b.world->findLocal<engine::KeyValueStore>()->getInt(PropertiesKeys::KickKey, 0), 1);
  EXPECT_EQ(c.world->findLocal<engine::KeyValueStore>()->getInt(PropertiesKeys::KickKey, 0), 0);
  EXPECT_FALSE(log.contains("Operation leave room failed")) << "the relay had taken him out";
}

// Outside a room the kick message is ignored.
TEST_F(RoomSessionTest, KickOutsideARoomIsIgnored) {
  RoomPeer& a = join("Ann", Room());
  a.client().leaveRoom();
  runUntil(2.0, [&] { return a.scene() == "MainMenu" || !a.client().inRoom(); });
  a.in([&] { return a.session->OnKick(), 0; });
  EXPECT_EQ(a.world->findLocal<engine::KeyValueStore>()->getInt(PropertiesKeys::KickKey, 0), 0);
}

}  // namespace
}  // namespace zorn::game::testing
