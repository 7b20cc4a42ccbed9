#pragma once

// One offline client world with the content's game data and texts and the
// HUD built on a canvas. Steps on the world's own fake clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "game/config/ks_GameData.h"
#include "game/hud/HudLayout.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/resources.h"
#include "platform/engine/world.h"
#include "platform/ui/ui.h"

namespace zorn::game::testing {

class HudFixture : public ::testing::Test {
 protected:
  HudFixture() : world_(engine::WorldOptions{"hud"}), scope_(world_) {
    world_.setLocal(std::make_unique<engine::Resources>(zorn::engine::Resources::defaultRoot()));
    world_.setLocal(std::make_unique<engine::KeyValueStore>(std::filesystem::path()));
    canvas_ = ui::createCanvas(world_, "Hud");
    layout_ = BuildHud(*canvas_);
  }

  ks_UIReferences& hud() { return *layout_.Controller; }
  ks_PlayerUIBank& bank() { return *layout_.PlayerUI; }
  const ks_GameData& data() { return *ks_GameData::Instance(); }

  void step(double dt = 1.0 / 60.0) { world_.step(dt); }
  void run(double seconds, double dt = 1.0 / 60.0) {
    // The small tolerance absorbs rounding in the summed t: run(0.05) takes three steps of 1/60,
    // never a fourth for a tiny remainder.
    for (double t = 0.0; t < seconds - 1e-9; t += dt) step(dt);
  }
  float fadeAlpha() { return hud().FinalFadeAlpha->alpha(); }
  bool fadeShown() { return hud().FinalFadeAlpha->gameObject().activeSelf(); }

  engine::World world_;
  engine::World::Scope scope_;
  engine::Ref<ui::Canvas> canvas_;
  HudLayout layout_;
};

}  // namespace zorn::game::testing
