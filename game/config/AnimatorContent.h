#pragma once

// The animator controllers of this world's content (content/animators/),
// each read once per world: every bot and player copy shares its character's.

#include <memory>
#include <string_view>

#include "platform/anim/animator_controller.h"

namespace zorn::game {

inline constexpr std::string_view kBotAnimator = "animators/bot";
inline constexpr std::string_view kPlayerAnimator = "animators/player";
inline constexpr std::string_view kCardAnimator = "animators/card";
inline constexpr std::string_view kLoadingAnimator = "animators/loading";

// None (after one log line naming the file, the field and the problem) when
// the controller is missing or broken.
std::shared_ptr<const anim::AnimatorController> WorldAnimatorController(std::string_view name);

}  // namespace zorn::game
