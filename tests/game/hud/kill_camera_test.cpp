// The kill camera follows the killer by handle and falls back to the body,
// or to where the player died, when the killer dies or leaves; deaths
// without a killer to follow keep it on the body. The spectator camera
// cycles through the living players and keeps its index in range as the
// list shrinks. A new final fade stops the running one.

#include <gtest/gtest.h>

#include <string>

#include "game/core/ks_UpdateManager.h"
#include "game/hud/TargetCycle.h"
#include "game/hud/ks_KillCam.h"
#include "game/hud/ks_SpectatorCamera.h"
#include "platform/engine/camera.h"
#include "platform/net/network_system.h"
#include "tests/game/match/match_fixture.h"

namespace zorn::game::testing {
namespace {

class KillCamera : public MatchFixture {
 protected:
  void SetUp() override {
    a_ = &join("a");
    b_ = &join("b");
    c_ = &join("c");
    {
      // The cameras tick through the dispatcher of a's scene.
      World::Scope scope(*a_->world);
      a_->world->createObject("UpdateManager")->addComponent<ks_UpdateManager>();
    }
    Spawn(*a_, Team::Delta);
    Spawn(*b_, Team::Recon);
    Spawn(*c_, Team::Recon);
    run(0.5);
  }
  void Spawn(Peer& peer, Team team) {
    World::Scope scope(*peer.world);
    peer.gm().SpawnPlayer(team);
  }
  // A's death: the kill camera made where a stood, aimed by SetTarget.
  Ref<ks_KillCam> Die(std::int32_t sender, DamageCause cause, const std::string& killer,
                      engine::Transform* pelvis = nullptr) {
    World::Scope scope(*a_->world);
    RegisterKillCamTemplate(*a_->world);
    Ref<GameObject> camera = a_->world->instantiate(kKillCamTemplate, kDeltaPoint, {1, 0, 0, 0});
    Ref<ks_KillCam> cam = camera->getComponent<ks_KillCam>();
    cam->SetTarget(sender, cause, killer, pelvis);
    return cam;
  }
  // B's copy on a's client.
  Ref<GameObject> CopyOf(Peer& owner) {
    World::Scope scope(*a_->world);
    return a_->gm().FindActor(*a_->client().player(owner.actor()));
  }
  void Remove(Peer& peer) {
    World::Scope scope(*peer.world);
    peer.system->destroy(peer.gm().OurPlayer);
  }
  Peer* a_ = nullptr;
  Peer* b_ = nullptr;
  Peer* c_ = nullptr;
};

TEST_F(KillCamera, FollowsTheKillerUntilHeDiesThenLooksWhereThePlayerFell) {
  Ref<ks_KillCam> cam = Die(b_->actor(), DamageCause::Player, "b");
  ASSERT_TRUE(CopyOf(*b_));
  EXPECT_EQ(cam->target, CopyOf(*b_));
  EXPECT_TRUE(cam->FollowsKiller());
  run(1.5);
  {
    World::Scope scope(*a_->world);
    EXPECT_EQ(engine::Camera::current(*a_->world), cam->getComponent<engine::Camera>());
  }
  // The killer's client removes his object at his death: the camera keeps working.
  Remove(*b_);
  run(0.5);
  EXPECT_FALSE(cam->target);
  EXPECT_FALSE(cam->FollowsKiller());
  EXPECT_EQ(cam->LookPoint(), kDeltaPoint);
  run(0.5);
}

TEST_F(KillCamera, FallsBackToTheBodyWhenTheKillerLeavesTheRoom) {
  Ref<GameObject> body = a_->world->createObject("Pelvis");
  body->transform().setPosition({1.0f, 0.2f, 2.0f});
  Ref<ks_KillCam> cam = Die(c_->actor(), DamageCause::Player, "c", &body->transform());
  EXPECT_EQ(cam->target, CopyOf(*c_));
  c_->client().leaveRoom();
  run(1.0);
  EXPECT_FALSE(cam->FollowsKiller());
  EXPECT_EQ(cam->target, body);
  EXPECT_EQ(cam->LookPoint(), body->transform().position());
}

TEST_F(KillCamera, DeathsWithoutAKillerToFollowStayOnTheBody) {
  Ref<GameObject> bot = a_->world->createObject("BOT Ann");
  struct Case {
    const char* name;
    std::int32_t sender;
    DamageCause cause;
    std::string killer;
    bool follows;
  };
  // The lookup is skipped for these causes even when a killer is named.
  const Case cases[] = {
      {"fall", b_->actor(), DamageCause::FallDamage, "b", false},
      {"map", b_->actor(), DamageCause::Map, "b", false},
      {"fire", b_->actor(), DamageCause::Fire, "b", false},
      {"own grenade", a_->actor(), DamageCause::Explosion, "a", false},
      {"unknown sender", 0, DamageCause::Player, "b", false},
      {"explosion by b", b_->actor(), DamageCause::Explosion, "b", true},
      {"bot", 0, DamageCause::Bot, "BOT Ann", true},
      {"bot already dead", 0, DamageCause::Bot, "BOT Gone", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ref<GameObject> body = a_->world->createObject("Pelvis");
    Ref<ks_KillCam> cam = Die(c.sender, c.cause, c.killer, &body->transform());
    EXPECT_EQ(cam->FollowsKiller(), c.follows);
    if (!c.follows) {
      EXPECT_EQ(cam->target, body);
    }
    a_->world->destroy(cam->gameObject().ref());
    run(0.1);
  }
  // A bot that dies is renamed: the camera lets go of it.
  Ref<ks_KillCam> cam = Die(0, DamageCause::Bot, "BOT Ann");
  ASSERT_TRUE(cam->FollowsKiller());
  bot->setName("BOT Ann (die)");
  run(0.1);
  EXPECT_FALSE(cam->FollowsKiller());
  EXPECT_EQ(cam->LookPoint(), kDeltaPoint);
}

TEST(TargetCycle, WrapsAKeptIndexIntoAListThatShrank) {
  struct Case {
    int current, count;
    bool next;
    int expected;
  };
  const Case cases[] = {{0, 3, true, 1},  {2, 3, true, 0},  {0, 3, false, 2}, {1, 3, false, 0},
                        {4, 2, false, 1}, {4, 2, true, 1},  {5, 3, false, 1}, {-1, 3, true, 0},
                        {0, 0, true, -1}, {3, 1, false, 0}, {2, 1, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.current << " of " << c.count << (c.next ? " +" : " -"));
    EXPECT_EQ(StepTarget(c.current, c.count, c.next), c.expected);
  }
}

TEST_F(KillCamera, TheSpectatorCyclesTheLivingPlayersAsTheyLeave) {
  World::Scope scope(*a_->world);
  Ref<ks_SpectatorCamera> spectator = BuildSpectatorCamera(*a_->world);
  spectator->setEnabled(true);
  ASSERT_EQ(spectator->LivingPlayers().size(), 2u);
  ASSERT_TRUE(spectator->Follow(true));
  const Ref<GameObject> first = spectator->Followed();
  ASSERT_TRUE(spectator->Follow(true));
  EXPECT_NE(spectator->Followed(), first);
  EXPECT_EQ(spectator->CurrentTarget, 1);
  ASSERT_TRUE(spectator->Follow(true));
  EXPECT_EQ(spectator->Followed(), first);  // wrapped round
  ASSERT_TRUE(spectator->Follow(false));
  EXPECT_EQ(spectator->CurrentTarget, 1);

  // The followed one leaves: the view goes to the one left, within range.
  const Ref<GameObject> followed = spectator->Followed();
  Peer& leaver = followed == CopyOf(*b_) ? *b_ : *c_;
  Ref<GameObject> stays = followed == CopyOf(*b_) ? CopyOf(*c_) : CopyOf(*b_);
  leaver.client().leaveRoom();
  run(1.0);
  ASSERT_EQ(spectator->LivingPlayers().size(), 1u);
  EXPECT_EQ(spectator->CurrentTarget, 0);
  EXPECT_EQ(spectator->Followed(), stays);
  EXPECT_TRUE(spectator->Follow(false));
  EXPECT_EQ(spectator->Followed(), stays);
  // The camera watches from behind and above him.
  EXPECT_GT(spectator->transform().position().y, stays->transform().position().y);

  // Nobody left alive: free flight.
  Remove(&leaver == b_ ? *c_ : *b_);
  run(1.0);
  EXPECT_FALSE(spectator->Followed());
  EXPECT_EQ(spectator->CurrentTarget, -1);
  EXPECT_FALSE(spectator->Follow(true));
}

}  // namespace
}  // namespace zorn::game::testing
