// Bullets on players: a shot into a third-person body's hit boxes and a bot's
// shot into the local player's capsule, through the real damage manager.

#include <filesystem>
#include <memory>
#include <string>

#include "game/player/ks_BodyPart.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "platform/engine/resources.h"
#include "platform/net/network_view_component.h"
#include "platform/physics/collider.h"
#include "tests/game/weapons/bullet_fixture.h"

namespace zorn::game::testing {
namespace {

struct BotShotCase {
  const char* name;
  const char* bot;  // none: a player's shot
  Team botTeam;
  bool replica;
  bool hurts;
};

// The shooter is "Shooter" of team Delta in a room each test opens.
class BulletOnPlayers : public BulletRange {
 protected:
  // A remote player's body standing 10 m ahead, its capsule centre 1 m up.
  ks_PlayerDamageManager& Body() {
    Ref<GameObject> root = world.createObject("Remote");
    root->transform().setPositionAndRotation({0.0f, 1.0f, 10.0f},
                                             engine::quat::euler(0.0f, 180.0f, 0.0f));
    AddPlayerBody(*root);
    SetBodyRole(*root, false);
    return Ready(*root);
  }
  // A player's capsule, tagged "Player", 10 m ahead.
  ks_PlayerDamageManager& Capsule() {
    Ref<GameObject> root = world.createObject("Local");
    root->setTag("Player");
    root->transform().setPosition({0.0f, 1.0f, 10.0f});
    auto capsule = root->addComponent<physics::CapsuleCollider>();
    capsule->radius = 0.4f;
    capsule->height = 2.0f;
    root->addComponent<ks_PlayerDamageManager>();
    return Ready(*root);
  }
  ks_PlayerDamageManager& Ready(GameObject& root) {
    Ref<ks_PlayerDamageManager> manager = root.getComponent<ks_PlayerDamageManager>();
    manager->protecTime = 0;  // spawn protection over
    manager->health = manager->maxHealth;
    target = root.ref();
    Run(kBulletFrame);
    return *manager;
  }

  // A level shot at the height of the target's pelvis, or of its head.
  Ref<ks_Bullet> FireAt(float height, const ks_BulletSettings& shot = Shot()) {
    Ref<GameObject> object =
        pool->Instantiate("bullet", {0.0f, height, 0.0f}, engine::quat::identity);
    Ref<ks_Bullet> bullet = object->getComponent<ks_Bullet>();
    bullet->SetUp(shot);
    return bullet;
  }

  // A shot at a player's capsule, by a bot or not; nothing is ever shown on it.
  void ShotAtCapsule(const BotShotCase& c) {
    SCOPED_TRACE(c.name);
    ks_PlayerDamageManager& player = Capsule();
    ks_BulletSettings shot = Shot(200.0f, 25.0f);
    shot.isNetwork = c.replica;
    Ref<ks_Bullet> bullet = FireAt(kMuzzle.y, shot);
    if (c.bot != nullptr) bullet->AISetUp(c.bot, 0, c.botTeam);
    Run(0.1);
    EXPECT_TRUE(bullet->hasHit);
    EXPECT_FALSE(bullet->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(player.health, c.hurts ? 75.0f : 100.0f);
    if (c.hurts) {
      EXPECT_EQ(player.m_LastShot, "Bot3");
    }
    EXPECT_EQ(ShowingEffects(), 0u);
    world.destroy(target);
    Run(kBulletFrame);
  }

  Ref<GameObject> target;
};

constexpr float kPelvisHeight = 0.98f;  // its part adds 2
constexpr float kHeadHeight = 1.72f;    // adds 30

TEST_F(BulletOnPlayers, AHitBoxTakesTheShotWithItsAddedValueCreditedToWhoeverFired) {
  Online(GameMode::TDM, Team::Delta);
  struct Case {
    const char* name;
    float height;
    bool replica;
    bool showBlood;
    const char* bot;  // none: the local player's shot
    Team botTeam;
    float healthAfter;
    bool bleeds;
  };
  const Case cases[] = {
      {"pelvis", kPelvisHeight, false, true, nullptr, Team::All, 100.0f - 32.0f, true},
      {"head", kHeadHeight, false, true, nullptr, Team::All, 100.0f - 60.0f, true},
      {"blood off", kPelvisHeight, false, false, nullptr, Team::All, 100.0f - 32.0f, false},
      {"replica", kPelvisHeight, true, true, nullptr, Team::All, 100.0f, true},
      {"replica, blood off", kPelvisHeight, true, false, nullptr, Team::All, 100.0f, false},
      // A bot run here deals its own hits: they are not the local player's.
      {"enemy bot", kPelvisHeight, false, true, "Bot3", Team::Recon, 100.0f - 32.0f, true},
      {"team-mate bot", kPelvisHeight, false, true, "Bot3", Team::Delta, 100.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Data().ShowBlood = c.showBlood;
    ks_PlayerDamageManager& victim = Body();
    ks_BulletSettings shot = Shot();
    shot.isNetwork = c.replica;
    Ref<ks_Bullet> bullet = FireAt(c.height, shot);
    if (c.bot != nullptr) bullet->AISetUp(c.bot, 0, c.botTeam);
    Run(0.1);
    EXPECT_TRUE(bullet->hasHit);
    EXPECT_FLOAT_EQ(victim.health, c.healthAfter);
    if (victim.health < 100.0f) {
      EXPECT_EQ(victim.m_LastShot, c.bot != nullptr ? c.bot : "Shooter");
    }
    std::vector<Ref<GameObject>> blood = Showing("blood");
    ASSERT_EQ(blood.size(), c.bleeds ? 1u : 0u);
    EXPECT_EQ(ShowingEffects(), blood.size());  // never a surface decal on a body
    if (c.bleeds) {
      const std::string part = c.height == kHeadHeight ? "Head" : "Pelvis";
      EXPECT_EQ(blood[0]->transform().parent()->gameObject().name(), part);
      blood[0]->setActive(false);
    }
    world.destroy(target);
    Run(kBulletFrame);
  }
}

TEST_F(BulletOnPlayers, ABotsShotHurtsAPlayerOfTheOtherTeamOnly) {
  Online(GameMode::TDM, Team::Delta);
  const BotShotCase cases[] = {
      {"enemy bot", "Bot3", Team::Recon, false, true},
      {"team-mate bot", "Bot3", Team::Delta, false, false},
      {"a player's shot", nullptr, Team::All, false, false},
      {"a replica of a bot's shot", "Bot3", Team::Recon, true, false},
  };
  for (const BotShotCase& c : cases) ShotAtCapsule(c);
}

TEST_F(BulletOnPlayers, InFreeForAllEveryBotsShotHurts) {
  Online(GameMode::FFA, Team::Delta);
  ShotAtCapsule({"same team text", "Bot3", Team::Delta, false, true});
  ShotAtCapsule({"other team text", "Bot3", Team::Recon, false, true});
}

// The shooter's client runs a bot; another player's copy stands in front of it.
// The bot's team rule reads that player's own team, not the shooter's.
TEST_F(BulletOnPlayers, ABotsShotReadsTheTeamOfThePlayerItHits) {
  Online(GameMode::TDM, Team::Delta);
  const auto playerTemplate = [](GameObject& root) {
    root.addComponent<net::NetworkViewComponent>();
    AddPlayerBody(root);
  };
  world.registerTemplate("TestPlayer", playerTemplate);
  net::NetworkClient& otherClient = *h.inRoom("Other", "range").client;
  otherClient.setLocalPlayerProperties({{"Team", std::string("Recon")}});
  engine::World other(engine::WorldOptions{"other", &h.clock});
  other.setLocal(std::make_unique<engine::Resources>(zorn::engine::Resources::defaultRoot()));
  other.registerTemplate("TestPlayer", playerTemplate);
  other.createObject("UpdateManager")->addComponent<ks_UpdateManager>();
  net::NetworkSystem::install(other, otherClient);
  const auto runBoth = [&](double seconds) {
    for (double t = 0.0; t < seconds - 1e-9; t += kBulletFrame) {
      h.clock.advance(kBulletFrame);
      h.server.service();
      world.step(kBulletFrame);
      engine::World::Scope otherScope(other);
      other.step(kBulletFrame);
    }
  };
  Ref<GameObject> owned;
  {
    engine::World::Scope otherScope(other);
    owned = net::NetworkSystem::of(other)->instantiate("TestPlayer", {0.0f, 1.0f, 10.0f},
                                                       engine::quat::euler(0.0f, 180.0f, 0.0f));
  }
  ASSERT_TRUE(owned);
  runBoth(0.3);
  Ref<GameObject> copy = net::NetworkSystem::of(world)->objectOf(
      owned->getComponent<net::NetworkViewComponent>()->viewId());
  ASSERT_TRUE(copy);
  SetBodyRole(*copy, false);  // as the player set-up does for a remote copy
  auto& mine = *owned->getComponent<ks_PlayerDamageManager>();
  auto& seen = *copy->getComponent<ks_PlayerDamageManager>();
  mine.protecTime = seen.protecTime = 0;

  // A Recon bot spares the Recon player, whatever the shooter's own team.
  Ref<ks_Bullet> spared = FireAt(kPelvisHeight);
  spared->AISetUp("Bot3", 0, Team::Recon);
  runBoth(0.3);
  ASSERT_TRUE(spared->hasHit);
  EXPECT_FLOAT_EQ(mine.health, 100.0f);
  EXPECT_FLOAT_EQ(seen.health, 100.0f);

  // A Delta bot hurts it, on the player's own client too.
  Ref<ks_Bullet> hurt = FireAt(kPelvisHeight);
  hurt->AISetUp("Bot3", 0, Team::Delta);
  runBoth(0.3);
  ASSERT_TRUE(hurt->hasHit);
  EXPECT_FLOAT_EQ(seen.health, 100.0f - 32.0f);
  EXPECT_FLOAT_EQ(mine.health, 100.0f - 32.0f);
  EXPECT_EQ(mine.m_LastShot, "Bot3");
}

}  // namespace
}  // namespace zorn::game::testing
