/*
 * Gives touch control tests a ready world and a way to play fingers on it. A test takes a position
 * from the controls, queues a touch, steps the world and then reads the effect through the
 * fixture's accessors. Until a step runs, a queued touch has had no effect on the controls.
 */
#pragma once

// One client world with the touch controls built on their canvas and shown
// (as after the first local spawn), fingers driven through the world's
// InputState, stepped on the world's own fake clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "game/controls/TouchControls.h"
#include "game/controls/ks_Joystick.h"
#include "game/controls/ks_TouchBloquer.h"
#include "game/controls/ks_TouchHelper.h"
#include "game/controls/ks_TouchPad.h"
#include "game/controls/ks_WeaponMobileSwitcher.h"
#include "game/core/ks_EventHandler.h"
#include "game/core/ks_UpdateManager.h"
#include "game/weapons/WeaponInput.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"

namespace zorn::game::controls_testing {

using Control = TouchControls::Control;
using engine::Vector2;

// Fifty frames make one second, so step(25) advances the clock by half a second.
inline constexpr double kStep = 1.0 / 50.0;

// Fingers on the controls of one world.
struct Fingers {
  // Not owned; the world has to outlive this object.
  engine::World* world;
  engine::InputState& input() { return world->local<engine::InputState>(); }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world->step(kStep);
  }
  // Each goes with the next frame.
  void down(int id, Vector2 at) { input().beginTouch(id, at); }
  void move(int id, Vector2 to) { input().moveTouch(id, to); }
  void up(int id) { input().endTouch(id); }
  // Takes two frames, 0.04 s in all, so that press and release arrive in separate frames.
  void tap(int id, Vector2 at) {
    down(id, at);
    step();
    up(id);
    step();
  }
};

class ControlsWorld : public ::testing::Test {
 protected:
  explicit ControlsWorld(bool show = true) : scope(world) {
    world.setLocal(std::make_unique<engine::KeyValueStore>(std::filesystem::path()));
    world.createObject("UpdateManager")->addComponent<ks_UpdateManager>();
    ui::EventSystem::install(world);
    controls = BuildTouchControls(world);
    // Pass show as false to start from the state before the first local spawn.
    if (show) ks_EventHandler::Of(world).OnLocalPlayerSpawn.Raise();
    step();
  }

  void step(int frames = 1) { fingers.step(frames); }
  Vector2 at(Control control) const { return controls->Center(control); }
  ks_TouchHelper& helper() { return *controls->Helper; }
  ks_Joystick& stick() { return *controls->Joystick; }
  ks_TouchPad& pad() { return *controls->TouchPad; }
  WeaponInput& weapons() { return world.local<WeaponInput>(); }
  ks_TouchHelper::Shared& shared() { return ks_TouchHelper::Of(world); }
  // Half the joystick's width, for moving a finger relative to its centre: a width of 200 gives
  // 100.
  float halfStick() const { return controls->RectOf(Control::Joystick)->rect().size.x * 0.5f; }

  // First member, so it is already capturing while the world is built and still is while the world
  // is destroyed.
  engine::LogCapture logs;
  engine::World world{engine::WorldOptions{"controls test"}};
  // Follows world in the declaration order, because it is constructed from it and must end before
  // it.
  engine::World::Scope scope;
  engine::Ref<TouchControls> controls;
  Fingers fingers{&world};
};

}  // namespace zorn::game::controls_testing
