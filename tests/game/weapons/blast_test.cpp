// Explosions and throws on an offline range: fall-off, bots, replicas,
// the fuse, impacts and the effect fader.

#include <cmath>

#include "game/weapons/ks_DamageArea.h"
#include "game/weapons/ks_ParticleFader.h"
#include "tests/game/weapons/blast_fixture.h"

namespace zorn::game::testing {
namespace {

using BlastTest = BlastRange;

struct FallOffCase {
  float distance;
  int damage;
};

// Damage is 100 * (1 - distance / 10) cut down to whole points: 2.5 m gives 75, and 9.99 m gives
// 0.1, which becomes 0. At 30 m the same line would reach -200, so the result has to stop at zero.
TEST_F(BlastTest, DamageFallsOffLinearlyToZeroAtTheRadius) {
  Ref<ks_Blast> blast = Blast({0.0f, 0.0f, 0.0f}, 100.0f, 10.0f);
  Ref<GameObject> target = world.createObject("Target");
  for (const FallOffCase& c :
       {FallOffCase{0.0f, 100}, FallOffCase{2.5f, 75}, FallOffCase{5.0f, 50}, FallOffCase{9.99f, 0},
        FallOffCase{10.0f, 0}, FallOffCase{30.0f, 0}}) {
    target->transform().setPosition({0.0f, 0.0f, c.distance});
    EXPECT_EQ(blast->CalculatePlayerDamage(target->transform(), nullptr), c.damage)
        << "at " << c.distance << " m";
  }
}

TEST_F(BlastTest, EachBotInRangeIsHurtOnceByItsFirstAICollider) {
  Ref<GameObject> near = Bot("Bot 1", {2.0f, 0.0f, 0.0f}, 3);
  Ref<GameObject> far = Bot("Bot 2", {12.0f, 0.0f, 0.0f});
  // The near bot stands 2 m from the centre, so it loses 100 * (1 - 2 / 10) = 80; the far one, at
  // 12 m, is outside the 10 m radius and must not be hit at all.
  Blast({0.0f, 0.0f, 0.0f}, 100.0f, 10.0f);
  Run(0.1);
  const std::vector<BotHit> hits = HitsOf(*near);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].damage, 80);  // by the root's distance
  EXPECT_EQ(hits[0].weapon, "[Explode]");
  EXPECT_FALSE(hits[0].fromBot);
  EXPECT_TRUE(HitsOf(*far).empty());
}

// A head box that, like a bot's, turns any hit into a kill.
struct HeadBox : IAIHitBox {
  int hits = 0;
  void DoDamage(int, const std::string&, Vector3, int, bool, Team) override { ++hits; }
};

TEST_F(BlastTest, ABlastCatchingOnlyABotsHeadBoxHurtsTheBotByDistance) {
  Ref<GameObject> bot = world.createObject("Bot 1");
  bot->transform().setPosition({3.0f, 0.0f, 0.0f});
  Ref<RecordingBotHealth> health = bot->addComponent<RecordingBotHealth>();
  Ref<GameObject> head = world.createObject("Head", bot);
  head->setTag("AI");
  // The head's centre is about 3.45 m from the blast (3 across, 1.7 up), which would give 65. The
  // root's 3 m gives 70, so the amount shows which distance was used.
  head->transform().setLocalPosition({0.0f, 1.7f, 0.0f});
  head->addComponent<physics::BoxCollider>()->size = Vector3{0.3f};
  Ref<HeadBox> box = head->addComponent<HeadBox>();
  Blast({0.0f, 0.0f, 0.0f}, 100.0f, 10.0f);
  Run(0.1);
  ASSERT_EQ(health->hits.size(), 1u);
  EXPECT_EQ(health->hits[0].damage, 70);
  EXPECT_EQ(box->hits, 0);
}

TEST_F(BlastTest, ABotsBlastCarriesTheBotsViewAndTeam) {
  Ref<GameObject> bot = Bot("Bot 1", {3.0f, 0.0f, 0.0f});
  // The bot's details are added after the blast exists and before the first frame, so the hit
  // dealt in Run already carries them. At 3 m the damage is 50 * 0.7 = 35.
  Blast({0.0f, 0.0f, 0.0f}, 50.0f, 10.0f)->AISetUp(42, Team::Recon, "Bot 7");
  Run(0.1);
  const std::vector<BotHit> hits = HitsOf(*bot);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].damage, 35);
  EXPECT_TRUE(hits[0].fromBot);
  EXPECT_EQ(hits[0].viewID, 42);
  EXPECT_EQ(hits[0].team, Team::Recon);
}

TEST_F(BlastTest, NoBlastHurtsWhenArriveKitsCauseDamageIsOffOrItIsAShake) {
  Ref<GameObject> bot = Bot("Bot 1", {1.0f, 0.0f, 0.0f});
  Data().ArriveKitsCauseDamage = false;
  Blast({0.0f, 0.0f, 0.0f}, 100.0f, 10.0f);
  Run(0.1);
  EXPECT_TRUE(HitsOf(*bot).empty());
  // With the switch on again this bot would lose 90 at 1 m, so the second empty result rests on
  // the Shake type alone.
  Data().ArriveKitsCauseDamage = true;
  Blast({0.0f, 0.0f, 0.0f}, 100.0f, 10.0f)->m_Type = ks_Blast::ExplosionType::Shake;
  Run(0.1);
  EXPECT_TRUE(HitsOf(*bot).empty());
}

TEST_F(BlastTest, AReplicaOnlyShowsAndEveryBlastGoesAfterHalfItsTime) {
  Ref<GameObject> bot = Bot("Bot 1", {1.0f, 0.0f, 0.0f});
  Ref<ks_Blast> replica = Blast({0.0f, 0.0f, 0.0f}, 100.0f, 10.0f);
  replica->isNetwork = true;
  replica->DisappearIn = 3.0f;
  Run(1.4);
  EXPECT_TRUE(HitsOf(*bot).empty());
  EXPECT_TRUE(replica);
  Run(0.2);
  EXPECT_FALSE(replica);
}

// ---------------------------------------------------------------- throws

ks_BulletSettings Throw(float speed, float damage = 95.0f) {
  ks_BulletSettings s;
  s.WeaponName = "Frag Grenade";
  s.WeaponID = 2;
  s.Damage = damage;
  s.Speed = speed;
  return s;
}

std::vector<Ref<ks_Blast>> Blasts(engine::World& world) {
  return world.findObjectsOfType<ks_Blast>();
}

TEST_F(BlastTest, AGrenadeExplodesWhenItsFuseRunsOutEvenAtRest) {
  Ref<GameObject> grenade =
      world.instantiate(kGrenadeTemplate, {0.0f, 0.1f, 0.0f}, engine::quat::identity);
  Ref<ks_Projectile> projectile = grenade->getComponent<ks_Projectile>();
  ASSERT_TRUE(projectile);
  EXPECT_EQ(projectile->TimeToExploit, 3);
  Run(0.5);  // it lies still before it is set up
  // The fuse runs from SetUp, not from the grenade's creation: counted from creation, the 3 s
  // would end 2.5 s after this call, before the check that there is no blast yet at 2.95 s.
  projectile->SetUp(Throw(0.0f));
  Run(0.1);
  EXPECT_GT(grenade->getComponent<physics::Rigidbody>()->angularVelocity().y, 0.0f);  // spin
  Run(2.85);
  EXPECT_TRUE(Blasts(world).empty());
  Run(0.1);
  ASSERT_EQ(Blasts(world).size(), 1u);
  const Ref<ks_Blast> blast = Blasts(world).front();
  EXPECT_FALSE(grenade);
  EXPECT_FLOAT_EQ(blast->explosionDamage, 95.0f);
  EXPECT_EQ(blast->WeaponID, 2);
  EXPECT_FLOAT_EQ(blast->explosionRadius, 8.0f);
}

TEST_F(BlastTest, ABotsImpactGrenadeBlastsWithTheBotsTeam) {
  world.registerTemplate("rocket", [](GameObject& root) {
    // Without gravity the rocket keeps its 0.6 m height and covers the 6 m to the bot in about 0.2
    // s at 30 m/s, well inside the half second that is run.
    root.addComponent<physics::Rigidbody>()->useGravity = false;
    root.addComponent<physics::SphereCollider>()->radius = 0.1f;
    auto p = root.addComponent<ks_Projectile>();
    p->OnHit = true;
    p->explosion = kExplosionTemplate;
  });
  Ref<GameObject> bot = Bot("Target", {0.0f, 0.0f, 6.0f});
  Ref<GameObject> rocket = world.instantiate("rocket", {0.0f, 0.6f, 0.0f}, engine::quat::identity);
  Ref<ks_Projectile> projectile = rocket->getComponent<ks_Projectile>();
  projectile->SetUp(Throw(30.0f, 60.0f));
  projectile->AISetUp(9, Team::Delta, "Bot 9");
  Run(0.5);
  const std::vector<BotHit> hits = HitsOf(*bot);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_TRUE(hits[0].fromBot);
  EXPECT_EQ(hits[0].team, Team::Delta);
  EXPECT_EQ(hits[0].viewID, 9);
}

TEST_F(BlastTest, AnImpactExplodesAtTheContactFacingAwayFromTheWall) {
  Ref<GameObject> wall = world.createObject("Wall");
  // The wall is 1 m thick and centred at 5.5 m, so the face the bomb meets is at 5 m; at 25 m/s it
  // gets there in 0.2 s.
  wall->transform().setPosition({0.0f, 1.0f, 5.5f});
  wall->addComponent<physics::BoxCollider>()->size = Vector3{10.0f, 10.0f, 1.0f};
  Ref<GameObject> bomb =
      world.instantiate(kFireBombTemplate, {0.0f, 1.0f, 0.0f}, engine::quat::identity);
  bomb->getComponent<ks_Projectile>()->SetUp(Throw(25.0f, 40.0f));
  Run(0.5);
  EXPECT_FALSE(bomb);
  std::vector<Ref<ks_DamageArea>> areas = world.findObjectsOfType<ks_DamageArea>();
  ASSERT_EQ(areas.size(), 1u);
  const engine::Transform& fire = areas[0]->transform();
  EXPECT_NEAR(fire.position().z, 5.0f, 0.25f);  // within one step of penetration
  // The bomb flew along +Z, so a forward axis near -Z means the fire is turned along the wall's
  // normal, back the way the bomb came.
  EXPECT_LT(fire.forward().z, -0.95f);
  EXPECT_TRUE(areas[0]->isPlayerCaused);
  EXPECT_FALSE(areas[0]->isNetwork);
}

TEST_F(BlastTest, AnImpactProjectileFliesOnPastAnotherProjectile) {
  Ref<GameObject> other = world.createObject("OtherShot");
  other->setTag("Projectile");
  other->transform().setPosition({0.0f, 1.0f, 3.0f});
  other->addComponent<physics::SphereCollider>()->radius = 0.3f;
  Ref<GameObject> bomb =
      world.instantiate(kSmokeGrenadeTemplate, {0.0f, 1.0f, 0.0f}, engine::quat::identity);
  // Under normal gravity the shot would sink about 0.44 m in the 0.3 s it needs for 3 m, more than
  // the other sphere's 0.3 m radius; level flight keeps the two in line.
  bomb->getComponent<physics::Rigidbody>()->setUseGravity(false);
  bomb->getComponent<ks_Projectile>()->SetUp(Throw(10.0f, 0.0f));
  Run(1.0);
  ASSERT_TRUE(bomb);
  EXPECT_FALSE(bomb->getComponent<ks_Projectile>()->Exploded());
  EXPECT_TRUE(world.findObjectsOfType<ks_ParticleFader>().empty());
}

TEST_F(BlastTest, AnEffectFadesInThenOutAndGoesWhenItsLastParticlesDie) {
  Ref<GameObject> effect = world.createObject("Smoke");
  Ref<ks_ParticleFader> fader = effect->addComponent<ks_ParticleFader>();
  fader->StartFadeEmit = true;
  fader->DestroyAfterTime = true;
  fader->DestroyTime = 2.0f;
  Run(1.0);
  // The rate climbs by 7 per second from zero, so it would be 13.3 at 1.9 s; the exact 12 read
  // there shows the cap, reached after about 1.7 s.
  EXPECT_NEAR(fader->rateOverTime, 7.0f, 0.3f);
  Run(0.9);
  EXPECT_FLOAT_EQ(fader->rateOverTime, 12.0f);
  Run(1.0);  // fading out since 2 s
  EXPECT_NEAR(fader->rateOverTime, 12.0f - 7.0f * 0.9f, 0.3f);
  Run(1.6);  // empty at ~3.7 s, then one particle lifetime
  EXPECT_TRUE(effect);
  // The effect is still there at 4.5 s, though its rate fell to zero at about 3.7 s, so that the
  // particles already emitted can live out their time; by 5 s it is gone.
  Run(0.5);
  EXPECT_FALSE(effect);
}

}  // namespace
}  // namespace zorn::game::testing
