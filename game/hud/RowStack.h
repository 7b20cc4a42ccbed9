#pragma once

// Stacks the active children of a panel top-down in sibling order, each
// `height` canvas units tall and as wide as the panel: the sibling order is
// the display order of feed lines and scoreboard rows.

#include "platform/ui/rect_transform.h"

namespace zorn::game {

void StackRows(ui::RectTransform& panel, float height);

}  // namespace zorn::game
