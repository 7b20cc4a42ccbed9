#pragma once

// The armed player as the match builds it, standing on a floor in `world`
// (which already has its resources and its update manager): the combat
// content and pool registered, the team's template instantiated.

#include "game/core/ks_ObjectPooling.h"
#include "game/weapons/ArmedPlayer.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/physics/collider.h"

namespace zorn::game::testing {

inline engine::Ref<engine::GameObject> SpawnArmedPlayerOnFloor(engine::World& world) {
  engine::Ref<engine::GameObject> floor = world.createObject("Floor");
  floor->addComponent<physics::BoxCollider>()->size = engine::Vector3{40.0f, 1.0f, 40.0f};
  floor->transform().setPosition(engine::Vector3{0.0f, -0.5f, 0.0f});
  RegisterCombatContent(world);
  AddCombatPool(world);
  RegisterArmedPlayerTemplates(world, {"PlayerDelta"});
  return world.instantiate("PlayerDelta", engine::Vector3{0.0f, 1.05f, 0.0f},
                           engine::Quaternion{1.0f, 0.0f, 0.0f, 0.0f});
}

}  // namespace zorn::game::testing
