// The bot's gun: the master's choice reaches every copy, the firing rules
// decide whether a shot happens, shots and reloads replay on the other
// clients, forged calls are refused, and the grenade lob lands on its target.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/bots/BotSkill.h"
#include "game/bots/BotTemplate.h"
#include "game/bots/ks_AIMananger.h"
#include "game/bots/ks_AIShooterWeapon.h"
#include "game/config/AnimatorContent.h"
#include "game/weapons/ks_Bullet.h"
#include "game/weapons/ks_Projectile.h"
#include "platform/anim/animator.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "tests/game/bots/bot_fixture.h"

namespace zorn::game::testing {
namespace {

using FireReason = ks_AIShooterWeapon::FireReason;

// One master and one other client, a Recon bot at the origin facing +Z and
// its target, a plain marker, `distance` ahead.
class BotWeapon : public BotFixture {
 protected:
  // A joins first and is the master; B watches. The bot stands at z = -4, so with the default
  // distance the target is at z = 4, 1.2 m above the bot's feet. The agent is switched off, so the
  // flags that the gun reads stay as the test sets them.
  void SetUpBot(float distance = 8.0f, float sideways = 0.0f) {
    join("A");
    join("B");
    bot = spawnBot(kBotReconTemplate, Vector3{0.0f, 0.0f, -4.0f}, "Bot 1");
    ASSERT_TRUE(bot);
    World::Scope scope(*peer(0).world);
    agent = bot->getComponent<ks_AIShooterAgent>();
    weapon = bot->getComponent<ks_AIShooterWeapon>();
    ASSERT_TRUE(agent && weapon);
    // The decisions are the agent's; here the test makes them.
    agent->setEnabled(false);
    target = peer(0).world->createObject("Target");
    target->transform().setPosition(bot->transform().position() +
                                    Vector3{sideways, 1.2f, distance});
    agent->Target = target;
    // Set by hand because the stopped agent no longer works it out. A target up to 2 m sideways
    // counts as in front: 0 gives true, 3 gives false.
    agent->playerInFront = sideways < 2.0f;
    agent->ObstacleBetweenTarget = false;
  }

  // Finds B's copy of the bot and returns an empty reference if B has none.
  Ref<ks_AIShooterWeapon> CopyWeapon() {
    Ref<GameObject> copy = copyOf(peer(1), bot);
    return copy ? copy->getComponent<ks_AIShooterWeapon>() : Ref<ks_AIShooterWeapon>();
  }

  // Asks for one shot with the fire clock cleared, as if the delay had passed.
  void Ask(FireReason reason) {
    World::Scope scope(*peer(0).world);
    // Fire holds back until the world's time reaches attackTime, so zero lets the shot through at
    // once. The other rules still apply.
    weapon->attackTime = 0.0f;
    weapon->Fire(reason);
  }

  // All four belong to A's world. What B holds is reached through CopyWeapon.
  Ref<GameObject> bot;
  Ref<GameObject> target;
  Ref<ks_AIShooterAgent> agent;
  Ref<ks_AIShooterWeapon> weapon;
};

TEST_F(BotWeapon, TheMastersGunChoiceIsShownOnEveryCopyWithAFullMagazine) {
  SetUpBot();
  Ref<ks_AIShooterWeapon> copy = CopyWeapon();
  ASSERT_TRUE(copy);
  // An id below zero would mean that no gun was chosen. Without this check, two copies without a
  // gun would pass as equal.
  ASSERT_GE(weapon->WeaponID, 0);
  EXPECT_EQ(copy->WeaponID, weapon->WeaponID);
  World::Scope scope(*peer(0).world);
  for (const Ref<ks_AIShooterWeapon>& w : {weapon, copy}) {
    ASSERT_NE(w->Weapon(), nullptr);
    EXPECT_EQ(w->bullets, w->Weapon()->Bullets);
    // Exactly the model of the chosen gun may be visible, on the master and on the copy alike.
    for (std::size_t i = 0; i < w->m_AIWeapons.size(); ++i)
      EXPECT_EQ(w->m_AIWeapons[i].WeaponObject->activeSelf(), static_cast<int>(i) == w->WeaponID);
    ASSERT_TRUE(w->Anim);
    // The animator receives the weapon type from the game data, not the gun's index in the bot's
    // own list.
    EXPECT_EQ(w->Anim->getInteger("GunType"),
              static_cast<int>(ks_GameData::Instance()->GetWeapon(w->Weapon()->GunID).Type));
  }
}

// C joins after the gun was chosen, so it can know the gun only from what a late joiner is told.
TEST_F(BotWeapon, AJoinerIsToldTheGunInHand) {
  SetUpBot();
  BotPeer& late = join("C");
  Ref<GameObject> copy = copyOf(late, bot);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->getComponent<ks_AIShooterWeapon>()->WeaponID, weapon->WeaponID);
}

TEST_F(BotWeapon, TheFiringRulesDecideWhetherAShotLeaves) {
  struct Case {
    const char* name;
    FireReason reason;
    float sideways;
    bool obstacle;
    bool canFire;
    bool shoots;
  };
  // Only the normal reason asks whether the target is in front. An obstacle or a gun that cannot
  // fire stops even a forced shot.
  const Case cases[] = {
      {"normal, target ahead", FireReason::Normal, 0.0f, false, true, true},
      {"normal, target 3 m sideways", FireReason::Normal, 3.0f, false, true, false},
      {"forced, target 3 m sideways", FireReason::Forced, 3.0f, false, true, true},
      {"on the move, target 3 m sideways", FireReason::OnMove, 3.0f, false, true, true},
      {"obstacle in between", FireReason::Forced, 0.0f, true, true, false},
      {"reloading", FireReason::Forced, 0.0f, false, false, false},
  };
  SetUpBot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sideways distance sets this flag and nothing else. The target stays straight ahead, so
    // the separate limit on the angle to the facing does not interfere with these cases.
    agent->playerInFront = c.sideways < 2.0f;
    agent->ObstacleBetweenTarget = c.obstacle;
    weapon->canFire = c.canFire;
    weapon->FollowingShoots = 0;
    // The counter runs on through all the cases, so each one is judged by the difference.
    const int before = weapon->ShotsFired();
    Ask(c.reason);
    EXPECT_EQ(weapon->ShotsFired() - before, c.shoots ? 1 : 0);
  }
}

TEST_F(BotWeapon, AShotWaitsForTheGunsDelayAndMovingShotsWaitLonger) {
  SetUpBot();
  const float rate = weapon->Weapon()->AttackRate;
  Ask(FireReason::Normal);
  World::Scope scope(*peer(0).world);
  const float now = peer(0).world->time().time();
  // A shot sets the earliest time of the next one, the current time plus the gun's AttackRate.
  EXPECT_NEAR(weapon->attackTime, now + rate, 1e-4f);
  // Calls Fire directly, because Ask would clear the very delay under test.
  weapon->Fire(FireReason::Normal);  // too soon
  EXPECT_EQ(weapon->ShotsFired(), 1);
  // On the move the gun fires as fast as in a player's hands.
  weapon->FollowingShoots = 0;
  // No frame has run, so the time is still `now` and the moving shot can be compared with the same
  // sum. It sets the same delay as the normal shot.
  weapon->attackTime = 0.0f;
  weapon->Fire(FireReason::OnMove);
  EXPECT_NEAR(weapon->attackTime, now + rate, 1e-4f);
}

TEST_F(BotWeapon, EachGunFiresAsTheSameGunInAPlayersHands) {
  SetUpBot();
  World::Scope scope(*peer(0).world);
  const ks_GameData& data = *ks_GameData::Instance();
  ASSERT_FALSE(weapon->m_AIWeapons.empty());
  // Goes through all the guns the bot carries, not just the one in hand, since the master may
  // choose another one next time.
  for (const ks_AIShooterWeapon::AIWeapon& gun : weapon->m_AIWeapons) {
    SCOPED_TRACE(gun.Name);
    const ks_GunInfo& info = data.GetWeapon(gun.GunID);
    EXPECT_FLOAT_EQ(gun.Damage, static_cast<float>(info.Damage));
    EXPECT_FLOAT_EQ(gun.AttackRate, info.FireRate);
    EXPECT_FLOAT_EQ(gun.ReloadTime, info.ReloadTime);
  }
}

// A bot pressed against a wall, its target beyond it: the gun reaches
// through the wall, the eye does not.
TEST_F(BotWeapon, AgainstAWallTheBotNeitherSeesNorShootsThroughIt) {
  SetUpBot(8.0f);
  World::Scope scope(*peer(0).world);
  const Vector3 feet = bot->transform().position();
  Ref<GameObject> wall = peer(0).world->createObject("Wall");
  // 0.3 m thick, its near face 0.45 m ahead of the bot's centre.
  wall->transform().setPosition(feet + Vector3{0.0f, 1.5f, 0.6f});
  // The wall's centre is 0.6 m ahead and half its depth is 0.15 m, so its far face lies at 0.75 m.
  // That is the distance the muzzle has to exceed below.
  wall->addComponent<physics::BoxCollider>()->size = Vector3{4.0f, 3.0f, 0.3f};
  // No frame runs between building the wall and the sight check, so the new collider has to be
  // handed to the physics system here.
  physics::PhysicsSystem::of(*peer(0).world).flush();
  ASSERT_GT(weapon->FirePointPosition().z, feet.z + 0.75f) << "the gun is past the wall";

  // Called by hand because the agent is switched off. It must replace the false that SetUpBot
  // wrote into the flag.
  agent->CalculateAngle();
  EXPECT_TRUE(agent->ObstacleBetweenTarget);

  // Were it to fire anyway, the shot leaves on the bot's side of the wall.
  agent->ObstacleBetweenTarget = false;
  // The muzzle lies beyond the far face, so a bullet started there would already have passed the
  // wall. Fire has to start it before the near face at 0.45 m.
  Ask(FireReason::Forced);
  ASSERT_EQ(weapon->ShotsFired(), 1);
  ASSERT_TRUE(weapon->bullet);
  EXPECT_LT(weapon->bullet->transform().position().z, feet.z + 0.45f);
}

TEST_F(BotWeapon, AShotIsABotsBulletAtTheTargetAndReplaysHarmlesslyElsewhere) {
  SetUpBot();
  Ask(FireReason::Forced);
  ASSERT_TRUE(weapon->bullet);
  Ref<ks_Bullet> shot = weapon->bullet->getComponent<ks_Bullet>();
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->AIFrom, "Bot 1");
  EXPECT_EQ(shot->AITeam, Team::Recon);
  // The bullet carries the bot's name, team and view id, so a hit can be traced back to the bot.
  EXPECT_EQ(shot->AIViewID, bot->getComponent<NetworkViewComponent>()->viewId());
  EXPECT_FALSE(shot->isNetwork);
  EXPECT_FLOAT_EQ(shot->damage, weapon->Weapon()->Damage);
  const Vector3 toTarget =
      engine::normalized(target->transform().position() - weapon->bullet->transform().position());
  // A dot product of 0.99 is an angle of about 8 degrees, which leaves room for the aim error of
  // the bot's skill.
  EXPECT_GT(glm::dot(weapon->bullet->transform().forward(), toTarget), 0.99f);
  EXPECT_EQ(weapon->bullets, weapon->Weapon()->Bullets - 1);

  run(0.3);
  Ref<ks_AIShooterWeapon> copy = CopyWeapon();
  // Shots and replays are counted apart: the master's copy raises ShotsFired, the other copies
  // raise ReplayedShots.
  EXPECT_EQ(copy->ReplayedShots(), 1);
  EXPECT_EQ(copy->ShotsFired(), 0);
  EXPECT_EQ(copy->Anim->getInteger("UpperState"), 1);
}

TEST_F(BotWeapon, OnlyTheMastersCopyShoots) {
  SetUpBot();
  Ref<ks_AIShooterWeapon> copy = CopyWeapon();
  Ref<ks_AIShooterAgent> copyAgent = copy->getComponent<ks_AIShooterAgent>();
  World::Scope scope(*peer(1).world);
  // The copy's agent is stopped as well, so that it cannot change the flag set on the next line.
  copyAgent->setEnabled(false);
  copyAgent->playerInFront = true;
  copy->attackTime = 0.0f;
  copy->Fire(FireReason::Forced);
  EXPECT_EQ(copy->ShotsFired(), 0);
}

TEST_F(BotWeapon, TheRoundsEndStopsTheShooting) {
  SetUpBot();
  {
    World::Scope scope(*peer(0).world);
    // The event is raised in A's world, where the gun listens. Ask clears the fire clock
    // afterwards, so the delay between shots cannot be what holds this shot back.
    ks_EventHandler::OnRoundEndEvent();
  }
  Ask(FireReason::Forced);
  EXPECT_EQ(weapon->ShotsFired(), 0);
}

TEST_F(BotWeapon, AfterAMasterSwitchTheNewMastersCopyShootsAndIsReplayed) {
  SetUpBot();
  // B becomes the master when A leaves, so a third client is needed to see the shot of B replayed.
  BotPeer& c = join("C");
  // Noted before A leaves, because the bot's object belongs to A's world. The same view id finds
  // the copies on B and C.
  const std::int32_t id = bot->getComponent<NetworkViewComponent>()->viewId();
  peer(0).client().leaveRoom();
  // Time for the room to name B as its new master and for the copies to follow.
  run(1.0);
  BotPeer& b = peer(1);
  ASSERT_TRUE(b.client().isMasterClient());
  Ref<GameObject> bCopy = b.system->objectOf(id);
  ASSERT_TRUE(bCopy);
  Ref<ks_AIShooterWeapon> gun = bCopy->getComponent<ks_AIShooterWeapon>();
  {
    World::Scope scope(*b.world);
    Ref<ks_AIShooterAgent> brain = gun->getComponent<ks_AIShooterAgent>();
    brain->setEnabled(false);
    Ref<GameObject> mark = b.world->createObject("Target");
    // Ahead of wherever the new master's copy turned meanwhile: a bot fires only where it faces.
    mark->transform().setPosition(gun->transform().position() + Vector3{0.0f, 1.2f, 0.0f} +
                                  gun->transform().root().forward() * 8.0f);
    brain->Target = mark;
    brain->playerInFront = true;
    brain->ObstacleBetweenTarget = false;
    gun->attackTime = 0.0f;
    gun->Fire(FireReason::Forced);
  }
  run(0.3);
  EXPECT_EQ(gun->ShotsFired(), 1);
  Ref<GameObject> cCopy = c.system->objectOf(id);
  ASSERT_TRUE(cCopy);
  EXPECT_EQ(cCopy->getComponent<ks_AIShooterWeapon>()->ReplayedShots(), 1);
  // C must take B's call as the master's. If it still held A for the master, it would refuse the
  // shot and count it here.
  EXPECT_EQ(cCopy->getComponent<ks_AIShooterWeapon>()->RefusedCalls(), 0);
}

TEST_F(BotWeapon, AnEmptyMagazineReloadsHereAndOnTheCopies) {
  SetUpBot();
  const ks_AIShooterWeapon::AIWeapon& gun = *weapon->Weapon();
  // Fires exactly one magazine. The clock is cleared for each shot and no frame runs in between,
  // so the reload cannot finish within the loop.
  for (int i = 0; i < gun.Bullets; ++i) {
    weapon->FollowingShoots = 0;  // no burst pause, no grenade
    Ask(FireReason::Forced);
  }
  EXPECT_EQ(weapon->bullets, 0);
  // The last round blocks the gun at once, without waiting for a frame, so the next request finds
  // it reloading.
  EXPECT_FALSE(weapon->canFire);
  Ask(FireReason::Forced);
  EXPECT_EQ(weapon->ShotsFired(), gun.Bullets);

  // 0.25 s, then one reload clip each 0.5 s, and at least the same gun's
  // reload in a player's hands.
  const double reload = std::max(0.25 + 0.5 * static_cast<double>(gun.ReloadAudio.size()),
                                 static_cast<double>(gun.ReloadTime));
  ASSERT_GT(gun.ReloadTime, 0.0f);
  run(0.3);
  // The upper body shows 2 while reloading, 1 after a shot and 0 once the reload is done. The copy
  // has to follow each change.
  EXPECT_EQ(weapon->Anim->getInteger("UpperState"), 2);
  EXPECT_EQ(CopyWeapon()->Anim->getInteger("UpperState"), 2);
  // Together with the 0.3 s above this comes to 0.1 s before the end, where the gun must still be
  // blocked. The 0.2 s that follow pass the end by 0.1 s.
  run(reload - 0.4);
  EXPECT_FALSE(weapon->canFire);
  run(0.2);
  EXPECT_TRUE(weapon->canFire);
  EXPECT_EQ(weapon->bullets, gun.Bullets);
  EXPECT_EQ(weapon->Anim->getInteger("UpperState"), 0);
  EXPECT_EQ(CopyWeapon()->Anim->getInteger("UpperState"), 0);
}

TEST_F(BotWeapon, GrenadesComeOnlyFromTwelveMetresAfterSixShots) {
  struct Case {
    const char* name;
    float distance;
    int followingShoots;
    bool grenades;
  };
  // Each of the first two rows misses one condition and meets the other, so neither the distance
  // nor the number of shots is enough alone.
  const Case cases[] = {
      {"11.9 m", 11.9f, 6, false},
      {"five shots in a row", 14.0f, 5, false},
      {"12.5 m after six shots", 12.5f, 6, true},
  };
  SetUpBot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      World::Scope scope(*peer(0).world);
      target->transform().setPosition(bot->transform().position() +
                                      Vector3{0.0f, 1.2f, c.distance});
    }
    // Far more than 200 asks can use up, so the supply never limits the count.
    weapon->Grenades = 1000;
    const int before = weapon->GrenadesThrown();
    int asks = 0;
    for (; asks < 200; ++asks) {
      // Put back before each ask because a shot or a throw changes these values. Otherwise the row
      // would hold for the first ask only, and the magazine would run empty.
      weapon->FollowingShoots = c.followingShoots;
      weapon->canFire = true;
      weapon->bullets = 30;
      Ask(FireReason::Forced);
    }
    run(1.0);  // the throw leaves after its wind-up
    if (c.grenades) {
      // 7 in 100: 200 asks give about 14.
      EXPECT_GT(weapon->GrenadesThrown() - before, 3);
      EXPECT_LT(weapon->GrenadesThrown() - before, 40);
    } else {
      EXPECT_EQ(weapon->GrenadesThrown(), before);
    }
  }
}

TEST_F(BotWeapon, AThrownGrenadeIsReplayedOnTheCopies) {
  SetUpBot(14.0f);
  weapon->Grenades = 1;
  // Stops as soon as the grenade is spent. At 7 in 100, the odds that 500 asks bring no throw are
  // practically nil.
  for (int i = 0; i < 500 && weapon->Grenades == 1; ++i) {
    weapon->FollowingShoots = 6;
    weapon->canFire = true;
    Ask(FireReason::Forced);
    run(kFrame);
  }
  // The wind-up here, then the copy's own wind-up; the body plays its throw.
  bool threw = weapon->Anim->currentState(1) == "Grenade";
  // Looks at the animator after each frame, because the throw is a passing state that a single
  // look at the end could miss.
  for (double t = 0.0; t < 2.0; t += kFrame) {
    run(kFrame);
    threw = threw || weapon->Anim->currentState(1) == "Grenade";
  }
  EXPECT_EQ(weapon->Grenades, 0);
  EXPECT_EQ(weapon->GrenadesThrown(), 1);
  // The copy counts its replayed throw in the same counter as the master, unlike shots, which have
  // a counter for replays.
  EXPECT_EQ(CopyWeapon()->GrenadesThrown(), 1);
  EXPECT_TRUE(threw);
  // The bot's grenade is the bot's: its name, view and team, the game data's grenade.
  const std::vector<Ref<ks_Projectile>> thrown = peer(0).world->findObjectsOfType<ks_Projectile>();
  ASSERT_EQ(thrown.size(), 1u);
  EXPECT_FALSE(thrown[0]->isNetwork);
  EXPECT_TRUE(thrown[0]->AIFrom);
  EXPECT_EQ(thrown[0]->BotName, "Bot 1");
  EXPECT_EQ(thrown[0]->AITeam, Team::Recon);
  EXPECT_EQ(thrown[0]->AIViewID, bot->getComponent<NetworkViewComponent>()->viewId());
  {
    World::Scope scope(*peer(0).world);
    EXPECT_EQ(ks_GameData::Instance()->GetWeapon(thrown[0]->ID).Type, GunType::Grenade);
  }
  const std::vector<Ref<ks_Projectile>> replica = peer(1).world->findObjectsOfType<ks_Projectile>();
  ASSERT_EQ(replica.size(), 1u);
  // This flag separates the replica in B's world from the master's own grenade, where it is false.
  EXPECT_TRUE(replica[0]->isNetwork);
  // No more grenades: only shots from now on.
  for (int i = 0; i < 100; ++i) {
    weapon->FollowingShoots = 6;
    weapon->canFire = true;
    weapon->bullets = 30;
    Ask(FireReason::Forced);
  }
  run(1.0);
  EXPECT_EQ(weapon->GrenadesThrown(), 1);
}

TEST_F(BotWeapon, CallsNotFromTheMasterOrOutOfRangeAreDropped) {
  SetUpBot();
  BotPeer& other = peer(1);
  Ref<ks_AIShooterWeapon> copy = CopyWeapon();
  const int gun = weapon->WeaponID;
  engine::LogCapture logs;
  {
    World::Scope scope(*other.world);
    Ref<NetworkViewComponent> view = copyOf(other, bot)->getComponent<NetworkViewComponent>();
    // B sends through its own copy of the bot, so the view is the right one and only the sender is
    // wrong.
    view->rpc("RpcFire", net::RpcTarget::Others,
              {net::Value(Vector3{0.0f}), net::Value(Vector3{0.0f, 0.0f, 1.0f})});
    view->rpc("RpcReload", net::RpcTarget::Others, {});
    view->rpc("FireGrenadeRPC", net::RpcTarget::Others,
              {net::Value(Vector3{0.0f, 5.0f, 5.0f}), net::Value(Vector3{0.0f, 0.0f, 1.0f})});
    // All includes the sender, so B's own copy receives this call too and has to refuse it. The
    // three calls before it reach A alone.
    view->rpc("SyncAIWeapon", net::RpcTarget::All, {net::Value(std::int32_t{0})});
  }
  {
    World::Scope scope(*peer(0).world);
    Ref<NetworkViewComponent> view = bot->getComponent<NetworkViewComponent>();
    // Sent by the master, so the sender check passes. The id lies outside the list of guns, and
    // the next call carries a number that is not finite, which leaves the values as the ground for
    // refusal.
    view->rpc("SyncAIWeapon", net::RpcTarget::Others, {net::Value(std::int32_t{99})});
    view->rpc("RpcFire", net::RpcTarget::Others,
              {net::Value(Vector3{NAN, 0.0f, 0.0f}), net::Value(Vector3{0.0f})});
  }
  run(0.5);
  // A receives the four calls from B and refuses them all. It does not receive its own two, which
  // go to Others.
  EXPECT_EQ(weapon->RefusedCalls(), 4);
  EXPECT_EQ(copy->RefusedCalls(), 3);  // its own SyncAIWeapon, the bad id, the bad vector
  EXPECT_EQ(weapon->ReplayedShots(), 0);
  EXPECT_EQ(weapon->GrenadesThrown(), 0);
  EXPECT_EQ(weapon->WeaponID, gun);
  EXPECT_EQ(copy->WeaponID, gun);
  // B was the second to join, which makes it actor 2.
  EXPECT_TRUE(logs.contains("Remote call RpcFire from actor 2 dropped: not the master client"));
}

// Integrates a flight under gravity and reports where it crosses the target's height.
Vector3 Land(Vector3 from, Vector3 velocity, Vector3 gravity, float targetY) {
  // With this step the 200000 rounds below cover 20 s of flight. Each step includes the half g t
  // squared term, which is exact under constant gravity.
  const double dt = 1e-4;
  Vector3 p = from;
  Vector3 v = velocity;
  bool rising = v.y > 0.0f;
  for (int i = 0; i < 200000; ++i) {
    const Vector3 next =
        p + v * static_cast<float>(dt) + gravity * static_cast<float>(0.5 * dt * dt);
    v += gravity * static_cast<float>(dt);
    // A crossing counts only on the way down, so a target above the launch point, such as height 4
    // from height 1, is not taken as reached while the grenade is still climbing.
    if (!rising && p.y >= targetY && next.y < targetY) return next;
    if (v.y <= 0.0f) rising = false;
    p = next;
  }
  // Reached when no crossing was found in 20 s. The last position is returned, which the caller's
  // distance check then judges.
  return p;
}

TEST(BotGrenadeLob, TheLaunchVelocityLandsOnTheTarget) {
  const Vector3 gravity{0.0f, -9.81f, 0.0f};
  const Vector3 from{1.0f, 1.0f, 2.0f};
  // Launched from height 1, the targets lie level with it, 1 m lower, 3 m higher, and 3 m lower in
  // the opposite direction.
  const Vector3 targets[] = {
      {1.0f, 1.0f, 14.0f}, {-10.0f, 0.0f, 8.0f}, {6.0f, 4.0f, 12.0f}, {3.0f, -2.0f, -18.0f}};
  for (const Vector3& target : targets) {
    SCOPED_TRACE(::testing::Message() << target.x << "," << target.y << "," << target.z);
    const Vector3 v = ks_AIShooterWeapon::GetVelocity(from, target, gravity);
    // The launch speed is fixed, so GetVelocity has just the direction to choose, and with it the
    // arc.
    EXPECT_NEAR(engine::magnitude(v), ks_AIShooterWeapon::kLaunchSpeed, 1e-3f);
    // The lob: the steeper of the two arcs.
    EXPECT_GT(v.y, 0.0f);
    const Vector3 landed = Land(from, v, gravity, target.y);
    EXPECT_NEAR(engine::distance(landed, target), 0.0f, 0.05f);
  }
}

TEST(BotGrenadeLob, AnOutOfReachTargetGetsAFifteenMetreThrowTiltedUp) {
  // The target is 50 m away on the ground, which gives 40/50 = 0.8 and 30/50 = 0.6. Its height of
  // 3 has no part in the result. The 15 applies to the horizontal part; with the upward part the
  // full speed is about 18.3.
  const Vector3 v = ks_AIShooterWeapon::GetVelocity(Vector3{0.0f}, Vector3{40.0f, 3.0f, 30.0f},
                                                    Vector3{0.0f, -9.81f, 0.0f});
  // Horizontal unit direction (0.8, 0, 0.6) with 0.7 up, times 15.
  EXPECT_NEAR(v.x, 0.8f * 15.0f, 1e-4f);
  EXPECT_NEAR(v.y, 0.7f * 15.0f, 1e-4f);
  EXPECT_NEAR(v.z, 0.6f * 15.0f, 1e-4f);
}

// The skill's part of a shot: the first one at a new target waits the
// level's reaction time, aim strays by the level's angle, and nothing leaves
// toward a target more than 30 degrees off the facing.
class BotWeaponSkill : public BotWeapon {
 protected:
  BotWeaponSkill() {
    // Set in the constructor, so it is in place before SetUpBot joins the clients. Each world then
    // gets a manager under the same scene view id.
    sceneExtras = [](World& w, BotPeer&) {
      Ref<GameObject> ai = w.createObject("AIManager");
      ai->addComponent<NetworkViewComponent>()->sceneViewId = ks_AIMananger::kSceneViewId;
      ai->addComponent<ks_AIMananger>();
    };
  }
  void SetSkill(BotSkill skill) {
    World::Scope scope(*peer(0).world);
    // Changed on A alone, which is enough because the master's copy decides the shots.
    ks_AIMananger::Instance()->Skill = skill;
  }
};

TEST_F(BotWeaponSkill, TheFirstShotAtANewTargetWaitsTheReactionTime) {
  SetUpBot(20.0f);
  for (BotSkill level : {BotSkill::Easy, BotSkill::Normal, BotSkill::Hard}) {
    SCOPED_TRACE(BotSkillName(level));
    SetSkill(level);
    const float reaction = SkillLevel(level).ReactionTime;
    // A new object for each level, because the wait starts anew only for a new target. It stands
    // where the old one stood, so distance and direction stay the same.
    Ref<GameObject> fresh = peer(0).world->createObject("Fresh");
    fresh->transform().setPosition(target->transform().position());
    {
      World::Scope scope(*peer(0).world);
      agent->Target = fresh;
      // Called by hand in place of the stopped agent; it marks the moment from which the reaction
      // time runs.
      agent->NoteTarget();
    }
    const int before = weapon->ShotsFired();
    // The first ask comes 0.1 s before the reaction time is over, the second 0.05 s after it. Ask
    // clears the gun's own delay, so the reaction is what holds the first one back.
    run(reaction - 0.1);
    Ask(FireReason::Forced);
    EXPECT_EQ(weapon->ShotsFired(), before);
    run(0.15);
    Ask(FireReason::Forced);
    EXPECT_EQ(weapon->ShotsFired(), before + 1);
  }
}

TEST_F(BotWeaponSkill, AimStraysByTheLevelsAngleAndNeverOffTheFacing) {
  SetUpBot(20.0f);
  // Larger than any angle, so the first level passes the comparison with the one before it.
  float previous = 1e9f;
  for (BotSkill level : {BotSkill::Easy, BotSkill::Normal, BotSkill::Hard}) {
    SCOPED_TRACE(BotSkillName(level));
    SetSkill(level);
    float worst = 0.0f;
    double sum = 0.0;
    constexpr int kShots = 200;
    for (int i = 0; i < kShots; ++i) {
      // Reset for each shot, so that no burst pause, grenade or reload takes the place of one of
      // the 200 shots.
      weapon->FollowingShoots = 0;
      weapon->bullets = 30;
      Ask(FireReason::Forced);
      World::Scope scope(*peer(0).world);
      const Vector3 from = weapon->bullet->transform().position();
      // Measured from where the bullet starts, so the angle is the pure aim error and not the
      // offset between gun and eye.
      const float off =
          engine::angleBetween(weapon->bullet->transform().forward(), agent->AimPoint() - from);
      worst = std::max(worst, off);
      sum += off;
    }
    // Inside a sphere of the level's angle: never beyond it, on average well within.
    EXPECT_LE(worst, SkillLevel(level).AimError + 0.1f);
    // With an aim error of 5 degrees, the mean would have to exceed 1.5 while no shot strays
    // beyond 5.1. This shows that the error is really applied and not just kept small.
    EXPECT_GT(sum / kShots, SkillLevel(level).AimError * 0.3);
    // The levels run from Easy to Hard, so the mean must shrink with each one.
    EXPECT_LT(sum / kShots, previous);
    previous = static_cast<float>(sum / kShots);
  }

  // 40 degrees off the facing: no shot, whatever the reason.
  World::Scope scope(*peer(0).world);
  // 0.7 radians are about 40 degrees, beyond the 30 allowed. At 10 m this puts the target some 6.4
  // m sideways and 7.6 m ahead.
  const Vector3 at = bot->transform().position();
  target->transform().setPosition(at +
                                  Vector3{std::sin(0.7f) * 10.0f, 1.2f, std::cos(0.7f) * 10.0f});
  const int before = weapon->ShotsFired();
  for (FireReason reason : {FireReason::Normal, FireReason::OnMove, FireReason::Forced}) {
    // Claims that the target is in front, so the gun has to measure the angle itself instead of
    // relying on the agent's flag.
    agent->playerInFront = true;
    Ask(reason);
  }
  EXPECT_EQ(weapon->ShotsFired(), before);
}

}  // namespace
}  // namespace zorn::game::testing
