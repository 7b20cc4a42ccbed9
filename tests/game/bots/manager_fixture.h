#pragma once

// Client worlds of one room with bots over the loopback relay, stepped
// together on a fake clock. Each world's match scene holds the dispatcher,
// the match object (scene view 1: match manager, callbacks), spawn points
// for each team, and the "AIManager" object (scene view 2: bot manager,
// cover registry). The bot templates are small stand-ins: a network view, a
// navigation agent, the animator, the agent and its aim point.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/bots/BotTemplate.h"
#include "game/bots/ks_AICoverPoint.h"
#include "game/bots/ks_AIMananger.h"
#include "game/bots/ks_AIShooterAgent.h"
#include "game/bots/ks_AIShooterHealth.h"
#include "game/config/AnimatorContent.h"
#include "game/core/ks_UpdateManager.h"
#include "game/match/ks_GameManager.h"
#include "game/match/ks_NexoCallbacks.h"
#include "game/match/ks_RoomSettings.h"
#include "game/match/ks_RoundTime.h"
#include "game/match/ks_SpawnPoint.h"
#include "game/weapons/ArmedPlayer.h"
#include "platform/anim/animator.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"
#include "platform/net/network_system.h"
#include "platform/net/network_view_component.h"
#include "tests/game/bots/agent_fixture.h"
#include "tests/game/match_room_fixture.h"
#include "tests/platform/net/net_harness.h"

namespace zorn::game::testing {

using net::NetworkSystem;
using net::NetworkViewComponent;

struct BotRoomPeer : MatchRoomPeer {
  Ref<ks_GameManager> match;
  Ref<ks_AIMananger> bots;

  ks_AIMananger& manager() { return *bots; }

  // This world's copies of bots, in view-id order.
  std::vector<Ref<ks_AIShooterAgent>> agents() const {
    std::vector<Ref<ks_AIShooterAgent>> found = world->findObjectsOfType<ks_AIShooterAgent>();
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
      return a->template getComponent<NetworkViewComponent>()->viewId() <
             b->template getComponent<NetworkViewComponent>()->viewId();
    });
    return found;
  }
  Ref<ks_AIShooterAgent> agent(std::int32_t viewId) const {
    Ref<engine::GameObject> object = system->objectOf(viewId);
    return object ? object->getComponent<ks_AIShooterAgent>() : nullptr;
  }
  const BotsStats* record(const std::string& name) const { return bots->FindRecord(name); }
};

struct BotRoomOptions {
  std::string mode = "TDM";
  int maxPlayers = 5;
  bool withBots = true;
  // [s] the bots' respawn delay
  float respawnTime = 5.0f;
  // The shipped bot templates (with weapon and health) instead of the stand-ins.
  bool realBots = false;
  // The round timer and the room settings on the match object, and the
  // room's kill limit (0: none).
  bool roomSettings = false;
  int maxKills = 0;
  // The room's "BotSkill"; empty: not written.
  std::string skill{};
  // Runs on each world's manager while its scene is built (before its first frame).
  std::function<void(ks_AIMananger&)> setup;
};

inline BotRoomOptions RoomOf(std::string mode, int maxPlayers, bool withBots = true) {
  BotRoomOptions options;
  options.mode = std::move(mode);
  options.maxPlayers = maxPlayers;
  options.withBots = withBots;
  return options;
}

class BotRoom : public MatchRoom<BotRoomPeer> {
 public:
  // 30 ms each way with 10 ms of jitter.
  explicit BotRoom(BotRoomOptions options = {})
      : MatchRoom<BotRoomPeer>({0.03, 0.01, 0.0}, 7), options_(std::move(options)) {
    sceneSettle_ = 0.5;
  }

  // loadScene false: in the room with no scene (messages not held) until enter().
  BotRoomPeer& join(const std::string& nickname, bool loadScene = true) {
    BotRoomPeer& peer = addPeer(nickname);
    engine::World& world = *peer.world;
    if (options_.realBots) {
      RegisterCombatContent(world);
      RegisterBotTemplates(world);
    }
    for (const char* name : {kBotDeltaTemplate, kBotReconTemplate}) {
      if (options_.realBots) break;
      world.registerTemplate(name, [](GameObject& root) {
        root.addComponent<NetworkViewComponent>();
        root.addComponent<nav::NavMeshAgent>();
        root.addComponent<anim::Animator>()->setController(WorldAnimatorController(kBotAnimator));
        Ref<ks_AIShooterAgent> agent = root.addComponent<ks_AIShooterAgent>();
        agent->GetRandomTargetOnStart = false;
        Ref<GameObject> aim = root.world().createObject(kBotAimTargetName, Ref<GameObject>(&root));
        agent->AimTarget = aim;
      });
    }
    world.registerScene("MainMenu", [](engine::World&) {});
    BotRoomPeer* raw = &peer;
    const BotRoomOptions* options = &options_;
    const std::uint32_t seed = static_cast<std::uint32_t>(peers_.size());
    world.registerScene("Match", [raw, options, seed](engine::World& w) {
      w.createObject("UpdateManager")->addComponent<ks_UpdateManager>();
      nav::NavMeshSystem::of(w).setMesh(FlatFloorMesh());
      if (options->realBots) AddCombatPool(w);
      const struct {
        const char* name;
        Team team;
        Vector3 at;
      } points[] = {{"Delta", Team::Delta, {20, 0, 0}},
                    {"Recon", Team::Recon, {-20, 0, 0}},
                    {"Any", Team::All, {0, 0, 20}}};
      for (const auto& p : points) {
        Ref<GameObject> object = w.createObject(p.name);
        object->transform().setPosition(p.at);
        Ref<ks_SpawnPoint> point = object->addComponent<ks_SpawnPoint>();
        point->m_Team = p.team;
        point->SpawnSpace = 0.0f;
      }
      Ref<GameObject> match = w.createObject("Match");
      match->addComponent<NetworkViewComponent>()->sceneViewId = 1;
      raw->match = match->addComponent<ks_GameManager>();
      raw->match->RandomSeed = seed;
      if (options->roomSettings) {
        match->addComponent<ks_RoundTime>();
        match->addComponent<ks_RoomSettings>();
      }
      match->addComponent<ks_NexoCallbacks>();
      Ref<GameObject> ai = w.createObject("AIManager");
      ai->addComponent<NetworkViewComponent>()->sceneViewId = ks_AIMananger::kSceneViewId;
      ai->addComponent<ks_AICovertPointManager>();
      raw->bots = ai->addComponent<ks_AIMananger>();
      raw->bots->RespawnTime = options->respawnTime;
      raw->bots->RandomSeed = 11;
      if (options->setup) options->setup(*raw->bots);
    });
    // Held messages wait for the scene; a peer entering later keeps taking
    // them meanwhile, so what arrives before its scene finds no one.
    net::RoomOptions room;
    room.maxPlayers = static_cast<std::uint8_t>(options_.maxPlayers);
    room.properties = {{"GameMode", options_.mode}, {"withbots", options_.withBots}};
    if (options_.maxKills > 0) room.properties.set("RoomMaxKills", options_.maxKills);
    if (!options_.skill.empty()) room.properties.set("BotSkill", options_.skill);
    enterRoom(peer, std::move(room), loadScene);
    return peer;
  }

  // Loads the match scene of a peer that joined without it.
  void enter(BotRoomPeer& peer) { enterScene(peer); }

  void leave(BotRoomPeer& peer) {
    peer.client().leaveRoom();
    run(0.2);
    peer.world.reset();
    std::erase_if(peers_, [&peer](const auto& p) { return p.get() == &peer; });
  }

  // Kills a bot the way its health does on the master: marks it dead and
  // reports the death.
  static void KillOnMaster(BotRoomPeer& master, ks_AIShooterAgent& bot) {
    engine::World::Scope scope(*master.world);
    bot.death = true;
    bot.gameObject().setName(bot.AIName() + " (die)");
    master.manager().SetBotDeath(bot.AIName());
    master.manager().OnBotDeath(bot);
  }

 private:
  BotRoomOptions options_;
};

}  // namespace zorn::game::testing
