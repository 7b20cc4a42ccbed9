#pragma once

// The match's kill feed: takes kill lines and notices from the local client
// (the killer's client, or the client a notice is about), shares them with
// every client of the room as the remote call AddNewKillFeed on the match
// object's network view, and queues the local player's own kill pop-ups.
//
//   Ref<ks_KillFeed> feed = matchObject.addComponent<ks_KillFeed>();   // beside the view
//   BuildKillFeedPanel(hudCanvas.gameObject());                        // where lines show
//
// A line that arrives from the network is checked before it is shown: six
// values of the right types, names and texts within their lengths, a known
// weapon id, and a sender who may speak for the line (the killer, the master
// client for bot kills, or a victim naming a bot that killed it). Anything
// else is logged once and dropped.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/config/Color.h"
#include "game/core/LocalKillInfo.h"
#include "game/core/ks_NexoHelper.h"
#include "game/match/MatchParts.h"
#include "platform/engine/subscription.h"
#include "platform/engine/transient.h"
#include "platform/net/network_view.h"
#include "platform/net/remote_call.h"

namespace zorn::net {
struct Player;
}

namespace zorn::game {

// What one feed line is built from.
struct KillFeed {
  std::string Killer;
  // May be empty, or hold a notice text.
  std::string Killed;
  // Weapon name or notice text.
  std::string HowKill;
  bool HeatShot = false;
  // Carried, not shown.
  int GunID = 0;
  Color KillerColor = Color::white();
  Color KilledColor = Color::white();
};

// One feed line as the remote call AddNewKillFeed carries it, to every client.
// GunID is a weapon id or the notices' 777; Marker 1 marks a headshot.
struct KillFeedCall {
  static constexpr std::string_view name = "AddNewKillFeed";
  static constexpr net::CallFrom from = net::CallFrom::Anyone;
  // [Limit: bytes] the first name; a second name, a how text or a team name.
  static constexpr double kNameLength = 64.0;
  static constexpr double kTextLength = 128.0;
  std::string Killer, Killed, HowKill, Team;
  std::int32_t GunID = 0;
  std::int32_t Marker = 0;
  static constexpr auto args() {
    return std::tuple{net::arg("t_Killer", &KillFeedCall::Killer, 0, kNameLength),
                      net::arg("t_Killed", &KillFeedCall::Killed, 0, kTextLength),
                      net::arg("t_HowKill", &KillFeedCall::HowKill, 0, kTextLength),
                      net::arg("m_team", &KillFeedCall::Team, 0, kTextLength),
                      net::arg("t_GunID", &KillFeedCall::GunID, 0, 777),
                      net::arg("isHeatShot", &KillFeedCall::Marker)};
  }
};

class ks_KillFeed : public ks_NexoHelper, public IKillFeed {
 public:
  using LocalKillInfo = game::LocalKillInfo;
  enum class LocalKillDisplay { Individual = 0, Multiple = 1 };

  // Weapon id of notices (joins, leaves, team and flag notices).
  static constexpr int kNoticeGunId = 777;
  // Marker of notices; only a marker of exactly 1 marks a headshot line.
  static constexpr int kNoticeMarker = 20;
  static constexpr int kHeadshotMarker = kKillFeedHeadshotMarker;
  // [Limit: bytes] the relay's own nickname limit.
  static constexpr std::size_t kMaxNameLength = static_cast<std::size_t>(KillFeedCall::kNameLength);
  // [Limit: bytes] a second name (which may be a notice), a how text or a team name.
  static constexpr std::size_t kMaxTextLength = static_cast<std::size_t>(KillFeedCall::kTextLength);
  // [Units: s] beyond the show time, how long a pop-up may keep the queue
  // before the next kill takes it as gone (its panel was hidden mid-show).
  static constexpr float kStallSlack = 5.0f;

  LocalKillDisplay m_LocalKillDisplay = LocalKillDisplay::Individual;
  // [Units: s] how long the individual pop-up stays before it animates out.
  float IndividualShowTime = 3.0f;
  // The local player's own name on feed lines.
  Color SelfColor = Color::green();
  // Pending local kills; the first is the one on screen (Individual mode).
  std::vector<LocalKillInfo> localKillsQueque;
  // 28 replaces an empty killer name, 17 is the "joined" notice.
  std::vector<int> LocaleTextIDs{28, 17};
  std::vector<std::string> LocaleStrings;

  // IKillFeed and the kill-feed event: sends the line to every client, this one included.
  void OnKillFeed(const std::string& t_Killer, const std::string& t_Killed,
                  const std::string& t_HowKill, const std::string& t_team, int t_GunID,
                  int isHeatShot) override;
  // Builds the line (colours, names) and hands it to the display. Runs for
  // checked remote calls and for the local leave notice.
  void AddNewKillFeed(const std::string& t_Killer, const std::string& t_Killed,
                      const std::string& t_HowKill, const std::string& m_team, int t_GunID,
                      int isHeatShot);
  // The remote call: checks the values and the sender, then AddNewKillFeed.
  void RpcAddNewKillFeed(const KillFeedCall& line, const net::MessageInfo& info);
  // Announces the local player to the others (not to itself).
  void OnJoined();
  void OnNexoPlayerDisconnected(const net::Player& otherPlayer);
  void NewLocalKill(const LocalKillInfo& localKill);
  // The pop-up at the head of the queue has finished hiding.
  void LocalDisplayDone();

  using Line = KillFeedCall;

  void awake() override;
  void start() override;
  void onEnable() override;
  void onDisable() override;

 private:
  void FetchTexts();
  bool MaySend(const Line& line, const net::MessageInfo& info) const;
  void ShowLocalKill(const LocalKillInfo& info);

  engine::Transient<std::vector<engine::Subscription>> subscriptions_;
  // [Units: s of game time] when the queue's head was shown.
  double headShownAt_ = 0.0;
};

// Where the kill feed shows its lines and pop-ups; the HUD's kill feed panel
// implements it (BuildKillFeedPanel), found in the scene by type.
class IKillFeedDisplay {
 public:
  virtual ~IKillFeedDisplay() = default;
  virtual void SetKillFeed(const KillFeed& feed) = 0;
  // Shows one local kill. In Individual mode the display calls
  // LocalDisplayDone on `feed` once the pop-up has gone.
  virtual void SetLocalKillFeed(const ks_KillFeed::LocalKillInfo& info,
                                ks_KillFeed::LocalKillDisplay display, ks_KillFeed& feed) = 0;
};

}  // namespace zorn::game
