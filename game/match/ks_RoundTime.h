#pragma once

// The room's round clock. The master client stamps the service's
// synchronised time at which the round began into the room property
// "RoomTime"; every client works out the time left from its own reading of
// that clock, and follows the stamp whenever the room's copy changes. When
// the time is up, or the room settings find the kill limit reached
// (FinishRound), the round finishes: OnRoundEnd, the winner on the HUD, a
// 10 s countdown, then a new round (Rounds) or the results screen (OneMacht).
//
// Lives on the match object beside the match manager and uses its network
// view for RpcStartTime.
//
//   ks_RoundTime::Instance()->FinishRound();     // the kill limit was reached
//   ks_RoundTime::Instance()->m_RoundStyle = RoundStyle::OneMacht;

#include <string>

#include "game/core/ks_ManagedBehaviour.h"
#include "game/match/MatchCalls.h"
#include "game/match/MatchEnd.h"
#include "game/match/MatchParts.h"
#include "game/match/RoundParts.h"
#include "platform/net/network_view.h"
#include "platform/net/value.h"

namespace zorn::game {

class ks_GameManager;

class ks_RoundTime : public Managed<ks_RoundTime>, public IRoundTimer, public IRoundEnd {
 public:
  static constexpr const char* StartTimeKey = "RoomTime";
  // [Units: s] a round's time is not up before the scene has been loaded this long.
  static constexpr float kServedTime = 7.0f;
  // [Units: s] the room is closed to newcomers this long before the end.
  static constexpr float kCloseRoomTime = 30.0f;
  static constexpr int kCountdown = 10;
  // [Units: s] RpcStartTime's wait is refused outside 0..kMaxStartWait.
  static constexpr int kMaxStartWait = game::kMaxStartWait;

  RoundStyle m_RoundStyle = RoundStyle::Rounds;
  // [Units: s] from "TimeRoom".
  int RoundDuration = 0;
  // [Units: s] time left in the round, last computed.
  float CurrentTime = 0.0f;
  // [Units: s of service time] when the round began.
  float m_Reference = 0.0f;
  int m_countdown = kCountdown;
  bool isFinish = false;
  bool roomClose = false;
  bool Initialized = false;
  bool Pause = false;

  // The timer of the current world's scene, found and cached on first use.
  static engine::Ref<ks_RoundTime> Instance();

  // More than kServedTime seconds since the scene was loaded.
  bool GetTimeServed() const;

  // IRoundTimer
  bool isInitialized() const override { return Initialized; }
  // The waiting text while the match waits for players, else GetTime(true).
  void Init() override;
  // Reads the round length; the master client stamps a new start when
  // resetReference, other clients take the room's stamp. The first call
  // makes the match Playing (on the master client).
  void GetTime(bool resetReference) override;

  // The master client stamps now; other clients take the room's stamp.
  void Refresh();
  // A fresh round length and start on every client; the master writes it.
  void RestartTime();
  // Master client to all, buffered: start after `wait` seconds.
  void RpcStartTime(const StartTimeCall& call, const net::MessageInfo& info);
  void StartTime();
  // Restarts the clock and play keeping the scores; no flow calls it.
  void StartNewRoundAndKeepData();

  // IRoundEnd. Ends the round: raises OnRoundEnd on every call; only the
  // first call of a round does the finishing work.
  void FinishRound() override;
  void SetRoundStyle(RoundStyle style) override { m_RoundStyle = style; }
  // One second of the finish countdown.
  void Countdown();
  // After the countdown: the results screen, or a new round.
  void FinishGame();

  // The round as the match end reads it on `from`'s client: the room, with
  // the room settings' team scores and kill limit when the scene has them,
  // and the scene's bot scores.
  static RoundStanding RoundState(ks_NexoHelper& from);

  // "mm:ss" of a time left, rounded up to whole seconds; minutes wrap after 59.
  static std::string FormatTime(float seconds);

  void awake() override;
  void start() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void OnFixedUpdate() override;
  void OnUpdate() override;

 private:
  void OnNexoCustomRoomPropertiesChanged(const net::Hashtable& changed);
  // The service's synchronised time. [Units: s]
  double ServiceNow() const;
  // Seconds since the stamp, across the service clock's wrap.
  double SinceReference() const;
  void SetRoomOpen(bool open);
  // The master: a new start now, written to the room.
  void StampReference(net::NetworkClient& client);
  template <class T>
  T* Part() const;

  float sceneLoadedAt_ = 0.0f;
  // The stamp the last finished round ran on: a client that starts the next
  // round before the master's new stamp arrives must not end it again on it.
  float finishedReference_ = 0.0f;
  bool hasFinishedReference_ = false;
  // The stamp under which this client last saw time left in the round.
  float runningReference_ = 0.0f;
  bool sawRunning_ = false;
  // The last stamp this client wrote as master.
  float ownReference_ = 0.0f;
  bool hasOwnReference_ = false;
  bool subscribed_ = false;
  // Whole seconds on the HUD clock; -1 before the first.
  double shownSeconds_ = -1.0;
};

}  // namespace zorn::game
