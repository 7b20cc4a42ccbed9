// The player stream between two client worlds of one room over the loopback
// relay: the owner walks, the remote copy follows.

#include <cmath>
#include <limits>

#include "game/player/ks_PlayerSync.h"
#include "tests/game/player/sync_fixture.h"

namespace zorn::game::testing {
namespace {

using engine::Quaternion;
using net::Value;

// Every test gets its own relay and pair of worlds from TwoPeers. Call spawn() first: copySync(),
// copyPos() and their owner-side twins dereference objects that only exist after it.
class PlayerSyncTest : public ::testing::Test, public TwoPeers {
 protected:
  // 30 ms of latency and no loss, so no update goes missing on the link and the lag bound in the
  // first test depends on timing alone.
  PlayerSyncTest() : TwoPeers({0.03, 0.01, 0.0}, 7) {}

  // With stepOwner false the owner's world is not stepped while the copy appears. The base still
  // services the owner's client once, so the spawn gets out without any pose update following it.
  void spawn(bool stepOwner = true) { TwoPeers::spawn(kStart, stepOwner); }

  // Input is local to a world, so this drives the owner alone. The axes are written together, and
  // leaving out turn also stops an earlier turn.
  void stick(float horizontal, float vertical, float turn = 0.0f) {
    engine::InputState& input = owner.world->local<engine::InputState>();
    input.setAxis("Horizontal", horizontal);
    input.setAxis("Vertical", vertical);
    input.setAxis("Mouse X", turn);
  }

  // A well-formed update in stream order for the template's options.
  static std::vector<Value> goodUpdate() {
    // The spoilers below index into this order: 0 to 3 body and head pose, 4 state, 5 grounded, 6
    // gun, 7 first-person state, 8 velocity.
    return {Vector3{1.0f, 1.0f, 2.0f}, engine::quat::euler(0.0f, 90.0f, 0.0f),
            Vector3{1.0f, 1.7f, 2.0f}, engine::quat::euler(10.0f, 90.0f, 0.0f),
            std::int32_t{2},           true,
            std::int32_t{3},           std::int32_t{1},
            Vector3{0.0f, 0.0f, 8.0f}};
  }

  static inline const Vector3 kStart{0.0f, 1.05f, -4.0f};

  engine::LogCapture logs;
};

TEST_F(PlayerSyncTest, CopyFollowsTheOwnerAndSettlesOnItsPosition) {
  spawn();
  stick(0.0f, 0.5f, 0.2f);
  float worstLag = 0.0f;
  bool sawWalking = false;
  for (int frame = 0; frame < 120; ++frame) {
    run(kFrame);
    // The first 31 frames are left out, as the copy is still starting to follow then.
    if (frame > 30) worstLag = std::max(worstLag, engine::distance(ownerPos(), copyPos()));
    sawWalking = sawWalking || copySync().ReceivedState() == PlayerState::Walking;
  }
  // Guards the lag check: an owner that never moved would have no lag and pass it.
  EXPECT_GT(engine::distance(ownerPos(), kStart), 1.5f);
  // Latency plus one stream interval at walking speed.
  EXPECT_LT(worstLag, 1.2f);
  EXPECT_TRUE(sawWalking);
  EXPECT_TRUE(copySync().m_grounded);
  // Checked before the stick is released, since the streamed velocity drops once the owner stops.
  EXPECT_GT(engine::magnitude(copySync().velocity), 1.0f);

  stick(0.0f, 0.0f);
  run(1.0);
  EXPECT_LT(engine::distance(ownerPos(), copyPos()), 0.05f);
  // Angles are in degrees, so the copy may be at most one degree off.
  EXPECT_LT(engine::quat::angle(mine->transform().rotation(), copy->transform().rotation()), 1.0f);
  const engine::Transform& ownHead = mineSync().HeatTarget->transform();
  const engine::Transform& copyHead = copySync().HeatTarget->transform();
  EXPECT_LT(engine::distance(ownHead.position(), copyHead.position()), 0.05f);
  EXPECT_EQ(copySync().ReceivedState(), PlayerState::Idle);
  EXPECT_EQ(copySync().RemotePlayerName, "owner");
  EXPECT_EQ(copy->name(), "owner");
  EXPECT_EQ(copySync().DroppedUpdates(), 0);
}

TEST_F(PlayerSyncTest, NothingMovesTheCopyBeforeItsFirstUpdate) {
  spawn(/*stepOwner=*/false);
  const Vector3 placed{5.0f, 3.0f, 5.0f};
  copy->transform().setPosition(placed);
  // The owner stays unstepped and sends nothing. The copy was placed about 10 m from the owner, so
  // the exact comparison below would show any pull towards it.
  run(0.5, /*stepOwner=*/false);
  EXPECT_FALSE(copySync().m_ReceivedNetworkUpdate);
  EXPECT_EQ(copyPos(), placed);

  run(0.5);
  EXPECT_TRUE(copySync().m_ReceivedNetworkUpdate);
  EXPECT_LT(engine::distance(ownerPos(), copyPos()), 0.05f);
}

TEST_F(PlayerSyncTest, ReadsTheValuesInStreamOrder) {
  spawn(/*stepOwner=*/false);
  net::NetworkStream stream(goodUpdate());
  // Handed over directly, with no world step before the checks, so they see the received values
  // and not a smoothed pose.
  copySync().OnNexoSerializeView(stream, net::MessageInfo{});
  ks_PlayerSync& sync = copySync();
  EXPECT_TRUE(sync.m_ReceivedNetworkUpdate);
  EXPECT_EQ(sync.m_PositionControl.NetworkPosition(), (Vector3{1.0f, 1.0f, 2.0f}));
  EXPECT_EQ(sync.HeadPos, (Vector3{1.0f, 1.7f, 2.0f}));
  EXPECT_EQ(sync.ReceivedState(), PlayerState::Running);
  EXPECT_TRUE(sync.m_grounded);
  EXPECT_EQ(sync.CurNetGun, 3);
  EXPECT_EQ(sync.FPState, PlayerFPState::Firing);
  EXPECT_EQ(sync.velocity, (Vector3{0.0f, 0.0f, 8.0f}));
}

TEST_F(PlayerSyncTest, MalformedUpdatesAreDroppedWhole) {
  spawn(/*stepOwner=*/false);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::function<void(std::vector<Value>&)> spoil;
  };
  // Each entry spoils a fresh good update in one way, so a refusal can be traced to that one
  // defect.
  const std::vector<Case> cases = {
      {"empty", [](std::vector<Value>& v) { v.clear(); }},
      {"short", [](std::vector<Value>& v) { v.resize(4); }},
      {"position as int", [](std::vector<Value>& v) { v[0] = std::int32_t{1}; }},
      {"NaN position",
       [nan](std::vector<Value>& v) {
         v[0] = Vector3{nan, 0.0f, 0.0f};
       }},
      {"zero rotation",
       [](std::vector<Value>& v) {
         // A quaternion of length zero is finite but describes no rotation, so a check for finite
         // numbers alone would let it through.
         v[1] = Quaternion{0.0f, 0.0f, 0.0f, 0.0f};
       }},
      {"infinite velocity",
       [inf](std::vector<Value>& v) {
         v[8] = Vector3{0.0f, inf, 0.0f};
       }},
      {"state out of range", [](std::vector<Value>& v) { v[4] = std::int32_t{42}; }},
      {"grounded as text", [](std::vector<Value>& v) { v[5] = "yes"; }},
  };
  const Vector3 placed = copyPos();
  int dropped = 0;
  for (const Case& c : cases) {
    std::vector<Value> values = goodUpdate();
    c.spoil(values);
    net::NetworkStream stream(std::move(values));
    copySync().OnNexoSerializeView(stream, net::MessageInfo{});
    // Lets the viewer's world run, so that a half-applied update would show as a moved copy.
    run(0.1, /*stepOwner=*/false);
    // The same copy takes all the cases, so its counter adds up: 1 after "empty", 8 after
    // "grounded as text".
    EXPECT_EQ(copySync().DroppedUpdates(), ++dropped) << c.what;
    EXPECT_FALSE(copySync().m_ReceivedNetworkUpdate) << c.what;
    EXPECT_EQ(copyPos(), placed) << c.what;
  }
  // Fine again afterwards.
  net::NetworkStream stream(goodUpdate());
  copySync().OnNexoSerializeView(stream, net::MessageInfo{});
  EXPECT_TRUE(copySync().m_ReceivedNetworkUpdate);
}

TEST(SyncPositionControl, TeleportsPastTheThresholdAndEasesBelowIt) {
  SyncPositionModel model;
  model.SynchronizeEnabled = true;
  SyncPositionControl control(model);
  control.Receive(Vector3{1.0f, 0.0f, 0.0f}, Vector3{0.0f}, 0.0, 0.1f);
  // 0.05 s of a 0.1 s send interval covers half of the 1 m gap, hence x = 0.5. The next target is
  // 9.5 m from there and is reached in a single call.
  const Vector3 step = control.UpdatePosition(Vector3{0.0f}, 0.05f, 0.05);
  EXPECT_NEAR(step.x, 0.5f, 1e-4f);  // half the way in half a send interval
  control.Receive(Vector3{10.0f, 0.0f, 0.0f}, step, 0.1, 0.1f);
  EXPECT_EQ(control.UpdatePosition(step, 0.01f, 0.11), (Vector3{10.0f, 0.0f, 0.0f}));
}

TEST(SyncRotationControl, RotatesTowardsAtItsSpeed) {
  SyncRotationModel model;
  SyncRotationControl control(model);
  control.Receive(engine::quat::euler(0.0f, 90.0f, 0.0f));
  const Quaternion half = control.UpdateRotation(engine::quat::identity, 0.25f);
  EXPECT_NEAR(engine::quat::angle(engine::quat::identity, half), 45.0f, 0.5f);
  // The first quarter second turned 45 degrees, a rate of 180 a second. A full second could turn
  // far more than the 45 left, so this also shows that the turn stops at its target.
  EXPECT_LT(engine::quat::angle(control.UpdateRotation(half, 1.0f), control.NetworkRotation()),
            0.01f);
}

}  // namespace
}  // namespace zorn::game::testing
