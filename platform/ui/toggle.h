#pragma once

#include "platform/engine/object.h"
#include "platform/ui/pointer.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace zorn::ui {

class Graphic;

// An on/off switch; a click flips it. `graphic` (the check mark), when set,
// is enabled exactly while the toggle is on.
class Toggle : public Selectable, public PointerClickHandler {
 public:
  engine::Ref<Graphic> graphic;
  UiEvent<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  // Calls onValueChanged when the state changes.
  void setIsOn(bool on);
  void setIsOnWithoutNotify(bool on);

  void awake() override;
  void onPointerClick(const PointerEvent& event) override;

 private:
  void showState();
  bool isOn_ = false;
};

}  // namespace zorn::ui
