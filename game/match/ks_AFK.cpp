/*
 * Measures how long the local player has been idle and takes them out of the room once the limit
 * is passed. OnUpdate asks InputSeen whether the idle time should restart, then works out the
 * warning and the exit from lastInput alone. Watching records that half the limit has gone by, and
 * Leaving keeps the exit from running twice.
 */
#include "game/match/ks_AFK.h"

#include "game/config/ks_GameData.h"
#include "game/core/ks_UtilityHelper.h"
#include "game/match/ks_GameManager.h"
#include "game/match/ks_NexoGame.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"

namespace zorn::game {

using engine::Ref;

void ks_AFK::FindHud() {
  UIReferences.find(world(), true);
}

// Again at start: the HUD canvas may be built after this object.
void ks_AFK::start() {
  FindHud();
}

void ks_AFK::awake() {
  engine::World::Scope scope(world());
  Managed<ks_AFK>::awake();
  FindHud();
  const ks_GameData* data = ks_GameData::Instance();
  if (data != nullptr) AFKTimeLimit = data->AFKTimeLimit;
  // Starts the count at creation; a lastInput of 0 would make an object created late in the
  // session look idle from the outset.
  lastInput = world().time().time();
  if (data == nullptr || !data->DetectAFK) setEnabled(false);
}

bool ks_AFK::InputSeen() {
  const net::NetworkClient* client = Client();
  // Being outside a room counts as input, so time spent in menus or while joining never adds up
  // towards a kick.
  if (client == nullptr || !client->inRoom() || client->localPlayer() == nullptr) return true;
  // Nobody can play through the finish countdown and the results screen:
  // the watch rests there, and counts from the next round's start.
  engine::World::Scope scope(world());
  if (const Ref<ks_GameManager> manager = ks_GameManager::Instance();
      manager && manager->GameFinish)
    return true;
  const engine::InputState& input = world().local<engine::InputState>();
  // Any held key counts, the pointer buttons among them (Mouse0..2).
  if (input.anyKey() || input.touchCount() > 0) return true;
  return false;
}

void ks_AFK::OnUpdate() {
  const float t = world().time().time();
  const engine::InputState& input = world().local<engine::InputState>();
  const engine::Vector3 pointer =
      input.touchCount() > 0
          ? engine::Vector3{input.touch(0).position.x, input.touch(0).position.y, 0.0f}
          : oldMousePosition;
  IRoomHud* hud = UIReferences.get();
  if (InputSeen() || pointer != oldMousePosition) {
    lastInput = t;
    if (Watching) {
      if (hud != nullptr) hud->HideAFK();
      Watching = false;
    }
  } else if (t - lastInput > AFKTimeLimit * 0.5f) {
    Watching = true;
  }
  oldMousePosition = pointer;

  // With a limit of 60 s, Watching is set after 30 s and the countdown runs from 50 s on: at 53 s
  // idle it shows 7. Past 60 s the remainder is negative, and the HUD is no longer updated.
  const float remaining = AFKTimeLimit - (t - lastInput);
  if (lastInput + AFKTimeLimit - kWarningTime < t && remaining >= 0.0f && hud != nullptr)
    hud->SetAFKCount(remaining);

  if (lastInput + AFKTimeLimit < t && !Leaving) {
    engine::World::Scope scope(world());
    ks_UtilityHelper::LockCursor(false);
    // The reason is stored on the session before the room is left, since the scene and this object
    // may go away with it.
    if (Ref<ks_NexoGame> session = ks_NexoGame::Instance()) session->hasAFKKick(true);
    engine::Log::info("Idle for {} s: leaving the room", AFKTimeLimit);
    net::NetworkClient* client = Client();
    if (client != nullptr && client->isConnected() && client->inRoom()) {
      client->leaveRoom();
    } else {
      // With no room to leave, the main menu is loaded directly.
      const ks_GameData* data = ks_GameData::Instance();
      ks_UtilityHelper::LoadLevel(data != nullptr ? data->MainMenuScene
                                                  : ks_GameData().MainMenuScene);
    }
    Leaving = true;
  }
}

}  // namespace zorn::game
