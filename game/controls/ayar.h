#pragma once

// Two fixed layouts of the on-screen controls, for left- and right-handed
// play: each places seven of the eight control rectangles at set anchored
// positions (canvas units); `bir` never moves. Not persisted.

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace zorn::ui {
class RectTransform;
}

namespace zorn::game {

class ayar : public engine::Component {
 public:
  engine::Ref<ui::RectTransform> bir, iki, uc, dort, bes, alti, yedi, sekiz;

  // The controls mirrored to the left layout.
  void solll();
  // The controls mirrored to the right layout.
  void saggg();
};

}  // namespace zorn::game
