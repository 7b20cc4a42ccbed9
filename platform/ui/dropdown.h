#pragma once

#include <string>
#include <vector>

#include "platform/engine/object.h"
#include "platform/ui/pointer.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace zorn::ui {

class Text;

// A choice among options by index. A click opens or closes the list; the
// drawing client shows it and calls setValue with the option picked.
// `captionText`, when set, shows the chosen option.
class Dropdown : public Selectable, public PointerClickHandler {
 public:
  std::vector<std::string> options;
  engine::Ref<Text> captionText;
  UiEvent<int> onValueChanged;

  int value() const { return value_; }
  // Clamped to the options (0 when there are none); calls onValueChanged
  // when the value changes. The list closes.
  void setValue(int value);
  void setValueWithoutNotify(int value);
  void addOptions(const std::vector<std::string>& more);
  void clearOptions();
  // Shows the chosen option again after the options were edited by hand.
  void refreshShownValue();

  bool isExpanded() const { return expanded_; }
  // The open list: option i right under the widget (i = 0 first), each as
  // large as the widget. [Units: canvas units]
  Rect optionRect(int index) const;
  // The option under `point` while the list is open; -1 for none.
  int optionAt(engine::Vector2 point) const;
  void show();
  void hide() { expanded_ = false; }

  void awake() override;
  void onDisable() override;
  void onPointerClick(const PointerEvent& event) override;

 private:
  int clampValue(int value) const;
  int value_ = 0;
  bool expanded_ = false;
};

}  // namespace zorn::ui
