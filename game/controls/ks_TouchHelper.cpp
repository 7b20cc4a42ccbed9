/*
 * Joins the touch controls to the game: button handlers become flags and events on the world's
 * WeaponInput or its Shared state, whose listeners include the player's movement controller and
 * the room menu. awake registers the hub, subscribes to the local spawn and hides the canvas;
 * OnSpawn shows it again, and BindPlayer attaches the controller found on the player.
 * GetUsableTouch picks the one finger left for looking from the input touches, minus those
 * ks_TouchBloquer has listed. onDestroy undoes the bindings.
 */
#include "game/controls/ks_TouchHelper.h"

#include <algorithm>
#include <utility>

#include "game/controls/TouchControls.h"
#include "game/core/SceneInstance.h"
#include "game/core/ks_EventHandler.h"
#include "game/match/ks_GameManager.h"
#include "game/player/ks_FirstPersonController.h"
#include "game/weapons/WeaponInput.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/ui/canvas.h"

namespace zorn::game {

ks_TouchHelper::Shared& ks_TouchHelper::Of(engine::World& world) {
  return world.local<Shared>();
}

namespace {
using Hub = SceneInstance<ks_TouchHelper, SceneSearch::ActiveOnly>;
}  // namespace

engine::Ref<ks_TouchHelper> ks_TouchHelper::Instance() {
  return Hub::Get();
}

WeaponInput& ks_TouchHelper::weaponInput() const {
  return world().local<WeaponInput>();
}

bool ks_TouchHelper::FireDown() const {
  return weaponInput().FireDown;
}
void ks_TouchHelper::SetFireDown(bool down) {
  weaponInput().FireDown = down;
}
bool ks_TouchHelper::isAim() const {
  return weaponInput().isAim;
}
void ks_TouchHelper::SetIsAim(bool aim) {
  weaponInput().isAim = aim;
}
std::vector<int>& ks_TouchHelper::ActiveIgnoreTouches() {
  return Of(world()).ActiveIgnoreTouches;
}

void ks_TouchHelper::awake() {
  Shared& shared = Of(world());
  // An id left over from an earlier scene's control would keep that finger ignored.
  shared.ActiveIgnoreTouches.clear();
  // The newest hub wins: it belongs to the scene just loaded.
  Hub::Slot(world()) = engine::Ref<ks_TouchHelper>(this);
  if (engine::Transform* parent = transform().parent())
    m_Canvas = parent->gameObject().getComponent<ui::Canvas>();
  *spawned_ = ks_EventHandler::Of(world()).OnLocalPlayerSpawn.Connect([this] { OnSpawn(); });
  // The room menu is below the controls: the hub hands it the pause button.
  *pause_ = shared.OnPause.Connect([this] {
    if (IRoomMenu* menu = world().findInterface<IRoomMenu>()) menu->OnPause();
  });
  if (m_Canvas) m_Canvas->setEnabled(false);
}

void ks_TouchHelper::start() {
  // The player may have spawned before awake subscribed, in which case that event was missed; a
  // controller_ already set means OnSpawn has done its work.
  engine::Ref<ks_GameManager> manager = ks_GameManager::Instance();
  if (manager && manager->OurPlayer && !controller_) OnSpawn();
}

void ks_TouchHelper::onDestroy() {
  spawned_->reset();
  pause_->reset();
  // Also takes the world's TouchMoveInput back from the controller, since the player can outlive
  // the hub.
  BindPlayer({});
  Hub::Release(*this);
}

void ks_TouchHelper::OnFireClicked() {
  WeaponInput& input = weaponInput();
  // Set before the event is raised, so listeners already see the trigger held; the button's
  // release clears it.
  input.FireDown = true;
  if (!input.OnFireClick.IsEmpty()) input.OnFireClick.Raise();
}

void ks_TouchHelper::OnReloadClicked() {
  WeaponInput& input = weaponInput();
  if (!input.OnReload.IsEmpty()) input.OnReload.Raise();
}

namespace {
void raiseIfHeard(const ks_TouchHelper::ButtonEvent& event) {
  if (!event.IsEmpty()) event.Raise();
}
}  // namespace

void ks_TouchHelper::OnCrouchClicked() {
  raiseIfHeard(Of(world()).OnCrouch);
}
void ks_TouchHelper::OnJumpClicked() {
  raiseIfHeard(Of(world()).OnJump);
}
void ks_TouchHelper::OnKitClicked() {
  raiseIfHeard(Of(world()).OnKit);
}
void ks_TouchHelper::OnPauseClick() {
  raiseIfHeard(Of(world()).OnPause);
}
void ks_TouchHelper::OnScoreboardHeld(bool held) {
  if (IRoomMenu* menu = world().findInterface<IRoomMenu>()) menu->HoldScoreboard(held);
}
void ks_TouchHelper::OnChangeClassClick() {
  if (IRoomMenu* menu = world().findInterface<IRoomMenu>()) menu->ToggleClassPanel();
}
void ks_TouchHelper::EnableMicro(bool yes) {
  const BoolEvent& event = Of(world()).OnTransmit;
  if (!event.IsEmpty()) event.Raise(yes);
}

void ks_TouchHelper::SetAim() {
  WeaponInput& input = weaponInput();
  // Each tap flips the aim, so releasing the button changes nothing.
  input.isAim = !input.isAim;
}

void ks_TouchHelper::OnPushToTalkChange(bool active) {
  if (PushToTalkButton) PushToTalkButton->setActive(active);
}

engine::Subscription ks_TouchHelper::ConnectTransmit(std::function<void(bool)> onTransmit) {
  return Of(world()).OnTransmit.Connect(std::move(onTransmit));
}

// Returns the world's shared m_Touches, refilled on each call: a caller that keeps the reference
// sees it change at the next call.
const std::vector<int>& ks_TouchHelper::GetValuesFromTouches(engine::World& world) {
  std::vector<int>& ids = Of(world).m_Touches;
  ids.clear();
  for (const engine::Touch& touch : world.local<engine::InputState>().touches()) {
    // A finger lifting this frame has nothing more to steer: the next one
    // takes over in this very frame.
    if (touch.phase == engine::TouchPhase::Ended || touch.phase == engine::TouchPhase::Canceled)
      continue;
    ids.push_back(touch.fingerId);
  }
  return ids;
}

// Stays with the finger chosen last while it is down and not ignored, so a second finger cannot
// take over: with 3 and 5 free and 5 chosen, the result stays 5, and becomes 3 once 5 lifts. -1
// means no finger is free.
int ks_TouchHelper::GetUsableTouch(engine::World& world) {
  Shared& shared = Of(world);
  const std::vector<int>& all = GetValuesFromTouches(world);
  if (all.empty()) {
    shared.m_Touch = -1;
    return shared.m_Touch;
  }
  std::vector<int> free;
  free.reserve(all.size());
  for (int id : all) {
    const bool ignored =
        std::find(shared.ActiveIgnoreTouches.begin(), shared.ActiveIgnoreTouches.end(), id) !=
        shared.ActiveIgnoreTouches.end();
    if (!ignored && std::find(free.begin(), free.end(), id) == free.end()) free.push_back(id);
  }
  if (free.empty())
    shared.m_Touch = -1;
  else if (std::find(free.begin(), free.end(), shared.m_Touch) == free.end())
    shared.m_Touch = free.front();
  return shared.m_Touch;
}

void ks_TouchHelper::OnSpawn() {
  // Runs at every local spawn event; showing the canvas does not depend on the manager already
  // knowing the player.
  if (m_Canvas) m_Canvas->setEnabled(true);
  engine::Ref<ks_GameManager> manager = ks_GameManager::Instance();
  if (manager && manager->OurPlayer) BindPlayer(manager->OurPlayer);
}

void ks_TouchHelper::BindPlayer(engine::Ref<engine::GameObject> player) {
  // The old player's connections go first, so a rebind or an empty handle leaves no jump or crouch
  // listener behind.
  crouch_->reset();
  jump_->reset();
  // Only the touch input is taken away; a controller that has since been given another source
  // keeps it.
  if (controller_ && controller_->Joystick == &TouchMoveInput::Of(world()))
    controller_->Joystick = nullptr;
  controller_ = {};
  if (!player) return;
  controller_ = player->getComponentInChildren<ks_FirstPersonController>(true);
  if (!controller_) return;
  controller_->Joystick = engine::ScenePart<IMoveInput>::worldLocal(TouchMoveInput::Of(world()));
  // Handles, not pointers: the player object dies and respawns under the hub.
  engine::Ref<ks_FirstPersonController> controller = controller_;
  Shared& shared = Of(world());
  *crouch_ = shared.OnCrouch.Connect([controller] {
    if (controller) controller->OnCrouchClicked();
  });
  *jump_ = shared.OnJump.Connect([controller] {
    if (controller) controller->OnJump();
  });
}

}  // namespace zorn::game
