/*
 * Tests calls declared as plain structs, whose argument list turns loose values into typed
 * members. The decoding tests feed decodeCall() lists with one fault each and compare the whole
 * problem text, then check defaults, normalising and a full trip through encodeCall(). The last
 * test puts two players in one room, each with a world of its own, and follows calls from one copy
 * of an object to the other. There a refused call must end in the drop handler and one warning.
 */
#include "platform/net/remote_call.h"

#include "platform/engine/log.h"
#include "platform/net/network_system.h"
#include "platform/net/network_view_component.h"
#include "tests/platform/net/net_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zorn::net {
namespace {

bool evenNumber(const std::int32_t& v) {
  return v % 2 == 0;
}

// One argument of every checked kind, and an optional one at the end.
struct ShotCall {
  static constexpr std::string_view name = "Shot";
  // Only the owner of the object may send this call; the room test sends it from the other player
  // to see it dropped.
  static constexpr CallFrom from = CallFrom::Owner;
  std::int32_t gun = 0;
  float spread = 0.0f;
  std::string shooter;
  Vector3 muzzle{0.0f};
  Quaternion aim{1.0f, 0.0f, 0.0f, 0.0f};
  std::int32_t pellets = 1;
  // The order here is the order of the values in a call and gives the index in problem texts. The
  // two numbers bound the value, or the length for text. The optional argument stands last, so
  // leaving it off shifts no other.
  static constexpr auto args() {
    return std::tuple{
        arg("gun", &ShotCall::gun, 0, 6).only(&evenNumber, "is not an even number"),
        arg("spread", &ShotCall::spread, 0.0, 10.0),
        arg("shooter", &ShotCall::shooter, 1, 8),
        arg("muzzle", &ShotCall::muzzle),
        arg("aim", &ShotCall::aim),
        optionalArg("pellets", &ShotCall::pellets, 1, 12),
    };
  }
};

// Gives the five required values and leaves pellets off; with it a call has six, hence the 5 to 6
// in the problem texts.
std::vector<Value> shotArgs() {
  return {Value(std::int32_t{2}), Value(1.5f), Value("Ada"), Value(Vector3{1, 2, 3}),
          Value(Quaternion{1, 0, 0, 0})};
}

struct DecodeCase {
  const char* what;
  std::size_t index;  // argument replaced; npos: none
  Value value;
  std::size_t keep;  // arguments kept (after the replacement), npos: all
  const char* problem;
};

// The largest std::size_t, used with two meanings: as index it replaces nothing, as keep it cuts
// nothing.
constexpr std::size_t kAll = std::size_t(-1);
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

TEST(RemoteCallDecode, EachArgumentIsCheckedAgainstItsDeclaration) {
  const std::vector<DecodeCase> cases = {
      {"too few", kAll, Value(), 3, "3 arguments instead of 5 to 6"},
      {"none", kAll, Value(), 0, "0 arguments instead of 5 to 6"},
      {"wrong type", 0, Value(2.0f), kAll, "argument 0 (gun) is not an int"},
      {"a byte for an int", 0, Value(std::uint8_t{2}), kAll, "argument 0 (gun) is not an int"},
      {"null", 3, Value(), kAll, "argument 3 (muzzle) is not a vector3"},
      {"int above", 0, Value(std::int32_t{8}), kAll, "argument 0 (gun) is 8, outside 0..6"},
      {"int below", 0, Value(std::int32_t{-2}), kAll, "argument 0 (gun) is -2, outside 0..6"},
      {"extra test", 0, Value(std::int32_t{3}), kAll, "argument 0 (gun) is not an even number"},
      {"float above", 1, Value(10.5f), kAll, "argument 1 (spread) is 10.5, outside 0..10"},
      {"NaN", 1, Value(kNaN), kAll, "argument 1 (spread) is not finite"},
      {"infinity", 1, Value(kInf), kAll, "argument 1 (spread) is not finite"},
      {"empty text", 2, Value(""), kAll, "argument 2 (shooter) is 0, outside 1..8"},
      {"long text", 2, Value("Ada Lovelace"), kAll, "argument 2 (shooter) is 12, outside 1..8"},
      {"vector NaN", 3, Value(Vector3{0, kNaN, 0}), kAll, "argument 3 (muzzle) is not finite"},
      {"vector infinity", 3, Value(Vector3{kInf, 0, 0}), kAll, "argument 3 (muzzle) is not finite"},
      {"long rotation", 4, Value(Quaternion{2, 0, 0, 0}), kAll,
       "argument 4 (aim) is not a unit rotation"},
      {"zero rotation", 4, Value(Quaternion{0, 0, 0, 0}), kAll,
       "argument 4 (aim) is not a unit rotation"},
      {"NaN rotation", 4, Value(Quaternion{kNaN, 0, 0, 0}), kAll,
       "argument 4 (aim) is not a unit rotation"},
      {"optional out of range", 5, Value(std::int32_t{13}), kAll,
       "argument 5 (pellets) is 13, outside 1..12"},
  };
  for (const DecodeCase& c : cases) {
    std::vector<Value> args = shotArgs();
    if (c.index != kAll) {
      // Index 5 is the optional argument, one past the five that shotArgs() gives, so the list
      // must grow first.
      if (c.index >= args.size()) args.resize(c.index + 1);
      args[c.index] = c.value;
    }
    // Cuts after the replacement. A keep of 3 leaves gun, spread and shooter, which is two short
    // of the required five.
    if (c.keep != kAll) args.resize(c.keep);
    const DecodedCall<ShotCall> decoded = decodeCall<ShotCall>(args);
    EXPECT_FALSE(decoded) << c.what;
    EXPECT_EQ(decoded.problem, c.problem) << c.what;
  }
  std::vector<Value> tooMany = shotArgs();
  tooMany.resize(7, Value(std::int32_t{1}));
  EXPECT_EQ(decodeCall<ShotCall>(tooMany).problem, "7 arguments instead of 5 to 6");
}

TEST(RemoteCallDecode, AGoodCallArrivesTypedWithItsDefaultsAndANormalisedRotation) {
  std::vector<Value> args = shotArgs();
  args[4] = Value(Quaternion{1.02f, 0, 0, 0});  // within the tolerance
  const DecodedCall<ShotCall> decoded = decodeCall<ShotCall>(args);
  ASSERT_TRUE(decoded) << decoded.problem;
  EXPECT_EQ(decoded->gun, 2);
  EXPECT_EQ(decoded->spread, 1.5f);
  EXPECT_EQ(decoded->shooter, "Ada");
  EXPECT_EQ(decoded->muzzle, (Vector3{1, 2, 3}));
  // Length 1.02 is accepted and scaled back to 1, while length 2 in the test above is refused.
  EXPECT_FLOAT_EQ(decoded->aim.w, 1.0f);
  EXPECT_EQ(decoded->pellets, 1);  // left off: the member's default
}

TEST(RemoteCallDecode, WhatIsEncodedDecodesToTheSameCall) {
  ShotCall call;
  call.gun = 6;
  call.spread = 0.25f;
  call.shooter = "Bo";
  call.muzzle = {4, 5, 6};
  // Has to be a unit rotation or decoding refuses it. Decoding normalises again, so x is compared
  // with a small tolerance.
  call.aim = glm::normalize(Quaternion{1, 1, 0, 0});
  call.pellets = 12;
  const std::vector<Value> args = encodeCall(call);
  ASSERT_EQ(args.size(), 6u);
  const DecodedCall<ShotCall> decoded = decodeCall<ShotCall>(args);
  ASSERT_TRUE(decoded) << decoded.problem;
  EXPECT_EQ(decoded->pellets, 12);
  EXPECT_EQ(decoded->shooter, "Bo");
  EXPECT_NEAR(decoded->aim.x, call.aim.x, 1e-6f);
  static_assert(signatureIsComplete<ShotCall>());
}

// A component that answers the declared call and counts what it was spared.
struct Turret : engine::Component {
  int shots = 0;
  int dropped = 0;
  std::int32_t lastSender = -1;
  ShotCall last;
  void awake() override {
    // Needs the view to be on the object when awake() runs; the template below adds it before the
    // Turret.
    getComponent<NetworkViewComponent>()->addCall(this, &Turret::Shot, &Turret::Dropped);
  }
  void Shot(const ShotCall& call, const MessageInfo& info) {
    ++shots;
    last = call;
    lastSender = info.senderActor;
  }
  void Dropped(const MessageInfo&) { ++dropped; }
};

struct TurretPeer {
  testing::TestClient* net = nullptr;
  std::unique_ptr<engine::World> world;
  NetworkSystem* system = nullptr;
};

class RemoteCallRoom : public ::testing::Test {
 protected:
  TurretPeer& join(const std::string& nickname) {
    // Held by pointer, so the reference returned stays valid when peers_ grows for the next
    // player.
    auto& peer = peers_.emplace_back(std::make_unique<TurretPeer>());
    peer->net = &h_.addClient(nickname);
    peer->world = std::make_unique<engine::World>(engine::WorldOptions{nickname, &h_.clock});
    peer->system = &NetworkSystem::install(*peer->world, *peer->net->client);
    peer->world->registerTemplate("Turret", [](engine::GameObject& root) {
      root.addComponent<NetworkViewComponent>();
      root.addComponent<Turret>();
    });
    (*peer->net)->connect();
    run(0.3);
    // The new peer is already in the list, so 1 means the first player, who creates the room;
    // later ones join it. The order of joining gives the actor numbers the test expects, 1 for a
    // and 2 for b.
    if (peers_.size() == 1) {
      RoomOptions options;
      options.name = "r";
      (*peer->net)->createRoom(options);
    } else {
      (*peer->net)->joinRoom("r");
    }
    run(0.5);
    return *peer;
  }
  void run(double seconds) {
    h_.runFrames(seconds, [this](double dt) {
      for (auto& p : peers_) p->world->step(dt);
    });
  }

  // Declared before peers_ and so destroyed after it, since the worlds are given a pointer to its
  // clock.
  testing::Harness h_{{0.03, 0.01, 0.0}, 5};
  std::vector<std::unique_ptr<TurretPeer>> peers_;
};

TEST_F(RemoteCallRoom, AForgedOrMalformedCallLogsTheOneDropLineAndNeverReachesTheHandler) {
  TurretPeer& a = join("a");
  TurretPeer& b = join("b");
  engine::Ref<engine::GameObject> mine = a.system->instantiate("Turret", {}, {1, 0, 0, 0});
  run(0.3);
  engine::Ref<NetworkViewComponent> ownView = mine->getComponent<NetworkViewComponent>();
  engine::Ref<NetworkViewComponent> copyView = b.system->findView(ownView->viewId());
  ASSERT_TRUE(copyView);
  engine::Ref<Turret> copy = copyView->getComponent<Turret>();

  ShotCall shot;
  shot.gun = 4;
  shot.shooter = "a";
  // Sent to Others, so the owner's own Turret does not run it and its shots stay 0 to the end.
  ownView->rpc(shot, RpcTarget::Others);
  run(0.3);
  EXPECT_EQ(copy->shots, 1);
  EXPECT_EQ(copy->last.gun, 4);
  EXPECT_EQ(copy->lastSender, 1);

  // Starts after the good call, so the warnings counted below come from the two bad ones.
  engine::LogCapture log;
  copyView->rpc(shot, RpcTarget::All);  // b is not the owner: both copies drop it
  std::vector<Value> nan = shotArgs();
  nan[1] = Value(kNaN);
  ownView->rpc("Shot", RpcTarget::Others, nan);
  run(0.3);
  // The one shot is still the good call. The copy on b drops both the forged call and the NaN one,
  // while a's own Turret drops just the forged one, as the NaN went to Others: three drops, three
  // warnings.
  EXPECT_EQ(copy->shots, 1);
  EXPECT_EQ(copy->dropped, 2);
  EXPECT_EQ(mine->getComponent<Turret>()->shots, 0);
  EXPECT_EQ(mine->getComponent<Turret>()->dropped, 1);
  EXPECT_TRUE(log.contains(engine::LogLevel::Warning,
                           "Remote call Shot from actor 2 dropped: not the owner of the object"));
  EXPECT_TRUE(
      log.contains(engine::LogLevel::Warning,
                   "Remote call Shot from actor 1 dropped: argument 1 (spread) is not finite"));
  EXPECT_EQ(log.count(engine::LogLevel::Warning), 3u);  // one line per drop, nothing else
}

}  // namespace
}  // namespace zorn::net
