#pragma once

// Client worlds of one room over the loopback relay, stepped together on a
// fake clock, each in a small match scene with bots: the test map (floor,
// step, slope, wall) with its navigation mesh, the dispatcher, the object
// pool with the combat rings, the match object (scene view 1) with the match
// manager, the combat content and the bot templates. Players are plain
// network objects announced to the match manager's registry.
//
//   BotPeer& master = join("A");                       // creates the room
//   BotPeer& other = join("B");
//   Ref<GameObject> bot = spawnBot(kBotReconTemplate, {0, 0, 5}, "Bot 1");
//   Ref<GameObject> copy = copyOf(other, bot);
//
// `sceneExtras` adds more to every client's scene (the bot manager, stand-ins).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/bots/BotTemplate.h"
#include "game/bots/ks_AIShooterAgent.h"
#include "game/bots/ks_AIShooterHealth.h"
#include "game/bots/ks_AIShooterWeapon.h"
#include "game/config/PropertiesKeys.h"
#include "game/config/ks_GameData.h"
#include "game/core/ks_EventHandler.h"
#include "game/core/ks_UpdateManager.h"
#include "game/match/ks_GameManager.h"
#include "game/match/ks_NexoCallbacks.h"
#include "game/weapons/ArmedPlayer.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"
#include "platform/map/map_loader.h"
#include "platform/map/map_navigation.h"
#include "platform/map/map_scene.h"
#include "platform/nav/nav_mesh.h"
#include "platform/net/network_system.h"
#include "platform/net/network_view_component.h"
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

inline constexpr const char* kTestPlayerTemplate = "TestPlayer";

// Names a player object after its owner and announces remote copies to the
// match manager's registry, as the player set-up does; the local one
// becomes the manager's m_view.
struct BotTestPlayer : engine::Component {
  bool announced = false;
  void start() override {
    Ref<NetworkViewComponent> view = getComponent<NetworkViewComponent>();
    if (!view) return;
    if (view->owner()) gameObject().setName(view->owner()->nickName);
    if (view->isMine()) {
      ks_GameManager::Static(world()).m_view = view->viewId();
    } else {
      announced = true;
      ks_EventHandler::OnRemoteActorChange(&transform(), true, true);
    }
  }
  void onDestroy() override {
    if (announced) ks_EventHandler::OnRemoteActorChange(&transform(), false, true);
  }
};

struct BotPeer : MatchRoomPeer {
  Ref<ks_GameManager> manager;
  Ref<GameObject> player;
};

// The test map and its navigation mesh, built once for the test program.
struct BotTestMap {
  std::shared_ptr<const map::MapData> data;
  std::shared_ptr<const nav::NavMesh> mesh;

  static const BotTestMap& Get() {
    static const BotTestMap loaded = [] {
      BotTestMap m;
      map::MapLoadResult result =
          map::loadMap(zorn::engine::Resources::defaultRoot() / "maps" / "test.json");
      EXPECT_TRUE(result.ok()) << result.error.message();
      if (!result.ok()) return m;
      m.data = std::make_shared<const map::MapData>(std::move(*result.map));
      nav::NavBuildResult built =
          nav::NavMesh::build(map::navigationGeometry(*m.data), nav::NavMeshSettings{});
      EXPECT_TRUE(built.ok()) << built.error;
      m.mesh = std::move(built.mesh);
      return m;
    }();
    return loaded;
  }
};

class BotFixture : public MatchRoomFixture<BotPeer> {
 protected:
  // 30 ms each way with 10 ms of jitter.
  BotFixture() : MatchRoomFixture<BotPeer>({0.03, 0.01, 0.0}, 7) {}

  // Connects, creates (first peer) or joins the room, and loads the match
  // scene; the room's properties come from the first peer.
  BotPeer& join(const std::string& nickname,
                net::Hashtable roomProperties = {{"GameMode", "TDM"}}) {
    BotPeer& peer = addPeer(nickname);
    World& world = *peer.world;
    World::Scope scope(world);
    world.local<engine::Random>().seed(static_cast<std::uint32_t>(peers_.size()) * 17u + 3u);
    RegisterCombatContent(world);
    RegisterBotTemplates(world);
    world.registerTemplate(kTestPlayerTemplate, [](GameObject& root) {
      root.addComponent<NetworkViewComponent>();
      root.addComponent<BotTestPlayer>();
    });
    world.registerScene("MainMenu", [](World&) {});
    BotPeer* raw = &peer;
    std::function<void(World&, BotPeer&)> extras = sceneExtras;
    world.registerScene("Match", [raw, extras](World& w) {
      w.createObject("UpdateManager")->addComponent<ks_UpdateManager>();
      const BotTestMap& testMap = BotTestMap::Get();
      if (testMap.data) {
        map::MapSceneOptions options;
        engine::LogCapture quiet;  // spawn points are plain markers here
        map::buildMapScene(w, *testMap.data, options, testMap.mesh);
      }
      AddCombatPool(w);
      Ref<GameObject> match = w.createObject("Match");
      match->addComponent<NetworkViewComponent>()->sceneViewId = 1;
      raw->manager = match->addComponent<ks_GameManager>();
      match->addComponent<ks_NexoCallbacks>();
      if (extras) extras(w, *raw);
    });
    enterRoom(peer, std::move(roomProperties));
    return peer;
  }

  // Gives the peer's player its team and a network object at `at`.
  Ref<GameObject> spawnPlayer(BotPeer& peer, Team team, Vector3 at) {
    World::Scope scope(*peer.world);
    peer.client().setLocalPlayerProperties(
        {{std::string(PropertiesKeys::TeamKey), net::Value(std::string(TeamName(team)))}});
    peer.player = peer.system->instantiate(kTestPlayerTemplate, at,
                                           engine::Quaternion{1.0f, 0.0f, 0.0f, 0.0f});
    run(0.3);
    return peer.player;
  }

  // A bot room object made by the master (the first peer), named `name` on
  // every client once its copies exist; the master's object.
  Ref<GameObject> spawnBot(const char* templateName, Vector3 at, const std::string& name = {}) {
    BotPeer& master = *peers_.front();
    Ref<GameObject> bot;
    {
      World::Scope scope(*master.world);
      bot = master.system->instantiateRoomObject(templateName, at,
                                                 engine::Quaternion{1.0f, 0.0f, 0.0f, 0.0f});
    }
    run(0.3);
    if (!name.empty())
      for (auto& peer : peers_)
        if (Ref<GameObject> copy = copyOf(*peer, bot))
          if (Ref<ks_AIShooterAgent> agent = copy->getComponent<ks_AIShooterAgent>())
            agent->AIName(name);
    return bot;
  }

  // The peer's copy of an object of another peer, by view id; none when gone.
  Ref<GameObject> copyOf(BotPeer& peer, const Ref<GameObject>& object) {
    if (!object) return {};
    Ref<NetworkViewComponent> view = object->getComponent<NetworkViewComponent>();
    return view ? peer.system->objectOf(view->viewId()) : Ref<GameObject>();
  }

  BotPeer& peer(std::size_t index) { return *peers_[index]; }

  // Adds to every client's match scene after the match object; set before join.
  std::function<void(World&, BotPeer&)> sceneExtras;
};

}  // namespace zorn::game::testing
