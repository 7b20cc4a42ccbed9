#pragma once

// The hub of the on-screen buttons: turns presses into the game's input
// events, decides which free finger steers the camera, and shows the controls
// from the local player's first spawn on.
//
// The "static" state (events, the look finger, the fingers pressing controls)
// is per client world: ks_TouchHelper::Of(world). The fire, aim and reload
// buttons feed the world's WeaponInput, which the drawn gun reads; crouch
// and jump reach the local player's movement controller once it is bound
// (BindPlayer, done on each local spawn).
//
//   ks_TouchHelper::Of(world).OnJump.Connect([] { ... });
//   helper->OnFireClicked();          // fire button down
//   helper->SetFireDown(false);       // fire button up

#include <functional>
#include <vector>

#include "game/core/Event.h"
#include "game/player/VoiceControls.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/subscription.h"
#include "platform/engine/transient.h"

namespace zorn::engine {
class GameObject;
class InputState;
class World;
}  // namespace zorn::engine
namespace zorn::ui {
class Canvas;
}

namespace zorn::game {

class ks_FirstPersonController;
struct WeaponInput;

class ks_TouchHelper : public engine::Component, public VoiceControls {
 public:
  using ButtonEvent = Event<void()>;
  using BoolEvent = Event<void(bool)>;

  // What the engine would keep in statics, one per world.
  struct Shared {
    // The finger that steers the camera; -1 for none.
    int m_Touch = -1;
    // Reused list of the current finger ids.
    std::vector<int> m_Touches;
    // Fingers pressing a control: they never steer the camera.
    std::vector<int> ActiveIgnoreTouches;
    ButtonEvent OnCrouch;
    ButtonEvent OnJump;
    ButtonEvent OnKit;
    ButtonEvent OnPause;
    BoolEvent OnTransmit;
  };
  static Shared& Of(engine::World& world);
  // The hub of the current world's scene, found and cached on first use.
  static engine::Ref<ks_TouchHelper> Instance();

  // Shown or hidden on request of the player's voice.
  engine::Ref<engine::GameObject> PushToTalkButton;
  // The canvas holding the controls: the parent of this object.
  engine::Ref<ui::Canvas> m_Canvas;

  // The fire button is held / aiming is on (the world's WeaponInput).
  bool FireDown() const;
  void SetFireDown(bool down);
  bool isAim() const;
  void SetIsAim(bool aim);
  std::vector<int>& ActiveIgnoreTouches();

  // --- button operations (each event is raised only when it has a handler) ---
  // Fire button down: FireDown on, then the fire press event.
  void OnFireClicked();
  void OnReloadClicked();
  void OnCrouchClicked();
  void OnJumpClicked();
  void OnKitClicked();
  void OnPauseClick();
  // The scoreboard button held and released; the class button: the room
  // menu's scoreboard and class panel, as its keys do.
  void OnScoreboardHeld(bool held);
  void OnChangeClassClick();
  void EnableMicro(bool yes);
  // Aim button: toggles aiming.
  void SetAim();
  void OnPushToTalkChange(bool active);
  // The player's voice hooks: the talk button's press and release, and its showing.
  engine::Subscription ConnectTransmit(std::function<void(bool)> onTransmit) override;
  void ShowTalkButton(bool shown) override { OnPushToTalkChange(shown); }

  // The finger that may steer the camera this frame, or -1.
  static int GetUsableTouch(engine::World& world);
  // The finger ids of the world's touches still down, in the engine's order (kept in m_Touches).
  static const std::vector<int>& GetValuesFromTouches(engine::World& world);

  // Local spawn: shows the controls and binds the local player.
  void OnSpawn();
  // Points the player's movement controller at the stick and the look pad, and
  // the crouch and jump buttons at it. None unbinds.
  void BindPlayer(engine::Ref<engine::GameObject> player);
  engine::Ref<ks_FirstPersonController> BoundController() const { return controller_; }

  void awake() override;
  // Controls built after the local player spawned show and bind at once.
  void start() override;
  void onDestroy() override;

 private:
  WeaponInput& weaponInput() const;

  engine::Transient<engine::Subscription> spawned_;
  engine::Transient<engine::Subscription> pause_;
  engine::Transient<engine::Subscription> crouch_;
  engine::Transient<engine::Subscription> jump_;
  engine::Ref<ks_FirstPersonController> controller_;
};

}  // namespace zorn::game
