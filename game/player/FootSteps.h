#pragma once

// Picks the step sound of a surface's list: slot 0 holds the clip played
// last, so with two or more clips the same one never sounds twice in a row;
// one clip always plays, an empty list plays nothing.

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/random.h"

namespace zorn::game {

// The clip to play, rotated into slot 0; none for an empty list.
std::optional<std::string> NextFootStep(std::vector<std::string>& clips, engine::Random& random);

}  // namespace zorn::game
