#pragma once

// The shared state of one flag, as the master client writes it into the
// room (one key per flag, master-only at the relay) and every client, late
// joiners included, reads it back. The rules that decide a touch and a
// capture are here too, apart from any scene, so they are the same on every
// master.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/core/ks_NexoHelper.h"
#include "platform/engine/math.h"
#include "platform/net/value.h"

namespace zorn::game {

enum class FlagPhase { Home = 0, Carried = 1, Dropped = 2 };

// The last thing that happened to the flag, for the notices.
enum class FlagNews { None = 0, Taken = 1, Dropped = 2, Returned = 3, Captured = 4, WentHome = 5 };

struct FlagState {
  FlagPhase Phase = FlagPhase::Home;
  // The carrier's object (view id) and player (0 for a bot); set while carried.
  std::int32_t CarrierView = 0;
  std::int32_t CarrierActor = 0;
  // Where a dropped flag lies.
  engine::Vector3 Position{0.0f};
  // Grows by one with every change: a reader tells new news from old.
  std::int32_t Sequence = 0;
  FlagNews News = FlagNews::None;
  // Who the news is about: the player (0 for a bot or no one) and the name.
  std::int32_t NewsActor = 0;
  std::string NewsName{};

  friend bool operator==(const FlagState&, const FlagState&) = default;
};

// "FlagDelta", "FlagRecon": the room keys of the two flags.
std::string FlagRoomKey(Team team);
net::Value EncodeFlag(const FlagState& state);
// None for a value that is not a flag state (a writer the relay should have refused).
std::optional<FlagState> DecodeFlag(const net::Value& value);

enum class FlagTouch { Nothing, Take, Return };
// What a touch by a player of team `toucher` does to the flag of team `flag`:
// a player without a team, or a flag already carried, does nothing; the own
// team sends a dropped flag home; the other team takes it wherever it lies.
FlagTouch TouchResult(Team flag, FlagPhase phase, Team toucher);

// [m] A carried flag is captured this close to the carrier's own flag at home.
inline constexpr float kCaptureDistance = 5.0f;
// A carrier of the enemy flag captures it when the own flag is home and near.
bool IsCapture(FlagPhase ownFlag, engine::Vector3 ownHome, engine::Vector3 carrierAt);

}  // namespace zorn::game
