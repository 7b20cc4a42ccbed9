// Damage areas and death zones over the loopback relay: the local player
// walking in and out, fire bombs' areas in their thrower's name, bots, and
// the map objects that place both.

#include "game/weapons/ks_DamageArea.h"
#include "game/weapons/ks_DeathZone.h"
#include "platform/map/map_loader.h"
#include "platform/map/map_scene.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/text.h"
#include "tests/game/player/damage_fixture.h"
#include "tests/game/weapons/blast_fixture.h"

namespace zorn::game::testing {
namespace {

// Joins several peers through the loopback relay, each with a world of its own, and moves players
// or bots in and out of volumes that all stand at this one spot. Area builds a volume on one
// peer's client, MoveTo moves that peer's own player, run lets time pass, and the health is then
// read on one client or on all of them. Code that works on a peer's world opens a World::Scope on
// it first. Regeneration is switched off where exact health is compared after damage. The later
// tests cover the death zone's countdown, map loading and whom a fire spares.
const Vector3 kAreaAt{0.0f, 0.0f, -10.0f};

// An area exists only in the world of the peer it was built for, so a test that needs the same
// volume on two clients has to call Area for both.
class DamageAreaTest : public DamageFixture {
 protected:
  // A trigger box of 2 m on `peer`'s client at kAreaAt.
  Ref<ks_DamageArea> Area(DamagePeer& peer, ks_DamageArea::AreaType type, int damage) {
    World::Scope scope(*peer.world);
    Ref<GameObject> object = peer.world->createObject("FirePit");
    // Raising the centre by 1 m makes the 2 m box stand on kAreaAt: y runs from 0 to 2, and x and
    // z reach 1 m to either side. A move of 5 m is therefore well outside.
    object->transform().setPosition(kAreaAt + Vector3{0.0f, 1.0f, 0.0f});
    auto box = object->addComponent<physics::BoxCollider>();
    box->isTrigger = true;
    box->size = Vector3{2.0f};
    Ref<ks_DamageArea> area = object->addComponent<ks_DamageArea>();
    area->m_Type = type;
    area->Damage = damage;
    return area;
  }
  // Moves `peer`'s own player to `at` (into or out of a volume).
  void MoveTo(DamagePeer& peer, Vector3 at) {
    World::Scope scope(*peer.world);
    peer.gm().OurPlayer->transform().setPosition(at);
  }
  // Works on one client only, but on its copies of all the players. Players without a damage
  // manager there are skipped.
  void NoRegeneration(DamagePeer& peer) {
    for (auto& p : peers_)
      if (ks_PlayerDamageManager* dm = damageOf(peer, *p)) dm->HealthRegeneration = false;
  }
  // Reads what the peer's own client believes. The player must be spawned there, as the lookup's
  // result is used directly.
  float Health(DamagePeer& peer) { return damageOf(peer, peer)->health; }
  static int FireWeaponOf(DamagePeer& peer) {
    World::Scope scope(*peer.world);
    return ks_PlayerDamageManager::FireAreaWeaponID(*ks_GameData::Instance());
  }
};

// Staying inside for 2.5 s costs a single hit of 5, and leaving and coming back costs one more.
// Bob's copy also stands in the area on the other client, so a hit dealt there too would make the
// first reading 90 instead of 95.
TEST_F(DamageAreaTest, AOneTimeAreaHitsOnEachEntryWithFire) {
  DamagePeer& bob = join("Bob");
  DamagePeer& other = join("Other");
  spawnAll({{&bob, Team::Delta}, {&other, Team::Recon}});
  NoRegeneration(bob);
  Area(bob, ks_DamageArea::AreaType::OneTime, 5);
  Area(other, ks_DamageArea::AreaType::OneTime, 5);  // the same map on the other client
  MoveTo(bob, kAreaAt);
  run(2.5);
  EXPECT_EQ(healthEverywhere(bob), (std::vector<float>{95.0f, 95.0f}));
  MoveTo(bob, kAreaAt + Vector3{5.0f, 0.0f, 0.0f});
  run(0.3);
  MoveTo(bob, kAreaAt);
  run(0.3);
  EXPECT_EQ(healthEverywhere(bob), (std::vector<float>{90.0f, 90.0f}));
  // The other client must not have turned down any damage call for its copy of Bob.
  EXPECT_EQ(damageOf(bob, other)->RefusedCalls(), 0);
}

// The hit on entry leaves 95, and by 2.2 s the ones at about 1 s and 2 s bring it to 85. The 3 s
// spent outside would show three more hits if leaving didn't stop the repeat.
TEST_F(DamageAreaTest, ARepeatingAreaHitsOnEntryThenEverySecondUntilLeft) {
  DamagePeer& bob = join("Bob");
  spawnAll({{&bob, Team::Delta}});
  NoRegeneration(bob);
  Area(bob, ks_DamageArea::AreaType::Repeting, 5);
  MoveTo(bob, kAreaAt);
  run(0.2);
  EXPECT_FLOAT_EQ(Health(bob), 95.0f);
  run(2.0);
  EXPECT_FLOAT_EQ(Health(bob), 85.0f);
  MoveTo(bob, kAreaAt + Vector3{5.0f, 0.0f, 0.0f});
  run(3.0);
  EXPECT_FLOAT_EQ(Health(bob), 85.0f);
}

// Hits of 30 on entry and at 1, 2 and 3 s add up to 120, so the fourth kills a player with 100
// health within the 4 s run. The area lives on the victim's client but was given the thrower's
// name, and that name must earn the kill.
TEST_F(DamageAreaTest, AFireBombsAreaKillIsTheThrowersKillNotASuicide) {
  DamagePeer& thrower = join("Thrower");
  DamagePeer& victim = join("Victim");
  DamagePeer& third = join("Third");
  spawnAll({{&thrower, Team::Delta}, {&victim, Team::Recon}, {&third, Team::Recon}});
  NoRegeneration(victim);
  // The victim's client replays the thrower's fire bomb.
  Ref<ks_DamageArea> area = Area(victim, ks_DamageArea::AreaType::Repeting, 30);
  {
    World::Scope scope(*victim.world);
    area->SetInfo("Thrower", true);
  }
  MoveTo(victim, kAreaAt);
  run(4.0);
  // The player object may already be gone by now, so the null test has to come first to keep
  // damageOf from being asked about a missing player.
  ASSERT_TRUE(victim.gm().OurPlayer == nullptr || damageOf(victim, victim)->dead);
  // The extra half second gives the kill time to travel over the relay before the other client's
  // properties and kill feed are read.
  run(0.5);
  EXPECT_EQ(Kills(thrower.player()), 1);
  EXPECT_EQ(Deaths(victim.player()), 1);
  ASSERT_EQ(thrower.hud->kills.size(), 1u);
  EXPECT_EQ(thrower.hud->kills[0].victim, "Victim");
  EXPECT_NE(thrower.hud->kills[0].how.find("Fire Bomb"), std::string::npos);
  EXPECT_EQ(PlayerProperties::GetRoomScore(*thrower.client().currentRoom(), Team::Delta), 1);
}

// Two areas overlap at the same spot, one real and one marked as a replay. A total of one
// repeating call shows both that the three colliders count as one bot and that the replay deals
// nothing.
TEST_F(DamageAreaTest, ABotBurnsOnceHoweverManyOfItsCollidersAreInAndOnlyOffReplicas) {
  DamagePeer& master = join("Master");
  spawnAll({{&master, Team::Delta}});
  World::Scope scope(*master.world);
  Ref<ks_DamageArea> real = Area(master, ks_DamageArea::AreaType::Repeting, 10);
  real->SetInfo("Master", false);
  Ref<ks_DamageArea> replica = Area(master, ks_DamageArea::AreaType::Repeting, 10);
  replica->SetInfo("Someone", true);
  Ref<GameObject> bot = master.world->createObject("Bot 1");
  // The bot is assembled 10 m away, so its parts all enter together when it is moved, not one by
  // one as they are added.
  bot->transform().setPosition(kAreaAt + Vector3{10.0f, 0.0f, 0.0f});
  Ref<RecordingBotHealth> health = bot->addComponent<RecordingBotHealth>();
  for (int i = 0; i < 3; ++i) {
    Ref<GameObject> part = master.world->createObject("Part", bot);
    part->setTag("AI");
    // The parts sit at heights 0.5, 1.0 and 1.5 m and are 0.4 m wide, so all three lie fully
    // inside the 2 m box.
    part->transform().setLocalPosition({0.0f, 0.5f + 0.5f * static_cast<float>(i), 0.0f});
    part->addComponent<physics::BoxCollider>()->size = Vector3{0.4f};
    // Kinematic bodies follow the bot's transform instead of falling away from it.
    part->addComponent<physics::Rigidbody>()->isKinematic = true;
  }
  run(0.2);
  bot->transform().setPosition(kAreaAt);
  run(0.5);
  EXPECT_EQ(health->repeating, 1);
  ASSERT_EQ(health->repeatInfo.size(), 1u);
  EXPECT_EQ(health->repeatInfo[0].Cause, DamageCause::Player);
  EXPECT_EQ(health->repeatInfo[0].From, "Master");
  EXPECT_EQ(health->repeatInfo[0].GunID, ks_GameData::Instance()->GetWeaponID("Fire Bomb"));
  bot->transform().setPosition(kAreaAt + Vector3{10.0f, 0.0f, 0.0f});
  run(0.5);
  // Three colliders leave, but the burning may be cancelled only once.
  EXPECT_EQ(health->cancels, 1);
}

// The player doesn't move when the fire goes, so there is no walk out of the volume to end the
// damage. Two hits of 5 by 1.5 s leave 90, and that must still be the value 3 s after the area is
// destroyed.
TEST_F(DamageAreaTest, ABurntOutFireStopsBurningTheVictim) {
  DamagePeer& bob = join("Bob");
  spawnAll({{&bob, Team::Delta}});
  NoRegeneration(bob);
  Ref<ks_DamageArea> area = Area(bob, ks_DamageArea::AreaType::Repeting, 5);
  {
    World::Scope scope(*bob.world);
    area->SetInfo("Bob", false);
  }
  MoveTo(bob, kAreaAt);
  run(1.5);
  EXPECT_FLOAT_EQ(Health(bob), 90.0f);
  bob.world->destroy(area->gameObject().ref());
  run(3.0);
  EXPECT_FLOAT_EQ(Health(bob), 90.0f);
}

// ---------------------------------------------------------------- death zone

class DeathZoneTest : public DamageAreaTest {
 protected:
  // The panel starts hidden so that its appearance can be put down to the zone. The collider is
  // added before ks_DeathZone, because a zone that finds none removes itself.
  void SetUp() override {
    bob_ = &join("Bob");
    spawnAll({{bob_, Team::Delta}});
    World::Scope scope(*bob_->world);
    panel = bob_->world->createObject("KillZoneUI");
    text = bob_->world->createObject("Text", panel)->addComponent<ui::Text>();
    panel->setActive(false);
    Ref<GameObject> object = bob_->world->createObject("OutOfBounds");
    object->transform().setPosition(kAreaAt + Vector3{0.0f, 1.0f, 0.0f});
    object->addComponent<physics::BoxCollider>()->size = Vector3{2.0f};
    zone = object->addComponent<ks_DeathZone>();
    zone->KillZoneUI = panel;
  }
  // Without its markup the message ends in digits and a unit, such as "05s", so the last three
  // characters are taken and the first two returned. The zone must have written its text before
  // this is called, as substr throws on a string that is too short.
  std::string Count() const {
    const std::string shown = ui::Text::stripRichText(text->text);
    return shown.substr(shown.size() - 3, 2);
  }
  DamagePeer* bob_ = nullptr;
  Ref<GameObject> panel;
  Ref<ui::Text> text;
  Ref<ks_DeathZone> zone;
};

// The first 0.1 s shows the full count, and each further second takes one off, so zero comes about
// 5 s after entry.
TEST_F(DeathZoneTest, TheCountdownShowsFiveToZeroThenThePlayerDies) {
  MoveTo(*bob_, kAreaAt);
  run(0.1);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(Count(), "05");
  // rfind with position 0 can match only at the start, so this checks that the text begins with
  // the custom message.
  EXPECT_EQ(text->text.rfind(zone->CustomMessage, 0), 0u);
  EXPECT_NE(text->text.find("<color=red><size=25>05</size>s</color>"), std::string::npos);
  for (const char* expected : {"04", "03", "02", "01"}) {
    run(1.0);
    EXPECT_EQ(Count(), expected);
    EXPECT_FALSE(damageOf(*bob_, *bob_)->dead);
  }
  run(1.0);
  EXPECT_EQ(Count(), "00");
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(zone->mOn);
  // The count is already back at its full value while the hidden text still reads "00", so the
  // zone is ready for the next entry.
  EXPECT_EQ(zone->CountDown, 5);
  run(0.5);
  EXPECT_EQ(Deaths(bob_->player()), 1);
}

// After 2.5 s two seconds have been counted, hence "03". The 4 s wait outside runs past the moment
// the first countdown would have killed, so surviving it shows that the countdown was really
// stopped.
TEST_F(DeathZoneTest, LeavingHidesTheWarningAndResetsTheCount) {
  MoveTo(*bob_, kAreaAt);
  run(2.5);
  EXPECT_EQ(Count(), "03");
  MoveTo(*bob_, kAreaAt + Vector3{6.0f, 0.0f, 0.0f});
  run(0.1);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(zone->CountDown, 5);
  run(4.0);
  EXPECT_FALSE(damageOf(*bob_, *bob_)->dead);
  MoveTo(*bob_, kAreaAt);
  run(0.1);
  EXPECT_EQ(Count(), "05");
}

TEST(DeathZoneSetUp, AZoneWithoutAColliderLogsAndRemovesItself) {
  engine::World world;
  engine::World::Scope scope(world);
  // The capture has to exist before the step, because the zone logs and removes itself by the end
  // of that frame.
  engine::LogCapture log;
  Ref<GameObject> object = world.createObject("Edge");
  Ref<ks_DeathZone> zone = object->addComponent<ks_DeathZone>();
  world.step(1.0 / 60.0);
  EXPECT_FALSE(zone);
  EXPECT_TRUE(log.contains("This Go Edge need have a collider"));
}

// ---------------------------------------------------------------- map objects

TEST(DamageAreaMapHooks, BuildAreasAndZonesFromTheMapsObjects) {
  // Spikes leaves out both m_Type and Damage, so it checks the defaults: a OneTime area with 5
  // damage. FirePit0 and OutOfBounds override theirs.
  constexpr const char* kMap = R"({
    "name": "pit",
    "geometry": [{"type": "box", "position": [0, -0.5, 0], "size": [40, 1, 40]}],
    "objects": [
      {"template": "DamageArea", "name": "FirePit0", "position": [-16, 0.5, 2],
       "fields": {"m_Type": "Repeting", "Damage": 7, "size": [2, 1, 2]}},
      {"template": "DamageArea", "name": "Spikes", "position": [4, 0.5, 2],
       "fields": {"size": [1, 1, 1]}},
      {"template": "DeathZone", "name": "OutOfBounds", "position": [0, -12, 0],
       "fields": {"TimeToDeath": 3, "size": [200, 4, 200]}}
    ]})";
  map::MapLoadResult loaded = map::parseMap(kMap, "pit.json");
  ASSERT_TRUE(loaded.ok());
  engine::World world;
  engine::World::Scope scope(world);
  map::MapSceneOptions options;
  // The hooks go into the options before the scene is registered, since registration receives
  // those options and loading the scene builds the objects.
  AddDamageAreaMapHooks(options);
  ASSERT_TRUE(map::registerMapScene(
      world, std::make_shared<const map::MapData>(std::move(*loaded.map)), options));
  world.loadScene("pit");
  world.step(1.0 / 60.0);

  struct Expected {
    const char* name;
    ks_DamageArea::AreaType type;
    int damage;
  };
  for (const Expected& e : {Expected{"FirePit0", ks_DamageArea::AreaType::Repeting, 7},
                            Expected{"Spikes", ks_DamageArea::AreaType::OneTime, 5}}) {
    Ref<GameObject> object = world.find(std::string("Map/") + e.name);
    ASSERT_TRUE(object) << e.name;
    Ref<ks_DamageArea> area = object->getComponent<ks_DamageArea>();
    ASSERT_TRUE(area) << e.name;
    EXPECT_EQ(area->m_Type, e.type) << e.name;
    EXPECT_EQ(area->Damage, e.damage) << e.name;
    EXPECT_TRUE(object->getComponent<physics::BoxCollider>()->isTrigger) << e.name;
  }
  Ref<GameObject> zone = world.find("Map/OutOfBounds");
  ASSERT_TRUE(zone);
  ASSERT_TRUE(zone->getComponent<ks_DeathZone>());
  EXPECT_EQ(zone->getComponent<ks_DeathZone>()->TimeToDeath, 3);
  // The running count must begin at the map's 3 and not at the usual 5.
  EXPECT_EQ(zone->getComponent<ks_DeathZone>()->CountDown, 3);
  EXPECT_EQ(zone->getComponent<physics::BoxCollider>()->size, Vector3(200.0f, 4.0f, 200.0f));
}

TEST_F(DamageAreaTest, AReplayedFireBombBurnsInItsThrowersName) {
  DamagePeer& thrower = join("Thrower");
  DamagePeer& victim = join("Victim");
  spawnAll({{&thrower, Team::Delta}, {&victim, Team::Recon}});
  World::Scope scope(*victim.world);
  // Registered before the bomb is instantiated from its template below.
  RegisterCombatContent(*victim.world);
  Ref<GameObject> copy = copyOf(thrower, victim);
  ASSERT_TRUE(copy);
  // What the thrower's network gun on this client hands over.
  ks_BulletSettings shot;
  shot.WeaponName = "Fire Bomb";
  shot.WeaponID = FireWeaponOf(victim);
  shot.Speed = 0.0f;
  shot.Position = copy->transform().position();
  shot.isNetwork = true;
  // With no speed of its own the bomb just drops from 2 m above the spot. That takes about 0.64 s
  // under normal gravity, so the 1 s run leaves time for the fire to appear.
  Ref<GameObject> bomb = victim.world->instantiate(kFireBombTemplate, kAreaAt + Vector3{0, 2, 0},
                                                   engine::quat::identity);
  bomb->getComponent<ks_Projectile>()->SetUp(shot);
  run(1.0);
  std::vector<Ref<ks_DamageArea>> areas = victim.world->findObjectsOfType<ks_DamageArea>();
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_TRUE(areas[0]->isNetwork);
  ASSERT_TRUE(areas[0]->cacheInformation);
  // None of the shot fields set above holds a player name, yet the area must still name the
  // thrower.
  EXPECT_EQ(areas[0]->cacheInformation->From, "Thrower");
  EXPECT_EQ(areas[0]->cacheInformation->Cause, DamageCause::Player);
}

// Both players share a team, and each client gets its own area in the thrower's name. The mate
// keeps 100, while the thrower loses 10 on entry and 10 after a second.
TEST_F(DamageAreaTest, InATeamModeAPlayersFireSparesHisTeamMatesButNotHimself) {
  DamagePeer& thrower = join("Thrower");
  DamagePeer& mate = join("Mate");
  spawnAll({{&thrower, Team::Delta}, {&mate, Team::Delta}});
  NoRegeneration(thrower);
  NoRegeneration(mate);
  for (DamagePeer* peer : {&thrower, &mate}) {
    Ref<ks_DamageArea> area = Area(*peer, ks_DamageArea::AreaType::Repeting, 10);
    World::Scope scope(*peer->world);
    // The flag is false on the thrower's client, where the fire is real, and true on the mate's,
    // where it is a replay.
    area->SetInfo("Thrower", peer != &thrower);
  }
  MoveTo(mate, kAreaAt);
  // Half a metre off centre keeps the two players apart while both stay within the box's 1 m
  // reach.
  MoveTo(thrower, kAreaAt + Vector3{0.5f, 0.0f, 0.5f});
  run(1.5);
  EXPECT_FLOAT_EQ(Health(mate), 100.0f);
  EXPECT_FLOAT_EQ(Health(thrower), 80.0f);
}

TEST_F(DamageAreaTest, InATeamModeABotsFireSparesItsTeamsPlayers) {
  DamagePeer& master = join("Master");
  DamagePeer& enemy = join("Enemy");
  spawnAll({{&master, Team::Delta}, {&enemy, Team::Recon}});
  NoRegeneration(master);
  NoRegeneration(enemy);
  for (DamagePeer* peer : {&master, &enemy}) {
    Ref<ks_DamageArea> area = Area(*peer, ks_DamageArea::AreaType::Repeting, 10);
    World::Scope scope(*peer->world);
    // The third argument marks the fire as a bot's, so the side to spare comes from BotTeam
    // instead of a player with that name.
    area->SetInfo("Bot 3", peer != &master, true);
    // Set before anyone is moved in, so the very first hit already knows which team to spare.
    area->BotTeam = Team::Delta;
  }
  MoveTo(master, kAreaAt);
  MoveTo(enemy, kAreaAt + Vector3{0.5f, 0.0f, 0.5f});
  run(1.5);
  EXPECT_FLOAT_EQ(Health(master), 100.0f);
  // The enemy's loss of two hits must show on both clients, not just on the one that dealt it.
  EXPECT_EQ(healthEverywhere(enemy), (std::vector<float>{80.0f, 80.0f}));
}

}  // namespace
}  // namespace zorn::game::testing
