#pragma once

// The player's push-to-talk hooks. There is no voice service: the hooks keep
// what they were last told (the stand-in a voice service would read) and
// record or send no audio. On the owner's object the touch controls' talk
// press reaches OnPushToTalkMobile while enabled, and the push-to-talk
// setting shows or hides their talk button; the HUD's recording icon is
// hidden once in a room.

#include "game/core/ks_ManagedBehaviour.h"
#include "platform/engine/object.h"
#include "platform/engine/subscription.h"

namespace zorn::net {
class NetworkViewComponent;
}

namespace zorn::game {

class ks_PlayerVoice : public Managed<ks_PlayerVoice> {
 public:
  ks_PlayerVoice() = default;
  // A copy subscribes afresh.
  ks_PlayerVoice(const ks_PlayerVoice& other) noexcept;

  // The desktop talk key ("p").
  int PushButton = 112;
  engine::Ref<engine::GameObject> RecorderIcon;
  engine::Ref<net::NetworkViewComponent> View;

  // What the hooks were last told.
  bool Transmitting = false;
  bool PushToTalk = false;
  bool Muted = false;

  void awake() override;
  void onEnable() override;
  void onDisable() override;

  void OnPushToTalkMobile(bool transmit);
  void OnPushToTalkChange(bool b);
  void OnMuteChange(bool b);

 private:
  bool isOwner() const;
  engine::Subscription transmit_;
};

}  // namespace zorn::game
