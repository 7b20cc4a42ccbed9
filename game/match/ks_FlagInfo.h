#pragma once

// One team's flag in capture the flag. The master client alone decides what
// happens to it: every late frame it looks at the carriers it sees (players'
// copies and bots), and a touch, a carrier's death or departure, the return
// timer or a capture becomes a new flag state written to the room key
// "Flag<Team>", which the relay takes from the master only. Every client
// (a late joiner too) places its flag from that state, shows the news of a
// change once, and the capturer's own client adds its bonus. The team score
// of a capture is raised by the master only.
//
//   ks_FlagInfo::AddMapHook(sceneOptions);  // the map's "Flag" objects

#include <cstdint>
#include <optional>
#include <string>

#include "game/core/ks_NexoHelper.h"
#include "game/match/FlagState.h"
#include "platform/engine/math.h"
#include "platform/engine/random.h"
#include "platform/map/map_scene.h"

namespace zorn::game {

class FlagCarrier;

class ks_FlagInfo : public ks_NexoHelper {
 public:
  // Notices of the flag's own news (the game texts hold taking and capturing).
  static constexpr const char* kReturnedFlag = "Returned the {0} flag";
  static constexpr const char* kDroppedFlag = "Dropped the {0} flag";
  static constexpr const char* kWentHome = "went back home";
  static constexpr int kNoticeGunId = 777;
  static constexpr int kNoticeMarker = 15;
  // The capturer's bonus, both ends included.
  static constexpr int kCaptureBonusMin = 150;
  static constexpr int kCaptureBonusMax = 199;

  Team m_Team = Team::Delta;
  // [Units: s] how long a dropped flag lies before it returns home.
  float ReturnTime = 20.0f;
  // [Units: m] a carrier this close (across the ground) touches the flag.
  float TouchRadius = 1.5f;
  // [Units: s] left before a dropped flag returns; counted by the master.
  float m_ReturnTimer = -1.0f;
  engine::Vector3 m_HomePosition{0.0f};
  // The carrier as this client knows it; none when nobody carries the flag.
  engine::Ref<FlagCarrier> m_CarryingPlayer;
  std::uint32_t RandomSeed = 1;

  void awake() override;
  void start() override;
  void lateUpdate() override;

  const FlagState& State() const { return state_; }
  bool IsHome() const { return state_.Phase == FlagPhase::Home; }
  // The other team's flag in the scene, or none.
  ks_FlagInfo* OtherFlag() const;

  static void AddMapHook(map::MapSceneOptions& options);

 private:
  void ReadState();
  void Decide(float delta);
  // Touches: the first carrier in reach decides (two touches in a frame give one carrier).
  bool DecideTouch();
  void Write(FlagState next);
  void Announce();
  void Place();
  FlagCarrier* FindCarrier(std::int32_t view) const;
  bool MatchPlaying() const;

  FlagState state_;
  // The sequence last read; -1 before the first read, which shows no news.
  std::int32_t seen_ = -1;
  bool badStateLogged_ = false;
  engine::Random random_;
};

}  // namespace zorn::game
