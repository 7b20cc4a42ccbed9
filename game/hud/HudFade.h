#pragma once

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/ui/canvas_group.h"

namespace zorn::game {

// Waits `delay` seconds, fades `alpha` out at one unit per second (at once
// without a group), then destroys the owner's object: the end of a feed line
// or a kill pop-up. Run it on the owner, so it stops with it.
engine::Routine FadeOutAndDestroy(engine::Component& owner, engine::Ref<ui::CanvasGroup> alpha,
                                  float delay);

}  // namespace zorn::game
