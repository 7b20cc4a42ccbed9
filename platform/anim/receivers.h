#pragma once

// Components beside an animation that implement one of its listener
// interfaces; only enabled ones on an active object hear it.

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"

namespace zorn::anim {

template <class I, class F>
void forEachEnabled(engine::GameObject& object, F&& visit) {
  object.forEachComponent<I>([&](I& listener, const engine::Component& component) {
    if (component.isActiveAndEnabled()) visit(listener);
  });
}

}  // namespace zorn::anim
