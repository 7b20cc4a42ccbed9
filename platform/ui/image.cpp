#include "platform/ui/image.h"

#include <algorithm>
#include <cmath>

namespace zorn::ui {

void Image::setFillAmount(float amount) {
  // A NaN from a broken division shows an empty bar rather than poisoning the draw.
  fillAmount_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

}  // namespace zorn::ui
