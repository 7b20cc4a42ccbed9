#include "app/headless_kill_feed.h"

#include <fmt/format.h>

#include "game/core/ks_EventHandler.h"
#include "game/hud/ks_KillFeed.h"
#include "game/match/ks_FlagInfo.h"
#include "game/match/ks_RoomMenu.h"

namespace zorn::app {

namespace {

// The weapon out of a kill line's "killed [Kestrel Carbine]".
std::string WeaponOf(const std::string& how) {
  const std::size_t open = how.rfind('[');
  const std::size_t close = how.rfind(']');
  if (open == std::string::npos || close == std::string::npos || close < open) return how;
  return how.substr(open + 1, close - open - 1);
}

}  // namespace

std::string KillLine(const HeadlessKill& kill) {
  if (kill.victim.empty()) return fmt::format("{} {}", kill.killer, kill.weapon);
  return fmt::format("{} [{}] {}{}", kill.killer, kill.weapon, kill.victim,
                     kill.headshot ? " (headshot)" : "");
}

void HeadlessKillFeed::onEnable() {
  // Deaths the victim's own client announces: no killer client hands them in.
  selfKills_ = game::ks_EventHandler::OnKillFeed().Connect(
      [this](const std::string& killer, const std::string& victim, const std::string& how,
             const std::string&, int gunId, int marker) {
        // The room menu's join notices travel the same way; they are no deaths.
        const bool notice =
            gunId == game::ks_RoomMenu::kNoticeGunId && marker == game::ks_RoomMenu::kNoticeMarker;
        const bool flagNews =
            gunId == game::ks_FlagInfo::kNoticeGunId && marker == game::ks_FlagInfo::kNoticeMarker;
        if (victim.empty() && !notice)
          pending_.push_back(HeadlessKill{killer, "", how, false, flagNews});
        // Kills by or of a bot come as events too, raised once in the room:
        // on the master for a bot's kill, on the killer's client otherwise.
        if (!victim.empty()) pending_.push_back(HeadlessKill{killer, victim, WeaponOf(how)});
      });
  // The killer's client raises its local kill right after the kill line.
  localKills_ = game::ks_EventHandler::OnKill().Connect([this](const game::LocalKillInfo& kill) {
    for (HeadlessKill& line : pending_)
      if (line.victim == kill.Killed) line.headshot = kill.HeadShot;
  });
}

void HeadlessKillFeed::lateUpdate() {
  if (pending_.empty()) return;
  std::vector<HeadlessKill> lines;
  lines.swap(pending_);
  if (sink)
    for (const HeadlessKill& line : lines) sink(line);
}

void HeadlessKillFeed::onDisable() {
  selfKills_ = {};
  localKills_ = {};
  lateUpdate();
}

void HeadlessKillFeed::OnKillFeed(const std::string& killer, const std::string& victim,
                                  const std::string& how, const std::string& team, int gunId,
                                  int marker) {
  pending_.push_back(HeadlessKill{killer, victim, WeaponOf(how)});
  // The room's feed shares the line with every client's HUD.
  if (engine::Ref<game::ks_KillFeed> feed = getComponent<game::ks_KillFeed>())
    feed->OnKillFeed(killer, victim, how, team, gunId, marker);
}

}  // namespace zorn::app
