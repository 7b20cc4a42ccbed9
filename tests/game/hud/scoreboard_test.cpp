/*
 * Checks how the scoreboard turns player properties and bot statistics into sorted rows, and who
 * may kick or open a pop-up from them. Tests set Team and Score as room properties, run so that
 * they reach the other clients, then refresh by hand or through StartRefresh and run briefly
 * before reading the rows. Bots come from FakeParts instead, which lives in one peer's world and
 * sends no events. Rows are compared by object name: nickname plus actor number for a player, such
 * as Bob2, and the bare name for a bot.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "game/config/ks_GameData.h"
#include "tests/game/hud/killfeed_fixture.h"

namespace zorn::game::testing {
namespace {

using engine::LogCapture;

// Stand-ins of the bot manager, the room's kick and the HUD's row pop-up.
struct FakeParts : engine::Component, IBotStatistics, IPlayerKicker, IScoreboardPopUp {
  bool active = true;
  std::vector<BotsStats> bots;
  std::vector<std::int32_t> kicked;
  std::vector<std::int32_t> popUps;

  bool isBotsActive() const override { return active; }
  // Hands out the test's own list by reference, so an edit to bots is what the next refresh reads.
  const std::vector<BotsStats>& BotsStatistics() const override { return bots; }
  void KickPlayer(const net::Player& player) override { kicked.push_back(player.actorNumber); }
  void OpenScoreboardPopUp(bool open, std::int32_t player) override {
    // Records openings only; a call that closes the pop-up leaves no trace.
    if (open) popUps.push_back(player);
  }
};

class ScoreboardTest : public FeedFixture {
 protected:
  // Nothing is handed to the board: it has to find these parts in the peer's own world.
  Ref<FakeParts> AddParts(HudPeer& hud) {
    return hud.peer->world->createObject("Parts")->addComponent<FakeParts>();
  }
  void Update(HudPeer& hud) {
    In(hud, [&] { hud.board->UpdateScoreboard(); });
  }
};

TEST_F(ScoreboardTest, BothTeamsAreListedHighestScoreFirstWithTiesInAFixedOrder) {
  HudPeer& ann = Join("Ann");
  HudPeer& bob = Join("Bob");
  HudPeer& cid = Join("Cid");
  HudPeer& dan = Join("Dan");
  HudPeer& eve = Join("Eve");
  for (HudPeer* hud : {&ann, &bob, &cid}) SetTeam(*hud, Team::Delta);
  for (HudPeer* hud : {&dan, &eve}) SetTeam(*hud, Team::Recon);
  SetScore(ann, 50);
  SetScore(bob, 125);
  SetScore(cid, 50);
  SetScore(dan, 0);
  SetScore(eve, 75);
  run(0.5);
  // Looks from one client of each side. Both must see the same layout, so a player's own team does
  // not move to the first panel.
  for (HudPeer* hud : {&ann, &eve}) {
    SCOPED_TRACE(hud->peer->nickname);
    Update(*hud);
    run(0.05);
    // Equal scores: the row made later (Cid, after Ann) stands higher.
    EXPECT_EQ(hud->Rows(hud->board->Team1Panel),
              (std::vector<std::string>{"Bob2", "Cid3", "Ann1"}));
    EXPECT_EQ(hud->Rows(hud->board->Team2Panel), (std::vector<std::string>{"Eve5", "Dan4"}));
    EXPECT_TRUE(hud->Rows(hud->board->TeamFFAPanel).empty());
    const Ref<ks_PlayerScoreboardUI> top = hud->board->RowsOf(*hud->board->Team1Panel)[0];
    EXPECT_EQ(top->NameText->text, "Bob");
    EXPECT_EQ(top->ScoreText->text, "125");
    EXPECT_EQ(top->KillsText->text, "0");
  }
  // The display order follows the sibling order: the top row is highest.
  const auto rows = ann.board->RowsOf(*ann.board->Team1Panel);
  EXPECT_GT(rows[0]->getComponent<ui::RectTransform>()->rect().min.y,
            rows[1]->getComponent<ui::RectTransform>()->rect().min.y);
}

TEST_F(ScoreboardTest, SortingManyTiedRowsAgainAndAgainGivesOneOrder) {
  HudPeer& ann = Join("Ann", {{"GameMode", "FFA"}});
  SetTeam(ann, Team::All);
  Ref<FakeParts> parts = AddParts(ann);
  // A fixed seed gives the same scores on every run.
  std::mt19937 random(7);
  // Scores can only be 0, 25, 50 or 75, so forty bots are bound to tie many times over.
  for (int i = 0; i < 40; ++i)
    parts->bots.push_back({"Bot" + std::to_string(i), 0, 0, static_cast<int>(random() % 4) * 25,
                           Team::All, 2000 + i});
  Update(ann);
  run(0.05);
  std::vector<std::string> expected;
  {
    std::vector<std::pair<int, int>> order;  // (score, creation) for bots, after Ann (score 0)
    order.push_back({0, 0});
    for (int i = 0; i < 40; ++i) order.push_back({parts->bots[i].Score, i + 1});
    // Creation numbers are unique, so the comparison leaves no ties and std::sort has just one
    // possible result. Ann, with score 0 and creation 0, comes last.
    std::sort(order.begin(), order.end(), [](auto a, auto b) {
      return a.first != b.first ? a.first > b.first : a.second > b.second;
    });
    // Turns creation numbers back into row names: 0 is Ann, and 5 is Bot4.
    for (auto [score, created] : order)
      expected.push_back(created == 0 ? "Ann1" : "Bot" + std::to_string(created - 1));
  }
  // Each pass sorts rows that are already in order. A sort that reversed ties would give a
  // different list from one pass to the next.
  for (int pass = 0; pass < 3; ++pass) {
    Update(ann);
    run(0.05);
    EXPECT_EQ(ann.Rows(ann.board->TeamFFAPanel), expected) << pass;
  }
}

TEST_F(ScoreboardTest, APlayerWithoutATeamCountsAsASpectatorUntilHeJoinsOne) {
  HudPeer& ann = Join("Ann");
  HudPeer& bob = Join("Bob");
  SetTeam(ann, Team::Delta);
  run(0.5);
  Update(ann);
  // Bob has set no Team property yet, so he is counted here and has no row.
  EXPECT_EQ(ann.board->SpectatorCount(), 1);
  EXPECT_EQ(ann.board->SpectatorsCountText->text, "1 spectators");
  EXPECT_FALSE(ann.board->ExistPlayerOnList(*ann.peer->client().player(bob.peer->actor())));
  SetTeam(bob, Team::Recon);
  run(0.5);  // the property change refreshes at once
  EXPECT_EQ(ann.board->SpectatorCount(), 0);
  EXPECT_EQ(ann.Rows(ann.board->Team2Panel), (std::vector<std::string>{"Bob2"}));
  // Changing team: the row goes, and comes back under the other panel.
  SetTeam(bob, Team::Delta);
  run(0.5);
  Update(ann);
  run(0.05);
  EXPECT_TRUE(ann.Rows(ann.board->Team2Panel).empty());
  // Made again, Bob's row is the later one of the tie.
  EXPECT_EQ(ann.Rows(ann.board->Team1Panel), (std::vector<std::string>{"Bob2", "Ann1"}));
  // The old row must leave the cache as well; if it stayed behind, this would be 3.
  EXPECT_EQ(ann.board->cachePlayerScoreboard.size(), 2u);
}

TEST_F(ScoreboardTest, TheRunningRefreshFollowsJoinsAndLeavesEverySecond) {
  HudPeer& ann = Join("Ann");
  SetTeam(ann, Team::Delta);
  Ref<FakeParts> parts = AddParts(ann);
  parts->bots.push_back({"Rex", 1, 0, 50, Team::Recon, 2001});
  // The first pass comes after a full interval: the bot is missing at 0.9 seconds and listed at
  // 1.1.
  ann.board->StartRefresh(1.0f);
  run(0.9);
  EXPECT_TRUE(ann.Rows(ann.board->Team2Panel).empty());
  run(0.2);
  EXPECT_EQ(ann.Rows(ann.board->Team2Panel), (std::vector<std::string>{"Rex"}));
  // Bot numbers change without any property event: the next tick shows them.
  parts->bots[0].Score = 75;
  // This is 1.6 seconds after the start, between two ticks, so the old score still shows. The next
  // wait reaches 2.2, past the second tick.
  run(0.5);
  EXPECT_EQ(ann.board->RowsOf(*ann.board->Team2Panel)[0]->ScoreText->text, "50");
  run(0.6);
  EXPECT_EQ(ann.board->RowsOf(*ann.board->Team2Panel)[0]->ScoreText->text, "75");

  HudPeer& bob = Join("Bob");
  SetTeam(bob, Team::Recon);
  run(1.1);
  // Rex stands first with 75 points; Bob has set no score.
  EXPECT_EQ(ann.Rows(ann.board->Team2Panel), (std::vector<std::string>{"Rex", "Bob2"}));
  bob.peer->client().leaveRoom();
  run(0.3);
  EXPECT_EQ(ann.Rows(ann.board->Team2Panel), (std::vector<std::string>{"Rex"}));
  ann.board->StopRefresh();
  EXPECT_FALSE(ann.board->isRefreshing());
}

TEST_F(ScoreboardTest, BotRowsAreMadeInTheFirstPassThatFindsBotsAndGoWhenTheBotIsTakenOut) {
  HudPeer& ann = Join("Ann");
  SetTeam(ann, Team::Delta);
  Ref<FakeParts> parts = AddParts(ann);
  parts->active = false;
  parts->bots.push_back({"Rex", 0, 0, 0, Team::Delta, 2001});
  Update(ann);
  // The list already holds Rex, but inactive bots are ignored and the flag stays down.
  EXPECT_FALSE(ann.board->botsScoreInstance);
  parts->active = true;
  Update(ann);
  EXPECT_TRUE(ann.board->botsScoreInstance);
  // Max is added after the pass that made the bot rows, so he gets none and the second panel stays
  // empty.
  parts->bots.push_back({"Max", 0, 0, 0, Team::Recon, 2002});
  Update(ann);
  run(0.05);
  // Both have score 0, and Rex's row was made after Ann's, so it stands higher.
  EXPECT_EQ(ann.Rows(ann.board->Team1Panel), (std::vector<std::string>{"Rex", "Ann1"}));
  EXPECT_TRUE(ann.Rows(ann.board->Team2Panel).empty());
  In(ann, [&] { ann.board->RemoveUIBot("Rex"); });
  run(0.05);
  EXPECT_EQ(ann.Rows(ann.board->Team1Panel), (std::vector<std::string>{"Ann1"}));
}

TEST_F(ScoreboardTest, PlayersSharingANicknameGetTheirOwnRowsAndOnlyTheLocalRowIsDimmed) {
  HudPeer& first = Join("Sam", {{"GameMode", "FFA"}});
  HudPeer& second = Join("Sam");
  SetTeam(first, Team::All);
  SetTeam(second, Team::All);
  run(0.5);
  Update(first);
  run(0.05);
  // Sharing a nickname must not merge the two: the actor number keeps the rows apart as Sam1 and
  // Sam2.
  const auto rows = first.board->RowsOf(*first.board->TeamFFAPanel);
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& row : rows) {
    // The board belongs to the first client, whose actor number is 1.
    const bool local = row->name() == "Sam1";
    EXPECT_FLOAT_EQ(row->BackgroundImage->color().a, local ? 0.35f : 1.0f) << row->name();
  }
}

TEST_F(ScoreboardTest, OnlyTheMasterKicksAndOnlyAnotherHumansRowOpensThePopUp) {
  HudPeer& ann = Join("Ann");  // master
  HudPeer& bob = Join("Bob");
  for (HudPeer* hud : {&ann, &bob}) SetTeam(*hud, Team::Delta);
  run(0.5);
  Ref<FakeParts> annParts = AddParts(ann);
  Ref<FakeParts> bobParts = AddParts(bob);
  annParts->bots.push_back({"Rex", 0, 0, 0, Team::Delta, 2001});
  bobParts->bots = annParts->bots;
  Update(ann);
  Update(bob);
  // Looks a row up by object name and returns an empty reference if there is none, so callers must
  // name a row that the refresh has made.
  auto row = [](HudPeer& hud, const char* name) {
    for (const auto& r : hud.board->cachePlayerScoreboard)
      if (r->name() == name) return r;
    return Ref<ks_PlayerScoreboardUI>();
  };
  // The control shows when the viewer is the master and the row is another human's. The three rows
  // below each miss one of these: the viewer's own, a bot's, and one seen by a client that is not
  // master.
  EXPECT_TRUE(row(ann, "Bob2")->KickButton->activeSelf());
  EXPECT_FALSE(row(ann, "Ann1")->KickButton->activeSelf());
  EXPECT_FALSE(row(ann, "Rex")->KickButton->activeSelf());
  EXPECT_FALSE(row(bob, "Ann1")->KickButton->activeSelf());

  {
    // Calling Kick directly bypasses the hidden control, so the method has to refuse by itself.
    // Bob is not the master and Ann may not kick herself: one warning each.
    LogCapture log;
    row(bob, "Ann1")->Kick();
    row(ann, "Ann1")->Kick();
    EXPECT_EQ(log.count(engine::LogLevel::Warning), 2u);
  }
  EXPECT_TRUE(bobParts->kicked.empty());
  EXPECT_TRUE(annParts->kicked.empty());
  // The kick control itself calls Kick.
  row(ann, "Bob2")->KickButton->getComponent<ui::Button>()->press();
  EXPECT_EQ(annParts->kicked, (std::vector<std::int32_t>{bob.peer->actor()}));

  // The button stays as it was made, but a former master's kick counts no more.
  ann.peer->client().setMasterClient(bob.peer->actor());
  run(0.5);
  {
    LogCapture log;
    row(ann, "Bob2")->Kick();
  }
  // Still the one kick from before: the right is checked at the moment of the call, not when the
  // row was made.
  EXPECT_EQ(annParts->kicked.size(), 1u);

  // Bob's row opens the pop-up through its button. Ann's own row and the bot's do nothing, so a
  // single actor number is recorded.
  row(ann, "Bob2")->getComponent<ui::Button>()->press();
  row(ann, "Ann1")->OnClick();
  row(ann, "Rex")->OnClick();
  EXPECT_EQ(annParts->popUps, (std::vector<std::int32_t>{bob.peer->actor()}));
}

}  // namespace
}  // namespace zorn::game::testing
