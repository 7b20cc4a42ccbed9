/*
 * Turns a flag's state into a room property and back, and judges touches and captures. EncodeFlag
 * and DecodeFlag share key names and value types, so a field changed in one must change in the
 * other or readers reject the state. TouchResult and IsCapture work from their arguments alone and
 * change nothing; acting on the verdict is left to the caller.
 */
#include "game/match/FlagState.h"

#include <fmt/format.h>

namespace zorn::game {

using net::Hashtable;
using net::Value;

std::string FlagRoomKey(Team team) {
  return fmt::format("Flag{}", TeamName(team));
}

Value EncodeFlag(const FlagState& state) {
  return Hashtable{{"phase", Value(static_cast<std::int32_t>(state.Phase))},
                   {"view", Value(state.CarrierView)},
                   {"actor", Value(state.CarrierActor)},
                   {"at", Value(state.Position)},
                   {"seq", Value(state.Sequence)},
                   {"news", Value(static_cast<std::int32_t>(state.News))},
                   {"by", Value(state.NewsActor)},
                   {"name", Value(state.NewsName)}};
}

std::optional<FlagState> DecodeFlag(const Value& value) {
  const Hashtable* table = value.as<Hashtable>();
  if (table == nullptr) return std::nullopt;
  const auto* phase = table->get("phase").as<std::int32_t>();
  const auto* view = table->get("view").as<std::int32_t>();
  const auto* actor = table->get("actor").as<std::int32_t>();
  const auto* at = table->get("at").as<engine::Vector3>();
  const auto* seq = table->get("seq").as<std::int32_t>();
  const auto* news = table->get("news").as<std::int32_t>();
  const auto* by = table->get("by").as<std::int32_t>();
  const auto* name = table->get("name").as<std::string>();
  // One field that reads as null rejects the whole value, so a caller never gets a half-filled
  // state.
  if (!phase || !view || !actor || !at || !seq || !news || !by || !name) return std::nullopt;
  // Checked before the casts below, so a number outside the enum never becomes a phase: 2 is
  // Dropped, 3 is refused.
  if (*phase < 0 || *phase > static_cast<int>(FlagPhase::Dropped)) return std::nullopt;
  if (*news < 0 || *news > static_cast<int>(FlagNews::WentHome)) return std::nullopt;
  return FlagState{static_cast<FlagPhase>(*phase), *view, *actor, *at, *seq,
                   static_cast<FlagNews>(*news),   *by,   *name};
}

FlagTouch TouchResult(Team flag, FlagPhase phase, Team toucher) {
  if (toucher != Team::Delta && toucher != Team::Recon) return FlagTouch::Nothing;
  // Comes before the team comparison, so neither team can take or return a flag that is being
  // carried.
  if (phase == FlagPhase::Carried) return FlagTouch::Nothing;
  if (toucher == flag) return phase == FlagPhase::Dropped ? FlagTouch::Return : FlagTouch::Nothing;
  return FlagTouch::Take;
}

bool IsCapture(FlagPhase ownFlag, engine::Vector3 ownHome, engine::Vector3 carrierAt) {
  // The distance must be strictly under the limit: 4.9 m captures, 5.0 m does not.
  return ownFlag == FlagPhase::Home && engine::distance(ownHome, carrierAt) < kCaptureDistance;
}

}  // namespace zorn::game
