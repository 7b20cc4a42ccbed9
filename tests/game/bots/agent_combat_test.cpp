// A whole bot (the shipped template) in a team match over the relay: it picks
// a human enemy out of the registry, never a team mate, and its shots are
// resolved on the master and replayed on the other copy.

#include "game/bots/ks_AICoverPoint.h"
#include "game/bots/ks_AIMananger.h"
#include "game/match/ks_SpawnPoint.h"
#include "tests/game/bots/bot_fixture.h"

namespace zorn::game::testing {
namespace {

// Caps the room's bots: the manager takes the room's player limit when it wakes.
struct FourBots : engine::Component {
  void awake() override {
    if (Ref<ks_AIMananger> bots = getComponent<ks_AIMananger>()) bots->NumberOfBots = 4;
  }
};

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

TEST_F(BotFixture, ASearchingBotTakesAHumanEnemyInRangeAsItWouldABot) {
  BotPeer& host = join("Host");
  BotPeer& guest = join("Guest");
  Ref<GameObject> enemy = spawnPlayer(guest, Team::Recon, {7.0f, 0.0f, 5.0f});
  Ref<GameObject> bot = spawnBot(kBotDeltaTemplate, {7.0f, 0.0f, -7.0f}, "BOT Tess");
  World::Scope scope(*host.world);
  Ref<ks_AIShooterAgent> agent = bot->getComponent<ks_AIShooterAgent>();
  agent->setEnabled(false);
  agent->GetRandomTargetOnStart = false;
  agent->UpdateList();
  ASSERT_EQ(agent->PlayersInRoom.size(), 1u);
  agent->SearchPlayers();
  EXPECT_EQ(agent->Target.get(), copyOf(host, enemy).get());
}

TEST_F(BotFixture, BotsOfTheTwoTeamsFindAndFightEachOther) {
  sceneExtras = [](World& w, BotPeer&) {
    const struct {
      const char* name;
      Team team;
      Vector3 at;
    } points[] = {{"Delta", Team::Delta, {8, 0, 8}}, {"Recon", Team::Recon, {-8, 0, 8}}};
    for (const auto& p : points) {
      Ref<GameObject> object = w.createObject(p.name);
      object->transform().setPosition(p.at);
      Ref<ks_SpawnPoint> point = object->addComponent<ks_SpawnPoint>();
      point->m_Team = p.team;
      point->SpawnSpace = 1.0f;
    }
    Ref<GameObject> ai = w.createObject("AIManager");
    ai->addComponent<NetworkViewComponent>()->sceneViewId = ks_AIMananger::kSceneViewId;
    ai->addComponent<ks_AICovertPointManager>();
    ai->addComponent<ks_AIMananger>();
    ai->addComponent<FourBots>();
  };
  BotPeer& host = join("Host", {{"GameMode", "TDM"}, {"withbots", true}});
  join("Guest");
  run(1.0);
  Ref<ks_AIMananger> bots = host.world->findObjectOfType<ks_AIMananger>();
  ASSERT_TRUE(bots);
  // Spawned facing each other 16 m apart, one may already be down.
  ASSERT_EQ(bots->AllBots.size() + bots->SpawningBots.size(), 4u);

  run(20.0);
  int hurt = 0, deaths = 0;
  for (const BotsStats& record : bots->BotsStatistics()) deaths += record.Deaths;
  for (const Ref<ks_AIShooterAgent>& agent : host.world->findObjectsOfType<ks_AIShooterAgent>()) {
    if (agent->AIHealth && agent->AIHealth->Health < 100) ++hurt;
    // A target is always an enemy bot, never a team mate.
    if (!agent->Target) continue;
    if (Ref<ks_AIShooterAgent> other =
            agent->Target->transform().root().gameObject().getComponent<ks_AIShooterAgent>()) {
      EXPECT_NE(other->AITeam, agent->AITeam);
    }
  }
  EXPECT_GT(hurt + deaths, 0);
}

}  // namespace
}  // namespace zorn::game::testing
