// The end of a round as the armed local player lives it: when the room's
// clock runs out the round timer raises the round end, and the drawn gun,
// the movement and the damage stop taking part until the next round.

#include <gtest/gtest.h>

#include <filesystem>

#include "game/config/ks_GameData.h"
#include "game/core/ks_UpdateManager.h"
#include "game/match/ks_GameManager.h"
#include "game/match/ks_NexoCallbacks.h"
#include "game/match/ks_RoundTime.h"
#include "game/match/ks_SpawnPoint.h"
#include "game/player/ks_FirstPersonController.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "game/weapons/ArmedPlayer.h"
#include "game/weapons/ks_Gun.h"
#include "game/weapons/ks_GunManager.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"
#include "platform/net/network_system.h"
#include "platform/net/network_view_component.h"
#include "platform/physics/collider.h"
#include "tests/platform/net/net_harness.h"

namespace zorn::game {
namespace {

using engine::Ref;
using engine::Vector3;

// The simulation step of this test: 30 frames per second.
constexpr double kRoundEndFrame = 1.0 / 30.0;

// A single client in a real room with a short round. The members are declared in the order they
// depend on each other: the world needs the harness clock and the scope needs the world.
class RoundEndFreeze : public ::testing::Test {
 protected:
  RoundEndFreeze() : world_(engine::WorldOptions{"player", &h_.clock}), scope_(world_) {
    world_.setLocal(std::make_unique<engine::Resources>(zorn::engine::Resources::defaultRoot()));
    // In memory: the test never reads or writes the machine's settings.
    world_.setLocal(std::make_unique<engine::KeyValueStore>(std::filesystem::path()));
    net::RoomOptions options;
    // The round length travels as a room property, where the round timer finds it. Nine seconds
    // keeps the test short and still leaves time to spawn and draw first.
    options.properties = {{"GameMode", "TDM"}, {"TimeRoom", 9}};
    client_ = h_.inRoom("solo", "freeze", options).client.get();
    // Installed before the scene is loaded, because the scene contains a network view.
    net::NetworkSystem::install(world_, *client_);
    RegisterCombatContent(world_);
    RegisterArmedPlayerTemplates(world_, {"PlayerDelta", "PlayerRecon"});
    // Only registers the builder. The objects, and with them manager_ and timer_, come into being
    // when loadScene runs it.
    world_.registerScene("Arena", [this](engine::World& w) {
      w.createObject("UpdateManager")->addComponent<ks_UpdateManager>();
      Ref<engine::GameObject> floor = w.createObject("Floor");
      floor->addComponent<physics::BoxCollider>()->size = Vector3{40.0f, 1.0f, 40.0f};
      // The box is 1 m thick and centred at -0.5, which puts its upper face at height 0.
      floor->transform().setPosition(Vector3{0.0f, -0.5f, 0.0f});
      AddCombatPool(w);
      for (Team team : {Team::Delta, Team::Recon, Team::All}) {
        Ref<ks_SpawnPoint> point =
            w.createObject(std::string(TeamName(team)))->addComponent<ks_SpawnPoint>();
        point->m_Team = team;
        point->SpawnSpace = 0.0f;
      }
      Ref<engine::GameObject> match = w.createObject("Match");
      // A scene object is not spawned over the network, so its view id is fixed by hand.
      match->addComponent<net::NetworkViewComponent>()->sceneViewId = 1;
      manager_ = match->addComponent<ks_GameManager>();
      timer_ = match->addComponent<ks_RoundTime>();
      match->addComponent<ks_NexoCallbacks>();
    });
    world_.loadScene("Arena");
    Run(0.5);
  }

  void Run(double seconds) {
    // The small tolerance absorbs rounding in the summed steps. Run(0.5) should take 15 steps of
    // 1/30 s, and a sum landing just under 0.5 must not add a sixteenth.
    for (double t = 0.0; t < seconds - 1e-9; t += kRoundEndFrame) {
      // The clock moves first, then the server handles its messages, and only then does the world
      // step, so a frame sees the current time and what has arrived.
      h_.clock.advance(kRoundEndFrame);
      h_.server.service();
      world_.step(kRoundEndFrame);
    }
  }

  engine::LogCapture log_;
  net::testing::Harness h_;
  engine::World world_;
  engine::World::Scope scope_;
  net::NetworkClient* client_ = nullptr;
  Ref<ks_GameManager> manager_;
  Ref<ks_RoundTime> timer_;
};

TEST_F(RoundEndFreeze, TheRoundsEndFreezesTheGunTheMovementAndTheDamage) {
  manager_->SpawnPlayer(Team::Delta);
  Run(1.5);  // the first weapon is drawn
  ASSERT_TRUE(manager_->OurPlayer);
  Ref<ks_FirstPersonController> controller =
      manager_->OurPlayer->getComponentInChildren<ks_FirstPersonController>();
  Ref<ks_GunManager> guns = manager_->OurPlayer->getComponentInChildren<ks_GunManager>();
  Ref<ks_PlayerDamageManager> damage =
      manager_->OurPlayer->getComponentInChildren<ks_PlayerDamageManager>();
  ASSERT_TRUE(controller);
  ASSERT_TRUE(guns);
  ASSERT_TRUE(guns->CurrentGun);
  ASSERT_TRUE(damage);
  // The state before the end is checked too. Otherwise a gun that was never enabled would pass as
  // frozen.
  EXPECT_TRUE(guns->CurrentGun->m_enable);
  EXPECT_FALSE(controller->Finish);
  EXPECT_TRUE(damage->DamageEnabled);

  // The nine-second round is over once the scene has been up long enough.
  Run(8.0);
  // An assertion rather than an expectation, since the checks below mean nothing if the round is
  // still running.
  ASSERT_TRUE(timer_->isFinish);
  EXPECT_FALSE(guns->CurrentGun->m_enable);
  // The guns that are put away are left out. The freeze is required only of those that are active.
  for (const Ref<ks_Gun>& gun : guns->AllGuns) {
    if (gun->isActiveAndEnabled()) {
      EXPECT_FALSE(gun->m_enable) << gun->name();
    }
  }
  EXPECT_TRUE(controller->Finish);
  EXPECT_FALSE(damage->DamageEnabled);
  EXPECT_TRUE(manager_->GameFinish);
}

}  // namespace
}  // namespace zorn::game
