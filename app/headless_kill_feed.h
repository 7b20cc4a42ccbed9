#pragma once

// The kill feed of a headless client: the killer's client hands it each kill
// line, and the victim's client each death without a killer (a fall, a
// suicide); kills by or of a bot arrive as kill-feed events on the client
// that credits them. Each goes to the match's account as one line. Kill lines go on to
// the room's kill feed beside it (ks_KillFeed), which the HUDs show.

#include <functional>
#include <string>
#include <vector>

#include "game/match/MatchParts.h"
#include "platform/engine/component.h"
#include "platform/engine/subscription.h"

namespace zorn::app {

struct HeadlessKill {
  std::string killer;
  std::string victim;  // empty for a death without a killer
  std::string weapon;  // or how the victim died
  bool headshot = false;
  // A flag's news, not a death.
  bool notice = false;
};

class HeadlessKillFeed : public engine::Component, public game::IKillFeed {
 public:
  std::function<void(const HeadlessKill&)> sink;

  void onEnable() override;
  void onDisable() override;
  // Hands on the lines of this frame, headshots marked.
  void lateUpdate() override;
  void OnKillFeed(const std::string& killer, const std::string& victim, const std::string& how,
                  const std::string& team, int gunId, int marker) override;

 private:
  engine::Subscription selfKills_;
  engine::Subscription localKills_;
  std::vector<HeadlessKill> pending_;
};

// "Player 1 [Kestrel Carbine] Player 2", "... Player 2 (headshot)";
// "Player 3 fell to their death".
std::string KillLine(const HeadlessKill& kill);

}  // namespace zorn::app
