#pragma once

#include "platform/engine/color.h"

namespace zorn::game {

using engine::Color;

}  // namespace zorn::game
