#pragma once

// What the match rules keep of each player and bot of a room (private to
// the rules' own files).

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "game/rules/MatchRules.h"

namespace zorn::game {

// One accepted pose: a player's centre and eyes; a bot's chest and head.
struct MatchRules::Pose {
  double at = 0.0;  // service receive time [s]
  double sent = 0.0;
  engine::Vector3 position{0.0f};
  engine::Vector3 eye{0.0f};
};

struct MatchRules::Player {
  using Pose = MatchRules::Pose;
  struct Budget {
    double tokens = 0.0;
    double at = 0.0;
    bool started = false;
  };

  std::int32_t actor = 0;
  std::string nickname;
  std::string team = "None";

  std::int32_t viewId = 0;  // the player object now streaming; 0: none yet
  // Back after a restart: its object comes again where it was, not at a spawn.
  bool returning = false;
  double spawnedAt = 0.0;
  float health = 0.0f;
  double diedAt = -1e9;
  bool everSpawned = false;

  int gun = -1;
  int previousGun = -1;
  double gunChangedAt = -1e9;
  std::map<int, double> heldUntil;  // weapon id -> last time seen in hand
  double threwAt = -1e9;            // the last throw it replayed to the others

  bool hasPose = false;
  Pose valid;  // the last pose that passed the movement rules
  std::deque<Pose> history;
  std::map<int, Budget> budgets;

  bool alive() const { return viewId != 0 && health > 0.0f; }
};

struct MatchRules::Bot {
  engine::Vector3 position{0.0f};  // its feet
  bool seen = false;
  std::string team = "None";  // from its template: each team's bots have their own
  std::deque<Pose> history;
};

}  // namespace zorn::game
