#pragma once

// Client worlds of one room over the loopback relay (30 ms each way with
// jitter), stepped together on a fake clock, each with a match scene that
// carries the real round timer and results screen beside the match manager,
// and a stand-in for the HUD and room menu that records what it was asked.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/config/ks_GameData.h"
#include "game/core/ks_EventHandler.h"
#include "game/core/ks_UpdateManager.h"
#include "game/match/MatchParts.h"
#include "game/match/RoundParts.h"
#include "game/match/ks_GameFinish.h"
#include "game/match/ks_GameManager.h"
#include "game/match/ks_NexoCallbacks.h"
#include "game/match/ks_RoundTime.h"
#include "game/match/ks_SpawnPoint.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"
#include "platform/net/network_system.h"
#include "tests/game/match/match_fixture.h"
#include "tests/game/match_room_fixture.h"
#include "tests/platform/net/net_harness.h"

namespace zorn::game::testing {

// Stand-in of the HUD and the results view.
struct RoundHud : engine::Component, IMatchHud, IRoundHud, IPlayerHealthHud, IGameFinishView {
  std::vector<std::string> waitingTexts;
  std::string clock;
  std::vector<int> countdowns;
  std::vector<std::pair<RoundStyle, std::string>> finals;
  int resets = 0;
  int killCamsHidden = 0;
  int resultsShown = 0;
  bool crosshair = true;

  void SetWaitingPlayersText(const std::string& text, bool) override {
    waitingTexts.push_back(text);
  }
  void FinalFade(bool, bool, float) override {}
  void ShowCrosshair(bool show) override { crosshair = show; }
  void SetRoundTime(const std::string& text) override { clock = text; }
  void SetCountDown(int count) override { countdowns.push_back(count); }
  void SetFinalText(RoundStyle style, const std::string& winner) override {
    finals.emplace_back(style, winner);
  }
  void ResetRound() override { ++resets; }
  void OnSpawnCount(int) override {}
  void OnKillCam(bool show, const std::string&, int) override {
    if (!show) ++killCamsHidden;
  }
  void SetHealth(const std::string&, float, const Color&) override {}
  void ShowResults(const ks_GameFinish&) override { ++resultsShown; }
};

struct RoundPeer : MatchRoomPeer {
  Ref<ks_GameManager> manager;
  Ref<ks_RoundTime> timer;
  Ref<ks_GameFinish> finish;
  Ref<RoundHud> hud;
  int roundEnds = 0;
  engine::Subscription roundEndCount;
  // Runs in the scene builder once the match object is complete, before
  // anything in the scene has started.
  std::function<void(RoundPeer&)> onScene;

  const net::Player& local() { return *client().localPlayer(); }
  engine::KeyValueStore& store() { return *world->findLocal<engine::KeyValueStore>(); }
  // Runs `call` with this peer's world current, as its own frame would.
  template <class F>
  void in(F&& call) {
    World::Scope scope(*world);
    call();
  }
};

class RoundFixture : public MatchRoomFixture<RoundPeer> {
 protected:
  // Frames of 50 ms keep long rounds quick; the clock runs on fixed steps.
  RoundFixture() : MatchRoomFixture<RoundPeer>({0.03, 0.01, 0.0}, 11, 0.05) {}

  static net::Hashtable Room(std::string mode, int seconds) {
    return net::Hashtable{{"GameMode", std::move(mode)}, {"TimeRoom", seconds}};
  }

  // Connects, creates (first peer) or joins the room with its queue paused,
  // then loads the match scene, which resumes it.
  RoundPeer& join(const std::string& nickname, net::Hashtable roomProperties = Room("TDM", 60),
                  std::function<void(RoundPeer&)> onScene = {}) {
    RoundPeer& peer = addPeer(nickname);
    peer.onScene = std::move(onScene);
    World& world = *peer.world;
    for (const char* name : {"PlayerRecon", "PlayerDelta"}) {
      world.registerTemplate(name, [](GameObject& root) {
        root.addComponent<NetworkViewComponent>();
        root.addComponent<TestActor>();
      });
    }
    world.registerScene("MainMenu", [](World&) {});
    RoundPeer* raw = &peer;
    world.registerScene("Match", [raw](World& w) {
      w.createObject("UpdateManager")->addComponent<ks_UpdateManager>();
      const std::pair<Team, Vector3> points[] = {
          {Team::Delta, kDeltaPoint}, {Team::Recon, kReconPoint}, {Team::All, kAnyPoint}};
      for (const auto& [team, at] : points) {
        Ref<GameObject> object = w.createObject(std::string(TeamName(team)));
        object->transform().setPosition(at);
        object->addComponent<ks_SpawnPoint>()->m_Team = team;
      }
      Ref<GameObject> match = w.createObject("Match");
      match->addComponent<NetworkViewComponent>()->sceneViewId = 1;
      raw->hud = match->addComponent<RoundHud>();
      raw->manager = match->addComponent<ks_GameManager>();
      raw->timer = match->addComponent<ks_RoundTime>();
      match->addComponent<ks_NexoCallbacks>();
      if (raw->onScene) raw->onScene(*raw);
      Ref<GameObject> screen = w.createObject("GameFinish");
      Ref<GameObject> content = w.createObject("Content");
      content->transform().setParent(&screen->transform(), false);
      raw->finish = screen->addComponent<ks_GameFinish>();
      raw->finish->Content = content;
      raw->roundEndCount = ks_EventHandler::Of(w).OnRoundEnd.Connect([raw] { ++raw->roundEnds; });
    });
    enterRoom(peer, std::move(roomProperties));
    return peer;
  }

  // A round of `seconds` from now: the master writes the length and restarts
  // the clock; the other clients follow the room. Rounds shorter than the
  // last 30 s close the room, so players join on a long round first.
  void startRound(RoundPeer& master, int seconds) {
    setRoom(master, {{"TimeRoom", seconds}});
    master.in([&] { master.timer->RestartTime(); });
  }

  // Everyone leaves; the next join makes a new room.
  void reset() {
    for (auto& p : peers_) p->client().disconnect();
    run(0.2);
    peers_.clear();
  }

  void setRoom(RoundPeer& peer, net::Hashtable properties) {
    peer.client().setRoomProperties(properties);
  }
  void setLocal(RoundPeer& peer, net::Hashtable properties) {
    peer.client().setLocalPlayerProperties(properties);
  }
};

}  // namespace zorn::game::testing
