#pragma once

// The shop panel's buttons: the first reveals the ammunition object, the
// others have no effect yet.

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace zorn::engine {
class GameObject;
}

namespace zorn::game {

class shop : public engine::Component {
 public:
  // The ammunition object the first button reveals; when not set, the
  // object tagged "cephane" at start.
  engine::Ref<engine::GameObject> ammolar;

  void start() override;

  // Shows ammolar; with none (not set, not found, or destroyed since) it does nothing.
  void bir();
  void iki() {}
  void uc() {}
  void dort() {}
};

}  // namespace zorn::game
