/*
 * Moves seven control rectangles to one of two fixed tables of anchored positions, one table per
 * public method. Both methods pass the rectangles in the same order to one helper, which pairs
 * them with positions by index.
 */
#include "game/controls/ayar.h"

#include <array>

#include "platform/ui/rect_transform.h"

namespace zorn::game {

namespace {

using engine::Vector2;

// iki, uc, dort, bes, alti, yedi, sekiz.
constexpr std::array<Vector2, 7> kLeft = {Vector2{245.0f, -204.0f},  Vector2{-201.0f, -149.8f},
                                          Vector2{-264.8f, -104.3f}, Vector2{-344.4f, -204.3f},
                                          Vector2{-221.2f, -63.67f}, Vector2{-200.2002f, -230.0f},
                                          Vector2{-264.8f, -189.3f}};
// Entries follow the same control order as kLeft; swapping two here would swap those controls on
// screen in this layout only.
constexpr std::array<Vector2, 7> kRight = {Vector2{-352.0f, -204.0f}, Vector2{384.0f, -149.8f},
                                           Vector2{320.0f, -104.3f},  Vector2{240.0f, -204.3f},
                                           Vector2{363.0f, -63.67f},  Vector2{384.0f, -230.0f},
                                           Vector2{320.0f, -189.3f}};

// Takes pointers to the handles, so an unset one can be tested before it is used.
void place(const std::array<engine::Ref<ui::RectTransform>*, 7>& rects,
           const std::array<Vector2, 7>& positions) {
  for (std::size_t i = 0; i < rects.size(); ++i) {
    // A layout missing a control moves the others.
    if (*rects[i]) (*rects[i])->anchoredPosition = positions[i];
  }
}

}  // namespace

void ayar::solll() {
  place({&iki, &uc, &dort, &bes, &alti, &yedi, &sekiz}, kLeft);
}

void ayar::saggg() {
  place({&iki, &uc, &dort, &bes, &alti, &yedi, &sekiz}, kRight);
}

}  // namespace zorn::game
