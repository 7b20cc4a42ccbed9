/*
 * Runs one flag of a capture-the-flag match, with a room property as the shared truth. Each frame
 * lateUpdate reads that property into state_, lets the master client apply the rules in Decide,
 * and then moves the object, so a decision shows in the same frame. Changes leave through Write,
 * which reads the property back at once: state_, m_CarryingPlayer and the return timer may differ
 * after it returns. A changed Sequence is what triggers Announce, so clients tell news once even
 * though they read the state every frame.
 */
#include "game/match/ks_FlagInfo.h"

#include <fmt/format.h>

#include "game/config/TextFormat.h"
#include "game/config/ks_GameTexts.h"
#include "game/core/ks_EventHandler.h"
#include "game/match/FlagCarrier.h"
#include "game/match/PlayerProperties.h"
#include "game/match/ks_GameManager.h"
#include "game/match/ks_RoundTime.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"

namespace zorn::game {

using engine::Log;
using engine::Vector3;

namespace {

// [m] A carrier this far above or below the flag does not touch it.
constexpr float kTouchHeight = 2.5f;

// Measures reach on the ground plane and height apart, comparing squares to avoid a root. With a
// radius of 1.5, offsets of 1 and 1 give 2 against 2.25 and touch; 1.2 and 1 give 2.44 and do not.
bool InReach(Vector3 flag, Vector3 carrier, float radius) {
  const float dx = flag.x - carrier.x;
  const float dz = flag.z - carrier.z;
  return dx * dx + dz * dz <= radius * radius && std::abs(flag.y - carrier.y) <= kTouchHeight;
}

}  // namespace

void ks_FlagInfo::awake() {
  // Home is wherever the map placed the object, so it has to be saved before Place first moves it.
  m_HomePosition = transform().position();
  state_.Position = m_HomePosition;
}

void ks_FlagInfo::start() {
  // The flags play in their mode only; elsewhere they are not in the scene.
  if (!isRoomReady() || GetGameMode() != GameMode::CTF) gameObject().setActive(false);
  // Mixing in the team gives the two flags different seeds from the same RandomSeed, so their
  // bonus draws don't run in step.
  random_.seed(RandomSeed * 31u + static_cast<std::uint32_t>(m_Team));
}

ks_FlagInfo* ks_FlagInfo::OtherFlag() const {
  for (const engine::Ref<ks_FlagInfo>& flag : world().findObjectsOfType<ks_FlagInfo>())
    if (flag->m_Team != m_Team) return flag.get();
  return nullptr;
}

FlagCarrier* ks_FlagInfo::FindCarrier(std::int32_t view) const {
  // View 0 stands for no carrier, so it must not match a carrier object whose own view is still 0.
  if (view == 0) return nullptr;
  for (const engine::Ref<FlagCarrier>& carrier : world().findObjectsOfType<FlagCarrier>())
    if (carrier->CarrierView() == view) return carrier.get();
  return nullptr;
}

bool ks_FlagInfo::MatchPlaying() const {
  const engine::Ref<ks_GameManager> manager = ks_GameManager::Instance();
  // A match that waits for players, or a round that is over, plays no flags.
  if (!manager || manager->GameMatchState == MatchState::Waiting ||
      manager->GameMatchState == MatchState::Finishing)
    return false;
  const engine::Ref<ks_RoundTime> clock = ks_RoundTime::Instance();
  // A missing clock doesn't stop play, whereas a missing manager does.
  return !clock || !clock->isFinish;
}

void ks_FlagInfo::lateUpdate() {
  if (!isRoomReady()) return;
  engine::World::Scope scope(world());
  ReadState();
  if (Client()->isMasterClient()) Decide(world().time().deltaTime());
  Place();
}

void ks_FlagInfo::ReadState() {
  const net::Room* room = Client()->currentRoom();
  if (room == nullptr) return;
  const net::Value& value = room->customProperties.get(FlagRoomKey(m_Team));
  // An absent property is the normal state before the first write and means the flag is at home.
  // Only a value that is present but can't be decoded is refused; the last good state then stays
  // in force, with one warning per flag object.
  std::optional<FlagState> read =
      value.isNull() ? std::optional<FlagState>(FlagState{.Position = m_HomePosition})
                     : DecodeFlag(value);
  if (!read) {
    if (!badStateLogged_)
      Log::warning("Flag state of {} ignored: not a flag state", FlagRoomKey(m_Team));
    badStateLogged_ = true;
    return;
  }
  const FlagPhase before = state_.Phase;
  state_ = std::move(*read);
  // Starts the timer on entering Dropped, or on a first read that finds the flag already down.
  // Later reads of the same drop leave it alone, or the frame-by-frame reading would keep
  // resetting it. Only the master counts it down, so a client that becomes master midway begins
  // from the full ReturnTime.
  if (state_.Phase == FlagPhase::Dropped && (before != FlagPhase::Dropped || seen_ < 0))
    m_ReturnTimer = ReturnTime;
  if (state_.Phase != FlagPhase::Dropped) m_ReturnTimer = -1.0f;
  m_CarryingPlayer = engine::Ref<FlagCarrier>(FindCarrier(state_.CarrierView));
  if (state_.Sequence != seen_) {
    // A negative seen_ means nothing has been read yet. A player who joins late takes over the
    // current number silently instead of announcing old news.
    if (seen_ >= 0) Announce();
    seen_ = state_.Sequence;
  }
}

void ks_FlagInfo::Write(FlagState next) {
  // Raised on every write, so that two pieces of news in a row with the same content still count
  // as separate.
  next.Sequence = state_.Sequence + 1;
  // Clears the carrier fields here so that callers can't leave a stale carrier on a flag that
  // nobody holds.
  if (next.Phase != FlagPhase::Carried) {
    next.CarrierView = 0;
    next.CarrierActor = 0;
  }
  if (next.Phase == FlagPhase::Home) next.Position = m_HomePosition;
  Client()->setRoomProperties(net::Hashtable{{FlagRoomKey(m_Team), EncodeFlag(next)}});
  // The master's own room copy changed at once: read it back like everyone.
  ReadState();
}

void ks_FlagInfo::Decide(float delta) {
  if (!MatchPlaying()) {
    // Between rounds every flag stands at home.
    if (state_.Phase != FlagPhase::Home) Write(FlagState{});
    return;
  }
  if (state_.Phase == FlagPhase::Carried) {
    FlagCarrier* carrier = m_CarryingPlayer.get();
    // The carrier is null when its object has left the scene. The drop point is this object's own
    // position, which Place set on the carrier in an earlier frame, so it is known even then.
    if (carrier == nullptr || !carrier->CarrierAlive()) {
      // Dead or gone: the flag lies where it was last carried.
      Write(FlagState{.Phase = FlagPhase::Dropped,
                      .Position = transform().position(),
                      .News = FlagNews::Dropped,
                      .NewsActor = state_.CarrierActor,
                      .NewsName = state_.NewsName});
      return;
    }
    // The carrier belongs to the other team, so the other flag is the carrier's own; its phase and
    // home decide whether this is a capture.
    const ks_FlagInfo* own = OtherFlag();
    if (own != nullptr &&
        IsCapture(own->State().Phase, own->m_HomePosition, carrier->FlagPosition())) {
      // The team is taken before Write, which sends the flag home and resets m_CarryingPlayer.
      // Since the flag is then no longer carried, the next frame can't score the same capture
      // again.
      const Team scorer = carrier->CarrierTeam();
      Write(FlagState{.News = FlagNews::Captured,
                      .NewsActor = carrier->CarrierActor(),
                      .NewsName = carrier->CarrierName()});
      if (const net::Room* room = Client()->currentRoom())
        PlayerProperties::SetTeamScore(*room, scorer);
    }
    return;
  }
  // Touches come before the timer: a player who reaches a dropped flag in its last frame still
  // gets it, and the flag doesn't go home by itself.
  if (DecideTouch()) return;
  if (state_.Phase == FlagPhase::Dropped && m_ReturnTimer >= 0.0f) {
    m_ReturnTimer -= delta;
    if (m_ReturnTimer <= 0.0f) Write(FlagState{.News = FlagNews::WentHome});
  }
}

bool ks_FlagInfo::DecideTouch() {
  const Vector3 at = state_.Phase == FlagPhase::Home ? m_HomePosition : state_.Position;
  for (const engine::Ref<FlagCarrier>& carrier : world().findObjectsOfType<FlagCarrier>()) {
    // A carrier with view 0 is passed over because FindCarrier could never find it again, and the
    // flag would drop at once.
    if (!carrier->CarrierAlive() || carrier->CarrierView() == 0) continue;
    if (!InReach(at, carrier->transform().position(), TouchRadius)) continue;
    const FlagTouch touch = TouchResult(m_Team, state_.Phase, carrier->CarrierTeam());
    if (touch == FlagTouch::Nothing) continue;
    // One carrier may hold one flag: a carrier of the other flag may not take this one too.
    FlagState next{.NewsActor = carrier->CarrierActor(), .NewsName = carrier->CarrierName()};
    if (touch == FlagTouch::Take) {
      next.Phase = FlagPhase::Carried;
      next.CarrierView = carrier->CarrierView();
      next.CarrierActor = carrier->CarrierActor();
      next.Position = carrier->FlagPosition();
      next.News = FlagNews::Taken;
    } else {
      next.News = FlagNews::Returned;
    }
    Write(std::move(next));
    // One touch settles the frame. When several carriers are in reach, the first in the list with
    // an effect wins; the others are judged against the new state next frame.
    return true;
  }
  return false;
}

void ks_FlagInfo::Place() {
  // If the carrier can't be found on this client, the flag stays where it last was until the state
  // changes.
  if (state_.Phase == FlagPhase::Carried && m_CarryingPlayer)
    transform().setPosition(m_CarryingPlayer->FlagPosition());
  else if (state_.Phase == FlagPhase::Home)
    transform().setPosition(m_HomePosition);
  else if (state_.Phase == FlagPhase::Dropped)
    transform().setPosition(state_.Position);
}

void ks_FlagInfo::Announce() {
  net::NetworkClient* client = Client();
  const net::Player* local = client->localPlayer();
  if (local == nullptr || state_.News == FlagNews::None) return;
  // The news of a player present is told by that player's own client (the
  // kill feed takes a line naming a player only from that player); the rest
  // by the master.
  const bool aboutPlayer = state_.NewsActor != 0 && client->player(state_.NewsActor) != nullptr;
  // If actor 3 takes the flag and is still in the room, only client 3 speaks; if actor 3 has left,
  // the master does. That way one client sends the line.
  const bool tellHere =
      aboutPlayer ? local->actorNumber == state_.NewsActor : client->isMasterClient();
  if (!tellHere) return;
  const std::string flagTeam(TeamName(m_Team));
  // The team of whoever made the news: the flag's own team returns it, the other takes it.
  const bool ownTeamNews = state_.News == FlagNews::Returned || state_.News == FlagNews::WentHome;
  // For the Delta flag, a return is credited to Delta, while a take, drop or capture is credited
  // to Recon.
  const Team newsTeam = ownTeamNews ? m_Team : (m_Team == Team::Delta ? Team::Recon : Team::Delta);
  const std::string teamText(TeamName(newsTeam));
  std::string who = state_.NewsName;
  std::string how;
  switch (state_.News) {
    case FlagNews::Taken:
      how = FormatText(ks_GameTexts::ObtainedFlag, flagTeam);
      break;
    case FlagNews::Returned:
      how = FormatText(kReturnedFlag, flagTeam);
      break;
    case FlagNews::Dropped:
      how = FormatText(kDroppedFlag, flagTeam);
      break;
    case FlagNews::Captured:
      how = std::string(ks_GameTexts::CaptureTheFlag);
      break;
    case FlagNews::WentHome:
      // No player sends a flag home by timeout, so the flag itself takes the place of the name.
      who = fmt::format("{} flag", flagTeam);
      how = kWentHome;
      break;
    case FlagNews::None:
      return;
  }
  ks_EventHandler::KillEvent(who, "", how, teamText, kNoticeGunId, kNoticeMarker);
  // Only the scorer's own client gets here with aboutPlayer set, so the bonus goes to its local
  // player, the one it may write. A scorer who has left gets none.
  if (state_.News == FlagNews::Captured && aboutPlayer)
    PlayerProperties::PostScore(*local, random_.range(kCaptureBonusMin, kCaptureBonusMax + 1));
}

void ks_FlagInfo::AddMapHook(map::MapSceneOptions& options) {
  options.hooks["Flag"] = [](engine::GameObject& object, const map::MapObject& placed) {
    engine::Ref<ks_FlagInfo> flag = object.addComponent<ks_FlagInfo>();
    // Any team text other than "Recon", including a missing one, makes a Delta flag. Without map
    // values, a dropped flag waits 20 s and is touched within 1.5 m.
    flag->m_Team = placed.text("Team", "Delta") == "Recon" ? Team::Recon : Team::Delta;
    flag->ReturnTime = static_cast<float>(placed.number("ReturnTime", 20.0));
    flag->TouchRadius = static_cast<float>(placed.number("TouchRadius", 1.5));
  };
}

}  // namespace zorn::game
