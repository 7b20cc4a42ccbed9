#pragma once

// Map objects the player touches: ladders and jump pads, built from the map
// data by the hooks of PlayerMapHooks.

#include <array>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/map/map_scene.h"
#include "platform/physics/contact_receiver.h"

namespace zorn::game {

// A ladder with a trigger child at each end. Points are foot positions:
// 0 the mount point at the bottom, 1 the point on the ladder reached when
// mounting from the top, 2 the dismount point on the upper floor.
class ks_Ladder : public engine::Component {
 public:
  static constexpr const char* TopColName = "TopTrigger";
  static constexpr const char* BottomColName = "BottomTrigger";

  std::array<engine::Ref<engine::GameObject>, 3> Points;
  engine::Ref<engine::GameObject> TopCollider;
  engine::Ref<engine::GameObject> BottomCollider;
  bool HasPending = false;
  int CurrentPoint = 0;
  engine::Ref<engine::GameObject> InsertionPoint;
  // Game time of the last exit; far in the past so a fresh ladder is usable.
  float LastTime = -1000.0f;

  void SetToTop();
  void ToBottom();
  void ToMiddle();
  void JumpOut();
  engine::Vector3 GetCurrent() const;
  bool CanUse() const;
};

// A trigger that launches the player who walks onto it.
class ks_JumpPlatform : public engine::Component, public physics::ContactReceiver {
 public:
  float JumpForce = 15.0f;
  std::string JumpSound = "jump_pad";

  void onTriggerEnter(physics::Collider& other) override;
};

// Builds a ladder object (points and end triggers) of the given height in
// metres at the object's pose.
void BuildLadder(engine::GameObject& object, float height);

// Map hooks for the "Ladder" and "JumpPad" templates; merge them into the
// options of registerMapScene.
void AddPlayerMapHooks(map::MapSceneOptions& options);

}  // namespace zorn::game
