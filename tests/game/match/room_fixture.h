#pragma once

// Client worlds of one room over the loopback relay on a fake clock, each
// with a match scene that carries the real room menu, room settings and idle
// watch beside the manager, and a recording stand-in for the HUD and the
// round timer. Each world has its session object and a "MainMenu" scene.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/config/ks_GameData.h"
#include "game/core/ks_EventHandler.h"
#include "game/core/ks_UpdateManager.h"
#include "game/match/MatchParts.h"
#include "game/match/PlayerProperties.h"
#include "game/match/ks_AFK.h"
#include "game/match/ks_GameManager.h"
#include "game/match/ks_NexoCallbacks.h"
#include "game/match/ks_NexoGame.h"
#include "game/match/ks_RoomMenu.h"
#include "game/match/ks_RoomSettings.h"
#include "game/match/ks_RoundTime.h"
#include "game/match/ks_SpawnPoint.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"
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

// The local player's damage as the menu reaches it: counts suicides and
// keeps the manager's view id, as the damage manager does.
struct SuicideStub : engine::Component, ILocalPlayerDamage {
  int suicides = 0;
  void start() override {
    Ref<NetworkViewComponent> view = getComponent<NetworkViewComponent>();
    if (view && view->owner()) gameObject().setName(view->owner()->nickName);
    if (view && view->isMine()) {
      ks_GameManager::Static(world()).m_view = view->viewId();
      ks_GameManager::Static(world()).isAlive = true;
    }
  }
  void Suicide() override { ++suicides; }
};

// Reads the class when the player object wakes, as the weapon manager does.
struct ClassReader : engine::Component {
  PlayerClass spawnedAs = PlayerClass::Assault;
  void awake() override { spawnedAs = ks_RoomMenu::Static(world()).PlayerClass; }
};

// What the HUD was asked, and how often the round ended.
struct RoomParts : engine::Component, IMatchHud, IRoomHud {
  struct Notice {
    std::string who, text, team;
    int gunId = 0;
    int marker = 0;
  };
  int finishes = 0;
  std::vector<Notice> notices;
  std::vector<float> afkCounts;
  int afkHidden = 0;
  std::vector<std::string> leaderLabels;
  std::pair<int, int> teamScores{-1, -1};
  bool twoTeamPanel = false;
  int lobbyFades = 0;
  bool menu = false;
  bool scoreboard = false;
  bool optionsOnly = false;
  std::vector<bool> autoTeamPanel;
  bool playerHud = true;
  Ref<GameObject> classPanel;

  void onEnable() override {
    ks_EventHandler::Of(world()).OnKillFeed.Subscribe(this, &RoomParts::OnNotice);
    ks_EventHandler::Of(world()).OnRoundEnd.Subscribe(this, &RoomParts::OnRoundEnd);
  }
  void onDisable() override {
    ks_EventHandler::Of(world()).OnKillFeed.Unsubscribe(this, &RoomParts::OnNotice);
    ks_EventHandler::Of(world()).OnRoundEnd.Unsubscribe(this, &RoomParts::OnRoundEnd);
  }
  void OnRoundEnd() { ++finishes; }
  void OnNotice(const std::string& who, const std::string&, const std::string& text,
                const std::string& team, int gunId, int marker) {
    notices.push_back({who, text, team, gunId, marker});
  }
  // IMatchHud
  void SetWaitingPlayersText(const std::string&, bool) override {}
  void FinalFade(bool fadeIn, bool goToLobby, float) override {
    if (fadeIn && goToLobby) ++lobbyFades;
  }
  void ShowCrosshair(bool) override {}
  // IRoomHud
  bool isMenuActive() const override { return menu; }
  void ShowMenu(bool active) override { menu = active; }
  bool isScoreboardActive() const override { return scoreboard; }
  void ShowScoreboard(bool active) override { scoreboard = active; }
  bool isOnlyMenuActive() const override { return optionsOnly; }
  void AutoTeam(bool waiting) override { autoTeamPanel.push_back(waiting); }
  void OnChangeClass(int) override {}
  void SetPlayerHudVisible(bool visible) override { playerHud = visible; }
  Ref<GameObject> ClassPanel() const override { return classPanel; }
  void SetScorePanels(bool twoTeams, bool, bool) override { twoTeamPanel = twoTeams; }
  void SetTeamScores(int team1, int team2) override { teamScores = {team1, team2}; }
  void SetOneTeamScoreText(const std::string& text) override { leaderLabels.push_back(text); }
  void SetAFKCount(float seconds) override { afkCounts.push_back(seconds); }
  void HideAFK() override { ++afkHidden; }
};

struct RoomPeer : MatchRoomPeer {
  Ref<ks_GameManager> manager;
  Ref<ks_RoomMenu> menu;
  Ref<ks_RoomSettings> settings;
  Ref<ks_RoundTime> timer;
  Ref<ks_AFK> afk;
  Ref<RoomParts> parts;
  Ref<ks_NexoGame> session;

  ks_GameManager& gm() { return *manager; }
  ks_GameData& data() {
    World::Scope scope(*world);
    return *ks_GameData::Instance();
  }
  Team team() { return PlayerProperties::GetPlayerTeam(player()); }
  std::string scene() { return world->activeSceneName(); }
  // Runs `fn` with this client's world current.
  template <class Fn>
  auto in(Fn fn) {
    World::Scope scope(*world);
    return fn();
  }
};

struct RoomSceneOptions {
  // The scene has the recording HUD (else no HUD at all: leaving loads the main menu).
  bool hud = true;
  // Set on the world's game data before the scene loads.
  std::function<void(ks_GameData&)> data;
};

class RoomFixture : public MatchRoomFixture<RoomPeer> {
 protected:
  RoomFixture() : MatchRoomFixture<RoomPeer>({0.03, 0.01, 0.0}, 5) {}

  RoomPeer& join(const std::string& nickname, net::Hashtable roomProperties,
                 RoomSceneOptions sceneOptions = {}) {
    RoomPeer& peer = addPeer(nickname);
    World& world = *peer.world;
    if (sceneOptions.data) sceneOptions.data(peer.data());
    for (const char* name : {"PlayerRecon", "PlayerDelta"}) {
      world.registerTemplate(name, [](GameObject& root) {
        root.addComponent<NetworkViewComponent>();
        root.addComponent<SuicideStub>();
        root.addComponent<ClassReader>();
      });
    }
    world.registerScene("MainMenu", [](World&) {});
    RoomPeer* raw = &peer;
    const bool hud = sceneOptions.hud;
    world.registerScene("Match", [raw, hud](World& w) {
      w.createObject("UpdateManager")->addComponent<ks_UpdateManager>();
      struct Point {
        const char* name;
        Team team;
        Vector3 at;
      };
      for (const Point& p :
           {Point{"Delta", Team::Delta, {10, 0, 0}}, Point{"Recon", Team::Recon, {-10, 0, 0}},
            Point{"Any", Team::All, {0, 0, 20}}}) {
        Ref<GameObject> object = w.createObject(p.name);
        object->transform().setPosition(p.at);
        object->addComponent<ks_SpawnPoint>()->m_Team = p.team;
      }
      Ref<GameObject> match = w.createObject("Match");
      match->addComponent<NetworkViewComponent>()->sceneViewId = 1;
      if (hud) {
        raw->parts = match->addComponent<RoomParts>();
        raw->parts->classPanel = w.createObject("ClassPanel");
        raw->parts->classPanel->setActive(false);
      }
      raw->manager = match->addComponent<ks_GameManager>();
      match->addComponent<ks_NexoCallbacks>();
      raw->timer = match->addComponent<ks_RoundTime>();
      raw->settings = match->addComponent<ks_RoomSettings>();
      raw->menu = match->addComponent<ks_RoomMenu>();
      raw->afk = w.createObject("AFK")->addComponent<ks_AFK>();
    });
    peer.session = ks_NexoGame::Ensure(world);
    enterRoom(peer, std::move(roomProperties));
    return peer;
  }

  // What one kill writes: the killer's client its "Kills" and "Score", and in
  // TDM the master the killer's team score (as the damage manager does).
  void creditKill(RoomPeer& killer, GameMode mode) {
    const Team team = killer.team();
    killer.in([&] {
      PlayerProperties::PostKill(killer.player(), 1);
      PlayerProperties::PostScore(killer.player(), 100);
      return 0;
    });
    if (mode != GameMode::TDM) return;
    RoomPeer& master = *peers_.front();
    master.in([&] {
      PlayerProperties::SetTeamScore(*master.client().currentRoom(), team);
      return 0;
    });
  }
  // A flag capture: the capturer's team score (as the flag does).
  void creditCapture(RoomPeer& capturer) {
    capturer.in([&] {
      PlayerProperties::SetTeamScore(*capturer.client().currentRoom(), capturer.team());
      return 0;
    });
  }
};

}  // namespace zorn::game::testing
