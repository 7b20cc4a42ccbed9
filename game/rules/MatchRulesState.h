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

  // "Kills" and "Score" as last accepted, and the most the server credited
  // it (since the last value it lowered itself to: a new round's reset).
  struct Credit {
    int accepted = 0;
    int earned = 0;
    bool trusted = false;  // back after a restart: its first write is taken as is
  };
  Credit kills;
  Credit score;
  // The life's kill credit. Copies of one player may disagree on the hit
  // that fells it (a copy applies the owner's health reports as they come),
  // so a kill is granted to whoever could have dealt it on some copy: the
  // hit that ends it here, a hit once the damage of the life (heals but
  // medical kits left out) passed its health, and any enemy hit in the
  // moments before its end here.
  float floorHealth = 0.0f;
  struct Hit {
    double at = 0.0;
    bool headshot = false;
  };
  std::map<std::int32_t, Hit> hitters;    // enemy shooters of this life, by actor
  std::map<std::int32_t, bool> credited;  // shooters credited for this life

  bool alive() const { return viewId != 0 && health > 0.0f; }
};

struct MatchRules::Bot {
  engine::Vector3 position{0.0f};  // its feet
  bool seen = false;
  std::string team = "None";  // from its template: each team's bots have their own
  std::deque<Pose> history;
  // Followed from the accepted hits, as every copy applies them in order.
  int health = 100;
};

}  // namespace zorn::game
