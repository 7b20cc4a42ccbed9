// Whom a bot aims at: never a dead bot or a dead human, in any of the picks
// (search, nearest candidate, closer-enemy switch, random start target), and
// a target that died is dropped at the next look; an enemy behind a wall is
// not seen.

#include "game/bots/BotSight.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "tests/game/bots/agent_fixture.h"

namespace zorn::game::testing {
namespace {

// Adds three candidate targets to the one-bot world: a bare object named as a dead bot, one named
// as a live bot, and a human whose death is a flag on his damage manager. The tests place them and
// call the agent's decisions directly.
class AgentTargets : public AgentFixture {
 protected:
  AgentTargets() {
    // Nothing but its name sets this object apart from the live bot: it has no health component,
    // so a pick can skip it only by the name.
    dead = world.createObject("BOT Gone (die)");
    live = world.createObject("BOT Here");
    human = world.createObject("Pilot");
    humanHealth = human->addComponent<ks_PlayerDamageManager>();
  }
  Ref<GameObject> dead, live, human;
  Ref<ks_PlayerDamageManager> humanHealth;
};

TEST_F(AgentTargets, NoPickEverLandsOnTheDead) {
  humanHealth->dead = true;
  enum class Pick { Search, RandomStart, Nearest, CloserSwitch };
  struct Case {
    const char* name;
    Pick pick;
  };
  const Case cases[] = {
      {"search takes the live one", Pick::Search},
      {"random start target skips the dead", Pick::RandomStart},
      {"nearest candidate aims at the live one", Pick::Nearest},
      {"no switch to a closer dead one", Pick::CloserSwitch},
  };
  // One agent serves all cases with no frame stepped between them, so each pass first undoes what
  // the last one set: the mode, the target, the random start flags and the time of the next enemy
  // check.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    agent->m_GameMode = GameMode::FFA;
    agent->Target = nullptr;
    agent->randomOnStartTake = false;
    agent->GetRandomTargetOnStart = false;
    agent->nextEnemysCheck = 0.0f;
    // The dead ones are nearer and straight ahead; the live one farther.
    PlaceAt(dead, 6.0f);
    PlaceAt(human, 7.0f, 10.0f);
    PlaceAt(live, 20.0f);
    agent->PlayersInRoom = {live, dead, human};
    switch (c.pick) {
      case Pick::Search:
        agent->SearchPlayers();
        EXPECT_EQ(agent->Target.get(), live.get());
        break;
      case Pick::RandomStart:
        // With the live one taken out of the list, any target at all would be a dead one.
        agent->PlayersInRoom = {dead, human};
        agent->GetRandomTargetOnStart = true;
        agent->SearchPlayers();
        EXPECT_FALSE(agent->Target);
        break;
      case Pick::Nearest:
        // Target is still null here, so the position has to come from the candidates; the live one
        // at 20 m must win over the dead at 6 m and 7 m.
        agent->m_GameMode = GameMode::TDM;
        EXPECT_EQ(agent->TargetPosition(), live->transform().position());
        break;
      case Pick::CloserSwitch:
        agent->Target = live;
        agent->CheckEnemysDistances();
        EXPECT_EQ(agent->Target.get(), live.get());
        break;
    }
  }
}

TEST_F(AgentTargets, ATargetThatDiedIsDroppedAtTheNextLook) {
  PlaceAt(human, 15.0f);
  agent->Target = human;
  // The first second shows that a living target is kept, so the drop after the second one is down
  // to the death.
  run(1.0);
  EXPECT_EQ(agent->Target.get(), human.get());
  humanHealth->dead = true;
  run(1.0);
  EXPECT_FALSE(agent->Target);
}

TEST_F(AgentTargets, ABotTakesOnlyAnEnemyALineFromItsEyeReaches) {
  struct Case {
    const char* name;
    Vector3 wallSize;  // none: no wall
    Vector3 wallAt;    // its centre, from the bot's feet; the enemy stands 15 m ahead
    bool seen;
  };
  const Case cases[] = {
      {"in the open", Vector3{0.0f}, Vector3{0.0f}, true},
      {"behind a wall", {6.0f, 3.0f, 0.4f}, {0.0f, 1.5f, 7.0f}, false},
      {"behind a crate that hides all but the head", {6.0f, 1.4f, 0.4f}, {0.0f, 0.7f, 14.0f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    agent->m_GameMode = GameMode::FFA;
    agent->Target = nullptr;
    PlaceAt(live, 15.0f);
    agent->PlayersInRoom = {live};
    Ref<GameObject> wall;
    if (c.wallSize != Vector3{0.0f}) {
      wall = world.createObject("Wall");
      wall->transform().setPosition(ground + c.wallAt);
      wall->addComponent<physics::BoxCollider>()->size = c.wallSize;
      // The search runs before the next frame, so the new collider is brought into the physics
      // world by hand.
      physics::PhysicsSystem::of(world).flush();
    }
    agent->SearchPlayers();
    EXPECT_EQ(agent->Target.get(), c.seen ? live.get() : nullptr);
    if (wall) world.destroyImmediate(wall);
    step(1);
  }
}

// A human's actor sits in the middle of his 2 m capsule: aimed 1.2 m above
// that, every shot went over his head.
TEST_F(AgentTargets, AHumanIsAimedAtHisChestAndABotAtItsAimPoint) {
  Ref<physics::CharacterController> capsule = human->addComponent<physics::CharacterController>();
  capsule->height = 2.0f;
  struct Case {
    const char* name;
    float capsuleHeight;  // 0: the bot
    float chestAboveGround;
  };
  // For a human the chest is at 0.65 of the capsule height: 2.0 m gives 1.3 m, 1.2 m gives 0.78 m.
  const Case cases[] = {
      {"a standing human", 2.0f, 1.3f},
      {"a crouching human", 1.2f, 0.78f},
      {"a bot", 0.0f, 1.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.capsuleHeight > 0.0f) {
      capsule->height = c.capsuleHeight;
      // The actor is the capsule's centre, so half the height puts his feet on the ground in both
      // poses.
      human->transform().setPosition(ground + Vector3{0.0f, c.capsuleHeight * 0.5f, 10.0f});
      agent->Target = human;
    } else {
      Ref<GameObject> aim = world.createObject("AimTarget", live);
      aim->transform().setLocalPosition(Vector3{0.0f, 1.2f, 0.0f});
      live->transform().setPosition(ground + Vector3{0.0f, 0.0f, 10.0f});
      live->addComponent<ks_AIShooterAgent>();
      // The target is the child, not the bot's root: its own 1.2 m is the expected height, with no
      // chest offset added.
      agent->Target = aim;
    }
    EXPECT_NEAR(agent->AimPoint().y - ground.y, c.chestAboveGround, 1e-3f);
  }
}

TEST_F(AgentTargets, NoSwitchToACloserEnemyBehindAWall) {
  agent->m_GameMode = GameMode::FFA;
  PlaceAt(live, 30.0f);
  PlaceAt(human, 8.0f, 10.0f);
  agent->Target = live;
  agent->PlayersInRoom = {live, human};
  // The wall spans 4 m to each side at 4 m ahead, and the line to the human crosses it about 0.7 m
  // off centre. It also stands before the current target, which must be kept all the same.
  Ref<GameObject> wall = world.createObject("Wall");
  wall->transform().setPosition(ground + Vector3{0.0f, 1.5f, 4.0f});
  wall->addComponent<physics::BoxCollider>()->size = Vector3{8.0f, 3.0f, 0.4f};
  physics::PhysicsSystem::of(world).flush();
  agent->CheckEnemysDistances();
  EXPECT_EQ(agent->Target.get(), live.get());

  world.destroyImmediate(wall);
  step(1);
  // Clears the wait set between checks, so the second call looks again at once. Only the wall has
  // gone, so the switch shows that it alone held the bot back.
  agent->nextEnemysCheck = 0.0f;
  agent->CheckEnemysDistances();
  EXPECT_EQ(agent->Target.get(), human.get());
}

}  // namespace
}  // namespace zorn::game::testing
