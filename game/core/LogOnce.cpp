/*
 * Writes each distinct warning text once per world, remembering the written ones in a world-local
 * set.
 */
#include "game/core/LogOnce.h"

#include <set>

#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace zorn::game {

namespace {

struct WrittenOnce {
  std::set<std::string> messages;
};

}  // namespace

void WarnOnce(engine::World& world, const std::string& message) {
  // insert reports true in second only for a text the set did not hold yet.
  if (world.local<WrittenOnce>().messages.insert(message).second)
    engine::Log::warning("{}", message);
}

}  // namespace zorn::game
