/*
 * Runs the kill feed in several client worlds of one room and checks what each client's panel
 * shows: which lines arrive and in what order, their colours and icon, how long they last and
 * which incoming calls are refused. A test joins its peers, lets the room run, reports a kill
 * inside In and runs again before reading the panel, because lines reach the other clients over
 * the network. Join and leave notices share the panel with kills, which is why KillLines filters
 * them and other tests read the top line or compare counts.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "game/config/ks_GameData.h"
#include "game/core/ks_EventHandler.h"
#include "tests/game/hud/killfeed_fixture.h"

namespace zorn::game::testing {
namespace {

using engine::LogCapture;
using net::RpcTarget;
using net::Value;

class KillFeedTest : public FeedFixture {};

// Tells kills from notices by the bracket around the weapon name; "joined the match" and "left the
// match" have none. The fall notice below carries "[x]" so that it passes this filter too. Panel
// order is kept, newest first.
std::vector<std::string> KillLines(const HudPeer& hud) {
  std::vector<std::string> lines;
  for (const std::string& line : hud.Lines())
    if (line.find("[") != std::string::npos) lines.push_back(line);
  return lines;
}

TEST_F(KillFeedTest, AKillLineReachesEveryClientOnceInOrderNewestOnTop) {
  HudPeer& a = Join("Ann");
  HudPeer& b = Join("Bob");
  HudPeer& c = Join("Cid");
  run(0.5);
  In(a, [&] { a.feed->OnKillFeed("Ann", "Bob", "killed [Kestrel Carbine]", "Delta", 0, 30); });
  In(a, [&] { a.feed->OnKillFeed("Ann", "Cid", "killed [Warden Pistol]", "Delta", 1, 30); });
  // Through the event bus, as notices arrive.
  In(b, [&] { ks_EventHandler::KillEvent("Bob", "", "fell to death [x]", "Recon", 777, 20); });
  run(1.0);
  const std::vector<std::string> expected{"Bob|fell to death [x]|",
                                          "Ann|killed [Warden Pistol]|Cid",
                                          "Ann|killed [Kestrel Carbine]|Bob"};
  // b's own notice showed at once, before a's lines came in; a's notice came in after its lines.
  EXPECT_EQ(KillLines(b).back(), expected[0]);
  EXPECT_EQ(KillLines(a).front(), expected[0]);
  for (HudPeer* hud : {&a, &b, &c}) {
    SCOPED_TRACE(hud->peer->nickname);
    std::vector<std::string> lines = KillLines(*hud);
    // Lines of different senders may interleave; each sender's keep their order.
    std::erase(lines, expected[0]);
    EXPECT_EQ(lines, (std::vector<std::string>{expected[1], expected[2]}));
  }
  // The loop erased b's line before comparing, so the total is checked here: two lines from a and
  // one from b, with none doubled.
  EXPECT_EQ(KillLines(c).size(), 3u);
}

TEST_F(KillFeedTest, JoinNoticeGoesToTheOthersAndEachRemainingClientTellsOfALeaver) {
  HudPeer& a = Join("Ann");
  HudPeer& b = Join("Bob");
  run(0.5);
  // Lines() joins killer, how and killed with bars. A join notice puts its words in the last
  // field, a leave notice in the middle one. The joiner's own panel stays empty.
  EXPECT_EQ(a.Lines(), (std::vector<std::string>{"Bob||joined the match"}));
  EXPECT_TRUE(b.Lines().empty());
  HudPeer& c = Join("Cid");
  run(0.5);
  c.peer->client().leaveRoom();
  run(0.5);
  for (HudPeer* hud : {&a, &b}) {
    SCOPED_TRACE(hud->peer->nickname);
    ASSERT_FALSE(hud->Lines().empty());
    // A client that has left cannot announce it, so each remaining one writes the notice for
    // itself. Finding the join notice directly beneath shows that it was written once.
    EXPECT_EQ(hud->Lines()[0], "Cid|left the match|");
    EXPECT_EQ(hud->Lines()[1], "Cid||joined the match");
  }
}

TEST_F(KillFeedTest, NamesTakeTeamColoursAndTheLocalPlayersNameIsGreen) {
  const ks_GameData defaults;
  // Ann is the killer throughout and team is the side passed with her kill. The victim columns are
  // what Bob's client shows, the third ones what Cid's shows.
  struct Case {
    const char* team;
    Color victimKiller, victimKilled, thirdKiller, thirdKilled;
  };
  const Color self = Color::green();
  const Color white = Color::white();
  const Color t1 = defaults.Team1Color, t2 = defaults.Team2Color;
  // The killed name takes the colour of the side opposite the killer's, except on the victim's own
  // client, where it is green. A team that is neither side turns both names white, even the
  // victim's own.
  const Case cases[] = {
      {"Delta", t1, self, t1, t2},
      {"Recon", t2, self, t2, t1},
      {"", white, white, white, white},
      {"Spectators", white, white, white, white},
  };
  HudPeer& a = Join("Ann");
  HudPeer& b = Join("Bob");
  HudPeer& c = Join("Cid");
  run(0.5);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.team);
    In(a, [&] { a.feed->OnKillFeed("Ann", "Bob", "killed [Kestrel Carbine]", test.team, 0, 30); });
    run(0.5);
    // The newest line is at index 0, so lines from earlier cases do not disturb the check.
    auto line = [](HudPeer& hud) { return hud.panel->Lines().at(0); };
    EXPECT_EQ(line(b)->KillerText->color(), test.victimKiller);
    EXPECT_EQ(line(b)->KilledText->color(), test.victimKilled);
    EXPECT_EQ(line(c)->KillerText->color(), test.thirdKiller);
    EXPECT_EQ(line(c)->KilledText->color(), test.thirdKilled);
  }
  // Four cases left four lines in about two seconds, well within their lifetime. Index 3 is
  // therefore the oldest, the Delta kill, seen on the killer's own client.
  EXPECT_EQ(a.panel->Lines().at(3)->KillerText->color(), self);
}

TEST_F(KillFeedTest, InFreeForAllEveryNameIsWhite) {
  // Ann joins first and names free-for-all. Bob's Join passes the fixture's default of TDM, yet
  // his client must also show white.
  HudPeer& a = Join("Ann", {{"GameMode", "FFA"}});
  HudPeer& b = Join("Bob");
  run(0.5);
  // A team is passed on purpose: outside free-for-all, "Delta" would colour these names.
  In(a, [&] { a.feed->OnKillFeed("Ann", "Bob", "killed [Kestrel Carbine]", "Delta", 0, 30); });
  run(0.5);
  for (HudPeer* hud : {&a, &b}) {
    const Ref<ks_KillFeedUI> line = hud->panel->Lines().at(0);
    EXPECT_EQ(line->KillerText->color(), ui::Color::white());
    EXPECT_EQ(line->KilledText->color(), ui::Color::white());
  }
}

TEST_F(KillFeedTest, OnlyAMarkerOfOneShowsTheHeadshotIconAndAnEmptyKillerReadsUnknown) {
  HudPeer& a = Join("Ann");
  run(0.3);
  // The text says "headshot" for all three markers, so the icon has to depend on the number alone.
  for (int marker : {1, 20, 30}) {
    In(a, [&] { a.feed->OnKillFeed("Ann", "Bob", "headshot [Longbow]", "Delta", 6, marker); });
    run(0.1);
    EXPECT_EQ(a.panel->Lines().at(0)->KillTypeImage->gameObject().activeSelf(), marker == 1)
        << marker;
  }
  In(a, [&] { a.feed->AddNewKillFeed("", "Bob", "burned", "", 777, 20); });
  EXPECT_EQ(a.Lines().at(0), "Unknown|burned|Bob");
}

TEST_F(KillFeedTest, LinesStayTenSecondsThenFadeAndGo) {
  HudPeer& a = Join("Ann");
  run(0.3);
  In(a, [&] { a.feed->OnKillFeed("Ann", "Bob", "killed [Kestrel Carbine]", "Delta", 0, 30); });
  // At 9.8 seconds the line is still fully opaque, at 10.5 it is partly faded, and at 11.5 it has
  // been removed.
  run(9.8);
  ASSERT_EQ(a.panel->Lines().size(), 1u);
  EXPECT_FLOAT_EQ(a.panel->Lines()[0]->Alpha->alpha(), 1.0f);
  run(0.7);
  ASSERT_EQ(a.panel->Lines().size(), 1u);
  const float fading = a.panel->Lines()[0]->Alpha->alpha();
  EXPECT_LT(fading, 1.0f);
  EXPECT_GT(fading, 0.0f);
  run(1.0);
  EXPECT_TRUE(a.panel->Lines().empty());
}

// Lines sent straight on the service, as a modified client could.
TEST_F(KillFeedTest, ForgedOrMalformedLinesAreLoggedAndDropped) {
  HudPeer& a = Join("Ann");  // the master client
  HudPeer& b = Join("Bob");
  HudPeer& c = Join("Cid");
  run(0.5);
  // Counts before and after a case are compared because lines pile up. The eleven cases take 0.4
  // seconds each, 4.4 in all, so no ten-second line expires in between and upsets the sums.
  const auto lineCount = [&] { return std::make_tuple(a.Lines().size(), b.Lines().size()); };
  struct Case {
    const char* what;
    HudPeer* sender;
    std::vector<Value> args;
    bool shown;
    const char* log;
  };
  // One character over the limit: 65, as the expected log text shows.
  const std::string longName(ks_KillFeed::kMaxNameLength + 1, 'x');
  // A sender may name himself as the killer. A bot may be named by its victim or by the master
  // client. Nobody, the master included, may name another player. The later cases break the
  // weapon, length, type or argument count.
  const Case cases[] = {
      {"own kill", &c, {"Cid", "Bob", "killed [Warden Pistol]", "Recon", 1, 30}, true, ""},
      {"kill in another's name",
       &c,
       {"Ann", "Bob", "killed [x]", "Delta", 0, 30},
       false,
       "may not speak for Ann"},
      {"victim blames a player",
       &b,
       {"Ann", "Bob", "killed [x]", "Delta", 0, 30},
       false,
       "may not speak for Ann"},
      {"victim of a bot", &b, {"Bot Rex", "Bob", "Kestrel Carbine", "Recon", 5, 20}, true, ""},
      {"master for a bot", &a, {"Bot Rex", "Bot Max", "Kestrel Carbine", "Delta", 5, 20}, true, ""},
      {"master in a player's name",
       &a,
       {"Bob", "Cid", "killed [x]", "Recon", 0, 30},
       false,
       "may not speak for Bob"},
      {"unknown weapon",
       &c,
       {"Cid", "Bob", "killed [x]", "Recon", 99, 30},
       false,
       "t_GunID 99 names no weapon"},
      {"negative weapon",
       &c,
       {"Cid", "Bob", "killed [x]", "Recon", -1, 30},
       false,
       "argument 4 (t_GunID) is -1"},
      {"name too long",
       &c,
       {longName, "Bob", "killed [x]", "Recon", 0, 30},
       false,
       "argument 0 (t_Killer) is 65, outside 0..64"},
      {"text where a number goes",
       &c,
       {"Cid", "Bob", "killed [x]", "Recon", "0", 30},
       false,
       "argument 4 (t_GunID) is not an int"},
      {"five values",
       &c,
       {"Cid", "Bob", "killed [x]", "Recon", 0},
       false,
       "5 arguments instead of 6"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const auto before = lineCount();
    LogCapture log;
    // The call goes straight to the network client and skips OnKillFeed, so the checks have to
    // happen where it is received. The sender's own panel is among those it reaches, as the cases
    // sent by a and b require.
    test.sender->peer->client().rpc(1, "AddNewKillFeed", RpcTarget::All, test.args);
    run(0.4);
    const auto after = lineCount();
    const std::size_t added = test.shown ? 1u : 0u;
    EXPECT_EQ(std::get<0>(after), std::get<0>(before) + added);
    EXPECT_EQ(std::get<1>(after), std::get<1>(before) + added);
    // A refused line must leave two things in the warnings: the name of the call, and the reason
    // particular to this case.
    if (!test.shown) {
      EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "Remote call AddNewKillFeed from actor"));
      EXPECT_TRUE(log.contains(engine::LogLevel::Warning, test.log));
    }
  }
}

}  // namespace
}  // namespace zorn::game::testing
