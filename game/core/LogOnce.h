#pragma once

// A content or data fault that would repeat every frame is written once per
// world: the first line says what is wrong, the rest would only bury it.

#include <string>

namespace zorn::engine {
class World;
}

namespace zorn::game {

// Writes `message` as a warning unless this world has written it before.
void WarnOnce(engine::World& world, const std::string& message);

}  // namespace zorn::game
