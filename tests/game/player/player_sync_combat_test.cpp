// The combat half of the player sync between client worlds of one room over
// the loopback relay: the weapon model of the received gun id, the shot,
// throw, grenade and blocking replays, and the calls nobody but the owner
// may make. The weapons themselves are stand-ins that record what they were
// asked; the real third-person weapon is tested with the weapons.

#include <cmath>
#include <limits>

#include "game/match/ks_NexoCallbacks.h"
#include "game/player/ks_BodyPart.h"
#include "game/player/ks_DrawName.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "game/player/ks_PlayerSync.h"
#include "platform/engine/resources.h"
#include "platform/physics/physics_system.h"
#include "tests/game/player/player_fixture.h"

namespace zorn::game::testing {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Ref;
using net::Value;

// Runs the owner of a player and those who see a copy of it in separate worlds, joined through one
// harness and stepped together. A test calls the owner's ks_PlayerSync or changes the gun id its
// fake manager reports, lets frames run, and then reads what the copy in another world asked of
// its fake guns and animation. The order matters: start() makes the room and the viewer, and
// spawn() then creates the owner's player and looks up the viewer's copy. The parameterised suite
// at the end uses the same worlds to check damage, collision and name plates by team.
struct FakeGunManager : engine::Component, IGunManager {
  int current = 1;
  bool isAimed() const override { return false; }
  int GetCurrentGunID() const override { return current; }
  void ThrwoCurrent(bool) override {}
};

// Counts calls and keeps the last arguments, so a test can tell a replay that came twice from one
// that never came. The spread starts at -1, which no test sends, and the rotation is not recorded.
struct FakeNetworkGun : INetworkGun {
  int id = 0;
  GunType type = GunType::Machinegun;
  int fires = 0;
  int knives = 0;
  int throws = 0;
  int setUps = 0;
  std::vector<bool> grenadeStates;
  float lastSpread = -1.0f;
  Vector3 lastPos{0.0f};
  Vector3 lastAngular{0.0f};

  int GetWeaponID() override { return id; }
  GunType WeaponType() override { return type; }
  void Fire(float spread, Vector3 pos, Quaternion) override {
    ++fires;
    lastSpread = spread;
    lastPos = pos;
  }
  void GrenadeFire(float s, Vector3 position, Quaternion, Vector3 angular) override {
    ++throws;
    lastSpread = s;
    lastPos = position;
    lastAngular = angular;
  }
  void KnifeFire() override { ++knives; }
  void DesactiveGrenade(bool active) override { grenadeStates.push_back(active); }
  // Reports this model's type back to the sync higher up in the same player.
  void SetUpType() override {
    ++setUps;
    if (Ref<ks_PlayerSync> sync = getComponentInParent<ks_PlayerSync>(true))
      sync->SetNetworkWeapon(type);
  }
};

struct FakeAnimation : IPlayerSyncAnimation {
  // Starts at -2 so that a copy never given a type differs from a blocked one, which is given -1.
  int gunType = -2;
  std::vector<std::string> fired;
  int inputs = 0;
  void SetRemoteInputs(PlayerState, bool, Vector3, int) override { ++inputs; }
  void SetGunType(int type) override { gunType = type; }
  void PlayFire(std::string_view state) override { fired.emplace_back(state); }
  void OnGetHit() override {}
};

// Weapon models of the armed test player: id and type.
struct Model {
  int id;
  GunType type;
};
// The id picks the model and the type picks the behaviour; the two are separate numbers. Ids 7 and
// 9, used below, are left out on purpose and stand for guns without a model.
const std::vector<Model> kModels = {
    {0, GunType::Pistol}, {1, GunType::Machinegun}, {2, GunType::Sniper}, {3, GunType::Grenade}};

// Registered under one template name in each world, so the owner's player and its copies are built
// alike. The models sit on objects of their own below NetGuns, so one can be shown while the
// others stay hidden.
void buildArmedPlayer(GameObject& root) {
  AssemblePlayer(root);
  AddPlayerBody(root);
  root.addComponent<FakeAnimation>();
  Ref<GameObject> weapons = root.world().createObject("Weapons", root.ref());
  weapons->addComponent<FakeGunManager>();
  Ref<GameObject> models = root.world().createObject("NetGuns", root.ref());
  for (const Model& model : kModels) {
    Ref<GameObject> object = root.world().createObject("Model" + std::to_string(model.id), models);
    Ref<FakeNetworkGun> gun = object->addComponent<FakeNetworkGun>();
    gun->id = model.id;
    gun->type = model.type;
  }
}

struct CombatPeer {
  std::unique_ptr<engine::World> world;
  // Points into the harness, which keeps the client; the peer owns just its world.
  net::testing::TestClient* net = nullptr;
};

class PlayerSyncCombatTest : public ::testing::Test {
 protected:
  // Owner and viewer in room "r" with these properties.
  void start(net::Hashtable room = {{"GameMode", "TDM"}}) {
    // Kept for join(), where the first peer to arrive creates the room with these properties. That
    // makes the owner the creator and the viewer the one who joins.
    room_ = std::move(room);
    owner = join("owner");
    viewer = join("viewer");
  }

  // The world and its network system exist before the join, so nothing the
  // room sends on joining is missed.
  CombatPeer join(const std::string& name) {
    CombatPeer peer;
    peer.net = &h.addClient(name);
    peer.world = MakeRangeWorld(name, h.clock, *peer.net->client);
    engine::World& w = *peer.world;
    // Several worlds live in one test; the scope names the one in which the following objects are
    // made.
    engine::World::Scope scope(w);
    w.createObject("Callbacks")->addComponent<ks_NexoCallbacks>();
    w.registerTemplate("ArmedPlayer", buildArmedPlayer);
    net::NetworkClient& client = *peer.net->client;
    client.connect();
    // This peer is still a local variable and not yet one of the fixture's members, so it is
    // handed over for its world to be stepped too.
    runAll(0.3, &peer);
    // The first call makes the room; later calls, even from the middle of a test, join it by name.
    if (!roomMade_) {
      net::RoomOptions room;
      room.name = "r";
      room.properties = room_;
      client.createRoom(room);
      roomMade_ = true;
    } else {
      client.joinRoom("r");
    }
    runAll(0.3, &peer);
    EXPECT_TRUE(client.inRoom()) << name;
    return peer;
  }

  void runAll(double seconds, CombatPeer* extra = nullptr) {
    h.runFrames(seconds, [&](double dt) {
      // Peers that have not joined have no world and are skipped, which is why the intruder can
      // stay empty in most tests.
      for (CombatPeer* p : {&owner, &viewer, &intruder})
        if (p->world) p->world->step(dt);
      // An extra peer that is already one of the three members was stepped by the loop above;
      // stepping it again would give its world two steps in one frame.
      if (extra != nullptr && extra->world && extra != &owner && extra != &viewer &&
          extra != &intruder)
        extra->world->step(dt);
    });
  }
  void run(double seconds) { runAll(seconds); }

  // The scope closes before frames run, since run() steps the other worlds as well. The copy is
  // looked up only after 0.3 s, when the creation has had time to cross the relay.
  void spawn() {
    {
      engine::World::Scope scope(*owner.world);
      mine = net::NetworkSystem::of(*owner.world)
                 ->instantiate("ArmedPlayer", Vector3{0.0f, 1.05f, -4.0f}, engine::quat::identity);
      ASSERT_TRUE(mine);
    }
    run(0.3);
    copy = copyIn(viewer);
    ASSERT_TRUE(copy);
  }

  // The viewer's own player, the local player of the viewer's world.
  Ref<GameObject> spawnViewer() {
    engine::World::Scope scope(*viewer.world);
    Ref<GameObject> own =
        net::NetworkSystem::of(*viewer.world)
            ->instantiate("ArmedPlayer", Vector3{3.0f, 1.05f, -4.0f}, engine::quat::identity);
    run(0.3);
    return own;
  }

  // The same view id names the player in each world, so the owner's id finds the copy. Needs
  // `mine` to exist; the result can be empty, and callers check it.
  Ref<GameObject> copyIn(CombatPeer& peer) {
    return net::NetworkSystem::of(*peer.world)
        ->objectOf(mine->getComponent<net::NetworkViewComponent>()->viewId());
  }

  static ks_PlayerSync& syncOf(Ref<GameObject>& player) {
    return *player->getComponent<ks_PlayerSync>();
  }
  ks_PlayerSync& mineSync() { return syncOf(mine); }
  ks_PlayerSync& copySync() { return syncOf(copy); }
  FakeGunManager& ownerManager() { return *mine->getComponentInChildren<FakeGunManager>(true); }
  // Searches hidden models too, so a gun can be asked for its counters while another is shown. An
  // id without a model throws, which ends the test instead of handing back a null gun.
  static FakeNetworkGun& model(Ref<GameObject>& player, int id) {
    for (const Ref<FakeNetworkGun>& gun : player->getComponentsInChildren<FakeNetworkGun>(true))
      if (gun->id == id) return *gun;
    throw std::runtime_error("no model");
  }
  static FakeAnimation& animation(Ref<GameObject>& player) {
    return *player->getComponent<FakeAnimation>();
  }
  // Ids of the models shown on a player.
  static std::vector<int> shown(Ref<GameObject>& player) {
    std::vector<int> ids;
    // Looks at the flag of each model's own object, so hiding the NetGuns root above them would
    // not shorten this list.
    for (const Ref<FakeNetworkGun>& gun : player->getComponentsInChildren<FakeNetworkGun>(true))
      if (gun->gameObject().activeSelf()) ids.push_back(gun->id);
    return ids;
  }
  // A remote call on the owner's player object, sent from `from`'s copy of it.
  void callFrom(CombatPeer& from, const std::string& method, std::vector<Value> args) {
    Ref<GameObject> object = from.world.get() == owner.world.get() ? mine : copyIn(from);
    ASSERT_TRUE(object);
    object->getComponent<net::NetworkViewComponent>()->rpc(method, net::RpcTarget::Others,
                                                           std::move(args));
  }

  // A turn of unit length, valid wherever a call expects a rotation; the rejected rotations below
  // differ from it in length.
  static inline const Quaternion kAim = engine::quat::euler(0.0f, 30.0f, 0.0f);

  // Declared before the peers so that it is destroyed after them: their worlds use its clock and
  // its clients.
  net::testing::Harness h{{0.03, 0.01, 0.0}, 11};
  engine::LogCapture& logs = h.log;
  bool roomMade_ = false;
  net::Hashtable room_;
  CombatPeer owner;
  CombatPeer viewer;
  CombatPeer intruder;
  Ref<GameObject> mine;
  Ref<GameObject> copy;
};

TEST_F(PlayerSyncCombatTest, StreamCarriesTheManagersGunAndTheCopyShowsItsModel) {
  start();
  spawn();
  // Nothing is called on the sync here: changing the manager's id is enough, and the stream
  // carries it to the copy.
  ownerManager().current = 2;
  run(0.5);
  EXPECT_EQ(copySync().CurNetGun, 2);
  EXPECT_EQ(shown(copy), (std::vector<int>{2}));
  EXPECT_EQ(copySync().CurrenGun.get(), &model(copy, 2));
  EXPECT_EQ(animation(copy).gunType, static_cast<int>(GunType::Sniper));
  EXPECT_GT(animation(copy).inputs, 0);

  // A gun without a third-person model: nothing shown, no shot replayed.
  ownerManager().current = 7;
  run(0.5);
  EXPECT_EQ(copySync().CurNetGun, 7);
  EXPECT_TRUE(shown(copy).empty());
  EXPECT_FALSE(copySync().CurrenGun);
  // The call itself is well formed. What stops it is that the copy has no current gun to replay it
  // on.
  mineSync().IsFire(GunType::Sniper, 1.0f, Vector3{0.0f, 2.0f, 0.0f}, kAim);
  run(0.3);
  for (const Model& m : kModels) EXPECT_EQ(model(copy, m.id).fires, 0) << m.id;
}

TEST_F(PlayerSyncCombatTest, FireSyncReplaysEachGunTypeAsItsTableSays) {
  start();
  spawn();
  struct Case {
    GunType type;
    int fires;
    int knives;
    std::vector<std::string> animations;
  };
  const std::vector<Case> cases = {
      {GunType::Shotgun, 10, 0, {}},
      {GunType::Machinegun, 10, 0, std::vector<std::string>(10, "RifleFire")},
      {GunType::Sniper, 10, 0, {}},
      {GunType::Pistol, 10, 0, std::vector<std::string>(10, "PistolFire")},
      {GunType::Burst, 10, 0, {}},
      {GunType::Grenade, 0, 0, {}},
      {GunType::Knife, 0, 10, std::vector<std::string>(10, "FireKnife")},
  };
  // The manager stays at id 1, so this one model receives the shots of all the types. The replay
  // therefore follows the type in the call, not the machine gun type of the model.
  FakeNetworkGun& gun = model(copy, 1);
  const Vector3 muzzle{1.0f, 2.0f, 3.0f};
  for (const Case& c : cases) {
    // Only the counters are cleared between rows. The last position and spread stay, which the
    // checks after the loop rely on, as the final two rows fire no shot.
    gun.fires = gun.knives = 0;
    animation(copy).fired.clear();
    // One call per pellet, as the shotgun sends them.
    for (int i = 0; i < 10; ++i) mineSync().IsFire(c.type, 0.5f, muzzle, kAim);
    run(0.3);
    // For a knife, ten calls give no shots, ten stabs and ten FireKnife animations; for a shotgun,
    // ten shots and no animation.
    EXPECT_EQ(gun.fires, c.fires) << GunTypeName(c.type);
    EXPECT_EQ(gun.knives, c.knives) << GunTypeName(c.type);
    EXPECT_EQ(animation(copy).fired, c.animations) << GunTypeName(c.type);
  }
  EXPECT_EQ(gun.lastPos, muzzle);
  EXPECT_FLOAT_EQ(gun.lastSpread, 0.5f);
  // The owner's own copy replays nothing.
  EXPECT_EQ(model(mine, 1).fires, 0);
  // The grenade row replayed nothing, yet it is not counted as refused: the call is accepted and
  // simply has no effect.
  EXPECT_EQ(copySync().RefusedCalls(), 0);
}

TEST_F(PlayerSyncCombatTest, ThrowsAndTheGrenadeInHandReachTheShownModel) {
  start();
  spawn();
  // No model shown yet on a copy that has no manager id for it.
  ownerManager().current = 9;
  run(0.5);
  mineSync().SetActiveGrenade(false);
  run(0.3);
  EXPECT_TRUE(logs.contains("Grenade is not active on TPS Player"));

  // Id 2 is a sniper rifle, so a model is shown this time, but of the wrong type. The call must
  // end in the log and never reach the gun.
  ownerManager().current = 2;
  run(0.5);
  mineSync().SetActiveGrenade(false);
  run(0.3);
  EXPECT_TRUE(logs.contains("Gun type is not grenade, can't desactive it: Sniper"));
  EXPECT_TRUE(model(copy, 2).grenadeStates.empty());

  ownerManager().current = 3;
  run(0.5);
  // Off, throw and on are sent without a frame between them. The recorded states must come out as
  // false, then true, so the order of sending is kept.
  mineSync().SetActiveGrenade(false);
  mineSync().IsFireGrenade(0.25f, Vector3{0.0f, 2.0f, 1.0f}, kAim, Vector3{0.0f, 5.0f, 0.0f});
  mineSync().SetActiveGrenade(true);
  run(0.3);
  FakeNetworkGun& grenade = model(copy, 3);
  EXPECT_EQ(grenade.grenadeStates, (std::vector<bool>{false, true}));
  EXPECT_EQ(grenade.throws, 1);
  EXPECT_EQ(grenade.lastAngular, (Vector3{0.0f, 5.0f, 0.0f}));
}

TEST_F(PlayerSyncCombatTest, BlockedCopyHidesEveryModelUntilUnblockedAndAJoinerLearnsIt) {
  start();
  spawn();
  run(0.5);
  ASSERT_EQ(shown(copy), (std::vector<int>{1}));
  mineSync().SetWeaponBlocked(true);
  run(0.3);
  EXPECT_TRUE(copySync().isWeaponBlocked);
  EXPECT_EQ(animation(copy).gunType, -1);
  // The stream still names gun 1, frame after frame.
  run(1.0);
  // Blocking hides the models but does not stop the gun id from being received, so unblocking can
  // bring the right model back.
  EXPECT_EQ(copySync().CurNetGun, 1);
  EXPECT_TRUE(shown(copy).empty());

  // This peer was not in the room when the block was sent and must still end up with it. Storing
  // it in the intruder member lets run() step its world from here on.
  intruder = join("late");
  run(0.5);
  Ref<GameObject> lateCopy = copyIn(intruder);
  ASSERT_TRUE(lateCopy);
  EXPECT_TRUE(syncOf(lateCopy).isWeaponBlocked);
  EXPECT_TRUE(shown(lateCopy).empty());

  mineSync().SetWeaponBlocked(false);
  run(0.3);
  EXPECT_FALSE(copySync().isWeaponBlocked);
  EXPECT_EQ(shown(copy), (std::vector<int>{1}));
  EXPECT_EQ(animation(copy).gunType, static_cast<int>(GunType::Machinegun));
  // The late joiner follows the change as well, so it is not stuck in the state it learned on
  // arrival.
  EXPECT_EQ(shown(lateCopy), (std::vector<int>{1}));
}

TEST_F(PlayerSyncCombatTest, CallsFromAnyoneButTheOwnerAndBadValuesAreDropped) {
  start();
  // Joins before the player is spawned and so gets its own copy, from which the forged calls are
  // sent.
  intruder = join("intruder");
  spawn();
  run(0.5);
  ASSERT_TRUE(copyIn(intruder));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    bool fromOwner;
    std::string method;
    std::vector<Value> args;
  };
  // Neither has unit length: one has length zero, the other two.
  const Quaternion zero{0.0f, 0.0f, 0.0f, 0.0f};
  const Quaternion twice{2.0f, 0.0f, 0.0f, 0.0f};
  // The forged rows carry well-formed arguments, so the sender is their one fault. The rows from
  // the owner have the right sender and one thing wrong in the arguments: a value, a type or a
  // missing entry.
  const std::vector<Case> cases = {
      {"forged shot", false, "FireSync", {std::int32_t{1}, 1.0f, Vector3{0.0f}, kAim}},
      {"forged block", false, "RPCSetWBlocked", {true}},
      {"forged throw", false, "FireGrenadeRpc", {1.0f, Vector3{0.0f}, kAim, Vector3{0.0f}}},
      {"forged grenade", false, "SyncOffAmmoGrenade", {false}},
      {"unknown type", true, "FireSync", {std::int32_t{7}, 1.0f, Vector3{0.0f}, kAim}},
      {"negative type", true, "FireSync", {std::int32_t{-1}, 1.0f, Vector3{0.0f}, kAim}},
      {"NaN spread", true, "FireSync", {std::int32_t{1}, nan, Vector3{0.0f}, kAim}},
      {"NaN position", true, "FireSync", {std::int32_t{1}, 1.0f, Vector3{nan, 0.0f, 0.0f}, kAim}},
      {"zero rotation", true, "FireSync", {std::int32_t{1}, 1.0f, Vector3{0.0f}, zero}},
      {"long rotation", true, "FireSync", {std::int32_t{1}, 1.0f, Vector3{0.0f}, twice}},
      {"missing argument", true, "FireSync", {std::int32_t{1}, 1.0f, Vector3{0.0f}}},
      {"type as float", true, "FireSync", {1.0f, 1.0f, Vector3{0.0f}, kAim}},
      {"block as int", true, "RPCSetWBlocked", {std::int32_t{1}}},
      {"NaN angular", true, "FireGrenadeRpc", {1.0f, Vector3{0.0f}, kAim, Vector3{nan}}},
  };
  int refused = 0;
  for (const Case& c : cases) {
    callFrom(c.fromOwner ? owner : intruder, c.method, c.args);
    run(0.3);
    // The expected count goes up by one per row, so a call that slipped through, or was counted
    // twice, fails at its own row.
    EXPECT_EQ(copySync().RefusedCalls(), ++refused) << c.what;
    EXPECT_EQ(model(copy, 1).fires, 0) << c.what;
    EXPECT_FALSE(copySync().isWeaponBlocked) << c.what;
    EXPECT_EQ(shown(copy), (std::vector<int>{1})) << c.what;
  }
  EXPECT_TRUE(logs.contains("Remote call FireSync from actor"));
  EXPECT_TRUE(logs.contains("not the owner of the object"));
  // The owner's well-formed call still goes through.
  callFrom(owner, "FireSync", {std::int32_t{1}, 1.0f, Vector3{0.0f}, kAim});
  run(0.3);
  EXPECT_EQ(model(copy, 1).fires, 1);
}

TEST_F(PlayerSyncCombatTest, OwnBodyShowsTheLocalGunAndTheModelsRootHidesWithTheDrop) {
  start();
  spawn();
  ownerManager().current = 0;
  // The next calls go straight into the owner's world instead of through run(), so the test has to
  // name that world itself.
  engine::World::Scope scope(*owner.world);
  // No frame runs between setting the id and this check: the call reads the manager and shows the
  // model at once.
  mineSync().CurrentTPVGun(true);
  EXPECT_EQ(shown(mine), (std::vector<int>{0}));
  Ref<GameObject> root = mineSync().NetGunsRoot();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->name(), "NetGuns");
  // Guards the check that follows, which is written for the setting where the gun drops on death.
  ASSERT_TRUE(ks_GameData::Instance()->DropGunOnDeath);
  // The dropped pick-up stands in for the model.
  mineSync().setEnabled(false);
  EXPECT_FALSE(root->activeSelf());
}

struct TeamCase {
  const char* what;
  const char* mode;
  const char* ownerTeam;
  const char* viewerTeam;
  bool friendlyFire;
  // Separate from teamMate because friendly fire changes damage alone: with it on, a team mate can
  // be hurt but is still walked through and still has a plate.
  bool damageEnabled;
  bool teamMate;  // walks through, name plate on, hit boxes ignored
};

// Takes the worlds and helpers from the combat fixture and adds one TeamCase per run.
class PlayerSyncTeamTest : public PlayerSyncCombatTest,
                           public ::testing::WithParamInterface<TeamCase> {};

TEST_P(PlayerSyncTeamTest, TeamRoleDecidesDamageCollisionAndNamePlate) {
  const TeamCase& c = GetParam();
  start({{"GameMode", c.mode}, {"RoomFrienlyFire", c.friendlyFire}});
  // Teams are set after joining and given 0.3 s to spread, so both worlds know them before a
  // player appears.
  owner.net->client->setLocalPlayerProperties({{"Team", c.ownerTeam}});
  viewer.net->client->setLocalPlayerProperties({{"Team", c.viewerTeam}});
  run(0.3);
  spawn();
  // The role is relative to the viewer, and the hit box check needs the capsule of the viewer's
  // own player.
  Ref<GameObject> own = spawnViewer();
  ASSERT_TRUE(own);
  run(1.5);
  ks_PlayerDamageManager& damage = *copy->getComponent<ks_PlayerDamageManager>();
  EXPECT_EQ(damage.DamageEnabled, c.damageEnabled);
  // Every frame, whatever set it in between.
  damage.DamageEnabled = !c.damageEnabled;
  run(kFrame * 2);
  EXPECT_EQ(damage.DamageEnabled, c.damageEnabled);

  EXPECT_EQ(copy->getComponent<physics::CharacterController>()->enabled(), !c.teamMate);
  // The assembled player's own plate: shown over team mates only.
  EXPECT_EQ(copy->getComponent<ks_DrawName>()->enabled(), c.teamMate);
  EXPECT_EQ(copy->getComponent<ks_DrawName>()->m_PlayerName, "owner");
  EXPECT_EQ(copySync().SendInfo, c.teamMate);
  physics::PhysicsWorld& physics = physics::PhysicsSystem::of(*viewer.world).physics();
  const physics::ColliderHandle capsule =
      own->getComponent<physics::CharacterController>()->handle();
  Ref<ks_BodyPartManager> body = copy->getComponentInChildren<ks_BodyPartManager>(true);
  ASSERT_TRUE(body);
  // Without this, an empty list would let the loop below pass without checking a single part.
  ASSERT_FALSE(body->HitBoxs.empty());
  for (const ks_BodyPartManager::Part& part : body->HitBoxs)
    EXPECT_EQ(physics.isIgnoringCollision(capsule, part.m_Collider->handle()), c.teamMate)
        << part.name;

  // The room's setting is read once, at creation.
  owner.net->client->setRoomProperties({{"RoomFrienlyFire", !c.friendlyFire}});
  run(1.5);
  EXPECT_EQ(copySync().FrienlyFire, c.friendlyFire);
  EXPECT_EQ(damage.DamageEnabled, c.damageEnabled);
}

// In the first row both players carry the same team, but the mode is FFA, so they still count as
// enemies. The names double as test names, which is why they are written without spaces.
INSTANTIATE_TEST_SUITE_P(
    Roles, PlayerSyncTeamTest,
    ::testing::Values(
        TeamCase{"FfaWithTeamProperty", "FFA", "Delta", "Delta", false, true, false},
        TeamCase{"TdmEnemy", "TDM", "Delta", "Recon", false, true, false},
        TeamCase{"TdmTeamMateFriendlyFireOff", "TDM", "Delta", "Delta", false, false, true},
        TeamCase{"TdmTeamMateFriendlyFireOn", "TDM", "Recon", "Recon", true, true, true}),
    [](const ::testing::TestParamInfo<TeamCase>& param) { return std::string(param.param.what); });

}  // namespace
}  // namespace zorn::game::testing
