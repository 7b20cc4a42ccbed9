// The kill feed fed by the real damage manager of the assembled player.

#include <gtest/gtest.h>

#include "game/hud/KillFeedPanel.h"
#include "game/hud/ks_KillFeed.h"
#include "platform/ui/ui.h"
#include "tests/game/player/damage_fixture.h"

namespace zorn::game::testing {
namespace {

// The fixture's recording HUD without its kill feed part.
struct HudStub : engine::Component, IMatchHud, IRoundTimer, IRoomChat {
  void SetWaitingPlayersText(const std::string&, bool) override {}
  void FinalFade(bool, bool, float) override {}
  void ShowCrosshair(bool) override {}
  // Reports itself ready from the start, although Init does nothing.
  bool isInitialized() const override { return true; }
  void Init() override {}
  void GetTime(bool) override {}
  void Refresh() override {}
  void AddLocalLine(const std::string&) override {}
};

class KillFeedMatchTest : public DamageFixture {
 protected:
  // Pairs the component on the match object with the panel that draws its lines.
  struct Feed {
    Ref<ks_KillFeed> feed;
    Ref<KillFeedPanel> panel;
  };
  // Swaps the fixture's recording kill feed for the real one on that client.
  Feed AddFeed(DamagePeer& peer) {
    World::Scope scope(*peer.world);
    // The recording HUD goes first and time is run before the real feed is added, so that the two
    // do not both take the kill. HudStub fills the HUD's other roles.
    peer.world->destroy(peer.hud);
    peer.manager->gameObject().addComponent<HudStub>();
    run(0.05);
    Ref<ui::Canvas> canvas = ui::createCanvas(*peer.world, "Hud");
    // Braces evaluate left to right: the feed is added before its panel, with no time run between
    // them.
    Feed feed{peer.manager->gameObject().addComponent<ks_KillFeed>(),
              BuildKillFeedPanel(canvas->gameObject())};
    return feed;
  }
};

TEST_F(KillFeedMatchTest, AKillShowsOnEveryClientAndPopsUpOnlyForTheKiller) {
  DamagePeer& a = join("A");
  DamagePeer& b = join("B");
  DamagePeer& c = join("C");
  const Feed feeds[] = {AddFeed(a), AddFeed(b), AddFeed(c)};
  spawnAll({{&a, Team::Delta}, {&b, Team::Recon}, {&c, Team::Recon}});
  // One hit of 110 is enough to kill here, and weapon 6 is the one shown as Longbow.
  hit(a, b, 110.0f, 6);
  run(0.5);

  for (const Feed& feed : feeds) {
    std::vector<Ref<ks_KillFeedUI>> lines = feed.panel->Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0]->KillerText->text, "A");
    EXPECT_EQ(lines[0]->KilledText->text, "B");
    EXPECT_NE(lines[0]->WeaponText->text.find("Longbow"), std::string::npos)
        << lines[0]->WeaponText->text;
  }
  // Every client gets the line, but the pop-up with the victim's name and the 50 points belongs to
  // the killer's screen.
  EXPECT_TRUE(feeds[0].panel->LocalKillIndividual->isShowing());
  EXPECT_EQ(feeds[0].panel->LocalKillIndividual->NameText->text, "B");
  EXPECT_EQ(feeds[0].panel->LocalKillIndividual->ExtraText->text, "LONGBOW SNIPER <b>+50</b>");
  EXPECT_FALSE(feeds[1].panel->LocalKillIndividual->isShowing());
  EXPECT_FALSE(feeds[2].panel->LocalKillIndividual->isShowing());
}

}  // namespace
}  // namespace zorn::game::testing
