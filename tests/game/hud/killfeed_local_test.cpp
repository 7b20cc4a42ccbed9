/*
 * Raises local kill events in a single client's world and checks what the kill feed makes of them
 * on the HUD panel. Each event goes into the feed's queue; in individual mode the entry on screen
 * stays at the queue's front until its pop-up has hidden, and then the next one is shown. Multiple
 * mode gives each kill its own stacked entry and leaves the queue empty. Simulated time moves only
 * through run(), so the waits are chosen around the fade and hold times.
 */
#include <gtest/gtest.h>

#include "game/core/ks_EventHandler.h"
#include "tests/game/hud/killfeed_fixture.h"

namespace zorn::game::testing {
namespace {

class LocalKillTest : public FeedFixture {};

LocalKillInfo Kill(const char* victim, const char* weapon, bool headShot) {
  LocalKillInfo info;
  info.Killed = victim;
  info.Weapon = weapon;
  info.HeadShot = headShot;
  return info;
}

TEST_F(LocalKillTest, TheIndividualPopUpShowsTheVictimTheWeaponAndTheScoreEarned) {
  HudPeer& a = Join("Ann");
  In(a, [&] { ks_EventHandler::OnKillEvent(Kill("Bob", "Longbow", true)); });
  const Ref<ks_LocalKillUI>& popUp = a.panel->LocalKillIndividual;
  EXPECT_TRUE(popUp->isShowing());
  EXPECT_EQ(popUp->NameText->text, "Bob");
  EXPECT_EQ(popUp->ValueText->text, "HEADSHOT!");
  EXPECT_EQ(popUp->ExtraText->text, "LONGBOW <b>+50</b>\nHEADSHOT! +25");
  // Five seconds outlast the whole 3.7 s cycle, so the next kill meets an idle pop-up and is shown
  // without waiting.
  run(5.0);
  EXPECT_FALSE(popUp->isShowing());
  In(a, [&] { ks_EventHandler::OnKillEvent(Kill("Cid", "Warden Pistol", false)); });
  EXPECT_EQ(popUp->ValueText->text, "KILLED IN ACTION");
  EXPECT_EQ(popUp->ExtraText->text, "WARDEN PISTOL <b>+50</b>");
}

TEST_F(LocalKillTest, AKillDuringAPopUpWaitsUntilTheFirstHasHidden) {
  HudPeer& a = Join("Ann");
  const Ref<ks_LocalKillUI>& popUp = a.panel->LocalKillIndividual;
  In(a, [&] { ks_EventHandler::OnKillEvent(Kill("Bob", "Longbow", false)); });
  run(1.0);
  In(a, [&] { ks_EventHandler::OnKillEvent(Kill("Cid", "Longbow", false)); });
  In(a, [&] { ks_EventHandler::OnKillEvent(Kill("Dan", "Longbow", false)); });
  // The kill on screen still counts: Bob showing plus Cid and Dan waiting make three.
  EXPECT_EQ(a.feed->localKillsQueque.size(), 3u);
  // In (0.35 s), shown 3 s, out (0.35 s): the first is still up at 3.5 s.
  run(2.5);
  EXPECT_EQ(popUp->NameText->text, "Bob");
  run(0.4);
  EXPECT_EQ(popUp->NameText->text, "Cid");
  EXPECT_TRUE(popUp->isShowing());
  // Cid started at about 3.7 s and is gone by about 7.4 s; the clock now stands at 7.7 s, so Dan
  // is up.
  run(3.8);
  EXPECT_EQ(popUp->NameText->text, "Dan");
  run(3.8);
  EXPECT_FALSE(popUp->isShowing());
  EXPECT_TRUE(a.feed->localKillsQueque.empty());
}

TEST_F(LocalKillTest, MultiplePopUpsStackTheKillAboveItsHeadshotBonusAndFadeAfterSevenSeconds) {
  HudPeer& a = Join("Ann");
  a.feed->m_LocalKillDisplay = ks_KillFeed::LocalKillDisplay::Multiple;
  In(a, [&] { ks_EventHandler::OnKillEvent(Kill("Bob", "Longbow", true)); });
  In(a, [&] { ks_EventHandler::OnKillEvent(Kill("Cid", "Longbow", false)); });
  std::vector<Ref<ks_LocalKillUI>> popUps = a.panel->MultiplePopUps();
  // The headshot yields two entries and the plain kill one, with the newest kill on top.
  ASSERT_EQ(popUps.size(), 3u);
  EXPECT_EQ(popUps[0]->NameText->text, "Cid");
  EXPECT_EQ(popUps[1]->NameText->text, "Bob");
  EXPECT_EQ(popUps[2]->NameText->text, "HeadShot Bonus");
  EXPECT_EQ(popUps[1]->ValueText->text, "50");
  EXPECT_EQ(popUps[2]->ValueText->text, "25");
  // Multiple pop-ups never hold the queue.
  EXPECT_TRUE(a.feed->localKillsQueque.empty());
  EXPECT_FALSE(a.panel->LocalKillIndividual->isShowing());
  run(6.9);
  EXPECT_EQ(a.panel->MultiplePopUps().size(), 3u);
  run(1.5);
  EXPECT_TRUE(a.panel->MultiplePopUps().empty());
}

TEST_F(LocalKillTest, WithoutAPopUpTheQueueDoesNotStall) {
  HudPeer& a = Join("Ann");
  World::Scope scope(*a.peer->world);
  a.peer->world->destroy(a.panel->LocalKillIndividual->gameObject().ref());
  run(0.1);
  for (const char* victim : {"Bob", "Cid"}) ks_EventHandler::OnKillEvent(Kill(victim, "x", false));
  // No time passes between the events and this check, so with no pop-up to wait for, each entry
  // has to leave the queue within its own event call.
  EXPECT_TRUE(a.feed->localKillsQueque.empty());
}

TEST_F(LocalKillTest, APopUpHiddenWithItsPanelMidShowDoesNotHoldLaterKillsForever) {
  HudPeer& a = Join("Ann");
  const Ref<ks_LocalKillUI>& popUp = a.panel->LocalKillIndividual;
  In(a, [&] { ks_EventHandler::OnKillEvent(Kill("Bob", "Longbow", false)); });
  run(1.0);
  // Switching off the parent stops the pop-up one second into its show, before it could hide by
  // itself and release Bob's entry.
  popUp->transform().parent()->gameObject().setActive(false);
  run(2.0);
  popUp->transform().parent()->gameObject().setActive(true);
  run(8.0);
  In(a, [&] { ks_EventHandler::OnKillEvent(Kill("Cid", "Longbow", false)); });
  EXPECT_EQ(popUp->NameText->text, "Cid");
  // The one entry is Cid, now on screen; a size of two would mean Bob's was still held.
  EXPECT_EQ(a.feed->localKillsQueque.size(), 1u);
}

}  // namespace
}  // namespace zorn::game::testing
