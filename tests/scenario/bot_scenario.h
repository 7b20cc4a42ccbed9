#pragma once

// Headless matches with bots: a room made with "withbots" by a host that only
// watches (or by players), the bot manager's bots made on the master client
// and copied to every other client.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/headless_match.h"
#include "game/bots/ks_AIShooterAgent.h"
#include "game/bots/ks_AIShooterWeapon.h"
#include "game/core/ks_NexoHelper.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/net/network_view_component.h"

namespace zorn::app::bots {

using Role = HeadlessMatch::Role;

inline HeadlessMatchOptions BotOptions(int bots, std::uint32_t seed = 7, const char* mode = "TDM") {
  HeadlessMatchOptions options;
  options.map = "arena";
  options.mode = mode;
  options.bots = bots;
  options.seed = seed;
  options.roundSeconds = 600;
  options.waitForPlayers = 1;
  return options;
}

inline std::unique_ptr<HeadlessMatch> MakeMatch(HeadlessMatchOptions options,
                                                std::vector<std::string>* lines = nullptr) {
  if (lines != nullptr)
    options.print = [lines](const std::string& line) { lines->push_back(line); };
  HeadlessMatch::Made made = HeadlessMatch::make(std::move(options));
  EXPECT_TRUE(made.match) << made.error;
  return std::move(made.match);
}

// The bot agent of that view in the client's world; null when it has none.
inline engine::Ref<game::ks_AIShooterAgent> AgentOf(HeadlessMatch& match, int index,
                                                    std::int32_t viewId) {
  engine::World& world = match.world(index);
  for (const engine::Ref<game::ks_AIShooterAgent>& agent :
       world.findObjectsOfType<game::ks_AIShooterAgent>(true)) {
    engine::Ref<net::NetworkViewComponent> view = agent->getComponent<net::NetworkViewComponent>();
    if (view && view->viewId() == viewId) return agent;
  }
  return {};
}

// The live bots the client sees.
inline std::vector<HeadlessMatch::BotSeen> LiveBots(HeadlessMatch& match, int index) {
  std::vector<HeadlessMatch::BotSeen> live;
  for (const HeadlessMatch::BotSeen& bot : match.bots(index))
    if (!bot.dead) live.push_back(bot);
  return live;
}

// A copy: the rows usually come from a call's temporary list.
inline std::optional<HeadlessMatch::BotRow> RowOf(const std::vector<HeadlessMatch::BotRow>& rows,
                                                  const std::string& name) {
  for (const HeadlessMatch::BotRow& row : rows)
    if (row.name == name) return row;
  return std::nullopt;
}

// Holds the master's bots' fire (the master's copies are the ones that deal
// damage), so a test's own shot is the only one: a reload that ends would
// free the trigger again, so the hold is renewed every frame.
inline void RunHoldingFire(HeadlessMatch& match, int master, double seconds) {
  for (double t = 0.0; t < seconds; t += HeadlessMatch::kFrame) {
    {
      engine::World::Scope scope(match.world(master));
      for (const engine::Ref<game::ks_AIShooterAgent>& agent :
           match.world(master).findObjectsOfType<game::ks_AIShooterAgent>(true))
        if (agent->AIWeapon) agent->AIWeapon->canFire = false;
    }
    match.run(HeadlessMatch::kFrame);
  }
}

// Players who have spawned and let go of their controls, for cases that
// stage them by moving them (the movement check is off); null on a failure.
inline std::unique_ptr<HeadlessMatch> StagedPlayers(int players, std::uint32_t seed) {
  HeadlessMatchOptions options = BotOptions(0, seed);
  options.rules.checkMovement = false;
  std::unique_ptr<HeadlessMatch> match = MakeMatch(std::move(options));
  if (!match) return match;
  for (int i = 0; i < players; ++i) match->addClient(Role::Player);
  if (!match->runUntilSpawned(5.0)) return nullptr;
  match->setScripted(false);
  return match;
}

// Moves the client's own player there (tests that stage players so turn the
// match rules' movement check off).
inline void StandAt(HeadlessMatch& match, int index, engine::Vector3 at) {
  engine::World::Scope scope(match.world(index));
  match.playerOf(index, index)->transform().setPosition(at);
}

// How many lines the client logged that begin with `prefix`.
inline int LoggedBy(const engine::LogCapture& log, HeadlessMatch& match, int index,
                    std::string_view prefix) {
  const std::string tag = match.client(index).localPlayer()->nickName;
  return static_cast<int>(std::count_if(
      log.entries().begin(), log.entries().end(),
      [&](const engine::LogEntry& e) { return e.tag == tag && e.message.starts_with(prefix); }));
}

// A remote call as a modified client sends it, past its own components'
// checks; the match runs on half a second.
inline void CallAs(HeadlessMatch& match, int index, std::int32_t view, const char* method,
                   std::vector<net::Value> args, net::RpcTarget target) {
  match.client(index).rpc(view, method, target, std::move(args));
  match.run(0.5);
}

}  // namespace zorn::app::bots
