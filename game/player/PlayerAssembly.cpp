/*
 * Builds a player object from code: capsule, network view, camera rig, movement controller, voice,
 * name label and finally the stream sync, wired to the head pivot made earlier. Two small helpers
 * supply the position and rotation models both to that sync and to the standalone stream layout,
 * so a reader without a player object works from the same settings the object streams with.
 * Template registration wraps the assembly under each given name.
 */
#include "game/player/PlayerAssembly.h"

#include "game/player/ks_DrawName.h"

#include "game/player/ks_FirstPersonController.h"
#include "game/player/ks_PlayerSync.h"
#include "game/player/ks_PlayerVoice.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/net/network_view_component.h"
#include "platform/net/stream_layout.h"
#include "platform/physics/character_controller.h"

namespace zorn::game {

namespace {

// A change here reaches the live sync and AssembledPlayerStreamLayout together; settings given to
// only one of them could leave packed updates that the other side cannot read.
SyncPositionModel SyncedPosition() {
  SyncPositionModel model;
  model.SynchronizeEnabled = true;
  model.TeleportIfDistanceGreaterThan = 3.0f;
  return model;
}

SyncRotationModel SyncedRotation() {
  SyncRotationModel model;
  model.SynchronizeEnabled = true;
  model.InterpolateRotateTowardsSpeed = 540.0f;
  return model;
}

}  // namespace

engine::Ref<ks_FirstPersonController> AssemblePlayer(engine::GameObject& root) {
  root.setTag("Player");
  auto capsule = root.addComponent<physics::CharacterController>();
  capsule->radius = 0.4f;
  capsule->height = 2.0f;
  capsule->stepOffset = 0.35f;
  capsule->slopeLimit = 45.0f;
  root.addComponent<net::NetworkViewComponent>();

  engine::World& world = root.world();
  engine::Ref<engine::GameObject> camera = world.createObject("CameraRoot", root.ref());
  camera->transform().setLocalPosition(engine::Vector3{0.0f, kPlayerEyeHeight, 0.0f});
  // A child of the camera holder, so lowering the holder for a crouch takes the head pivot down
  // with it.
  engine::Ref<engine::GameObject> head = world.createObject("HeatRoot", camera);

  auto controller = root.addComponent<ks_FirstPersonController>();
  controller->m_CrouchSpeed = 3.0f;
  controller->m_JumpSpeed = 6.0f;
  controller->m_StickToGroundForce = 10.0f;
  controller->m_GravityMultiplier = 2.0f;
  controller->HeatRoot = head;
  controller->CameraRoot = camera;
  controller->FootStepLibrary.m_FootstepSounds = {"step_concrete_1", "step_concrete_2",
                                                  "step_concrete_3", "step_concrete_4"};
  controller->FootStepLibrary.WatertepSounds = {"step_water_1", "step_water_2", "step_water_3"};
  controller->FootStepLibrary.MetalStepSounds = {"step_metal_1", "step_metal_2", "step_metal_3"};

  root.addComponent<ks_PlayerVoice>();
  // Off until the sync's team role switches it on for a remote copy.
  root.addComponent<ks_DrawName>()->setEnabled(false);
  // After the controller: the sync reads its motion when writing.
  auto sync = root.addComponent<ks_PlayerSync>();
  // The same pivot the controller received as HeatRoot, so both components work on one head.
  sync->HeatTarget = head;
  sync->m_PositionModel = SyncedPosition();
  sync->m_RotationModel = SyncedRotation();
  return controller;
}

net::StreamLayout AssembledPlayerStreamLayout() {
  return ks_PlayerSync::StreamLayout(SyncedPosition(), SyncedRotation());
}

// The lambda captures nothing, so a template does not depend on the names list staying alive. An
// empty list registers nothing.
void RegisterPlayerTemplates(engine::World& world, const std::vector<std::string>& names) {
  for (const std::string& name : names)
    world.registerTemplate(name, [](engine::GameObject& root) { AssemblePlayer(root); });
}

}  // namespace zorn::game
