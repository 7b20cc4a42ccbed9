// The room's bot skill: the manager reads it from the room, a level sets how
// long a bot waits before its first shot at a new target, how far its aim
// strays, and a bot never fires at what it does not face but turns first.

#include <gtest/gtest.h>

#include <cmath>

#include "game/bots/BotSkill.h"
#include "game/bots/ks_AIMananger.h"
#include "tests/game/bots/agent_fixture.h"
#include "tests/game/bots/manager_fixture.h"

namespace zorn::game::testing {
namespace {

TEST(BotSkillRoom, TheManagerTakesTheRoomsLevelAndNormalWhenAbsentOrUnknown) {
  struct Case {
    const char* written;
    BotSkill expected;
    bool warned;
  };
  const Case cases[] = {{"", BotSkill::Normal, false},
                        {"easy", BotSkill::Easy, false},
                        {"hard", BotSkill::Hard, false},
                        {"legendary", BotSkill::Normal, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    BotRoomOptions options;
    options.skill = c.written;
    BotRoom room(options);
    BotRoomPeer& master = room.join("A");
    BotRoomPeer& other = room.join("B");
    EXPECT_EQ(master.manager().Skill, c.expected);
    EXPECT_EQ(other.manager().Skill, c.expected);
    EXPECT_EQ(room.harness().log.contains("Room property BotSkill: unknown level \"legendary\""),
              c.warned);
  }
}

TEST(BotSkillLevels, EasierLevelsReactSlowerAimWorseAndMoveSlower) {
  const BotSkillLevel& easy = SkillLevel(BotSkill::Easy);
  const BotSkillLevel& normal = SkillLevel(BotSkill::Normal);
  const BotSkillLevel& hard = SkillLevel(BotSkill::Hard);
  EXPECT_GT(easy.ReactionTime, normal.ReactionTime);
  EXPECT_GT(normal.ReactionTime, hard.ReactionTime);
  EXPECT_GT(easy.AimError, normal.AimError);
  EXPECT_GT(normal.AimError, hard.AimError);
  EXPECT_LT(easy.SpeedFactor, normal.SpeedFactor);
  EXPECT_LT(normal.SpeedFactor, hard.SpeedFactor);
  for (BotSkill level : {BotSkill::Easy, BotSkill::Normal, BotSkill::Hard}) {
    EXPECT_EQ(ParseBotSkill(BotSkillName(level)), level);
    EXPECT_GT(SkillLevel(level).MovingAimFactor, 1.0f) << "a moving bot aims worse";
  }
}

// Target 60 degrees off: the body turns to it in well under a second even
// while its path leads elsewhere.
TEST_F(AgentFixture, ABotWithATargetTurnsToFaceIt) {
  PlaceTarget(15.0f, 60.0f);
  run(1.0);
  const Vector3 to = target->transform().position() - agent->transform().position();
  Vector3 facing = agent->transform().forward();
  facing.y = 0.0f;
  EXPECT_LT(engine::angleBetween(facing, Vector3{to.x, 0.0f, to.z}), 10.0f);
}

}  // namespace
}  // namespace zorn::game::testing
