// A whole bot (the shipped template) in a team match over the relay: it picks
// a human enemy out of the registry, never a team mate, and its shots are
// resolved on the master and replayed on the other copy.

#include "tests/game/bots/bot_fixture.h"

namespace zorn::game::testing {
namespace {

TEST_F(BotFixture, BotHuntsTheHumanEnemyAndLeavesTheTeamMate) {
  BotPeer& host = join("Host");
  BotPeer& guest = join("Guest");
  Ref<GameObject> mate = spawnPlayer(host, Team::Delta, {7.0f, 0.0f, -5.0f});
  Ref<GameObject> enemy = spawnPlayer(guest, Team::Recon, {-7.0f, 0.0f, -7.0f});
  Ref<GameObject> bot = spawnBot(kBotDeltaTemplate, {7.0f, 0.0f, -7.0f}, "BOT Tess");
  Ref<ks_AIShooterAgent> agent = bot->getComponent<ks_AIShooterAgent>();
  agent->Init();  // as the manager does right after creating it

  run(6.0);
  ASSERT_TRUE(agent->Target);
  EXPECT_EQ(agent->Target.get(), copyOf(host, enemy).get());
  for (const Ref<GameObject>& candidate : agent->PlayersInRoom)
    EXPECT_NE(candidate.get(), mate.get());
  Ref<ks_AIShooterWeapon> weapon = bot->getComponent<ks_AIShooterWeapon>();
  EXPECT_GT(weapon->ShotsFired(), 0);

  Ref<GameObject> copy = copyOf(guest, bot);
  ASSERT_TRUE(copy);
  Ref<ks_AIShooterWeapon> replay = copy->getComponent<ks_AIShooterWeapon>();
  EXPECT_EQ(replay->ShotsFired(), 0);  // the copy's decisions never shoot for real
  EXPECT_GT(replay->ReplayedShots(), 0);
  EXPECT_LT(glm::distance(copy->transform().position(), bot->transform().position()), 1.0f);
}

}  // namespace
}  // namespace zorn::game::testing
