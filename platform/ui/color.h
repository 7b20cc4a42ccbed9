#pragma once

#include "platform/engine/color.h"

namespace zorn::ui {

using engine::Color;
using engine::lerp;

}  // namespace zorn::ui
