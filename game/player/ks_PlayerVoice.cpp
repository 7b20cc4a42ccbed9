/*
 * Keeps a player's push-to-talk and mute state and ties it to the touch controls and the HUD's
 * recording icon; only the owner's object subscribes to the talk press, from enable to disable.
 */
#include "game/player/ks_PlayerVoice.h"

#include "game/player/VoiceControls.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/net/network_system.h"
#include "platform/net/network_view_component.h"

namespace zorn::game {

// Transmitting, PushToTalk and Muted are not carried over either, so a copy starts with all three
// false.
ks_PlayerVoice::ks_PlayerVoice(const ks_PlayerVoice& other) noexcept
    : Managed<ks_PlayerVoice>(other),
      PushButton(other.PushButton),
      RecorderIcon(other.RecorderIcon),
      View(other.View) {}

bool ks_PlayerVoice::isOwner() const {
  // With no view or no network system the object counts as owned, so the talk controls respond
  // outside a network session too.
  if (!View || net::NetworkSystem::of(world()) == nullptr) return true;
  return View->isMine();
}

void ks_PlayerVoice::awake() {
  ks_ManagedBehaviour::awake();
  if (!View) View = nexoView();
  if (!isRoomReady()) return;
  if (const RecorderIconSource* hud = world().findInterface<RecorderIconSource>(true))
    RecorderIcon = hud->RecorderIconObject();
  if (RecorderIcon) RecorderIcon->setActive(false);
}

void ks_PlayerVoice::onEnable() {
  ks_ManagedBehaviour::onEnable();
  if (!isOwner()) return;
  if (VoiceControls* controls = world().findInterface<VoiceControls>(true))
    transmit_ = controls->ConnectTransmit([this](bool transmit) { OnPushToTalkMobile(transmit); });
}

void ks_PlayerVoice::onDisable() {
  // The handler captures this, so the subscription is dropped before the component goes inactive.
  transmit_ = {};
  ks_ManagedBehaviour::onDisable();
}

// Nothing to transmit through: the state is kept for whatever reads it.
void ks_PlayerVoice::OnPushToTalkMobile(bool transmit) {
  Transmitting = transmit;
}

void ks_PlayerVoice::OnPushToTalkChange(bool b) {
  if (!isOwner()) return;
  PushToTalk = b;
  if (VoiceControls* controls = world().findInterface<VoiceControls>(true))
    controls->ShowTalkButton(b);
}

void ks_PlayerVoice::OnMuteChange(bool b) {
  Muted = b;
}

}  // namespace zorn::game
