#pragma once

// What a measuring tool hears of the bots' fire: each shot with what the bot
// aimed at, and each bullet hit on a bot. A world-local the tool installs
// (world.local<BotShotLog>()); without one the bots tell no one.

#include <functional>
#include <string>

#include "game/core/ks_NexoHelper.h"
#include "platform/engine/object.h"

namespace zorn::engine {
class GameObject;
}

namespace zorn::game {

struct BotShotLog {
  struct Shot {
    std::string shooter;
    // The target's root; none when the bot fired at where it guessed one.
    engine::Ref<engine::GameObject> target;
    bool targetHuman = false;
    bool targetAlive = false;
    float range = 0.0f;      // [m] bot to the aimed-at point
    float offFacing = 0.0f;  // [deg] between the bot's facing and the shot, level
    // Of the enemies the bot knew of: how many, and how many human.
    int enemies = 0;
    int humanEnemies = 0;
  };
  struct Hit {
    std::string victim;
    int attackerView = 0;
    float range = 0.0f;  // [m] from where the shot came
  };
  std::function<void(const Shot&)> onShot;
  std::function<void(const Hit&)> onHit;
};

}  // namespace zorn::game
