/*
 * Builds a world in which blasts and projectiles can be run frame by frame and their effect on
 * bots read back afterwards. A test places bots and a blast, calls Run to let the blast start,
 * then gathers what the bots' health components recorded. Time moves only through Run, which keeps
 * the fake clock and the world in step.
 */
#pragma once

// An offline range for throws: the dispatcher, physics with a floor and the
// combat content (projectile and explosion templates), on a fake clock.
// Bots here are plain objects with "AI" colliders and recording health.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/config/ks_GameData.h"
#include "game/core/ks_EventHandler.h"
#include "game/core/ks_UpdateManager.h"
#include "game/weapons/AIDamage.h"
#include "game/weapons/ArmedPlayer.h"
#include "game/weapons/ks_Blast.h"
#include "game/weapons/ks_Projectile.h"
#include "platform/engine/clock.h"
#include "platform/engine/resources.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "tests/game/frame_step.h"

namespace zorn::game::testing {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;

struct BotHit {
  int damage = 0;
  std::string weapon;
  int viewID = 0;
  bool fromBot = false;
  Team team = Team::None;
};

// Stands in for a bot's real health and only records calls, so nothing dies and later hits are
// still logged. The hit position and the last flag are dropped.
struct RecordingBotHealth : IAIShooterHealth {
  std::vector<BotHit> hits;
  int repeating = 0;
  int cancels = 0;
  std::vector<ks_OnDamageInfo> repeatInfo;
  void DoDamage(int damage, const std::string& wn, Vector3, int vi, bool fromBot, Team team,
                bool) override {
    hits.push_back({damage, wn, vi, fromBot, team});
  }
  void DoRepetingDamage(int, int, const ks_OnDamageInfo* info) override {
    ++repeating;
    // The info may be null, so the counter can be higher than the number of stored entries.
    if (info != nullptr) repeatInfo.push_back(*info);
  }
  void CancelRepetingDamage() override { ++cancels; }
};

class BlastRange : public ::testing::Test {
 protected:
  // The world takes the clock's address, so the clock must stay declared before it.
  BlastRange() : world(engine::WorldOptions{"range", &clock}), scope(world) {
    world.setLocal(std::make_unique<engine::Resources>(zorn::engine::Resources::defaultRoot()));
    world.createObject("UpdateManager")->addComponent<ks_UpdateManager>();
    RegisterCombatContent(world);
    Ref<GameObject> floor = world.createObject("Floor");
    // The box is 1 high and centred at -0.5, which puts the floor's surface at height 0.
    floor->transform().setPosition({0.0f, -0.5f, 0.0f});
    floor->addComponent<physics::BoxCollider>()->size = Vector3{200.0f, 1.0f, 200.0f};
  }

  ks_GameData& Data() { return *ks_GameData::Instance(); }

  void Run(double seconds) {
    // The small tolerance keeps rounding in the summed time from adding an extra frame at the end.
    for (double t = 0.0; t < seconds - 1e-9; t += kFrame) {
      // The clock moves first, so code run by the step already sees the new time.
      clock.advance(kFrame);
      world.step(kFrame);
    }
  }

  // A bot root at `at` with `colliders` boxes tagged "AI", each with health.
  Ref<GameObject> Bot(const std::string& name, Vector3 at, int colliders = 1) {
    Ref<GameObject> bot = world.createObject(name);
    bot->transform().setPosition(at);
    for (int i = 0; i < colliders; ++i) {
      Ref<GameObject> part = world.createObject("Part" + std::to_string(i), bot);
      part->setTag("AI");
      // Parts are stacked 0.6 apart: three colliders sit at 0.5, 1.1 and 1.7 above the root.
      part->transform().setLocalPosition({0.0f, 0.5f + 0.6f * static_cast<float>(i), 0.0f});
      part->addComponent<physics::BoxCollider>()->size = Vector3{0.5f};
      part->addComponent<RecordingBotHealth>();
    }
    return bot;
  }
  // Joins the records of every part, so a blast that damages two parts of one bot shows up as two
  // hits.
  static std::vector<BotHit> HitsOf(const GameObject& bot) {
    std::vector<BotHit> all;
    for (const Ref<RecordingBotHealth>& h : bot.getComponentsInChildren<RecordingBotHealth>())
      all.insert(all.end(), h->hits.begin(), h->hits.end());
    return all;
  }

  // A blast object whose start (damage, shake) runs on the next frame.
  Ref<ks_Blast> Blast(Vector3 at, float damage, float radius) {
    Ref<GameObject> object = world.instantiate(kExplosionTemplate, at, engine::quat::identity);
    Ref<ks_Blast> blast = object->getComponent<ks_Blast>();
    // Set after instantiation but before the next Run, in time for the start that reads them.
    blast->explosionDamage = damage;
    blast->explosionRadius = radius;
    return blast;
  }

  engine::FakeClock clock;
  engine::World world;
  engine::World::Scope scope;
};

}  // namespace zorn::game::testing
