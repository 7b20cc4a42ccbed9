// A bot with no one in sight goes after what it hears within its hearing
// range, or to where it last saw its target; it does not know where enemies
// stand beyond that.

#include <algorithm>
#include <cctype>
#include <string>

#include "game/core/Noises.h"
#include "tests/game/bots/agent_fixture.h"

namespace zorn::game::testing {
namespace {

struct HearingCase {
  const char* name;
  float distance;  // [m] from the bot, out of its sight
  Noises::Kind kind;
  bool drawn;
};

class AgentHearing : public AgentFixture, public ::testing::WithParamInterface<HearingCase> {};

TEST_P(AgentHearing, ANoiseWithinRangeDrawsTheBotAndOneBeyondItDoesNot) {
  const HearingCase& c = GetParam();
  // Short sight, so that every noise comes from out of it.
  agent->LookRange = 5.0f;
  agent->Target = {};
  agent->PlayersInRoom = {target};
  PlaceAt(target, c.distance, 90.0f);
  Noises::Report(world, *target, c.kind);
  run(1.0);
  const float toNoise = glm::distance(agent->finalPosition, target->transform().position());
  if (c.drawn) {
    EXPECT_LT(toNoise, 1.0f) << c.name;
    EXPECT_EQ(agent->AgentState, State::Searching) << c.name;
    // It walks there, unless it sees the maker on the way and fights him.
    float closest = c.distance;
    for (int second = 0; second < 12; ++second) {
      run(1.0);
      closest = std::min(
          closest, glm::distance(agent->transform().position(), target->transform().position()));
    }
    EXPECT_TRUE(closest < 2.0f || agent->Target.get() == target.get())
        << c.name << ": came within " << closest << " m";
  } else {
    EXPECT_GT(toNoise, 1.0f) << c.name;
    EXPECT_EQ(agent->AgentState, State::Patroling) << c.name;
    EXPECT_FALSE(agent->Target) << c.name;
  }
}

// The game data's hearing range, 22 m; footsteps carry 40 % of it (8.8 m).
INSTANTIATE_TEST_SUITE_P(
    Cases, AgentHearing,
    ::testing::Values(HearingCase{"shot at 20 m", 20.0f, Noises::Kind::Shot, true},
                      HearingCase{"shot at 24 m", 24.0f, Noises::Kind::Shot, false},
                      HearingCase{"footstep at 8 m", 8.0f, Noises::Kind::Footstep, true},
                      HearingCase{"footstep at 10 m", 10.0f, Noises::Kind::Footstep, false}),
    [](const auto& param) {
      std::string name = param.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST_F(AgentFixture, ANoiseOfATeamMateOrOfItselfDrawsNoOne) {
  agent->Target = {};
  agent->PlayersInRoom = {};  // the shooter is no enemy
  PlaceAt(target, 30.0f, 90.0f);
  run(1.0);
  Noises::Report(world, *target);
  Noises::Report(world, agent->gameObject());
  run(1.0);
  EXPECT_GT(glm::distance(agent->finalPosition, target->transform().position()), 1.0f);
  EXPECT_EQ(agent->AgentState, State::Patroling);
}

TEST_F(AgentFixture, ALostTargetIsSearchedForWhereItWasLastSeen) {
  agent->PlayersInRoom = {target};
  PlaceTarget(30.0f);
  run(1.0);
  const Vector3 seen = target->transform().position();
  // It slips away out of range; the bot drops it and goes to where it saw it.
  target->transform().setPosition(ground + Vector3{0.0f, 0.0f, -60.0f});
  run(1.0);
  EXPECT_FALSE(agent->Target);
  EXPECT_LT(glm::distance(agent->finalPosition, seen), 1.0f);
  EXPECT_EQ(agent->AgentState, State::Searching);
}

}  // namespace
}  // namespace zorn::game::testing
