// What the window shows once the player is in the match: no menu left open
// over play, no damage arrow while unhurt, and the flash and tracers of a
// burst fired at a bot.

#include "app/play_particles.h"

#include <gtest/gtest.h>

#include "app/headless_match.h"
#include "app/headless_player.h"
#include "game/config/ks_GameData.h"
#include "game/hud/ks_PlayerUIBank.h"
#include "game/hud/ks_UIReferences.h"
#include "game/match/ks_GameManager.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "game/weapons/WeaponInput.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "tests/play/play_match.h"

namespace zorn::app {
namespace {

using engine::Vector3;

class PlayInMatch : public testing::Test {
 protected:
  void SetUp() override {
    match_ = SpawnedPlayMatch(2, 4);
    ASSERT_TRUE(match_);
    match_->run(0.5);
  }

  engine::World& world() { return match_->world(0); }

  std::unique_ptr<HeadlessMatch> match_;
};

TEST_F(PlayInMatch, TheMenuClosesOnJoiningAndTheDamageArrowStaysHiddenWhileUnhurt) {
  engine::World::Scope scope(world());
  engine::Ref<game::ks_UIReferences> hud = game::ks_UIReferences::Instance();
  ASSERT_TRUE(hud);
  EXPECT_FALSE(hud->isMenuActive());
  for (const auto& page : {hud->ScoreboardUI, hud->JoinBusttons, hud->ClassButtonUI})
    if (page) {
      EXPECT_FALSE(page->activeInHierarchy()) << page->name();
    }
  ASSERT_EQ(match_->manager(0)->OurPlayer->getComponent<game::ks_PlayerDamageManager>()->health,
            100.0f);
  game::ks_PlayerUIBank* bank = hud->PlayerUI();
  ASSERT_TRUE(bank != nullptr && bank->DamageIndicator);
  EXPECT_EQ(ui::CanvasGroup::effectiveAlpha(bank->DamageIndicator->gameObject()), 0.0f);
}

TEST_F(PlayInMatch, ABurstAtABotShowsTheMuzzleFlashAndTracers) {
  const std::vector<HeadlessMatch::BotSeen> bots = match_->bots(0);
  ASSERT_FALSE(bots.empty());
  engine::GameObject& player = *match_->manager(0)->OurPlayer;
  const Vector3 at = bots.front().position + Vector3{0.0f, 1.2f, 0.0f};
  player.getComponent<HeadlessPlayer>()->aimAt = at;
  for (int frame = 0; frame < 60; ++frame) match_->run(HeadlessMatch::kFrame);

  // Tracers follow the game data's switch; on here, so the burst shows both.
  {
    engine::World::Scope scope(world());
    game::ks_GameData::Instance()->BulletTracer = true;
  }
  PlayParticles particles;
  auto flashes = [&] {
    PlayView view = CollectPlayView(world(), kPlayMapBox);
    particles.Collect(world(), view);
    int count = 0;
    for (const render::GlowInstance& glow : view.glows)
      count += glow.color == PlayParticles::kFlashColor ? 1 : 0;
    return count;
  };
  EXPECT_EQ(flashes(), 0) << "nothing fired yet";
  {
    // The drawn gun hears the button inside its world, as from the touch controls.
    engine::World::Scope scope(world());
    world().local<game::WeaponInput>().PressFire();
  }
  int most = 0;
  for (int frame = 0; frame < 20; ++frame) {
    match_->run(HeadlessMatch::kFrame);
    most = std::max(most, flashes());
  }
  // The flash and at least one bullet's streak in one frame.
  EXPECT_GE(most, 2);
  world().local<game::WeaponInput>().ReleaseFire();
  for (int frame = 0; frame < 30; ++frame) match_->run(HeadlessMatch::kFrame);
  EXPECT_EQ(flashes(), 0) << "the flash and the tracers end with the burst";
}

}  // namespace
}  // namespace zorn::app
