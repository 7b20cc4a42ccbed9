/*
 * Gathers figures on bot play while a headless match runs and turns them into text lines. Two
 * sources feed the same counters: callbacks on the master world's shot log, which fire per shot
 * and hit, and sample(), which polls kills at each call and poses and health every quarter second.
 * sample() also installs the callbacks and maps the walkable cells once the master is active, so
 * nothing is counted before its first effective call. figures() derives shares from the raw sums
 * without changing them, and lines() formats one such snapshot.
 */
#include "app/headless_bot_report.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "game/bots/ks_AIShooterAgent.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "platform/engine/world.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/net/network_view_component.h"

namespace zorn::app {

using engine::Ref;
using engine::Vector3;
using game::ks_AIShooterAgent;

namespace {

// The name prefix is the one test between bots and pilots here: "BOT 3" is a bot, while "Bot 3" or
// an empty name counts as a pilot.
bool IsBotName(const std::string& name) {
  return name.starts_with("BOT ");
}

// An empty whole gives 0 rather than a division by zero, so a match with no shots or no time alive
// still prints.
double Percent(double part, double whole) {
  return whole > 0.0 ? 100.0 * part / whole : 0.0;
}

// Needs ascending input. The index is rounded down and nothing is interpolated: with 6 values, a
// share of 0.5 gives 2.5 and so picks index 2.
float Percentile(const std::vector<float>& sorted, double share) {
  if (sorted.empty()) return 0.0f;
  const std::size_t at = static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1));
  return sorted[at];
}

}  // namespace

BotQualityReport::BotQualityReport(HeadlessMatch& match, int master)
    : match_(match), master_(master) {}

// Floors before the cast because a plain cast rounds towards zero: x = -0.5 with size 2 belongs to
// cell -1, but would otherwise share cell 0 with x = 0.5.
std::pair<int, int> BotQualityReport::CellOf(Vector3 p, float size) {
  return {static_cast<int>(std::floor(p.x / size)), static_cast<int>(std::floor(p.z / size))};
}

// The callbacks capture this report, so it must stay alive as long as the world may still call
// them.
void BotQualityReport::install() {
  engine::World& world = match_.world(master_);
  game::BotShotLog& log = world.local<game::BotShotLog>();
  log.onShot = [this](const game::BotShotLog::Shot& shot) {
    ++shots_;
    if (shot.target && shot.targetAlive) ++liveShots_;
    if (shot.offFacing > 30.0f) ++off30_;
    // The two angle counts overlap: a shot 100 degrees off adds to both.
    if (shot.offFacing > 90.0f) ++off90_;
    if (shot.targetHuman) ++humanShots_;
    // Sums one fraction per shot, to be averaged in figures(): one human among four enemies adds
    // 0.25. The check keeps a shot without enemies from dividing by zero.
    if (shot.enemies > 0) humanEnemyShare_ += static_cast<double>(shot.humanEnemies) / shot.enemies;
  };
  log.onHit = [this](const game::BotShotLog::Hit& hit) {
    ++botHits_;
    hitRanges_.push_back(hit.range);
  };
  installed_ = true;
}

// With no mesh the set stays empty, and sample() tries again at its next pose sample.
void BotQualityReport::findWalkable() {
  engine::World& world = match_.world(master_);
  const nav::NavMesh* mesh = nav::NavMeshSystem::of(world).mesh();
  if (mesh == nullptr) return;
  const Vector3 low = mesh->boundsMin();
  const Vector3 high = mesh->boundsMax();
  // A cell is walkable when some level of the mesh has a point inside it.
  for (float x = std::floor(low.x / kCell) * kCell; x < high.x; x += kCell)
    for (float z = std::floor(low.z / kCell) * kCell; z < high.z; z += kCell)
      for (float y = low.y; y <= high.y + kCell; y += kCell) {
        const Vector3 centre{x + kCell * 0.5f, y, z + kCell * 0.5f};
        const std::optional<Vector3> on = mesh->samplePosition(centre, kCell * 0.5f);
        // A point found on the search radius can belong to the neighbour: from the cell spanning x
        // 0 to 2, a hit at x = 2 is already in the next cell and must not mark this one.
        if (on && CellOf(*on, kCell) == CellOf(centre, kCell)) {
          walkable_.insert(CellOf(centre, kCell));
          break;
        }
      }
}

void BotQualityReport::sample() {
  if (master_ >= match_.clientCount() || !match_.isActive(master_)) return;
  if (!installed_) install();
  const double now = match_.time();
  // Comes before the interval check so that a kill is stamped with the step it was seen in, not up
  // to a quarter second later.
  watchKills(now);
  if (now < nextSample_) return;
  const double dt = now - lastSample_;
  // Moves on outside play as well, so the first sample after a pause does not count the whole
  // pause as time alive.
  lastSample_ = now;
  nextSample_ = now + kSampleEvery;
  if (walkable_.empty()) findWalkable();
  const std::optional<game::MatchState> state = match_.masterState();
  const bool playing = state && *state == game::MatchState::Playing;
  if (playing && !playing_) roundStarts_.push_back(now);
  playing_ = playing;
  if (!playing) return;
  sampleBots(now, dt);
  sampleHumans();
}

// Keeps killTimes_ parallel to the match's kill list by index, which figures() relies on; this
// holds as long as that list only grows at its end.
void BotQualityReport::watchKills(double now) {
  const std::vector<HeadlessKill>& kills = match_.kills();
  for (; killsSeen_ < kills.size(); ++killsSeen_) killTimes_.push_back(now);
}

void BotQualityReport::sampleBots(double now, double dt) {
  engine::World& world = match_.world(master_);
  engine::World::Scope scope(world);
  for (const Ref<ks_AIShooterAgent>& agent : world.findObjectsOfType<ks_AIShooterAgent>(true)) {
    const Ref<net::NetworkViewComponent> view = agent->getComponent<net::NetworkViewComponent>();
    if (!view || agent->death || !agent->enabled()) continue;
    const Vector3 at = agent->transform().position();
    Motion& m = motion_[view->viewId()];
    // The first sight of a bot only sets its starting point; there is no earlier pose to charge
    // the elapsed time to.
    if (!m.known) {
      m = Motion{at, now, 0.0f, now, true};
      continue;
    }
    alive_ += dt;
    visited_.insert(CellOf(at, kCell));
    blockTime_[CellOf(at, kBlock)] += dt;

    // Measured from the anchor and not from the last sample, so a slow walk of 0.1 m per sample
    // still counts as moving once it adds up to 0.5 m, while pacing within that radius counts as
    // still.
    if (engine::distance(at, m.anchor) >= kStillMove) {
      m.anchor = at;
      m.anchorAt = now;
    } else if (now - m.anchorAt >= kStillFor) {
      // The first five seconds count once the rule is met.
      const double counted = now - m.anchorAt - dt < kStillFor ? now - m.anchorAt : dt;
      // With samples 0.25 s apart, 4.75 s still adds nothing, the sample at 5.0 s adds the full
      // 5.0, and each later one adds 0.25.
      still_ += counted;
      const bool holding = agent->AgentState == ks_AIShooterAgent::AIAgentState::Covering &&
                           agent->Target && !agent->ObstacleBetweenTarget;
      // A subset of still_. The state at this sample decides for the whole counted span, including
      // the first five seconds.
      if (holding) stillInCover_ += counted;
    }

    const nav::NavMeshAgent* nav = agent->Agent.get();
    const bool going = nav != nullptr && nav->hasPath() && !nav->pathPending() &&
                       nav->remainingDistance() > nav->stoppingDistance + kStillMove;
    // A bot with no path, or one already near its stopping distance, has nowhere to go: restarting
    // the clock keeps that wait from counting as blocked.
    if (!going) {
      m.progressAt = now;
      m.remaining = nav != nullptr ? nav->remainingDistance() : 0.0f;
    } else if (nav->remainingDistance() < m.remaining - kStillMove ||
               nav->remainingDistance() > m.remaining + kStillMove) {
      // Closer, or a new path: progress.
      m.remaining = nav->remainingDistance();
      m.progressAt = now;
    } else if (now - m.progressAt >= kBlockedFor) {
      // Catches up as the still rule does: the sample that reaches 3 s adds all of it, later ones
      // add only dt.
      blocked_ += now - m.progressAt - dt < kBlockedFor ? now - m.progressAt : dt;
    }
  }
}

void BotQualityReport::sampleHumans() {
  // A bot's bullets on a human are told to the human's copy here by its
  // owner: a fall of its health with a bot as the last shooter is a bot's hit.
  engine::World& world = match_.world(master_);
  engine::World::Scope scope(world);
  std::vector<Ref<ks_AIShooterAgent>> bots = world.findObjectsOfType<ks_AIShooterAgent>(true);
  for (const Ref<game::ks_PlayerDamageManager>& human :
       world.findObjectsOfType<game::ks_PlayerDamageManager>(true)) {
    // try_emplace stores the present health for a human not seen before; fresh then skips the
    // comparison, as there is no earlier value.
    const auto [it, fresh] = humanHealth_.try_emplace(human.get(), human->health);
    const float before = it->second;
    it->second = human->health;
    if (fresh || human->health >= before || !IsBotName(human->m_LastShot)) continue;
    ++humanHits_;
    for (const Ref<ks_AIShooterAgent>& bot : bots)
      if (bot->AIName() == human->m_LastShot) {
        // The range comes from both positions at this sample, not at the moment of the shot,
        // unlike the ranges the hit log reports.
        hitRanges_.push_back(
            engine::distance(bot->transform().position(), human->transform().position()));
        break;
      }
  }
}

BotQualityReport::Figures BotQualityReport::figures() const {
  Figures f;
  const std::vector<HeadlessMatch::RoundResult>& rounds = match_.rounds();
  const std::vector<HeadlessKill>& kills = match_.kills();
  for (std::size_t r = 0; r < roundStarts_.size(); ++r) {
    const double start = roundStarts_[r];
    // A round without a recorded result is measured up to the present, so the figures can be read
    // in mid-match. Twelve kills in 180 s give 4.0 per minute.
    const double end = r < rounds.size() ? rounds[r].at : match_.time();
    int count = 0;
    for (std::size_t k = 0; k < killTimes_.size() && k < kills.size(); ++k)
      if (killTimes_[k] >= start && killTimes_[k] <= end && !kills[k].victim.empty()) ++count;
    f.killsPerMinute.push_back(end > start ? count / ((end - start) / 60.0) : 0.0);
  }
  for (const HeadlessMatch::BotRow& row : match_.botRows())
    f.botKills.emplace_back(row.name, row.kills);
  for (const HeadlessKill& kill : kills) {
    if (kill.victim.empty()) continue;
    const bool botKiller = IsBotName(kill.killer), botVictim = IsBotName(kill.victim);
    if (botKiller && !botVictim) ++f.botsKilledPilots;
    if (!botKiller && botVictim) ++f.pilotsKilledBots;
    if (!botKiller) ++f.pilotKills;
    if (!botVictim) ++f.pilotDeaths;
  }
  f.aliveSeconds = alive_;
  f.stillShare = Percent(still_, alive_);
  f.stillInCoverShare = Percent(stillInCover_, alive_);
  f.blockedShare = Percent(blocked_, alive_);
  f.walkableCells = static_cast<int>(walkable_.size());
  std::set<std::pair<int, int>> blocks;
  for (const auto& cell : walkable_) {
    // Only visited cells that are also walkable count, which keeps the coverage at 100 % or below.
    if (visited_.count(cell) != 0) ++f.visitedCells;
    // Five cells fit a block exactly, so a cell's corner settles its block: cell 7 starts at 14 m,
    // in block 1, and cell -1 at -2 m, in block -1.
    blocks.insert(CellOf(Vector3{cell.first * kCell, 0.0f, cell.second * kCell}, kBlock));
  }
  f.walkableBlocks = static_cast<int>(blocks.size());
  double blockTotal = 0.0;
  // Includes time in blocks that have no walkable cell, so the listed shares can add up to less
  // than 100.
  for (const auto& [block, seconds] : blockTime_) blockTotal += seconds;
  for (const auto& block : blocks) {
    const auto found = blockTime_.find(block);
    const double seconds = found != blockTime_.end() ? found->second : 0.0;
    if (seconds > 0.0) ++f.visitedBlocks;
    f.blockShares.emplace_back(
        fmt::format("{:.0f},{:.0f}", block.first * kBlock, block.second * kBlock),
        Percent(seconds, blockTotal));
  }
  f.hitRanges = hitRanges_;
  // Percentile() indexes straight into this copy and depends on the order.
  std::sort(f.hitRanges.begin(), f.hitRanges.end());
  f.shots = shots_;
  f.liveShots = liveShots_;
  f.hits = botHits_ + humanHits_;
  f.humanHits = humanHits_;
  f.off30 = off30_;
  f.off90 = off90_;
  f.humanShots = humanShots_;
  f.humanEnemyShare = shots_ > 0 ? humanEnemyShare_ / shots_ : 0.0;
  return f;
}

// Takes the figures once, so all lines describe the same moment.
std::vector<std::string> BotQualityReport::lines() const {
  const Figures f = figures();
  std::vector<std::string> out;
  out.push_back("bot report:");
  std::string perRound;
  for (std::size_t r = 0; r < f.killsPerMinute.size(); ++r)
    perRound += fmt::format("{}round {} {:.2f}", r == 0 ? "" : ", ", r + 1, f.killsPerMinute[r]);
  out.push_back("  kills per minute: " + (perRound.empty() ? std::string("no round") : perRound));
  std::string perBot;
  for (const auto& [name, kills] : f.botKills)
    perBot += fmt::format("{}{} {}", perBot.empty() ? "" : ", ", name, kills);
  out.push_back("  kills per bot: " + (perBot.empty() ? std::string("no bots") : perBot));
  out.push_back(fmt::format(
      "  standing still: {:.2f} % of {:.0f} s alive ({:.2f} % holding cover with an enemy in "
      "sight); blocked: {:.2f} %",
      f.stillShare, f.aliveSeconds, f.stillInCoverShare, f.blockedShare));
  out.push_back(fmt::format(
      "  coverage: {:.1f} % of {} walkable 2 m cells; {} of {} walkable 10 m blocks visited",
      Percent(f.visitedCells, f.walkableCells), f.walkableCells, f.visitedBlocks,
      f.walkableBlocks));
  std::string shares;
  for (const auto& [block, share] : f.blockShares)
    shares += fmt::format("{}{} {:.1f}", shares.empty() ? "" : ", ", block, share);
  out.push_back("  time share per 10 m block [%]: " + shares);
  out.push_back(fmt::format("  hit range: p10 {:.1f} m, p50 {:.1f} m, p90 {:.1f} m over {} hits",
                            Percentile(f.hitRanges, 0.1), Percentile(f.hitRanges, 0.5),
                            Percentile(f.hitRanges, 0.9), f.hitRanges.size()));
  out.push_back(fmt::format(
      "  hits per bullet at live targets: {:.3f} ({} hits, {} on humans; {} of {} shots at live "
      "targets, {} at humans)",
      f.liveShots > 0 ? static_cast<double>(f.hits) / f.liveShots : 0.0, f.hits, f.humanHits,
      f.liveShots, f.shots, f.humanShots));
  out.push_back(
      fmt::format("  shots off facing: {:.2f} % more than 30 deg, {:.2f} % more than 90 deg",
                  Percent(f.off30, f.shots), Percent(f.off90, f.shots)));
  // The share of enemies is a fraction and is scaled here. Shots well above it mean the bots fire
  // at humans more often than their numbers alone would suggest.
  out.push_back(fmt::format("  shots at humans: {:.1f} % (humans {:.1f} % of the enemies)",
                            Percent(f.humanShots, f.shots), 100.0 * f.humanEnemyShare));
  out.push_back(fmt::format(
      "  bots killed pilots {} times, pilots killed bots {} times; pilots' kills/deaths {}/{}",
      f.botsKilledPilots, f.pilotsKilledBots, f.pilotKills, f.pilotDeaths));
  return out;
}

}  // namespace zorn::app
