#pragma once

// An out-of-bounds volume: the local player who enters it sees a warning
// with a countdown and dies when it reaches zero, unless he leaves first.
// The warning panel is KillZoneUI, else the one the HUD offers through
// IKillZoneHud; without either the countdown runs silently.

#include <string>

#include "game/core/ks_NexoHelper.h"
#include "platform/engine/object.h"
#include "platform/physics/contact_receiver.h"

namespace zorn::game {

// What the HUD implements to show the death zone's warning.
class IKillZoneHud {
 public:
  virtual ~IKillZoneHud() = default;
  // The panel to show; its first text (ui::Text) among its children gets the warning.
  virtual engine::Ref<engine::GameObject> KillZonePanel() const = 0;
};

class ks_DeathZone : public ks_NexoHelper, public physics::ContactReceiver {
 public:
  // [Units: s] [Limit: 1..60]
  int TimeToDeath = 5;
  std::string CustomMessage =
      "you're in a zone prohibited \n returns to the playing area or die at \n";
  bool mOn = false;
  engine::Ref<engine::GameObject> KillZoneUI;
  int CountDown = 0;

  void awake() override;
  void start() override;
  void onTriggerEnter(physics::Collider& other) override;
  void onTriggerExit(physics::Collider& other) override;
  // The countdown's one-second step.
  void Tick();
  // CustomMessage and the seconds left, two digits at least.
  std::string WarningText() const;

 private:
  void Stop();
  void ShowWarning(bool show);
};

}  // namespace zorn::game
