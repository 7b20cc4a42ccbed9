// The manager hands spawning to the character selector and the room menu
// when the scene has them.

#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "tests/game/match/match_fixture.h"

namespace zorn::game::testing {
namespace {

struct TestSelector : engine::Component, ICharacterSelector {
  bool selected = false;
  bool changingTeam = false;
  std::vector<Team> opened;
  int respawns = 0;
  ks_PlayerSelectorInfo chosen{"Scout", "", "PlayerRecon"};
  Team team = Team::None;

  bool IsSelected() const override { return selected; }
  bool isChangeOfTeam() const override { return changingTeam; }
  // The team is kept because the choice comes later and the chosen character carries no team.
  void OpenSelection(Team t) override {
    opened.push_back(t);
    team = t;
  }
  // Leaves the opened list alone, so a test can tell a reused choice from a new selection.
  void SpawnSelected() override {
    ++respawns;
    ks_GameManager::Instance()->SpawnSelectedPlayer(chosen, team);
  }
  // What a card does when chosen.
  void Choose() {
    selected = true;
    ks_GameManager::Instance()->SpawnSelectedPlayer(chosen, team);
  }
};

struct TestRoomMenu : engine::Component, IRoomMenu {
  bool spectator = false;
  bool waitForSpectator = false;
  bool isSpectatorMode() const override { return spectator; }
  void SetWaitForSpectator(bool wait) override { waitForSpectator = wait; }
};

class SelectionTest : public MatchFixture {};

TEST_F(SelectionTest, TheFirstSpawnOpensTheSelectionAndLaterOnesReuseTheChoice) {
  Peer& a = join("a");
  World::Scope scope(*a.world);
  Ref<TestSelector> selector = a.world->createObject("Selector")->addComponent<TestSelector>();

  // Nothing is selected yet, so the manager may only open the cards; the body appears after
  // Choose().
  a.gm().SpawnPlayer(Team::Delta);
  EXPECT_EQ(selector->opened, std::vector<Team>{Team::Delta});
  EXPECT_FALSE(a.gm().OurPlayer);
  selector->Choose();
  ASSERT_TRUE(a.gm().OurPlayer);
  EXPECT_TRUE(a.gm().OurPlayer->getComponent<TestActor>());
  // The manager's record of the local actor must point at the object that was really created.
  EXPECT_EQ(a.gm().OurPlayer->getComponent<NetworkViewComponent>()->viewId(),
            a.gm().LocalActor.ViewID);

  // The choice now stands, so the manager takes the SpawnSelected() path and the cards stay
  // closed.
  a.gm().SpawnPlayer(Team::Delta);
  EXPECT_EQ(selector->respawns, 1);
  EXPECT_EQ(selector->opened.size(), 1u);

  // A team change opens the cards again.
  selector->changingTeam = true;
  // The team change wins over the selection, which is still set. No card has been chosen for
  // Recon, so there is no body at this point.
  a.gm().SpawnPlayer(Team::Recon);
  EXPECT_EQ(selector->opened.back(), Team::Recon);
  EXPECT_FALSE(a.gm().OurPlayer);  // the old body went first
}

// The cards stay on screen while the round ends: a card chosen then must not
// put the player into the finished round.
TEST_F(SelectionTest, ACardChosenAfterTheRoundEndedSpawnsNoOne) {
  Peer& a = join("a");
  World::Scope scope(*a.world);
  Ref<TestSelector> selector = a.world->createObject("Selector")->addComponent<TestSelector>();
  a.gm().SpawnPlayer(Team::Delta);
  ASSERT_EQ(selector->opened.size(), 1u);
  a.gm().GameFinish = true;
  selector->Choose();
  EXPECT_FALSE(a.gm().OurPlayer);
  EXPECT_FALSE(a.gm().EnterInGamePlay);
  // The next round takes the same card.
  a.gm().GameFinish = false;
  a.gm().SpawnPlayer(Team::Delta);
  EXPECT_TRUE(a.gm().OurPlayer);
}

TEST_F(SelectionTest, SpectatorsWaitAndUnknownCharactersAreNotCreated) {
  Peer& a = join("a");
  World::Scope scope(*a.world);
  Ref<TestRoomMenu> menu = a.world->createObject("Menu")->addComponent<TestRoomMenu>();
  menu->spectator = true;
  // For a spectator the spawn request only raises the wait flag: no body is made and play is not
  // entered.
  a.gm().SpawnPlayer(Team::Delta);
  EXPECT_TRUE(menu->waitForSpectator);
  EXPECT_FALSE(a.gm().OurPlayer);
  EXPECT_FALSE(a.gm().EnterInGamePlay);

  // Only templates this client registered are made, here or anywhere else.
  menu->spectator = false;
  engine::LogCapture log;
  // Calls the spawn directly, past the selector and the menu. No template has this name, so the
  // request must end in a logged error and leave the player out of play.
  a.gm().SpawnSelectedPlayer(ks_PlayerSelectorInfo{"x", "", "../Anything"}, Team::Delta);
  EXPECT_FALSE(a.gm().OurPlayer);
  EXPECT_FALSE(a.gm().EnterInGamePlay);
  EXPECT_TRUE(log.contains(engine::LogLevel::Error, "unknown template"));
}

}  // namespace
}  // namespace zorn::game::testing
