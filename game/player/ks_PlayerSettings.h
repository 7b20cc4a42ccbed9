#pragma once

// Switches the one player template into its role when the object wakes: the
// local player keeps its first-person side (camera, eye effects, weapons) and
// drops the third-person body; a remote copy does the reverse, lets shots pass
// its capsule to the hit boxes and is announced as a human actor.
//
//   settings->LocalOnlyScripts = {camera, headBob};  // authored by the assembler
//   settings->LocalObjects = weaponRoot;
//   settings->RemoteObjects = body;
//
// Tags: the local player's object is "Player", a remote copy's "Remote";
// code that looks for every player asks for both (IsPlayerObject, PlayerTags).

#include <array>
#include <string_view>
#include <vector>

#include "game/core/ks_NexoHelper.h"
#include "platform/engine/object.h"

namespace zorn::engine {
class Camera;
class GameObject;
}  // namespace zorn::engine

namespace zorn::game {

class ks_PlayerSettings : public ks_NexoHelper {
 public:
  static constexpr std::string_view LocalTag = "Player";
  static constexpr std::string_view RemoteTag = "Remote";

  Team m_Team = Team::None;
  std::vector<engine::Ref<engine::Component>> RemoteOnlyScripts;
  std::vector<engine::Ref<engine::Component>> LocalOnlyScripts;
  engine::Ref<engine::GameObject> LocalObjects;
  engine::Ref<engine::GameObject> RemoteObjects;
  engine::Ref<engine::Camera> PlayerCamera;
  engine::Ref<engine::GameObject> FlagPosition;

  void awake() override;
  void start() override;
  void onDestroy() override;

  // Offline (no network) counts as local: a test or tool drives the player itself.
  bool isLocal() const;

 private:
  void SetupLocal();
  void SetupRemote();
  bool announced_ = false;
};

// Both tags a player object may carry.
inline constexpr std::array<std::string_view, 2> PlayerTags{ks_PlayerSettings::LocalTag,
                                                            ks_PlayerSettings::RemoteTag};

// The local player or a remote copy of one.
bool IsPlayerObject(const engine::GameObject& object);

}  // namespace zorn::game
