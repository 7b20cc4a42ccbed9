#pragma once

// How well the bots play, measured over a headless match from the master
// client's world: kills per minute by round and per bot, time standing still
// (no 0.5 m move for 5 s) and blocked (a path but no progress for 3 s), map
// coverage (walkable 2 m cells visited by any bot, time share per 10 m
// block), hit ranges, hits per bullet at live targets, shots off the bot's
// facing, shots at humans against their share of the enemies, and kills
// between bots and pilots.
//
//   BotQualityReport report(match);
//   while (...) { match.run(HeadlessMatch::kFrame); report.sample(); }
//   for (const std::string& line : report.lines()) print(line);

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/headless_match.h"
#include "game/bots/BotShotLog.h"

namespace zorn::app {

class BotQualityReport {
 public:
  // [s] between samples of the bots' poses, [m] and [s] of the still and
  // blocked rules, [m] of the coverage cells and blocks.
  static constexpr double kSampleEvery = 0.25;
  static constexpr float kStillMove = 0.5f;
  static constexpr double kStillFor = 5.0;
  static constexpr double kBlockedFor = 3.0;
  static constexpr float kCell = 2.0f;
  static constexpr float kBlock = 10.0f;

  // The master is the client that made the room and runs the bots.
  explicit BotQualityReport(HeadlessMatch& match, int master = 0);
  BotQualityReport(const BotQualityReport&) = delete;
  BotQualityReport& operator=(const BotQualityReport&) = delete;

  // After each step of the match.
  void sample();

  // The figures as they stand.
  struct Figures {
    std::vector<double> killsPerMinute;  // by round
    std::vector<std::pair<std::string, int>> botKills;
    double aliveSeconds = 0.0;
    double stillShare = 0.0, stillInCoverShare = 0.0, blockedShare = 0.0;
    int walkableCells = 0, visitedCells = 0, walkableBlocks = 0, visitedBlocks = 0;
    std::vector<std::pair<std::string, double>> blockShares;  // "x,z" of the block's corner
    std::vector<float> hitRanges;                             // sorted
    int liveShots = 0, hits = 0, humanHits = 0, shots = 0, off30 = 0, off90 = 0;
    int humanShots = 0;
    double humanEnemyShare = 0.0;
    int botsKilledPilots = 0, pilotsKilledBots = 0, pilotDeaths = 0, pilotKills = 0;
  };
  Figures figures() const;
  std::vector<std::string> lines() const;

 private:
  struct Motion {
    engine::Vector3 anchor{0.0f};
    double anchorAt = 0.0;
    float remaining = 0.0f;
    double progressAt = 0.0;
    bool known = false;
  };
  void install();
  void findWalkable();
  void sampleBots(double now, double dt);
  void sampleHumans();
  void watchKills(double now);
  static std::pair<int, int> CellOf(engine::Vector3 p, float size);

  HeadlessMatch& match_;
  int master_;
  bool installed_ = false;
  double nextSample_ = 0.0;
  double lastSample_ = 0.0;
  std::map<std::int32_t, Motion> motion_;
  std::set<std::pair<int, int>> walkable_, visited_;
  std::map<std::pair<int, int>, double> blockTime_;
  double alive_ = 0.0, still_ = 0.0, stillInCover_ = 0.0, blocked_ = 0.0;
  std::vector<float> hitRanges_;
  int shots_ = 0, liveShots_ = 0, off30_ = 0, off90_ = 0, humanShots_ = 0;
  double humanEnemyShare_ = 0.0;
  int humanHits_ = 0;
  int botHits_ = 0;
  std::map<const void*, float> humanHealth_;
  std::size_t killsSeen_ = 0;
  std::vector<double> killTimes_;
  std::vector<double> roundStarts_;
  bool playing_ = false;
};

}  // namespace zorn::app
