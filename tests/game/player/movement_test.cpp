/*
 * Drives the first-person controller through a small test world and checks walking, jumping,
 * ladders, falls, footsteps and who gets driven. A test spawns the player by its feet position,
 * sets the stick, lets time pass with run or runUntil, then reads the controller's state, its
 * position and the sounds played. The stick keeps its value until it is set again, so tests return
 * it to zero before they expect the player to stand still. Fall damage is collected in falls and
 * landing events in landings, both shared with the fixture. A few tests call a step of the
 * controller directly when they need exact values.
 */
#include <gtest/gtest.h>

#include "tests/game/player/player_fixture.h"

namespace zorn::game::testing {
namespace {

struct SpeedCase {
  const char* name;
  float vertical;
  bool crouch;
  int weight;
  PlayerState state;
  // The speed the controller has chosen, not how fast the player moves: the idle row expects 3.5
  // here and 0 on the ground.
  float speed;
  float groundSpeed;  // measured: speed times the input length (at most 1)
};

class WalkSpeed : public PlayerWorld, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(WalkSpeed, StateAndSpeedFollowTheStick) {
  const SpeedCase& c = GetParam();
  ks_FirstPersonController& p = spawn({0.0f, 0.0f, -8.0f});
  p.WeaponWeight = c.weight;
  if (c.crouch) p.OnCrouchClicked();
  stick(0.0f, c.vertical);
  // Long enough for the movement to settle before the ground speed is measured.
  run(0.5);
  EXPECT_EQ(p.State, c.state);
  const PlayerMotion motion = p.Motion();
  EXPECT_EQ(motion.State, c.state);
  EXPECT_TRUE(motion.Grounded);
  EXPECT_EQ(motion.Position, position());
  EXPECT_FLOAT_EQ(p.speed(), c.speed);
  EXPECT_NEAR(groundSpeed(), c.groundSpeed, 0.1f);
  EXPECT_TRUE(p.isGrounded());
}

// The input length is the stick times 1.25, capped at 1: 0.7 gives 0.875, 0.5 gives 0.625, and a
// full stick stays at 1. At weight 9 walking and running both drop to 2.0, so the heavy walk
// covers 2.0 * 0.875 = 1.75.
INSTANTIATE_TEST_SUITE_P(
    Player, WalkSpeed,
    ::testing::Values(SpeedCase{"idle", 0.0f, false, 1, PlayerState::Idle, 3.5f, 0.0f},
                      SpeedCase{"walk", 0.7f, false, 1, PlayerState::Walking, 3.5f, 3.5f * 0.875f},
                      SpeedCase{"back", -0.5f, false, 1, PlayerState::Walking, 3.5f, 3.5f * 0.625f},
                      SpeedCase{"run", 1.0f, false, 1, PlayerState::Running, 7.0f, 7.0f},
                      SpeedCase{"crouch", 1.0f, true, 1, PlayerState::Crouching, 2.0f, 2.0f},
                      SpeedCase{"heavy_run", 1.0f, false, 9, PlayerState::Running, 2.0f, 2.0f},
                      SpeedCase{"heavy_walk", 0.7f, false, 9, PlayerState::Walking, 2.0f, 1.75f}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(PlayerWorld, JumpLandsWithTheImpactEventAndNoDamage) {
  ks_FirstPersonController& p = spawn({0.0f, 0.0f, -8.0f});
  const float start = position().y;
  // Cleared so that only this jump's landing counts, not one left from the spawn.
  landings = 0;
  p.OnJump();
  ASSERT_TRUE(runUntil(0.3, [&] { return !p.isGrounded(); }));
  EXPECT_EQ(p.State, PlayerState::Jumping);
  float apex = start;
  // The condition also records the highest point, since it is evaluated again and again while the
  // player is in the air.
  ASSERT_TRUE(runUntil(2.0, [&] {
    apex = std::max(apex, position().y);
    return p.isGrounded() && landings > 0;
  }));
  EXPECT_EQ(landings, 1);
  EXPECT_EQ(p.State, PlayerState::Idle);
  // Rise is v² / 2g with a jump speed of 6 and gravity doubled: 36 / 39.24, about 0.92 m.
  EXPECT_NEAR(apex - start, 6.0f * 6.0f / (2.0f * 9.81f * 2.0f), 0.15f);
  // A fall is measured from the highest point, not from where the jump began. Here that is under
  // the safe 3 m, so no damage follows.
  EXPECT_NEAR(p.LastFallDistance, apex - start, 0.15f);
  EXPECT_TRUE(falls->damages.empty());
  EXPECT_EQ(p.m_AudioSource->lastOneShot(), p.m_LandSound);
}

TEST_F(PlayerWorld, CrouchRefusesJumpsAndStandsOnlyWithRoom) {
  ks_FirstPersonController& p = spawn({8.0f, 0.0f, -2.0f});
  auto capsule = p.getComponent<physics::CharacterController>();
  const float cameraHeight = p.CameraRoot->transform().localPosition().y;
  p.OnCrouchClicked();
  run(0.5);
  EXPECT_FLOAT_EQ(capsule->height, 1.4f);
  EXPECT_LT(p.CameraRoot->transform().localPosition().y, cameraHeight);
  p.OnJump();
  // No time has passed since the request, so the flag is checked rather than the player's height:
  // a crouched jump is dropped at once, not stored for later.
  EXPECT_FALSE(p.m_Jump);

  // Under the low ceiling the player stays down.
  stick(0.0f, 0.5f);
  ASSERT_TRUE(runUntil(4.0, [&] { return position().z > 1.0f; }));
  stick(0.0f, 0.0f);
  run(0.1);
  // The same click that crouches also stands up. Here it has to be refused, or the 2.0 m capsule
  // would push into the ceiling.
  p.OnCrouchClicked();
  run(0.2);
  EXPECT_TRUE(p.Crounching);
  EXPECT_FLOAT_EQ(capsule->height, 1.4f);

  // Out in the open, standing works.
  stick(0.0f, 0.5f);
  ASSERT_TRUE(runUntil(4.0, [&] { return position().z > 4.0f; }));
  stick(0.0f, 0.0f);
  p.OnCrouchClicked();
  run(0.5);
  EXPECT_FALSE(p.Crounching);
  EXPECT_EQ(p.State, PlayerState::Idle);
  EXPECT_FLOAT_EQ(capsule->height, 2.0f);
  // The camera has to come back to the height saved before crouching, with a small tolerance
  // because it is compared after a fixed half second.
  EXPECT_NEAR(p.CameraRoot->transform().localPosition().y, cameraHeight, 0.02f);
}

TEST_F(PlayerWorld, ClimbsTheLadderToTheDeckAndCannotRemountAtOnce) {
  ks_FirstPersonController& p = spawn({8.0f, 0.0f, -9.5f});
  // The stick stays forward through the whole climb: the same input walks into the ladder, mounts
  // it and moves up.
  stick(0.0f, 0.5f);
  ASSERT_TRUE(runUntil(3.0, [&] { return p.isClimbing; }));
  EXPECT_EQ(p.State, PlayerState::Climbing);
  ASSERT_TRUE(p.m_Ladder);
  // Up the ladder, over the top and onto the deck.
  ASSERT_TRUE(runUntil(8.0, [&] { return !p.isClimbing; }));
  EXPECT_FALSE(p.m_Ladder->CanUse());
  // Leaving the ladder is not the end of it: the move onto the deck goes on after isClimbing turns
  // false, and the stick is released only when that is done.
  ASSERT_TRUE(runUntil(3.0, [&] { return !p.MoveToStarted; }));
  stick(0.0f, 0.0f);
  run(0.5);
  // The root sits about 1 m above the feet and the deck at 3 m, so it should be near 4. Back on
  // the floor it would be near 1.
  EXPECT_GT(position().y, 3.5f);
  EXPECT_GT(position().z, -6.0f);
  EXPECT_TRUE(p.isGrounded());
  EXPECT_EQ(p.State, PlayerState::Idle);
  EXPECT_TRUE(falls->damages.empty());
}

TEST_F(PlayerWorld, MountsFromTheTopAndClimbsDownOnMetal) {
  // Turned by 180 degrees, so a forward stick walks toward negative z, from the deck to the
  // ladder.
  ks_FirstPersonController& p = spawn({8.0f, 3.0f, -4.0f}, 180.0f);
  stick(0.0f, 0.5f);
  ASSERT_TRUE(runUntil(3.0, [&] { return p.isClimbing; }));
  // Mounting at the top first moves the player into place. Until that has finished, the position
  // is not yet the one on the ladder.
  ASSERT_TRUE(runUntil(3.0, [&] { return !p.m_Ladder->HasPending && !p.MoveToStarted; }));
  EXPECT_NEAR(position().z, kLadderFoot.z - 0.4f, 0.05f);
  const int before = p.m_AudioSource->oneShotCount();
  p.PlayFootStepAudio(true);
  EXPECT_EQ(p.m_AudioSource->oneShotCount(), before + 1);
  // rfind with position 0 returns 0 only when the name starts with the prefix.
  EXPECT_EQ(p.m_AudioSource->lastOneShot().rfind("step_metal", 0), 0u);
  // Down to the bottom trigger, where the climb ends.
  stick(0.0f, -0.5f);
  ASSERT_TRUE(runUntil(6.0, [&] { return !p.isClimbing; }));
  stick(0.0f, 0.0f);
  // The climb ends at the bottom trigger, a little above the floor, so a short drop is still to
  // come.
  ASSERT_TRUE(runUntil(2.0, [&] { return p.isGrounded(); }));
  EXPECT_LT(position().y, 1.2f);
  EXPECT_EQ(p.State, PlayerState::Idle);
  EXPECT_TRUE(falls->damages.empty());
}

// Climbing is no fall: down a 6 m ladder (well over the safe 3 m) there is
// nothing to measure.
TEST_F(PlayerWorld, ClimbingDownATallLadderIsNoFall) {
  // Starts on the tall deck, 2 m past the ladder in z and facing back toward it.
  ks_FirstPersonController& p = spawn(kTallLadderFoot + Vector3{0.0f, kTallDeck, 2.0f}, 180.0f);
  stick(0.0f, 0.5f);
  ASSERT_TRUE(runUntil(3.0, [&] { return p.isClimbing; }));
  ASSERT_TRUE(runUntil(3.0, [&] { return !p.m_Ladder->HasPending && !p.MoveToStarted; }));
  stick(0.0f, -0.5f);
  ASSERT_TRUE(runUntil(15.0, [&] { return !p.isClimbing; }));
  stick(0.0f, 0.0f);
  ASSERT_TRUE(runUntil(2.0, [&] { return p.isGrounded(); }));
  run(0.1);
  EXPECT_LT(position().y, 1.2f);
  // Only the drop from the bottom trigger to the floor.
  EXPECT_LT(p.LastFallDistance, 1.5f);
  // Had the 6 m climb been taken for a fall, it would have cost 6 / 15 * 100 = 40.
  EXPECT_TRUE(falls->damages.empty());
}

TEST_F(PlayerWorld, JumpingOffALadderKeepsItUnusableForAMoment) {
  ks_FirstPersonController& p = spawn({8.0f, 0.0f, -9.5f});
  stick(0.0f, 0.5f);
  // Waits until the mount has finished, so the jump leaves a ladder the player is fully on.
  ASSERT_TRUE(runUntil(3.0, [&] { return p.isClimbing && !p.m_Ladder->HasPending; }));
  stick(0.0f, 0.0f);
  p.OnJump();
  run(0.05);
  EXPECT_FALSE(p.isClimbing);
  EXPECT_FALSE(p.m_Ladder->CanUse());
  // Walking straight back in within the delay does nothing.
  stick(0.0f, 1.0f);
  run(0.6);
  EXPECT_FALSE(p.isClimbing);
}

TEST_F(PlayerWorld, JumpPadLaunchesHighAndTheLandingIsSafe) {
  ks_FirstPersonController& p = spawn({0.0f, 0.0f, 2.0f});
  const float start = position().y;
  stick(0.0f, 0.7f);
  // Either sign will do: the pad's flag, or a player already off the ground by the time of the
  // check.
  ASSERT_TRUE(runUntil(3.0, [&] { return p.hasPlatformJump || !p.isGrounded(); }));
  stick(0.0f, 0.0f);
  float apex = start;
  ASSERT_TRUE(runUntil(4.0, [&] {
    apex = std::max(apex, position().y);
    // Being grounded is not enough, because the player may still stand on the pad before takeoff.
    // The height has to have been reached first.
    return apex > start + 1.0f && p.isGrounded();
  }));
  run(0.1);
  EXPECT_GT(apex - start, 5.0f);
  // The rise of more than 5 m is past the safe 3 m and would cost at least 33. The immunity covers
  // this landing and is gone afterwards, so later falls hurt again.
  EXPECT_FALSE(p.JumpInmune);
  EXPECT_TRUE(falls->damages.empty());
  EXPECT_EQ(p.LastFallDamage, 0);
  auto pad = world.find("JumpPad")->getComponent<audio::AudioSource>();
  EXPECT_EQ(pad->lastOneShot(), "jump_pad");
}

TEST_F(PlayerWorld, WalkingOffTheTowerMeasuresTheFall) {
  ks_FirstPersonController& p = spawn({-8.5f, kTowerTop, 8.5f}, 180.0f);
  stick(0.0f, 0.7f);
  ASSERT_TRUE(runUntil(3.0, [&] { return !p.isGrounded(); }));
  stick(0.0f, 0.0f);
  ASSERT_TRUE(runUntil(3.0, [&] { return p.isGrounded(); }));
  run(0.05);
  // Measured from where the capsule left the edge, which it rounds a little.
  EXPECT_GT(p.LastFallDistance, kTowerTop - 0.6f);
  EXPECT_LT(p.LastFallDistance, kTowerTop + 0.05f);
  ASSERT_EQ(falls->damages.size(), 1u);
  // Damage is the fall as a percentage of 15 m, rounded to a whole number: 4.5 m would give 30.
  EXPECT_EQ(falls->damages[0], std::lround(p.LastFallDistance / 15.0f * 100.0f));
}

TEST_F(PlayerWorld, AFallAfterTheDamagePartIsGoneLandsWithoutIt) {
  ks_FirstPersonController& p = spawn({-8.5f, kTowerTop, 8.5f}, 180.0f);
  // The damage part is on an object of its own, so the player lives on with an empty reference.
  // falls must not be used after this.
  world.destroy(falls->gameObject().ref());
  run(0.05);
  EXPECT_FALSE(p.DamageManager);
  stick(0.0f, 0.7f);
  ASSERT_TRUE(runUntil(3.0, [&] { return !p.isGrounded(); }));
  stick(0.0f, 0.0f);
  ASSERT_TRUE(runUntil(3.0, [&] { return p.isGrounded(); }));
  run(0.05);
  EXPECT_GT(p.LastFallDamage, 0);  // measured, and told to no one
}

TEST_F(PlayerWorld, FallDamageThresholds) {
  // Landing heights fed straight to the measurement: exact limits matter.
  struct Case {
    float fall;
    int damage;
  };
  ks_FirstPersonController& p = spawn({0.0f, 0.0f, -8.0f});
  // 3.0 m is still free, although 3 / 15 would make 20. Past that limit the whole fall counts, not
  // just the part above 3 m: 3.3 gives 22, and 15 gives 100.
  for (const Case& c : {Case{3.0f, 0}, Case{3.3f, 22}, Case{4.5f, 30}, Case{15.0f, 100}}) {
    // Sets up a player in mid-fall whose highest point was 20, so the height set below decides the
    // distance: 20 - 3.3 = 16.7 for a fall of 3.3.
    p.PostGroundVerticalPos = 20.0f;
    p.JumpDirection = -1;
    p.isFalling = true;
    p.m_PreviouslyGrounded = false;
    p.transform().setPosition(Vector3{0.0f, 20.0f - c.fall, -8.0f});
    falls->damages.clear();
    // Only the controller is updated, with no world step in between that could move the player off
    // the exact height.
    p.OnUpdate();
    EXPECT_EQ(p.LastFallDamage, c.damage) << c.fall;
    EXPECT_EQ(falls->damages.size(), c.damage > 0 ? 1u : 0u) << c.fall;
  }
}

TEST_F(PlayerWorld, WalksUpAndDownTheSlopeOnTheGround) {
  ks_FirstPersonController& p = spawn({-5.0f, 0.0f, 0.5f});
  const float start = position().y;
  stick(0.0f, 0.7f);
  int airborne = 0;
  // The result is not checked here; a player who gets stuck fails the height check below instead.
  runUntil(2.5, [&] {
    if (!p.isGrounded()) ++airborne;
    return position().z > 7.0f;
  });
  EXPECT_GT(position().y - start, 1.0f);
  EXPECT_LE(airborne, 2);
  // Back down facing downhill: the stick-to-ground force keeps it grounded.
  p.transform().setRotation(engine::quat::euler(0.0f, 180.0f, 0.0f));
  // Starts the mouse look again from the turned transform, so that it works from the new heading.
  p.m_MouseLook.Init(p.transform(), nullptr, nullptr);
  airborne = 0;
  runUntil(2.5, [&] {
    if (!p.isGrounded()) ++airborne;
    return position().z < 2.5f;
  });
  EXPECT_LT(position().y - start, 0.5f);
  EXPECT_LE(airborne, 2);
  EXPECT_TRUE(falls->damages.empty());
}

TEST_F(PlayerWorld, FootstepsFollowTheSurfaceAndNeverRepeat) {
  struct Case {
    Vector3 feet;
    const char* prefix;
  };
  for (const Case& c :
       {Case{{0.0f, 0.0f, -8.0f}, "step_concrete"}, Case{{-8.0f, 0.1f, -8.0f}, "step_metal"},
        Case{{-8.0f, 0.1f, -3.0f}, "step_water"}}) {
    ks_FirstPersonController& p = spawn(c.feet);
    std::string last;
    const int before = p.m_AudioSource->oneShotCount();
    for (int i = 0; i < 12; ++i) {
      // Called directly, so no walking is needed and the player stays on the surface under test.
      p.PlayFootStepAudio(true);
      const std::string played = p.m_AudioSource->lastOneShot();
      EXPECT_EQ(played.rfind(c.prefix, 0), 0u) << played;
      EXPECT_NE(played, last);
      last = played;
    }
    EXPECT_EQ(p.m_AudioSource->oneShotCount() - before, 12);
    // Removed at once, so the next case does not share the world and its input with the old
    // player.
    world.destroyImmediate(engine::Ref<engine::GameObject>(&p.gameObject()));
  }
}

TEST_F(PlayerWorld, FootstepsNeedGroundAndAClip) {
  ks_FirstPersonController& p = spawn({0.0f, 0.0f, -8.0f});
  p.FootStepLibrary.m_FootstepSounds = {};
  const int landed = p.m_AudioSource->oneShotCount();
  p.PlayFootStepAudio(true);
  EXPECT_EQ(p.m_AudioSource->oneShotCount(), landed);
  // With a single clip there is no other to switch to, and the rule against repeats must not
  // silence it.
  p.FootStepLibrary.m_FootstepSounds = {"only"};
  p.PlayFootStepAudio(true);
  EXPECT_EQ(p.m_AudioSource->oneShotCount(), landed + 1);
  EXPECT_EQ(p.m_AudioSource->lastOneShot(), "only");
  p.OnJump();
  ASSERT_TRUE(runUntil(0.3, [&] { return !p.isGrounded(); }));
  // Counted only once the player is airborne, so a sound made by the jump itself does not matter.
  const int before = p.m_AudioSource->oneShotCount();
  p.FootStepLibrary.m_FootstepSounds = {"a", "b"};
  p.PlayFootStepAudio(true);
  EXPECT_EQ(p.m_AudioSource->oneShotCount(), before);
}

TEST_F(PlayerWorld, RoundEndFreezesMovementButNotLooking) {
  ks_FirstPersonController& p = spawn({0.0f, 0.0f, -8.0f});
  stick(0.0f, 1.0f);
  run(0.3);
  ks_EventHandler::OnRoundEndEvent();
  run(0.05);
  // Taken shortly after the event, once the player has had time to stop. The stick is still fully
  // forward, so any further movement would show as distance from here.
  const Vector3 frozen = position();
  input().setAxis("Mouse X", 1.0f);
  p.OnJump();
  run(1.0);
  EXPECT_TRUE(p.Finish);
  EXPECT_NEAR(engine::distance(position(), frozen), 0.0f, 0.05f);
  // A second of mouse input must still turn the player.
  EXPECT_GT(std::abs(p.transform().eulerAngles().y), 10.0f);
}

TEST_F(PlayerWorld, WeaponChangeSetsTheWeight) {
  ks_FirstPersonController& p = spawn({0.0f, 0.0f, -8.0f});
  const ks_GameData* data = ks_GameData::Instance();
  ASSERT_NE(data, nullptr);
  ASSERT_GE(data->AllWeapons.size(), 2u);
  // Two weapons in turn, so the second change has to replace the weight that the first one set.
  for (int id : {1, 0}) {
    ks_EventHandler::ChangeWeaponEvent(id);
    EXPECT_EQ(p.WeaponWeight, data->GetWeapon(id).Weight) << id;
  }
}

TEST_F(PlayerWorld, OnlyTheOwnerIsDriven) {
  // Offline, with no network, the player is ours.
  ks_FirstPersonController& mine = spawn({0.0f, 0.0f, -8.0f});
  EXPECT_TRUE(mine.m_AudioSource);

  // Online, a copy whose view is not this client's stays still.
  harness = std::make_unique<net::testing::Harness>();
  net::testing::TestClient& client = harness->connected("a");
  net::NetworkSystem::install(world, *client.client);
  engine::Ref<engine::GameObject> root = world.createObject("Remote");
  root->transform().setPosition(Vector3{0.0f, 1.05f, 8.0f});
  auto remote = AssemblePlayer(*root);
  stick(0.0f, 1.0f);
  run(0.5);
  // An unset audio source shows that the owner's setup was skipped, not just the movement.
  EXPECT_FALSE(remote->m_AudioSource);
  EXPECT_NEAR(root->transform().position().z, 8.0f, 0.01f);
  EXPECT_EQ(remote->State, PlayerState::Idle);
}

}  // namespace
}  // namespace zorn::game::testing
