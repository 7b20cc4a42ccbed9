// The agent's decisions on a flat floor: distance bands, low health, cover
// use and switching, target switching, crouching speed and the death routine.

#include "game/match/ks_RoundTime.h"
#include "platform/engine/log.h"
#include "tests/game/bots/agent_fixture.h"

namespace zorn::game::testing {
namespace {

struct BandCase {
  float distance;
  State before;
  bool keepsTarget;
  State after;
};

class AgentBands : public AgentFixture, public ::testing::WithParamInterface<BandCase> {};

TEST_P(AgentBands, DistanceDecidesTheBehaviour) {
  const BandCase& c = GetParam();
  agent->AgentState = c.before;
  PlaceTarget(c.distance);
  ASSERT_FLOAT_EQ(glm::distance(agent->transform().position(), target->transform().position()),
                  c.distance);
  agent->TargetControll();
  EXPECT_EQ(static_cast<bool>(agent->Target), c.keepsTarget);
  EXPECT_EQ(agent->AgentState, c.after);
}

// Exactly LosseRange is lost (a bot that was not chasing drops it and patrols;
// a chasing one searches near it); exactly FollowRange follows; exactly
// LookRange looks (full health, no cover needed).
INSTANTIATE_TEST_SUITE_P(Edges, AgentBands,
                         ::testing::Values(BandCase{50.0f, State::Idle, false, State::Patroling},
                                           BandCase{50.0f, State::Following, true,
                                                    State::Searching},
                                           BandCase{49.9f, State::Idle, true, State::Looking},
                                           BandCase{10.0f, State::Idle, true, State::Following},
                                           BandCase{10.1f, State::Idle, true, State::Looking},
                                           BandCase{25.0f, State::Idle, true, State::Looking}));

TEST_F(AgentFixture, ExactlyLookRangeOverridesTheCoverItHasNotReachedYet) {
  // Low health takes cover; at LookRange the bot asks for a different point,
  // which it keeps only once a path is complete: none yet, so it follows.
  AddCover(ground + Vector3{6.0f, 0.0f, 0.0f});
  health->Health = 30;
  PlaceTarget(24.9f);
  agent->TargetControll();
  EXPECT_EQ(agent->AgentState, State::Covering);

  agent->AgentState = State::Idle;
  agent->CoverPoint = nullptr;
  PlaceTarget(25.0f);
  agent->TargetControll();
  EXPECT_EQ(agent->AgentState, State::Following);
}

struct HealthCase {
  int health;
  State after;
};
class AgentLowHealth : public AgentFixture, public ::testing::WithParamInterface<HealthCase> {};

TEST_P(AgentLowHealth, FiftyCountsAsLow) {
  AddCover(ground + Vector3{5.0f, 0.0f, 0.0f});
  health->Health = GetParam().health;
  PlaceTarget(15.0f);
  agent->OnTargetInSight(false);
  EXPECT_EQ(agent->AgentState, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Edges, AgentLowHealth,
                         ::testing::Values(HealthCase{51, State::Looking},
                                           HealthCase{50, State::Covering},
                                           HealthCase{10, State::Covering}));

TEST_F(AgentFixture, HitWithNoCoverInRangeRunsAtTheTargetAndRemembersIt) {
  AddCover(ground + Vector3{0.0f, 0.0f, -60.0f});  // beyond the 50 m of the queries
  PlaceTarget(20.0f);
  agent->OnGetHit(target->transform().position());
  EXPECT_EQ(agent->AgentState, State::Searching);
  EXPECT_TRUE(agent->personal);
  EXPECT_FLOAT_EQ(navAgent->speed, 7.0f);
  EXPECT_FALSE(agent->CoverPoint);
  EXPECT_NEAR(glm::distance(navAgent->destination(), target->transform().position()), 0.0f, 0.2f);

  // Lost later, it searches near the target instead of patrolling.
  PlaceTarget(60.0f);
  agent->TargetControll();
  EXPECT_TRUE(agent->Target);
  EXPECT_EQ(agent->AgentState, State::Searching);
}

struct SwitchCase {
  float degrees;
  bool switches;
};
class AgentCloserEnemy : public AgentFixture, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(AgentCloserEnemy, SwitchesOnlyToEnemiesAhead) {
  Ref<GameObject> closer = world.createObject("Closer");
  PlaceTarget(30.0f);
  PlaceAt(closer, 24.0f, GetParam().degrees);
  agent->PlayersInRoom = {target, closer};
  agent->time = 10.0f;
  agent->CheckEnemysDistances();
  EXPECT_EQ(agent->Target == closer, GetParam().switches);
}

INSTANTIATE_TEST_SUITE_P(Angles, AgentCloserEnemy,
                         ::testing::Values(SwitchCase{50.0f, true}, SwitchCase{-50.0f, true},
                                           SwitchCase{60.0f, false}));

TEST_F(AgentFixture, NoSecondSwitchWithinThreeSeconds) {
  Ref<GameObject> closer = world.createObject("Closer");
  Ref<GameObject> closest = world.createObject("Closest");
  PlaceTarget(30.0f);
  PlaceAt(closer, 24.0f, 50.0f);
  agent->PlayersInRoom = {target, closer};
  agent->time = 10.0f;
  agent->CheckEnemysDistances();
  ASSERT_EQ(agent->Target, closer);

  PlaceAt(closest, 12.0f);
  agent->PlayersInRoom.push_back(closest);
  agent->time = 12.9f;
  agent->CheckEnemysDistances();
  EXPECT_EQ(agent->Target, closer);
  agent->time = 13.0f;
  agent->CheckEnemysDistances();
  EXPECT_EQ(agent->Target, closest);
}

TEST_F(AgentFixture, FourCoverSwitchesThenFollowsForGood) {
  for (float x : {-12.0f, -6.0f, 6.0f, 12.0f}) AddCover(ground + Vector3{x, 0.0f, 20.0f});
  health->Health = 30;
  PlaceTarget(20.0f);
  agent->setEnabled(false);  // only the navigation moves between the calls
  ASSERT_TRUE(agent->Cover(false, true));
  std::vector<const ks_AICoverPoint*> visited{agent->CoverPoint.get()};
  for (int i = 0; i < 4; ++i) {
    step(3);  // the path to the current point is planned
    agent->SwichCover();
    EXPECT_EQ(agent->AgentState, State::Covering) << "switch " << i + 1;
    EXPECT_EQ(agent->SwitchCoverTimes, i + 1);
    EXPECT_NE(agent->CoverPoint.get(), visited.back()) << "switch " << i + 1;
    visited.push_back(agent->CoverPoint.get());
  }
  step(3);
  agent->SwichCover();
  EXPECT_EQ(agent->AgentState, State::Following);
  EXPECT_TRUE(agent->AllOrNothing);
  EXPECT_EQ(agent->SwitchCoverTimes, 0);

  // From then on a cover found in sight no longer holds the bot.
  agent->OnTargetInSight(false);
  EXPECT_EQ(agent->AgentState, State::Following);
}

struct SpeedCase {
  float asked;
};
class AgentCrouch : public AgentFixture, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(AgentCrouch, CrouchingBotsWalkAtTwo) {
  agent->SetCrouch(true);
  EXPECT_TRUE(animator->getBool("Crouch"));
  agent->Speed(GetParam().asked);
  EXPECT_FLOAT_EQ(agent->Speed(), 2.0f);
  agent->setEnabled(false);  // nothing else steers while we watch it walk
  navAgent->setDestination(ground + Vector3{0.0f, 0.0f, 30.0f});
  run(3.0);
  EXPECT_NEAR(glm::length(navAgent->velocity()), 2.0f, 0.05f);

  agent->setEnabled(true);
  agent->SetCrouch(false);
  agent->Speed(GetParam().asked);
  EXPECT_FLOAT_EQ(agent->Speed(), GetParam().asked);
}

INSTANTIATE_TEST_SUITE_P(Speeds, AgentCrouch,
                         ::testing::Values(SpeedCase{3.5f}, SpeedCase{6.0f}, SpeedCase{7.0f}));

TEST_F(AgentFixture, LateDeathDestroysWithoutRagdollAndARecentOneFalls) {
  Ref<GameObject> bot(&agent->gameObject());
  agent->DestroyNetwork(Vector3{1.0f, 0.0f, 0.0f}, 1.0);
  step(1);
  EXPECT_TRUE(agent->ragdolled);
  EXPECT_TRUE(agent->death);
  EXPECT_TRUE(bot);  // the driving copy is left to the manager

  Ref<GameObject> other = world.createObject("BOT Late");
  Ref<ks_AIShooterAgent> late = other->addComponent<ks_AIShooterAgent>();
  late->DestroyNetwork(Vector3{0.0f}, 3.0);
  EXPECT_FALSE(late->ragdolled);
  step(1);
  EXPECT_FALSE(other);
}

TEST_F(AgentFixture, StandsStillOnceTheRoundIsOver) {
  Ref<ks_RoundTime> round = world.createObject("Round")->addComponent<ks_RoundTime>();
  run(1.0);  // the timer is found on a slow tick
  // On a long patrol walk, whatever point the patrol drew before.
  agent->finalPosition = agent->transform().position() + Vector3{30.0f, 0.0f, 0.0f};
  agent->lastPathTime = static_cast<float>(world.time().time());
  navAgent->setDestination(agent->finalPosition);
  run(1.0);
  ASSERT_GT(glm::length(navAgent->velocity()), 1.0f);
  round->isFinish = true;
  run(1.0);
  const Vector3 stopped = agent->transform().position();
  run(2.0);
  EXPECT_LT(glm::distance(agent->transform().position(), stopped), 0.01f);
  EXPECT_TRUE(navAgent->isStopped());
}

// A bot alone in a world patrols for a while; returns where it was headed.
Vector3 PatrolFor(double seconds) {
  engine::World world;
  world.createObject("UpdateManager")->addComponent<ks_UpdateManager>();
  nav::NavMeshSystem::of(world).setMesh(FlatFloorMesh());
  Ref<GameObject> bot = world.createObject("BOT Test");
  bot->addComponent<nav::NavMeshAgent>();
  Ref<ks_AIShooterAgent> agent = bot->addComponent<ks_AIShooterAgent>();
  for (double t = 0.0; t < seconds; t += 1.0 / 30.0) world.step(1.0 / 30.0);
  EXPECT_EQ(agent->AgentState, State::Patroling);
  EXPECT_TRUE(nav::NavMeshSystem::of(world).samplePosition(agent->finalPosition, 0.2f));
  return agent->finalPosition;
}

TEST(AgentPatrol, PicksPointsOnTheMeshAndReplaysWithTheSameSeed) {
  const Vector3 first = PatrolFor(20.0);
  EXPECT_EQ(first, PatrolFor(20.0));
  EXPECT_NE(first, Vector3{0.0f});
}

}  // namespace
}  // namespace zorn::game::testing
