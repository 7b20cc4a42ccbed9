/*
 * Builds clients that share a room, lets a test deal damage on one of them and reads the outcome
 * on all. join() registers a client's templates and scenes and then enters the room; the "Match"
 * scene fills in the peer's manager, HUD and bot statistics, which the other helpers use. After
 * the joins, spawnAll() places the players and starts the match, hit() damages the shooter's copy
 * of the victim, and run() moves the clock so the messages arrive. Results are read from health
 * and scores through copyOf() and damageOf(), or from the calls the stubs recorded.
 */
#pragma once

// Client worlds of one room over the loopback relay (30 ms each way, jitter,
// optional loss), each with a small match scene: the dispatcher, a floor, the
// match object (manager, callbacks, HUD stand-ins) and a spawn point per
// team. The player templates are the assembled player with its body and
// damage manager. Everything steps on the harness's fake clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/config/ks_GameData.h"
#include "game/core/ks_EventHandler.h"
#include "game/core/ks_ObjectPooling.h"
#include "game/core/ks_UpdateManager.h"
#include "game/match/MatchParts.h"
#include "game/match/PlayerProperties.h"
#include "game/match/ks_GameManager.h"
#include "game/match/ks_NexoCallbacks.h"
#include "game/match/ks_SpawnPoint.h"
#include "game/player/PlayerAssembly.h"
#include "game/player/PlayerWeaponParts.h"
#include "game/player/ks_BodyPart.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/net/network_system.h"
#include "platform/physics/collider.h"
#include "tests/game/match_room_fixture.h"
#include "tests/platform/net/net_harness.h"

namespace zorn::game::testing {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;
using engine::World;
using net::NetworkSystem;
using net::NetworkViewComponent;
using net::Value;

// The two teams stand 12 m apart on the x axis, at the height of the floor's top.
inline const Vector3 kDeltaSpawn{6.0f, 0.0f, 0.0f};
inline const Vector3 kReconSpawn{-6.0f, 0.0f, 0.0f};

// What the HUD, kill feed, crosshair and round timer were asked, per client.
struct DamageHud : engine::Component,
                   IMatchHud,
                   IRoundTimer,
                   IRoomChat,
                   IKillFeed,
                   IPlayerHealthHud,
                   IHitMarker {
  struct KillLine {
    std::string killer, victim, how, team;
    int gunId = 0;
    int marker = 0;
  };
  std::vector<KillLine> kills;
  std::vector<int> spawnCounts;
  std::vector<bool> killCams;
  std::vector<std::string> healthTexts;
  int hitMarkers = 0;
  int fades = 0;

  void SetWaitingPlayersText(const std::string&, bool) override {}
  // Counts fades in only; a fade out leaves the number unchanged.
  void FinalFade(bool fadeIn, bool, float) override { fades += fadeIn ? 1 : 0; }
  void ShowCrosshair(bool) override {}
  // Init() does nothing, so the timer has to report itself ready from the start.
  bool isInitialized() const override { return true; }
  void Init() override {}
  void GetTime(bool) override {}
  void Refresh() override {}
  void AddLocalLine(const std::string&) override {}
  void OnKillFeed(const std::string& killer, const std::string& victim, const std::string& how,
                  const std::string& team, int gunId, int marker) override {
    kills.push_back({killer, victim, how, team, gunId, marker});
  }
  void OnSpawnCount(int seconds) override { spawnCounts.push_back(seconds); }
  void OnKillCam(bool show, const std::string&, int) override { killCams.push_back(show); }
  void SetHealth(const std::string& text, float, const Color&) override {
    // Keeps changes only: "100", "100", "70" is stored as two entries. The empty check comes first
    // because back() on an empty vector is undefined.
    if (healthTexts.empty() || healthTexts.back() != text) healthTexts.push_back(text);
  }
  void OnHit() override { ++hitMarkers; }
};

// The kill camera, the death marker, the bot statistics, a weapon manager,
// the damage indicator and the body's animation, recording their calls.
struct KillCamStub : engine::Component, IKillCam {
  std::int32_t sender = -1;
  DamageCause cause = DamageCause::Self;
  std::string killer;
  // Borrowed from the victim's body and not owned, so read it only while that body exists.
  engine::Transform* pelvis = nullptr;
  void SetTarget(std::int32_t senderActor, DamageCause c, const std::string& k,
                 engine::Transform* p) override {
    sender = senderActor;
    cause = c;
    killer = k;
    pelvis = p;
  }
};
struct ClampIconStub : engine::Component, IClampIcon {
  // Stays empty until SetTempIcon() is called, which tells a marker in use from one idle in the
  // pool.
  std::string icon;
  float seconds = 0.0f;
  float size = 0.0f;
  void SetTempIcon(const std::string& i, float s, float z) override {
    icon = i;
    seconds = s;
    size = z;
  }
};
struct BotKillsStub : engine::Component, IBotKills {
  std::vector<std::string> kills;
  std::map<std::string, Team> teams;  // the bots' records
  // Appends without looking for duplicates, so a kill reported twice shows up as two entries.
  void SetBotKill(const std::string& botName) override { kills.push_back(botName); }
  // A bot without a record gives nullopt, which is not the same as a recorded Team::None. find()
  // is used so that asking does not add an entry.
  std::optional<Team> BotTeam(const std::string& botName) override {
    auto it = teams.find(botName);
    return it == teams.end() ? std::nullopt : std::optional<Team>(it->second);
  }
};
struct GunManagerStub : engine::Component, IGunManager {
  // One entry per throw, holding its autoDestroy flag, so the size tells how often the gun was
  // dropped.
  std::vector<bool> thrown;
  bool isAimed() const override { return false; }
  int GetCurrentGunID() const override { return 0; }
  void ThrwoCurrent(bool autoDestroy) override { thrown.push_back(autoDestroy); }
};
struct IndicatorStub : engine::Component, IDamageIndicator {
  std::vector<Vector3> from;
  void AttackFrom(Vector3 position) override { from.push_back(position); }
};
// Unlike the other stubs this one names no engine::Component base; IPlayerAnimations has to bring
// it, since join() adds the stub as a component.
struct AnimationStub : IPlayerAnimations {
  int hits = 0;
  void OnGetHit() override { ++hits; }
  void SetRemoteInputs(PlayerState, bool, engine::Vector3, int) override {}
  void SetGunType(int) override {}
  void PlayFire(std::string_view) override {}
};

struct DamagePeer : MatchRoomPeer {
  // These three are empty until the "Match" scene has been built for this peer, and gm()
  // dereferences the first without a check.
  Ref<ks_GameManager> manager;
  Ref<DamageHud> hud;
  Ref<BotKillsStub> bots;

  ks_GameManager& gm() { return *manager; }
};

class DamageFixture : public MatchRoomFixture<DamagePeer> {
 protected:
  // Times are in seconds: 0.03 is the 30 ms delay. Loss is zero unless a derived fixture asks for
  // it.
  explicit DamageFixture(double loss = 0.0)
      : MatchRoomFixture<DamagePeer>({0.03, 0.01, loss}, 11) {}

  // A table case starts over with peers_.clear(): the next join makes a new room.
  DamagePeer& join(const std::string& nickname,
                   net::Hashtable roomProperties = {{"GameMode", "TDM"}}) {
    // peers_ holds pointers, so this reference stays good while later joins make the list grow; it
    // ends with peers_.clear().
    DamagePeer& peer = addPeer(nickname);
    World& world = *peer.world;
    // Both teams get the same build, so a difference between them in a test comes from the team
    // and not from the model.
    for (const char* name : {"PlayerRecon", "PlayerDelta"}) {
      world.registerTemplate(name, [](GameObject& root) {
        AssemblePlayer(root);
        AddPlayerBody(root);
        root.addComponent<IndicatorStub>();
        root.world().createObject("WeaponRoot", root.ref())->addComponent<GunManagerStub>();
        // The body must have been added before this search, as the result is used without a check.
        // The true argument includes inactive objects.
        Ref<ks_BodyPartManager> body = root.getComponentInChildren<ks_BodyPartManager>(true);
        body->PlayerAnimation = body->gameObject().addComponent<AnimationStub>();
      });
    }
    world.registerTemplate("KillCam", [](GameObject& root) { root.addComponent<KillCamStub>(); });
    world.registerTemplate("DeathIcon",
                           [](GameObject& root) { root.addComponent<ClampIconStub>(); });
    world.registerScene("MainMenu", [](World&) {});
    // The scene builder is stored and run later, so it captures a plain pointer to the peer by
    // value.
    DamagePeer* raw = &peer;
    world.registerScene("Match", [raw](World& w) {
      w.createObject("UpdateManager")->addComponent<ks_UpdateManager>();
      Ref<ks_ObjectPooling> pool = w.createObject("Pool")->addComponent<ks_ObjectPooling>();
      // Two names are at work: the pool is asked for "deathicon", while "DeathIcon" is the
      // template registered above.
      pool->RegisterObject("deathicon", "DeathIcon", 2);
      raw->bots = w.createObject("Bots")->addComponent<BotKillsStub>();
      Ref<GameObject> floor = w.createObject("Floor");
      // The box is 1 m thick and centred at -0.5, which puts its top at y = 0. With sides of 60 m
      // it reaches 30 m from the origin, well past the spawn points.
      floor->transform().setPosition({0.0f, -0.5f, 0.0f});
      floor->addComponent<physics::BoxCollider>()->size = Vector3{60.0f, 1.0f, 60.0f};
      struct Point {
        const char* name;
        Team team;
        Vector3 at;
      };
      // The third point serves matches without sides, where the tests spawn their players in
      // Team::All.
      for (const Point& p :
           {Point{"Delta", Team::Delta, kDeltaSpawn}, Point{"Recon", Team::Recon, kReconSpawn},
            Point{"Any", Team::All, Vector3{0.0f, 0.0f, 8.0f}}}) {
        Ref<GameObject> object = w.createObject(p.name);
        object->transform().setPosition(p.at);
        Ref<ks_SpawnPoint> point = object->addComponent<ks_SpawnPoint>();
        point->m_Team = p.team;
        point->SpawnSpace = 0.5f;
      }
      Ref<GameObject> match = w.createObject("Match");
      // Each client builds this scene with the same ID, so the match objects count as one
      // networked object across the room.
      match->addComponent<NetworkViewComponent>()->sceneViewId = 1;
      raw->hud = match->addComponent<DamageHud>();
      raw->manager = match->addComponent<ks_GameManager>();
      match->addComponent<ks_NexoCallbacks>();
    });
    // Comes last because entering the room leads to the "Match" scene, which needs the scenes and
    // templates registered above.
    enterRoom(peer, std::move(roomProperties));
    return peer;
  }

  void spawn(DamagePeer& peer, Team team) {
    World::Scope scope(*peer.world);
    peer.gm().SpawnPlayer(team);
  }
  // Spawns each peer in its team, starts the match and waits out the protection.
  void spawnAll(const std::vector<std::pair<DamagePeer*, Team>>& who, bool waitProtection = true) {
    for (const auto& [peer, team] : who) spawn(*peer, team);
    {
      World::Scope scope(*peers_.front()->world);
      // Only the first peer to join sets the state, after all the players have been asked to
      // spawn.
      peers_.front()->gm().SetGameState(MatchState::Playing);
    }
    // 3.6 s outlasts the spawn protection, so later hits count. 0.3 s is ten times the one-way
    // delay: enough for the spawns to travel, with the protection still on.
    run(waitProtection ? 3.6 : 0.3);
  }

  // The opening of most player tests: "Alice" in Delta and "Bob" in
  // `bobTeam` join the room and spawn, and the match starts.
  struct TwoPlayers {
    DamagePeer& alice;
    DamagePeer& bob;
  };
  TwoPlayers twoPlayersSpawned(Team bobTeam = Team::Recon, bool waitProtection = true) {
    DamagePeer& alice = join("Alice");
    DamagePeer& bob = join("Bob");
    spawnAll({{&alice, Team::Delta}, {&bob, bobTeam}}, waitProtection);
    return {alice, bob};
  }

  // The copy of `owner`'s player on `viewer`'s client (its own object when the same).
  Ref<GameObject> copyOf(DamagePeer& owner, DamagePeer& viewer) {
    // Without a player of its own, before a spawn or after a death, the owner has no view to look
    // up and the result is an empty Ref.
    if (!owner.gm().OurPlayer) return {};
    const std::int32_t view = owner.gm().OurPlayer->getComponent<NetworkViewComponent>()->viewId();
    // The view ID is shared by the copies of one player, so the owner's ID finds the matching
    // object in the viewer's world.
    return NetworkSystem::of(*viewer.world)->objectOf(view);
  }
  ks_PlayerDamageManager* damageOf(DamagePeer& owner, DamagePeer& viewer) {
    Ref<GameObject> copy = copyOf(owner, viewer);
    // Null when the viewer has no copy. The raw pointer does not keep the manager alive, so fetch
    // it again after a run() in which the player may die.
    return copy ? copy->getComponent<ks_PlayerDamageManager>().get() : nullptr;
  }
  // Health of `owner`'s player on every client.
  std::vector<float> healthEverywhere(DamagePeer& owner) {
    std::vector<float> values;
    for (auto& p : peers_) {
      ks_PlayerDamageManager* dm = damageOf(owner, *p);
      // -1 marks a client without a copy, which keeps one value per peer in join order and cannot
      // be mistaken for health 0.
      values.push_back(dm != nullptr ? dm->health : -1.0f);
    }
    return values;
  }

  // A hit detected on `shooter`'s client on its copy of `victim`, as a bullet hands it over.
  void hit(DamagePeer& shooter, DamagePeer& victim, float damage, int weapon = 0,
           DamageCause cause = DamageCause::Player) {
    World::Scope scope(*shooter.world);
    ks_PlayerDamageManager* dm = damageOf(victim, shooter);
    // ASSERT_NE only returns from hit(); the calling test goes on with a recorded failure.
    ASSERT_NE(dm, nullptr);
    ks_OnDamageInfo info;
    info.Damage = damage;
    info.From = shooter.nickname;
    info.Cause = cause;
    // Direction carries the shooter's position, not a unit vector; the victim's damage indicator
    // is expected to receive this point.
    info.Direction =
        shooter.gm().OurPlayer ? shooter.gm().OurPlayer->transform().position() : Vector3{0.0f};
    info.GunID = weapon;
    info.Actor = shooter.actor();
    dm->GetDamage(info);
  }

  // Reads the properties of the player object passed in, so the caller picks the client whose view
  // is checked by where it takes that object from.
  static int Kills(const net::Player& p) { return PlayerProperties::GetKills(p); }
  static int Deaths(const net::Player& p) { return PlayerProperties::GetDeaths(p); }
};

}  // namespace zorn::game::testing
