// Bullets in flight: one ray per frame, hits resolved by tag, pushes, pooled
// impact effects and the pool's reuse of bullets and effects.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/match/ks_GameManager.h"
#include "game/weapons/AIDamage.h"
#include "tests/game/weapons/bullet_fixture.h"

namespace zorn::game::testing {
namespace {

using BulletFlight = BulletRange;

struct SurfaceCase {
  const char* tag;
  const char* decal;  // none: the shot leaves nothing
};

TEST_F(BulletFlight, StraightShotHitsAWallAHundredMetresAwayInHalfASecondWithItsSurfaceDecal) {
  // Grass has no ring of its own and falls back to the plain decal, as an untagged wall does; a
  // surface tagged Projectile still stops the bullet but gets no mark.
  const SurfaceCase cases[] = {
      {"Untagged", "decal"}, {"Wood", "decalw"},   {"Concrete", "decalc"}, {"Metal", "decalm"},
      {"Dirt", "decals"},    {"Water", "decalwt"}, {"Grass", "decal"},     {"Projectile", nullptr},
  };
  for (const SurfaceCase& c : cases) {
    SCOPED_TRACE(c.tag);
    Ref<GameObject> wall = Wall(c.tag);
    Ref<ks_Bullet> bullet = Fire();
    ASSERT_TRUE(bullet);

    // The path is speed plus the unit deviation vector: 201 m/s straight ahead.
    Run(29 * kBulletFrame);  // 0.48 s: 97.2 m flown
    EXPECT_TRUE(bullet->gameObject().activeSelf());
    EXPECT_FALSE(bullet->hasHit);
    EXPECT_NEAR(bullet->transform().position().z, 201.0f * 29 * kBulletFrame, 0.01f);

    Run(kBulletFrame);  // 0.5 s: the frame's ray reaches the face at 100 m
    EXPECT_TRUE(bullet->hasHit);
    EXPECT_FALSE(bullet->gameObject().activeSelf());
    // newPos holds the point of impact and not the end of the step: thirty frames at 201 m/s would
    // reach 100.5 m, half a metre inside the wall.
    EXPECT_NEAR(bullet->newPos.z, 100.0f, 1e-3f);
    EXPECT_NEAR(bullet->newPos.x, 0.0f, 1e-4f);

    if (c.decal == nullptr) {
      EXPECT_EQ(ShowingEffects(), 0u);
    } else {
      ASSERT_EQ(ShowingEffects(), 1u);
      std::vector<Ref<GameObject>> decals = Showing(c.decal);
      ASSERT_EQ(decals.size(), 1u);
      EXPECT_EQ(decals[0]->transform().parent(), &wall->transform());
      EXPECT_NEAR(decals[0]->transform().position().z, 100.0f, 1e-3f);
      // Faces along the wall's normal, back towards the shooter.
      EXPECT_NEAR(decals[0]->transform().forward().z, -1.0f, 1e-4f);
      decals[0]->setActive(false);
    }
    world.destroy(wall);
    Run(kBulletFrame);
  }
}

TEST_F(BulletFlight, ASpentBulletNeverMovesAgain) {
  Wall("Untagged", 5.0f);
  Ref<ks_Bullet> bullet = Fire();
  Run(0.1);
  ASSERT_TRUE(bullet->hasHit);
  const Vector3 stopped = bullet->transform().position();
  // The bullet is inactive by now, so a direct call is needed to show that the update itself
  // leaves a spent bullet where it is.
  bullet->OnUpdate();  // even ticked by hand
  EXPECT_EQ(bullet->transform().position(), stopped);
}

struct SpreadCase {
  float maxInaccuracy;
  float spread;
  float speed;
};

TEST_F(BulletFlight, DeviationStaysInsideItsSquareOnBothAxesWhateverTheAim) {
  const SpreadCase cases[] = {
      {4.0f, 1.0f, 200.0f}, {4.0f, 1.0f, 100.0f}, {0.01f, 0.01f, 200.0f}, {2.0f, 3.0f, 400.0f}};
  const Quaternion aims[] = {engine::quat::identity, engine::quat::euler(-20.0f, 90.0f, 0.0f)};
  for (const SpreadCase& c : cases) {
    for (const Quaternion& aim : aims) {
      SCOPED_TRACE(::testing::Message()
                   << c.maxInaccuracy << " x " << c.spread << " at " << c.speed);
      // The angle limit shrinks with speed: 4 * 1 / 200 is 0.02 rad, 4 * 1 / 100 is 0.04. For the
      // third case it is 5e-7, below the rounding slack, which is why the check for a wide spread
      // further down skips it.
      const float bound = c.maxInaccuracy * c.spread / c.speed;  // radians per axis
      const float slack = bound * 1e-3f + 1e-6f;                 // float rounding
      float widestRight = 0.0f;
      float widestUp = 0.0f;
      for (int i = 0; i < 200; ++i) {
        ks_BulletSettings shot = Shot(c.speed);
        shot.MaxSpread = c.maxInaccuracy;
        shot.Spread = c.spread;
        Ref<ks_Bullet> bullet = Fire(shot, aim);
        const Vector3 path = bullet->velocity + bullet->direction;
        // Turning the path back by the aim puts right, up and forward on x, y and z, so the same
        // two angles can be read for the level shot and for the one yawed by 90 degrees and
        // pitched by 20.
        const Vector3 local = glm::inverse(aim) * path;
        ASSERT_GT(local.z, 0.0f);
        const float right = std::atan(local.x / local.z);
        const float up = std::atan(local.y / local.z);
        EXPECT_LE(std::abs(right), bound + slack);
        EXPECT_LE(std::abs(up), bound + slack);
        widestRight = std::max(widestRight, std::abs(right));
        widestUp = std::max(widestUp, std::abs(up));
        // No frame runs in this loop, so each bullet is read at the muzzle and handed straight
        // back. The draws come from the generator the fixture seeds with 7, so the widest angles
        // are the same in each run.
        bullet->Disable();
      }
      // The whole square is used, each axis on its own.
      if (bound > 1e-4f) {
        EXPECT_GT(widestRight, bound * 0.8f);
        EXPECT_GT(widestUp, bound * 0.8f);
      }
    }
  }
}

TEST_F(BulletFlight, DeviationIsReplayedBySeed) {
  auto spreadOf = [this](std::uint32_t seed) {
    // Reseeding right before the shot makes its draws the first from that seed, which is what lets
    // two shots be compared for exact equality. The spread must be above zero, or both seeds would
    // give the same straight line.
    world.local<engine::Random>().seed(seed);
    ks_BulletSettings shot = Shot();
    shot.MaxSpread = 2.0f;
    shot.Spread = 1.0f;
    Ref<ks_Bullet> bullet = Fire(shot);
    const Vector3 deviation = bullet->direction;
    bullet->Disable();
    return deviation;
  };
  EXPECT_EQ(spreadOf(3), spreadOf(3));
  EXPECT_NE(spreadOf(3), spreadOf(4));
}

struct PushCase {
  const char* name;
  bool kinematic;
  bool replica;
  bool pushed;
};

TEST_F(BulletFlight, OnlyAShotOfThisClientPushesADynamicBodyAtTheHitPoint) {
  const PushCase cases[] = {{"dynamic", false, false, true},
                            {"kinematic", true, false, false},
                            {"replica", false, true, false}};
  for (const PushCase& c : cases) {
    SCOPED_TRACE(c.name);
    Ref<GameObject> crate = Box("Crate", "Wood", {0.0f, 1.0f, 10.0f}, {1.0f, 1.0f, 1.0f});
    Ref<physics::Rigidbody> body = crate->addComponent<physics::Rigidbody>();
    // Nothing holds the crate up, so gravity would add a velocity of its own and pull it out of
    // line; with it off, motion can come from the shot alone.
    body->useGravity = false;
    body->isKinematic = c.kinematic;
    Run(kBulletFrame);
    ks_BulletSettings shot = Shot();
    shot.isNetwork = c.replica;
    Ref<ks_Bullet> bullet = Fire(shot);
    Run(0.1);
    ASSERT_TRUE(bullet->hasHit);
    // Every case still marks the crate.
    EXPECT_EQ(Showing("decalw").size(), 1u);
    if (c.pushed) {
      EXPECT_GT(body->velocity().z, 0.1f);
      // The crate's face is at 9.5 m and a bullet covers 3.35 m a frame, so the hit falls in the
      // third of the six frames and the push has time left to move the crate.
      EXPECT_GT(crate->transform().position().z, 10.0f);
    } else {
      EXPECT_NEAR(engine::magnitude(body->velocity()), 0.0f, 1e-5f);
      EXPECT_NEAR(crate->transform().position().z, 10.0f, 1e-5f);
    }
    for (const Ref<GameObject>& decal : Showing("decalw")) decal->setActive(false);
    world.destroy(crate);
    Run(kBulletFrame);
  }
}

TEST_F(BulletFlight, AShotThatHitsNothingIsBackInThePoolAfterFiveSeconds) {
  Ref<ks_Bullet> bullet = Fire(Shot(10.0f));
  Run(4.95);
  EXPECT_TRUE(bullet->gameObject().activeSelf());
  EXPECT_NEAR(bullet->transform().position().z, 11.0f * 4.95f, 0.2f);
  Run(0.1);
  EXPECT_FALSE(bullet->gameObject().activeSelf());
  EXPECT_FALSE(bullet->hasHit);
  EXPECT_EQ(bullet->transform().parent(), &pool->transform());
  // The ring hands it out again and it flies.
  for (std::size_t i = 1; i < Members("bullet").size(); ++i) Fire()->Disable();
  // The loop before this used up the other members, so the ring has come round to the first
  // bullet; landing 11 m out after one second shows that it started from the muzzle again.
  Ref<ks_Bullet> again = Fire(Shot(10.0f));
  ASSERT_TRUE(again == bullet);
  Run(1.0);
  EXPECT_TRUE(again->gameObject().activeSelf());
  EXPECT_NEAR(again->transform().position().z, 11.0f, 0.2f);
}

// A ring of one bullet, so the next shot reuses it.
class BulletReuse : public BulletRange {
 protected:
  // Each Fire gets the same bullet, in use or not. The other effect rings do not exist here, so
  // tests on this fixture must ask Showing for "decal": ShowingEffects would report a missing ring
  // as a failure.
  BulletReuse() : BulletRange({{"bullet", "bullet", 1}, {"decal", "decal", 1}}) {}
};

TEST_F(BulletReuse, ABulletReusedBeforeItsLastFlightTimedOutFliesItsFullFiveSeconds) {
  struct Case {
    const char* name;
    bool firstHits;
  };
  for (const Case c : {Case{"after a hit", true}, Case{"still flying", false}}) {
    SCOPED_TRACE(c.name);
    Ref<GameObject> wall;
    if (c.firstHits) wall = Wall("Untagged", 10.0f);
    Ref<ks_Bullet> first = Fire();
    Run(0.5);
    EXPECT_EQ(first->hasHit, c.firstHits);
    if (wall) world.destroy(wall);
    Run(4.4);  // 4.9 s after the first shot

    // The first flight would time out at 5 s, just 0.1 s into this one. Its timer must therefore
    // not carry over, whether the bullet was spent or still flying when it was taken again.
    Ref<ks_Bullet> second = Fire(Shot(10.0f));
    ASSERT_TRUE(second == first);
    Run(4.95);  // the first flight's timeout has long passed
    EXPECT_TRUE(second->gameObject().activeSelf());
    EXPECT_NEAR(second->transform().position().z, 11.0f * 4.95f, 0.2f);
    Run(0.1);
    EXPECT_FALSE(second->gameObject().activeSelf());
    for (const Ref<GameObject>& decal : Showing("decal")) decal->setActive(false);
  }
}

TEST_F(BulletReuse, ADecalReusedBeforeItsLifetimeRanOutStaysItsFullNewLifetime) {
  Ref<GameObject> wall = Wall("Untagged", 10.0f);
  Fire();
  Run(0.1);
  ASSERT_EQ(Showing("decal").size(), 1u);
  Ref<GameObject> decal = Showing("decal")[0];
  Run(3.0);

  Fire();  // the one-member ring hands the showing decal out again
  Run(0.1);
  ASSERT_EQ(Showing("decal").size(), 1u);
  EXPECT_TRUE(Showing("decal")[0] == decal);
  Run(4.8);  // 8.0 s: the first lifetime ended at 5.05 s, the new one ends at 8.15 s
  EXPECT_TRUE(decal->activeSelf());
  EXPECT_EQ(decal->transform().parent(), &wall->transform());
  Run(0.3);
  EXPECT_FALSE(decal->activeSelf());
  EXPECT_EQ(decal->transform().parent(), &pool->transform());
}

TEST_F(BulletFlight, ADecalOnAMovingObjectTravelsWithItAndReturnsToThePoolAfterFiveSeconds) {
  Ref<GameObject> door = Box("Door", "Metal", {0.0f, 1.0f, 20.5f}, {4.0f, 4.0f, 1.0f});
  Fire();
  Run(0.2);
  ASSERT_EQ(Showing("decalm").size(), 1u);
  Ref<GameObject> decal = Showing("decalm")[0];
  EXPECT_NEAR(decal->transform().position().z, 20.0f, 1e-3f);

  // The door's face was at 20.5 - 0.5 = 20 m; the door now moves 3 m across and 2 m back, and the
  // decal has to follow to x 3, z 22 as its child.
  door->transform().setPosition({3.0f, 1.0f, 22.5f});
  Run(1.0);
  EXPECT_NEAR(decal->transform().position().x, 3.0f, 1e-3f);
  EXPECT_NEAR(decal->transform().position().z, 22.0f, 1e-3f);

  Run(3.7);  // 4.8 s after the hit
  EXPECT_TRUE(decal->activeSelf());
  Run(0.3);
  EXPECT_FALSE(decal->activeSelf());
  EXPECT_EQ(decal->transform().parent(), &pool->transform());
  // Detached: the door moves on without it.
  const Vector3 left = decal->transform().position();
  door->transform().setPosition({-3.0f, 1.0f, 22.5f});
  Run(kBulletFrame);
  EXPECT_EQ(decal->transform().position(), left);
}

TEST_F(BulletFlight, AnEffectOutsideThePoolIsDestroyedAfterItsLifetime) {
  Ref<GameObject> effect = world.createObject("Sparks");
  Ref<DecalDestroyer> lifetime = effect->addComponent<DecalDestroyer>();
  // Outside the pool the end of the lifetime destroys the object, so the Ref itself turns false; a
  // pooled effect would just go inactive.
  lifetime->Pooled = false;
  lifetime->lifeTime = 2.0f;
  lifetime->Restart();  // the lifetime starts with the showing, not with the first enable
  Run(1.9);
  EXPECT_TRUE(effect);
  Run(0.2);
  EXPECT_FALSE(effect);
}

TEST_F(BulletFlight, TheTracerIsRemovedForGoodWhenTracersAreOff) {
  // Tracers on comes first because the removal is lasting: a bullet taken while they are off has
  // lost its renderer for later shots too.
  for (bool tracers : {true, false}) {
    SCOPED_TRACE(tracers ? "tracers on" : "tracers off");
    Data().BulletTracer = tracers;
    Ref<ks_Bullet> bullet = Fire();
    Ref<render::Renderer> trail = bullet->Trail;
    ASSERT_TRUE(trail || !tracers);
    Run(kBulletFrame);
    EXPECT_EQ(static_cast<bool>(bullet->gameObject().getComponent<render::Renderer>()), tracers);
    bullet->Disable();
  }
}

// A bot's health and hit box that record what they were dealt.
struct BotDamage {
  int damage = 0;
  std::string weapon;
  Vector3 direction{0.0f};
  int viewID = 0;
  bool fromBot = false;
  Team team = Team::None;
  bool head = true;
  std::string by;
};

struct TestBotHealth : IAIShooterHealth {
  std::vector<BotDamage> taken;
  void DoDamage(int damage, const std::string& wn, Vector3 direction, int vi, bool fromBot,
                Team team, bool ishead) override {
    taken.push_back({damage, wn, direction, vi, fromBot, team, ishead, "health"});
  }
  void DoRepetingDamage(int, int, const ks_OnDamageInfo*) override {}
  void CancelRepetingDamage() override {}
};
struct TestBotHitBox : IAIHitBox {
  std::vector<BotDamage> taken;
  void DoDamage(int damage, const std::string& wn, Vector3 direction, int viewID, bool fromBot,
                Team team) override {
    // This interface has no head flag, so false is stored in its place and the check for a body
    // hit holds for both recorders.
    taken.push_back({damage, wn, direction, viewID, fromBot, team, false, "hitbox"});
  }
};

class BulletOnBots : public BulletRange {
 protected:
  // A bot named "Bot7" with one collider tagged "AI" 10 m ahead.
  Ref<GameObject> Bot(bool health, bool hitBox) {
    // The name sits on the root while collider, health and hit box sit on the torso below it; a
    // bot's own shot is recognised through the root's name, Bot7.
    Ref<GameObject> bot = world.createObject("Bot7");
    Ref<GameObject> torso = Box("Torso", "AI", {0.0f, 1.0f, 10.0f}, {1.0f, 2.0f, 0.5f});
    torso->transform().setParent(&bot->transform());
    if (health) botHealth = torso->addComponent<TestBotHealth>();
    if (hitBox) botBox = torso->addComponent<TestBotHitBox>();
    return bot;
  }
  Ref<TestBotHealth> botHealth;
  Ref<TestBotHitBox> botBox;
};

TEST_F(BulletOnBots, APlayersShotDealsWholePointsWithTheLocalViewAndTeamAndAlwaysBleeds) {
  Online(GameMode::TDM, Team::Delta);
  ks_GameManager::Static(world).m_view = 1001;
  Data().ShowBlood = false;  // bots bleed whatever the switch says
  struct Case {
    const char* name;
    bool health, hitBox;
    const char* dealtTo;  // none: no damage
  };
  const Case cases[] = {{"health", true, false, "health"},
                        {"hit box", false, true, "hitbox"},
                        {"both: the health takes it", true, true, "health"},
                        {"neither", false, false, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ref<GameObject> bot = Bot(c.health, c.hitBox);
    // 29.9 shows the cut to whole points: the bot must be dealt 29, not 30.
    Ref<ks_Bullet> bullet = Fire(Shot(200.0f, 29.9f));
    Run(0.1);
    EXPECT_TRUE(bullet->hasHit);
    std::vector<BotDamage> taken;
    // Both recorders are poured into one list, so a size of one shows that a bot with health and
    // hit box is hurt once and not by each.
    if (botHealth) taken.insert(taken.end(), botHealth->taken.begin(), botHealth->taken.end());
    if (botBox) taken.insert(taken.end(), botBox->taken.begin(), botBox->taken.end());
    if (c.dealtTo == nullptr) {
      EXPECT_TRUE(taken.empty());
    } else {
      ASSERT_EQ(taken.size(), 1u);
      EXPECT_EQ(taken[0].by, c.dealtTo);
      EXPECT_EQ(taken[0].damage, 29);
      EXPECT_EQ(taken[0].weapon, "M4");
      EXPECT_EQ(taken[0].direction, Shot().Position);
      EXPECT_EQ(taken[0].viewID, 1001);
      EXPECT_FALSE(taken[0].fromBot);
      EXPECT_EQ(taken[0].team, Team::Delta);
      EXPECT_FALSE(taken[0].head);
    }
    std::vector<Ref<GameObject>> blood = Showing("blood");
    ASSERT_EQ(blood.size(), 1u);
    EXPECT_EQ(blood[0]->transform().parent()->gameObject().name(), "Torso");
    EXPECT_NEAR(blood[0]->transform().up().z, -1.0f, 1e-4f);  // up along the hit normal
    blood[0]->setActive(false);
    world.destroy(bot);
    // Bot assigns just the recorders it is asked for, so both are cleared to keep this case's ones
    // out of the next.
    botHealth = {};
    botBox = {};
    Run(kBulletFrame);
  }
}

TEST_F(BulletOnBots, ABotsShotCarriesItsOwnViewAndTeamAndPassesItsOwnBodyBy) {
  Bot(true, false);
  Ref<ks_Bullet> other = Fire(Shot(200.0f, 12.0f));
  // AISetUp has to follow SetUp, which Fire has already called, because SetUp puts the local
  // player's view and an empty bot name back into the bullet.
  other->AISetUp("Bot3", 2002, Team::Recon);
  Run(0.1);
  ASSERT_EQ(botHealth->taken.size(), 1u);
  EXPECT_EQ(botHealth->taken[0].damage, 12);
  EXPECT_EQ(botHealth->taken[0].viewID, 2002);
  EXPECT_TRUE(botHealth->taken[0].fromBot);
  EXPECT_EQ(botHealth->taken[0].team, Team::Recon);
  EXPECT_EQ(Showing("blood").size(), 1u);

  Ref<ks_Bullet> own = Fire();
  own->AISetUp("Bot7", 2007, Team::Delta);
  Run(0.1);
  EXPECT_EQ(botHealth->taken.size(), 1u);
  EXPECT_EQ(Showing("blood").size(), 1u);  // no new blood either
  EXPECT_TRUE(own->hasHit);                // but the shot stops there
  EXPECT_FALSE(own->gameObject().activeSelf());
}

TEST_F(BulletOnBots, AReplicaShotOnlyBleeds) {
  Bot(true, true);
  ks_BulletSettings shot = Shot();
  shot.isNetwork = true;
  Fire(shot);
  Run(0.1);
  EXPECT_TRUE(botHealth->taken.empty());
  EXPECT_TRUE(botBox->taken.empty());
  EXPECT_EQ(Showing("blood").size(), 1u);
}

TEST_F(BulletFlight, SetUpStartsEveryFlightClean) {
  ks_GameManager::Static(world).m_view = 1001;
  Ref<ks_Bullet> bullet = Fire();
  // This leaves the state of a bot's spent shot behind, which SetUp has to wipe, since a pooled
  // bullet is used for one flight after another.
  bullet->AISetUp("Bot3", 2002, Team::Recon);
  bullet->hasHit = true;
  bullet->SetUp(Shot());
  EXPECT_FALSE(bullet->hasHit);
  EXPECT_TRUE(bullet->AIFrom.empty());
  // After SetUp the view is the local player's, taken from m_view; ResetBullet leaves 0 instead,
  // so a reset bullet needs SetUp again before it can credit a shot to the player.
  EXPECT_EQ(bullet->AIViewID, 1001);
  EXPECT_EQ(bullet->AITeam, Team::All);
  EXPECT_EQ(bullet->OwnGunID, 3);
  EXPECT_EQ(bullet->GunName, "M4");
  EXPECT_EQ(bullet->DirectionFrom, Shot().Position);
  EXPECT_EQ(bullet->oldPos, kMuzzle);
  // The deviation is kept apart in direction, so velocity is exactly the speed along the aim.
  EXPECT_EQ(bullet->velocity, (Vector3{0.0f, 0.0f, 200.0f}));

  bullet->ResetBullet();
  EXPECT_EQ(bullet->AIViewID, 0);
}

}  // namespace
}  // namespace zorn::game::testing
