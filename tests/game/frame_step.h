#pragma once

namespace zorn::game::testing {

// The frame most game tests step by: 60 per second. [Units: s]
inline constexpr double kFrame = 1.0 / 60.0;

}  // namespace zorn::game::testing
