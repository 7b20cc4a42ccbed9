/*
 * Remembers the last clip by reordering the caller's own list, so that list must persist between
 * steps.
 */
#include "game/player/FootSteps.h"

#include <utility>

namespace zorn::game {

std::optional<std::string> NextFootStep(std::vector<std::string>& clips, engine::Random& random) {
  if (clips.empty()) return std::nullopt;
  if (clips.size() == 1) return clips.front();
  // Starting at 1 skips the last clip: [A,B,C] with n = 2 becomes [C,B,A].
  const auto n = static_cast<std::size_t>(random.range(1, static_cast<int>(clips.size())));
  std::swap(clips[n], clips[0]);
  return clips[0];
}

}  // namespace zorn::game
