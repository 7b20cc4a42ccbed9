// The controls in a match scene: hidden until the local player spawns, then
// bound to the player the match manager spawned, and again after a respawn.

#include "game/controls/TouchControls.h"
#include "game/controls/ks_TouchHelper.h"
#include "game/controls/ks_WeaponMobileSwitcher.h"
#include "game/player/ks_FirstPersonController.h"
#include "platform/engine/log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "tests/game/match/match_fixture.h"

namespace zorn::game::testing {
namespace {

class TouchSpawn : public MatchFixture {};

TEST_F(TouchSpawn, EachLocalSpawnShowsTheControlsAndBindsThePlayer) {
  Peer& a = join("a");
  World& world = *a.world;
  World::Scope scope(world);
  engine::LogCapture quiet;  // the templates are replaced on purpose
  // Both player templates are reduced to a network view and a controller. This leaves out the
  // weapon manager, which the Switcher check below depends on.
  for (const char* name : {"PlayerRecon", "PlayerDelta"}) {
    world.registerTemplate(name, [](GameObject& root) {
      root.addComponent<NetworkViewComponent>();
      root.addComponent<ks_FirstPersonController>();
    });
  }
  ui::EventSystem::install(world);
  engine::Ref<TouchControls> controls = BuildTouchControls(world);
  // Time passes without a local player, and the canvas must still be disabled afterwards.
  run(0.1);
  EXPECT_FALSE(controls->Canvas->enabled());

  a.gm().SpawnPlayer(Team::Delta);
  ASSERT_TRUE(a.gm().OurPlayer);
  // There is no run between SpawnPlayer and these checks, so showing the canvas and binding the
  // controller have to happen within the spawn call itself.
  EXPECT_TRUE(controls->Canvas->enabled());
  engine::Ref<ks_FirstPersonController> first =
      a.gm().OurPlayer->getComponent<ks_FirstPersonController>();
  EXPECT_EQ(controls->Helper->BoundController(), first);
  EXPECT_EQ(first->Joystick, &TouchMoveInput::Of(world));
  // No weapon manager on this player: the switch buttons stay idle.
  EXPECT_FALSE(controls->Switcher->GunManager);

  a.gm().DestroyPlayer(false);
  // Lets the removal of the first player play out before the second spawn.
  run(0.2);
  a.gm().SpawnPlayer(Team::Delta);
  engine::Ref<ks_FirstPersonController> second =
      a.gm().OurPlayer->getComponent<ks_FirstPersonController>();
  // Confirms that the respawn made a different controller; otherwise the binding check after it
  // could pass on a binding left from the first player.
  EXPECT_NE(second, first);
  EXPECT_EQ(controls->Helper->BoundController(), second);
  EXPECT_EQ(second->Joystick, &TouchMoveInput::Of(world));
}

TEST_F(TouchSpawn, ControlsBuiltAfterTheSpawnShowAndBindAtOnce) {
  Peer& a = join("a");
  World& world = *a.world;
  World::Scope scope(world);
  engine::LogCapture quiet;
  world.registerTemplate("PlayerDelta", [](GameObject& root) {
    root.addComponent<NetworkViewComponent>();
    root.addComponent<ks_FirstPersonController>();
  });
  // The spawn is over before the controls exist, so they cannot learn of it from the event. They
  // have to find the player already in the match when they start.
  a.gm().SpawnPlayer(Team::Delta);
  ASSERT_TRUE(a.gm().OurPlayer);
  ui::EventSystem::install(world);
  engine::Ref<TouchControls> controls = BuildTouchControls(world);
  // A short run gives the new controls their first updates, in which they may look for the player.
  run(0.05);
  EXPECT_TRUE(controls->Canvas->enabled());
  EXPECT_EQ(controls->Helper->BoundController(),
            a.gm().OurPlayer->getComponent<ks_FirstPersonController>());
}

}  // namespace
}  // namespace zorn::game::testing
