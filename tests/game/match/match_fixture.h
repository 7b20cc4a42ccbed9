#pragma once

// Client worlds of one room over the loopback relay, stepped together on a
// fake clock. Each world loads a small match scene: the match object (scene
// view 1) with the manager and the callbacks object, three spawn points, and
// test stand-ins for the HUD, round timer and chat that record what they were asked.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/config/ks_GameData.h"
#include "game/core/ks_EventHandler.h"
#include "game/match/MatchParts.h"
#include "game/match/ks_GameManager.h"
#include "game/match/ks_NexoCallbacks.h"
#include "game/match/ks_SpawnPoint.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"
#include "platform/map/map_scene.h"
#include "platform/net/network_system.h"
#include "tests/game/match_room_fixture.h"
#include "tests/platform/net/net_harness.h"

namespace zorn::game::testing {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;
using engine::World;
using net::NetworkSystem;
using net::NetworkViewComponent;

inline const Vector3 kDeltaPoint{10.0f, 1.0f, 0.0f};
inline const Vector3 kReconPoint{-10.0f, 2.0f, 0.0f};
inline const Vector3 kAnyPoint{0.0f, 0.0f, 20.0f};
inline constexpr float kSpread = 2.0f;

// Names the player object after its owner and announces remote copies to the
// registry, as the player set-up does.
struct TestActor : engine::Component {
  bool announced = false;
  void start() override {
    Ref<NetworkViewComponent> view = getComponent<NetworkViewComponent>();
    if (view && view->owner()) gameObject().setName(view->owner()->nickName);
    if (view && !view->isMine()) {
      announced = true;
      ks_EventHandler::OnRemoteActorChange(&transform(), true, true);
    }
  }
  void onDestroy() override {
    if (announced) ks_EventHandler::OnRemoteActorChange(&transform(), false, true);
  }
};

// Stand-ins of the HUD, the round timer and the chat.
struct TestParts : engine::Component, IMatchHud, IRoundTimer, IRoomChat {
  std::vector<std::string> waitingTexts;
  std::vector<std::string> chatLines;
  int inits = 0;
  int resets = 0;
  int startTimes = 0;
  bool initialized = false;
  bool crosshair = true;

  void awake() override {
    if (Ref<NetworkViewComponent> view = getComponent<NetworkViewComponent>())
      view->addMethod("RpcStartTime", [this](std::span<const net::Value>, const net::MessageInfo&) {
        ++startTimes;
      });
  }
  void SetWaitingPlayersText(const std::string& text, bool) override {
    waitingTexts.push_back(text);
  }
  void FinalFade(bool, bool, float) override {}
  void ShowCrosshair(bool show) override { crosshair = show; }
  bool isInitialized() const override { return initialized; }
  void Init() override { ++inits; }
  void GetTime(bool reset) override {
    if (reset) ++resets;
    initialized = true;
  }
  void Refresh() override {}
  void AddLocalLine(const std::string& line) override { chatLines.push_back(line); }
};

struct Peer : MatchRoomPeer {
  Ref<ks_GameManager> manager;
  Ref<TestParts> parts;
  std::vector<Ref<ks_SpawnPoint>> points;

  ks_GameManager& gm() { return *manager; }
};

class MatchFixture : public MatchRoomFixture<Peer> {
 protected:
  // 30 ms each way with 10 ms of jitter.
  MatchFixture() : MatchRoomFixture<Peer>({0.03, 0.01, 0.0}, 7) {}

  // Joins the room (the first peer makes it with these properties) and
  // loads the match scene.
  Peer& join(const std::string& nickname, net::Hashtable roomProperties = {{"GameMode", "TDM"}}) {
    Peer& peer = addPeer(nickname);
    World& world = *peer.world;
    for (const char* name : {"PlayerRecon", "PlayerDelta"}) {
      world.registerTemplate(name, [](GameObject& root) {
        root.addComponent<NetworkViewComponent>();
        root.addComponent<TestActor>();
      });
    }
    world.registerScene("MainMenu", [](World&) {});
    Peer* raw = &peer;
    const std::uint32_t seed = static_cast<std::uint32_t>(peers_.size());
    std::shared_ptr<const map::MapData> mapData = map_;
    world.registerScene("Match", [raw, seed, mapData](World& w) {
      if (mapData) {
        map::MapSceneOptions options;
        ks_SpawnPoint::AddMapHook(options);
        engine::LogCapture quiet;  // objects no game part builds yet are placed as markers
        map::buildMapScene(w, *mapData, options, nullptr);
      }
      // Points first: they wake before the manager exists and are still found.
      struct PointSetup {
        const char* name;
        Team team;
        Vector3 at;
      };
      std::vector<PointSetup> setups;
      if (!mapData)
        setups = {PointSetup{"Delta", Team::Delta, kDeltaPoint},
                  PointSetup{"Recon", Team::Recon, kReconPoint},
                  PointSetup{"Any", Team::All, kAnyPoint}};
      for (const PointSetup& setup : setups) {
        Ref<GameObject> object = w.createObject(setup.name);
        object->transform().setPosition(setup.at);
        Ref<ks_SpawnPoint> point = object->addComponent<ks_SpawnPoint>();
        point->m_Team = setup.team;
        point->SpawnSpace = kSpread;
        raw->points.push_back(point);
      }
      Ref<GameObject> match = w.createObject("Match");
      match->addComponent<NetworkViewComponent>()->sceneViewId = 1;
      raw->parts = match->addComponent<TestParts>();
      raw->manager = match->addComponent<ks_GameManager>();
      raw->manager->RandomSeed = seed;
      match->addComponent<ks_NexoCallbacks>();
    });
    enterRoom(peer, std::move(roomProperties));
    return peer;
  }

  // When set, the match scene is this map instead of the three hand-placed points.
  std::shared_ptr<const map::MapData> map_;
};

}  // namespace zorn::game::testing
