/*
 * Runs a one-second timer while the local player is inside the trigger. onTriggerEnter starts it
 * and sets mOn, which blocks a second start; Tick counts down and kills at zero. Leaving and dying
 * both end in Stop, which restores the full time for the next entry.
 */
#include "game/weapons/ks_DeathZone.h"

#include <fmt/format.h>

#include "game/match/ks_GameManager.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "game/weapons/WeaponParts.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/physics/collider.h"
#include "platform/ui/text.h"

namespace zorn::game {

using engine::GameObject;
using engine::Ref;

namespace {
// Starting and cancelling the timer must use the same name.
constexpr const char* kTick = "Tick";
}

void ks_DeathZone::awake() {
  CountDown = TimeToDeath;
  if (Ref<physics::Collider> collider = getComponent<physics::Collider>()) {
    collider->setTrigger(true);
  } else {
    // Without a collider there is nothing to enter, so the component removes itself.
    engine::Log::error("This Go {} need have a collider", gameObject().name());
    world().destroy(Ref<engine::Component>(this));
  }
}

void ks_DeathZone::start() {
  CountDown = TimeToDeath;
  if (!KillZoneUI)
    if (const auto* hud = FindScenePart<IKillZoneHud>(world())) KillZoneUI = hud->KillZonePanel();
}

std::string ks_DeathZone::WarningText() const {
  // Pads to two digits: 5 shows as "05".
  return fmt::format("{}<color=red><size=25>{:02}</size>s</color>", CustomMessage, CountDown);
}

void ks_DeathZone::ShowWarning(bool show) {
  if (!KillZoneUI) return;
  KillZoneUI->setActive(show);
  if (!show) return;
  if (Ref<ui::Text> text = KillZoneUI->getComponentInChildren<ui::Text>(true))
    text->text = WarningText();
}

void ks_DeathZone::onTriggerEnter(physics::Collider& other) {
  if (!other.compareTag("Player") || mOn) return;
  Ref<ks_PlayerDamageManager> player =
      other.transform().root().gameObject().getComponent<ks_PlayerDamageManager>();
  // Remote copies carry the tag too: only the local player counts down.
  if (!player || !player->isLocalPlayer() || player->health <= 0.0f) return;
  // The first tick comes a second after entry, so a TimeToDeath of 5 shows 05 at once, then 04
  // down to 00, and kills after five seconds.
  invokeRepeating(kTick, 1.0f, 1.0f, [this] { Tick(); });
  ShowWarning(true);
  mOn = true;
}

void ks_DeathZone::onTriggerExit(physics::Collider& other) {
  if (!other.compareTag("Player") || !mOn) return;
  Ref<ks_PlayerDamageManager> player =
      other.transform().root().gameObject().getComponent<ks_PlayerDamageManager>();
  // A remote copy leaving must not end the local player's countdown.
  if (player && !player->isLocalPlayer()) return;
  Stop();
}

void ks_DeathZone::Stop() {
  cancelInvoke(kTick);
  CountDown = TimeToDeath;
  ShowWarning(false);
  mOn = false;
}

void ks_DeathZone::Tick() {
  CountDown -= 1;
  if (KillZoneUI)
    if (Ref<ui::Text> text = KillZoneUI->getComponentInChildren<ui::Text>(true))
      text->text = WarningText();
  if (CountDown > 0) return;
  if (Ref<GameObject> mine = FindPlayerRoot(ks_GameManager::Static(world()).m_view))
    if (Ref<ks_PlayerDamageManager> player = mine->getComponent<ks_PlayerDamageManager>())
      player->Suicide();
  // Runs even if no player was found, so the timer never counts below zero.
  Stop();
}

}  // namespace zorn::game
