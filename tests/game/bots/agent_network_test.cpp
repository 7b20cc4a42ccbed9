// Bot copies over the loopback relay: the master streams the pose and the
// others converge on it, target calls count only from the master, a death
// call is shown or skipped by its age, and a new master drives on.

#include <memory>
#include <string>
#include <vector>

#include "game/bots/ks_AIMananger.h"
#include "platform/engine/log.h"
#include "platform/net/network_system.h"
#include "platform/net/network_view_component.h"
#include "tests/game/bots/agent_fixture.h"
#include "tests/platform/net/net_harness.h"

namespace zorn::game::testing {
namespace {

using net::NetworkSystem;
using net::NetworkViewComponent;

constexpr const char* kTestBot = "TestBot";

struct RelayPeer {
  net::testing::TestClient* net = nullptr;
  std::unique_ptr<engine::World> world;
  NetworkSystem* system = nullptr;
  net::NetworkClient& client() { return *net->client; }

  // This world's copy of the bot with that view id, or none.
  Ref<ks_AIShooterAgent> bot(std::int32_t viewId) const {
    Ref<GameObject> object = system->objectOf(viewId);
    return object ? object->getComponent<ks_AIShooterAgent>() : nullptr;
  }
};

class AgentNetwork : public ::testing::Test {
 protected:
  RelayPeer& join(const std::string& nickname) {
    RelayPeer& peer = *peers_.emplace_back(std::make_unique<RelayPeer>());
    peer.net = &h_.addClient(nickname);
    peer.world = std::make_unique<engine::World>(engine::WorldOptions{nickname, &h_.clock});
    engine::World& world = *peer.world;
    world.createObject("UpdateManager")->addComponent<ks_UpdateManager>();
    nav::NavMeshSystem::of(world).setMesh(FlatFloorMesh());
    peer.system = &NetworkSystem::install(world, peer.client());
    world.registerTemplate(kTestBot, [](GameObject& root) {
      root.addComponent<NetworkViewComponent>();
      root.addComponent<nav::NavMeshAgent>();
      root.addComponent<anim::Animator>()->setController(WorldAnimatorController(kBotAnimator));
      root.addComponent<ks_AIShooterAgent>()->GetRandomTargetOnStart = false;
    });
    peer.client().connect();
    run(0.3);
    if (peers_.size() == 1) {
      net::RoomOptions options;
      options.name = "r";
      options.properties = {{"GameMode", "FFA"}};
      peer.client().createRoom(options);
    } else {
      peer.client().joinRoom("r");
    }
    run(0.5);
    EXPECT_TRUE(peer.client().inRoom());
    return peer;
  }

  std::int32_t spawnBot(RelayPeer& master, Vector3 at) {
    Ref<GameObject> bot =
        master.system->instantiateRoomObject(kTestBot, at, engine::Quaternion{1, 0, 0, 0}, 0, {});
    EXPECT_TRUE(bot);
    run(0.5);
    return bot->getComponent<NetworkViewComponent>()->viewId();
  }

  void run(double seconds) {
    h_.runFrames(seconds, [this](double dt) {
      for (auto& p : peers_)
        if (p->world) p->world->step(dt);
    });
  }

  // 30 ms each way with 10 ms of jitter.
  net::testing::Harness h_{{0.03, 0.01, 0.0}, 11};
  std::vector<std::unique_ptr<RelayPeer>> peers_;
};

TEST_F(AgentNetwork, OtherCopiesConvergeOnTheMastersStreamedPose) {
  RelayPeer& master = join("Host");
  RelayPeer& other = join("Guest");
  const std::int32_t view = spawnBot(master, {0.0f, 0.0f, 0.0f});
  Ref<ks_AIShooterAgent> driven = master.bot(view);
  Ref<ks_AIShooterAgent> copy = other.bot(view);
  ASSERT_TRUE(driven && copy);
  EXPECT_TRUE(driven->Agent->updatePosition);
  EXPECT_FALSE(copy->Agent->updatePosition);

  run(8.0);  // the master's bot patrols on its own
  const Vector3 moved = driven->transform().position();
  EXPECT_GT(glm::distance(moved, Vector3{0.0f}), 2.0f);
  EXPECT_LT(glm::distance(copy->transform().position(), moved), 3.0f);  // a stream behind

  driven->Agent->stop();
  driven->setEnabled(false);
  run(2.0);
  EXPECT_LT(glm::distance(copy->transform().position(), driven->transform().position()), 0.05f);
  EXPECT_LT(engine::quat::angle(copy->transform().rotation(), driven->transform().rotation()),
            1.0f);
}

TEST_F(AgentNetwork, TargetCallsCountOnlyFromTheMaster) {
  RelayPeer& master = join("Host");
  RelayPeer& other = join("Guest");
  const std::int32_t hunter = spawnBot(master, {0.0f, 0.0f, 0.0f});
  const std::int32_t prey = spawnBot(master, {0.0f, 0.0f, 15.0f});

  // The master announces a target: the other copy takes its copy of it.
  master.bot(hunter)->GetTarget(Ref<GameObject>(&master.bot(prey)->gameObject()));
  run(0.3);
  ASSERT_TRUE(other.bot(hunter)->Target);
  EXPECT_EQ(other.bot(hunter)->Target.get(), &other.bot(prey)->gameObject());

  // Forged by a non-master: every copy keeps its target, with one line each.
  engine::LogCapture log;
  Ref<NetworkViewComponent> forged = other.bot(hunter)->getComponent<NetworkViewComponent>();
  forged->rpc("ResetTarget", net::RpcTarget::AllViaServer);
  forged->rpc("SyncTargetAI", net::RpcTarget::AllViaServer, {net::Value(hunter)});
  run(0.3);
  EXPECT_EQ(master.bot(hunter)->Target.get(), &master.bot(prey)->gameObject());
  EXPECT_EQ(other.bot(hunter)->Target.get(), &other.bot(prey)->gameObject());
  const std::string guest = std::to_string(other.client().localPlayer()->actorNumber);
  EXPECT_TRUE(log.contains("Remote call ResetTarget from actor " + guest +
                           " dropped: not the master client"));
  EXPECT_TRUE(log.contains("Remote call SyncTargetAI from actor " + guest + " dropped"));

  // The master's reset reaches the others.
  master.bot(hunter)->KillTheTarget(nullptr);
  run(0.3);
  EXPECT_FALSE(master.bot(hunter)->Target);
  EXPECT_FALSE(other.bot(hunter)->Target);
}

TEST_F(AgentNetwork, DeathFallsThenGoesAndALateJoinerSkipsTheBody) {
  RelayPeer& master = join("Host");
  RelayPeer& other = join("Guest");
  const std::int32_t view = spawnBot(master, {0.0f, 0.0f, 0.0f});
  master.bot(view)->getComponent<NetworkViewComponent>()->rpc(
      "DestroyRpc", net::RpcTarget::AllBufferedViaServer, {net::Value(Vector3{1.0f, 0.0f, 0.0f})});
  run(0.5);
  ASSERT_TRUE(other.bot(view));
  EXPECT_TRUE(other.bot(view)->ragdolled);
  EXPECT_TRUE(master.bot(view)->ragdolled);

  run(2.5);  // 3 s after the call a third client enters and gets it buffered
  RelayPeer& late = join("Late");
  EXPECT_FALSE(late.bot(view));

  run(2.5);  // 5 s after the fall the other copy is gone; the master's stays for its manager
  EXPECT_FALSE(other.bot(view));
  EXPECT_TRUE(master.bot(view));
}

TEST_F(AgentNetwork, NewMasterTakesTheBotOverAndDrives) {
  RelayPeer& master = join("Host");
  RelayPeer& other = join("Guest");
  const std::int32_t view = spawnBot(master, {5.0f, 0.0f, 5.0f});
  run(3.0);
  master.client().leaveRoom();
  run(0.5);
  master.world.reset();
  ASSERT_TRUE(other.client().isMasterClient());
  Ref<ks_AIShooterAgent> bot = other.bot(view);
  ASSERT_TRUE(bot);
  run(0.2);
  EXPECT_TRUE(bot->Agent->updatePosition);
  const Vector3 before = bot->transform().position();
  run(8.0);
  EXPECT_GT(glm::distance(bot->transform().position(), before), 1.0f);
  // The transform glides behind the crowd by at most one of its steps.
  EXPECT_LT(glm::distance(bot->Agent->nextPosition(), bot->transform().position()),
            bot->Agent->speed / nav::NavMeshSystem::kCrowdRate + 0.01f);
}

TEST_F(AgentNetwork, CopiesTakeTheirIdentityFromTheRecordOfTheirView) {
  RelayPeer& master = join("Host");
  RelayPeer& other = join("Guest");
  const std::int32_t view = spawnBot(master, {0.0f, 0.0f, 0.0f});
  Ref<ks_AIShooterAgent> copy = other.bot(view);
  ASSERT_TRUE(copy);
  engine::World::Scope scope(*other.world);

  // The full list: only the record of this copy's view counts.
  ks_AIMananger::OnMaterStatsReceived().Raise(
      {BotsStats{"BOT Ann", 1, 0, 10, Team::Delta, view + 1},
       BotsStats{"BOT Zed", 3, 2, 30, Team::Recon, view}});
  EXPECT_EQ(copy->AIName(), "BOT Zed");
  EXPECT_EQ(copy->gameObject().name(), "BOT Zed");
  EXPECT_EQ(copy->AITeam, Team::Recon);
  EXPECT_EQ(copy->BotStat.Kills, 3);
  EXPECT_EQ(copy->BotStat.Deaths, 2);

  // One record re-bound to another object leaves this one alone; to this one, it applies.
  ks_AIMananger::OnBotStatUpdate().Raise(BotsStats{"BOT Ann", 1, 0, 10, Team::Delta, view + 1});
  EXPECT_EQ(copy->AIName(), "BOT Zed");
  ks_AIMananger::OnBotStatUpdate().Raise(BotsStats{"BOT Ann", 1, 0, 10, Team::Delta, view});
  EXPECT_EQ(copy->AIName(), "BOT Ann");
  EXPECT_EQ(copy->AITeam, Team::Delta);
  EXPECT_EQ(copy->BotStat.Score, 10);
}

}  // namespace
}  // namespace zorn::game::testing
