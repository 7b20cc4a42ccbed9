// The agent's decisions: candidates and targets, the frame tick with its
// distance bands and cover logic, the slow tick with searches, patrols, the
// line of fire and footsteps.

#include <algorithm>
#include <limits>

#include "game/bots/AIFlagGoal.h"
#include "game/bots/BotCoverSide.h"
#include "game/bots/BotLineOfFire.h"
#include "game/bots/BotSight.h"
#include "game/bots/ks_AICoverPoint.h"
#include "game/bots/ks_AIMananger.h"
#include "game/bots/ks_AIShooterAgent.h"
#include "game/bots/ks_AIShooterHealth.h"
#include "game/bots/ks_AIShooterWeapon.h"
#include "game/core/Noises.h"
#include "game/match/ks_GameManager.h"
#include "game/match/ks_RoundTime.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/net/network_view_component.h"
#include "platform/physics/physics_system.h"

namespace zorn::game {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;

namespace {

// A moving target is re-aimed once it left this radius [m] of the last destination.
constexpr float kReplanDistance = 0.25f;
// What a line of fire meets this close to its end [m] is where the target stands.
constexpr float kLineEndSlack = 0.05f;

// Goes up to the root because a candidate may be a child object, such as a bot's aim point, which
// UpdateList names after the bot without any death marker.
const std::string& RootName(const GameObject& object) {
  return object.transform().root().gameObject().name();
}
bool IsDead(const GameObject& object) {
  return ks_AIShooterAgent::IsDeadTarget(object);
}

}  // namespace

// A dead bot carries "(die)" in its name; a dead human's body stays a while.
bool ks_AIShooterAgent::IsDeadTarget(const GameObject& object) {
  if (RootName(object).find("(die)") != std::string::npos) return true;
  const GameObject& root = object.transform().root().gameObject();
  // Looked up only once the name has shown no marker; a root without this component, such as a
  // living bot's, counts as alive.
  const Ref<ks_PlayerDamageManager> human = root.getComponent<ks_PlayerDamageManager>();
  return human && human->dead;
}

// ---------------------------------------------------------------- helpers

float ks_AIShooterAgent::HealthValue() const {
  // A bot without a health component counts as having 100, above kLowHealth, so missing health
  // never sends it into cover.
  return AIHealth ? static_cast<float>(AIHealth->Health) : 100.0f;
}

bool ks_AIShooterAgent::PathComplete() const {
  // A partial path counts as not complete, so SwichCover and an overriding Cover do not pick a new
  // point while the current one cannot be fully reached.
  return Agent && Agent->hasPath() && Agent->pathStatus() == nav::PathStatus::Complete;
}

void ks_AIShooterAgent::SetDestination(Vector3 destination) {
  // Copies that follow the stream plan no paths; a new master starts afresh.
  if (!Agent || !isAuthority()) return;
  // A flag errand wins over a patrol, a strafe or a cover; the bot fires on the way.
  if (Ref<AIFlagGoal> goal = getComponent<AIFlagGoal>())
    if (const std::optional<Vector3> errand = goal->Errand()) {
      // The errand replaces the request before the replan check below, so the remembered
      // destination is the errand's and repeated calls for other points do not restart its path.
      // The short stopping distance overrides the caller's, for example the 3 m of Follow.
      destination = *errand;
      Agent->stoppingDistance = 0.1f;
    }
  // Unless something else (a kit errand) sent the agent elsewhere meanwhile.
  if (hasDestination_ && Agent->hasPath() &&
      glm::distance(destination, lastDestination_) < kReplanDistance &&
      glm::distance(Agent->destination(), agentDestination_) < kReplanDistance)
    return;
  // A refused request leaves hasDestination_ false, so the next call tries again. The agent's own
  // destination is read back because it may differ from the requested point; comparing it with the
  // request could then force a new plan on each call.
  hasDestination_ = Agent->setDestination(destination);
  lastDestination_ = destination;
  agentDestination_ = Agent->destination();
}

void ks_AIShooterAgent::StoppingDistance(float distance) {
  if (Agent) Agent->stoppingDistance = distance;
}

void ks_AIShooterAgent::TurnToward(Vector3 direction) {
  // Height is dropped so that the bot turns about the vertical axis only and does not tilt toward
  // a target above or below. What remains must be longer than about 1 mm, since a zero vector
  // gives no rotation.
  direction.y = 0.0f;
  if (glm::dot(direction, direction) < 1e-6f) return;
  // Closes a share of the remaining angle each frame: with RotationLerp 6 and a 0.02 s frame that
  // is 12 percent, so the turn slows as it nears the target.
  transform().setRotation(engine::quat::slerp(
      transform().rotation(), engine::quat::lookRotation(direction), delta * RotationLerp));
}

void ks_AIShooterAgent::FireWeapon(FireReason reason) {
  // Shots are resolved where the bot is driven; other copies replay RpcFire.
  if (!AIWeapon || !isAuthority()) return;
  // The reason crosses over by its number, so this enum and the weapon's must keep the same
  // values.
  AIWeapon->Fire(static_cast<ks_AIShooterWeapon::FireReason>(static_cast<int>(reason)));
}

bool ks_AIShooterAgent::CanCover(float seconds) const {
  return time - CoverTime >= seconds;
}

float ks_AIShooterAgent::Speed() const {
  return Agent ? Agent->speed : 0.0f;
}

void ks_AIShooterAgent::Speed(float value) {
  if (!Agent) return;
  // The animator's flag decides, so a caller that changes both stance and speed must set the
  // stance first.
  Agent->speed = Anim && Anim->getBool("Crouch") ? 2.0f : value;
}

void ks_AIShooterAgent::SetCrouch(bool crouch) {
  if (Anim) Anim->setBool("Crouch", crouch);
  // Speed reads the flag written just above, so with an animator a crouch gives 2 and not 3.5.
  // Standing up restores defaultSpeed, so a caller wanting another speed must ask for it after
  // this call.
  Speed(crouch ? 3.5f : defaultSpeed);
}

// ---------------------------------------------------------------- targets

std::vector<Ref<GameObject>> ks_AIShooterAgent::AllPlayers() {
  std::vector<Ref<GameObject>> list;
  const bool teams = m_GameMode != GameMode::FFA;
  engine::Ref<ks_GameManager> gm = ks_GameManager::Instance();
  if (const net::NetworkClient* client = Client(); client && gm) {
    for (const net::Player* player : client->players()) {
      if (teams) {
        const std::optional<std::string> team = GetTeam(player);
        // In team modes a player without a team, or on this bot's team, is no enemy. In FFA each
        // player whose actor is found becomes a candidate.
        if (!team || *team == TeamName(Team::None) || *team == TeamName(AITeam)) continue;
      }
      if (Ref<GameObject> actor = gm->FindActor(*player)) list.push_back(actor);
    }
  }
  if (!manager_) manager_ = ks_AIMananger::Instance();
  if (manager_) {
    // The bot names itself by its aim child when it has one, since that is the object other bots
    // aim at.
    const GameObject* self = AimTarget ? AimTarget.get() : &gameObject();
    for (const Ref<GameObject>& bot : manager_->GetOtherBots(self, AITeam)) list.push_back(bot);
  }
  return list;
}

void ks_AIShooterAgent::UpdateList() {
  if (death) return;
  PlayersInRoom = AllPlayers();
  if (AimTarget) AimTarget->setName(aiName_);
}

const GameObject* ks_AIShooterAgent::NearestCandidate() const {
  const Vector3 here = transform().position();
  const GameObject* best = nullptr;
  // Candidates 1000 m away or farther are ignored, and of two at the same distance the earlier in
  // the list stays.
  float bestDistance = 1000.0f;
  for (const Ref<GameObject>& candidate : PlayersInRoom) {
    if (!candidate || IsDead(*candidate)) continue;
    const float d = glm::distance(here, candidate->transform().position());
    if (d < bestDistance) {
      bestDistance = d;
      best = candidate.get();
    }
  }
  return best;
}

Vector3 ks_AIShooterAgent::TargetPosition() const {
  // Falls back in steps without a target: in team modes the nearest living candidate, then a point
  // 3 m ahead if all are dead, otherwise the world origin. TargetDistance measures to the same
  // point, so without a target it is not a distance to an enemy being fought.
  if (Target) return Target->transform().position();
  if (m_GameMode != GameMode::FFA && !PlayersInRoom.empty()) {
    if (const GameObject* nearest = NearestCandidate()) return nearest->transform().position();
    return transform().position() + transform().forward() * 3.0f;
  }
  return Vector3{0.0f};
}

void ks_AIShooterAgent::NoteTarget() {
  // Target is assigned in several places, so the change is caught here by comparing addresses
  // instead of at each assignment. Clearing hiddenSince_ keeps a new target from inheriting the
  // time the old one spent out of sight.
  if (Target.get() == seenTarget_) return;
  seenTarget_ = Target.get();
  targetSince_ = world().time().time();
  hiddenSince_ = -1.0f;
}

Vector3 ks_AIShooterAgent::AimPoint() const {
  // A human's actor sits in the middle of his capsule (aimed 1.2 m above it,
  // the shots flew over his head); a bot's aim point is at its chest already.
  if (Target && !Target->transform().root().gameObject().getComponent<ks_AIShooterAgent>())
    return BodyOf(Target->transform()).chest;
  return TargetPosition();
}

float ks_AIShooterAgent::TargetDistance() const {
  return glm::distance(transform().position(), TargetPosition());
}

void ks_AIShooterAgent::GetTarget(const Ref<GameObject>& target) {
  if (!target) return;
  // Taken before the view is looked up, so this copy keeps the target even when it has no network
  // view and cannot be announced to the others.
  Target = target;
  const GameObject& root = target->transform().root().gameObject();
  Ref<net::NetworkViewComponent> view = root.getComponent<net::NetworkViewComponent>();
  if (!view) {
    engine::Log::warning("This Target {}no have nexoview", target->name());
    return;
  }
  // Sent to the others only, since this copy has already set its target. Both views must be bound,
  // because the call travels on this bot's view and carries the target's view id.
  if (isAuthority() && view->isBound())
    if (Ref<net::NetworkViewComponent> own = nexoView(); own && own->isBound())
      own->rpc(BotTargetCall{view->viewId()}, net::RpcTarget::Others);
}

void ks_AIShooterAgent::CheckTargets() {
  if (Target && IsDead(*Target)) {
    // Forgotten together with the target, so the bot does not go searching where a dead enemy last
    // stood.
    hasLastSeen_ = false;
    SendResetTarget(true);
  }
}

void ks_AIShooterAgent::KillTheTarget(GameObject*) {
  // Every copy forgets the target, this one at once.
  hasLastSeen_ = false;
  SendResetTarget(true);
}

// ---------------------------------------------------------------- frame tick

void ks_AIShooterAgent::OnUpdate() {
  // Both values are taken once, so that all timers and turns of this frame work from the same
  // clock.
  time = world().time().time();
  delta = world().time().deltaTime();
  if (death) return;
  const bool authority = isAuthority();
  // drives_ starts at -1, which matches neither 0 nor 1, so the first live frame sets up the role
  // as a later master switch does.
  if (drives_ != (authority ? 1 : 0)) BecomeAuthority(authority);
  if (authority) {
    vel = Agent ? Agent->velocity() : Vector3{0.0f};
    // Once the round is over the agent is halted and no decision runs; the resume below lets it
    // walk again when the timer is no longer finished.
    if (timeManager_ && timeManager_->isFinish) {
      if (Agent) Agent->stop();
      return;
    }
    if (Agent && Agent->isStopped()) Agent->resume();
  } else if (streamReceived_) {
    // At 50 frames per second the share is 7 * 0.02 = 0.14 of the gap per frame. Nothing is pulled
    // before the first packet, since correctPlayerPos still holds the world origin until then.
    const float t = delta * kFollowStreamRate;
    transform().setPositionAndRotation(
        engine::lerp(transform().position(), correctPlayerPos, t),
        engine::quat::lerp(transform().rotation(), correctPlayerRot, t));
  }
  // Runs before the early return below, so that losing a target is noted as well as gaining one.
  NoteTarget();
  // With a target the bot is turned by TurnToward; an agent that also rotated it along its path
  // would work against that.
  if (authority && Agent) Agent->updateRotation = !Target;
  if (!Target) return;
  // The order sets the priority: a flag run beats cover, and cover beats the distance bands. A
  // target at LosseRange or beyond falls through to the other branches even on a run, so it can
  // still be dropped.
  if (authority && OnFlagRun() &&
      glm::distance(transform().position(), Target->transform().position()) < LosseRange)
    FightOnTheRun();
  else if (AgentState == AIAgentState::Covering)
    OnCovering();
  else
    TargetControll();
  // A bot faces what it fights, not its path: it turns before it fires.
  if (authority && Target && AgentState != AIAgentState::Covering)
    TurnToward(Target->transform().position() - transform().position());
}

bool ks_AIShooterAgent::OnFlagRun() const {
  const Ref<AIFlagGoal> goal = getComponent<AIFlagGoal>();
  return goal && goal->Pressing();
}

void ks_AIShooterAgent::FightOnTheRun() {
  // The errand keeps the destination; the bot faces and shoots whom it sees.
  AgentState = AIAgentState::Following;
  // A crouching bot is held to 2 m/s, which would slow the run.
  SetCrouch(false);
  lookToDirection = false;
  FireWeapon(FireReason::Normal);
}

void ks_AIShooterAgent::TargetControll() {
  // With the default ranges, up to 10 m the bot follows, below 25 m it looks or keeps to the close
  // cover, below 50 m it may override its cover point, and from 50 m on it gives chase or gives
  // up.
  const float d = glm::distance(transform().position(), Target->transform().position());
  if (d >= LosseRange) {
    // A bot already chasing, or one that Cover sent after its target for want of a cover point,
    // keeps the target and searches around it. Any other bot drops it on all copies.
    if (AgentState == AIAgentState::Following || AgentState == AIAgentState::Searching ||
        personal) {
      RandomPatrol(true);
    } else {
      SendResetTarget(true);
      RandomPatrol(false);
      // Set after RandomPatrol, which can return early through a search, so the state is the same
      // whichever way it went.
      AgentState = AIAgentState::Patroling;
    }
    Speed(defaultSpeed);
    if (Anim && !(AIWeapon && AIWeapon->isFiring)) Anim->setInteger("UpperState", 4);
  } else if (d <= FollowRange) {
    Follow();
  } else if (d < LookRange) {
    OnTargetInSight(false);
  } else {
    OnTargetInSight(true);
  }
}

Vector3 ks_AIShooterAgent::StrafePoint() {
  const Vector3 here = transform().position();
  // The bounds are inclusive, so the sidestep is a whole number from 3 m left to 2 m right, and
  // zero means staying put. strafingPosition keeps the raw point, which OnCovering steers to
  // later, while the return value is moved onto the mesh.
  const Vector3 side = transform().right() * static_cast<float>(RandomInt(-3, 2));
  strafingPosition = engine::Vector2{here.x + side.x, here.z + side.z};
  const Vector3 point{strafingPosition.x, here.y, strafingPosition.y};
  const std::optional<Vector3> onMesh =
      nav::NavMeshSystem::of(world()).samplePosition(point, 4.0f, nav::kWalkableArea);
  return onMesh ? *onMesh : here;
}

void ks_AIShooterAgent::OnTargetInSight(bool overrideCover) {
  // At health 51 a bot that is not yet following only looks; at 50, or once following, it goes on
  // to seek cover.
  if (AgentState != AIAgentState::Following && HealthValue() > kLowHealth) {
    if (AgentState == AIAgentState::Covering) {
      if (CanCover(5.0f) && TargetDistance() >= kMinCoverSwitchDistance) Cover(true, false);
    } else {
      Look();
    }
    return;
  }
  const bool found = Cover(overrideCover, false);
  // Cover has already changed the state and destination here, so Follow has to replace both.
  // AllOrNothing, set by SwichCover when it gives up on cover, makes the bot advance even though a
  // point was found.
  if (!found || AllOrNothing) {
    Follow();
    AgentState = AIAgentState::Following;
    return;
  }
  if (Target) FireWeapon(FireReason::OnMove);
  if (!strafing) {
    // Adds up only over frames that reach this branch, so the 5 seconds are not plain elapsed
    // time. Strafing then lasts 4 seconds, until the delayed ResetStrafing.
    strafingTime += delta;
    if (strafingTime >= 5.0f) {
      strafing = true;
      invoke("ResetStrafing", 4.0f, [this] { ResetStrafing(); });
    }
    SetCrouch(true);
  } else {
    // A time above zero marks the first strafing frame: it picks one point and clears the time, so
    // later frames keep walking there instead of drawing a new point each frame.
    if (strafingTime > 0.0f) {
      strafingTime = 0.0f;
      SetDestination(StrafePoint());
    }
    SetCrouch(false);
  }
}

void ks_AIShooterAgent::ResetStrafing() {
  strafing = false;
  strafingTime = 0.0f;
}

void ks_AIShooterAgent::Follow() {
  StoppingDistance(3.0f);
  lookToDirection = false;
  SetCrouch(false);
  Speed(defaultSpeed);
  SetDestination(TargetPosition());
  // The remaining distance says nothing reliable while a path is still being computed, so arrival
  // is judged only afterwards.
  if (Agent && !Agent->pathPending() && Agent->remainingDistance() <= 3.0f) {
    if (Cover(false, true))
      AgentState = AIAgentState::Covering;
    else
      Look();
    FireWeapon(FireReason::Forced);
  } else {
    AgentState = AIAgentState::Following;
    FireWeapon(FireReason::Normal);
  }
}

bool ks_AIShooterAgent::Cover(bool overridePoint, bool toTarget) {
  ks_AICovertPointManager* covers = ks_AICovertPointManager::Instance();
  // The search is centred on the target when toTarget is set, which brings the bot closer to him,
  // and otherwise on the bot itself.
  const GameObject& anchor = toTarget && Target ? *Target : gameObject();
  if (covers != nullptr) {
    // Kept before CoverPoint is overwritten, so the choice away from the threat still knows which
    // point the bot is leaving.
    const Ref<ks_AICoverPoint> previous = CoverPoint;
    bool chose = true;
    if (overridePoint) {
      if (PathComplete())
        CoverPoint =
            NearestOffPiece(ks_AICovertPointManager::AllCovers(world()),
                            anchor.transform().position(), covers->MaxDistance, CoverPoint.get());
      else
        chose = false;
    } else {
      CoverPoint = covers->GetCloseCover(anchor);
    }
    // Behind the crate or wall, not on the threat's side of it.
    const bool threat = Target || LastHitDirection != Vector3{0.0f};
    // Without a target the place the last damage came from serves as the threat, and a zero vector
    // means none is noted. When no new point was chosen for lack of a complete path, the old one
    // stays as it is.
    if (chose && CoverPoint && threat)
      CoverPoint =
          CoverAwayFromThreat(ks_AICovertPointManager::AllCovers(world()), CoverPoint.get(),
                              Target ? Target->transform().position() : LastHitDirection,
                              overridePoint ? previous.get() : nullptr);
  }
  if (CoverPoint) {
    StoppingDistance(0.1f);
    Speed(playerInFront ? defaultSpeed : 6.0f);
    SetDestination(CoverPoint->transform().position());
    AgentState = AIAgentState::Covering;
    // The limits of 3, 7 and 10 seconds in OnCovering count from here, so taking cover again, even
    // at the same point, restarts them.
    CoverTime = time;
    FireWeapon(FireReason::OnMove);
    return true;
  }
  if (Target) {
    SetDestination(Target->transform().position());
    Speed(playerInFront ? defaultSpeed : 7.0f);
    // Makes TargetControll keep this target when he gets beyond LosseRange, instead of dropping
    // him.
    personal = true;
    AgentState = AIAgentState::Searching;
    return false;
  }
  // With neither cover nor target the bot still walks to a forced point if there is one, but the
  // state stays unchanged and the result is false, so callers do not treat it as being in cover.
  if (covers != nullptr) CoverPoint = covers->GetCloseCoverForced(gameObject());
  if (CoverPoint) SetDestination(CoverPoint->transform().position());
  Speed(defaultSpeed);
  return false;
}

void ks_AIShooterAgent::OnCovering() {
  const float d = TargetDistance();
  const float inCover = time - CoverTime;
  // The first matching branch wins, so the order matters: a target close and in front ends the
  // cover before any timer is looked at, unless the bot is strafing.
  if (d <= LookRange && playerInFront) {
    if (strafing) {
      SetDestination(Vector3{strafingPosition.x, transform().position().y, strafingPosition.y});
    } else {
      AgentState = AIAgentState::Following;
      SetDestination(Target->transform().position());
    }
    FireWeapon(FireReason::Normal);
  } else if (d > LosseRange && inCover >= 7.0f) {
    AgentState = AIAgentState::Searching;
    SetCrouch(false);
    FireWeapon(FireReason::OnMove);
  } else if (hiddenSince_ >= 0.0f && time - hiddenSince_ >= kFlankAfter && inCover >= kFlankAfter) {
    // An enemy who stays out of sight is flanked from the next cover around him.
    SwichCover();
    // The flank needs both 3 seconds hidden and 3 seconds in this cover. A successful switch
    // restarts CoverTime, so the bot stays at least that long at each point on its way round.
    FireWeapon(FireReason::OnMove);
  } else if (ForceCoverFire && !ObstacleBetweenTarget) {
    // ForceCoverFire comes from a hit taken in cover with the target in front; the bot then holds
    // its point and shoots back for up to 10 seconds before it moves.
    FireWeapon(FireReason::Forced);
    if (inCover >= 10.0f) SwichCover();
  } else if (d >= kMinCoverSwitchDistance && inCover >= 10.0f) {
    SwichCover();
    FireWeapon(FireReason::OnMove);
  } else if (playerInFront) {
    // Reached only with the target beyond LookRange, since a nearer one in front was handled by
    // the first branch.
    FireWeapon(FireReason::Normal);
  } else {
    FireWeapon(FireReason::Forced);
    Look();
    // Comes after Look on purpose of order: Look leaves the speed at 5.5, and standing up here
    // puts it back to defaultSpeed.
    SetCrouch(false);
  }
  // Placed after the branches so that a low cover point overrules their standing up. A complete
  // path means the point can be reached, not that the bot has arrived, so it may crouch on the
  // way.
  if (PathComplete() && CoverPoint && CoverPoint->Crouch) SetCrouch(true);
  if (lookToDirection)
    LookToHitDirection();
  else if (Target)
    TurnToward(Target->transform().position() - transform().position());
}

void ks_AIShooterAgent::SwichCover() {
  if (!PathComplete()) return;
  // Counts 0 to 3 allow four switches; the fifth call gives up on cover, heads for the target and
  // starts the count again. A call without a complete path is not counted.
  if (SwitchCoverTimes <= 3) {
    Cover(true, true);
    ++SwitchCoverTimes;
    return;
  }
  AgentState = AIAgentState::Following;
  SetDestination(TargetPosition());
  SwitchCoverTimes = 0;
  AllOrNothing = true;
}

void ks_AIShooterAgent::Look() {
  if (AgentState != AIAgentState::Covering) {
    // Looking is limited to 5 seconds summed over the calls, after which the bot follows. In cover
    // the timer and state are left alone, so OnCovering can use this method just to aim and fire.
    if (lookTime >= 5.0f) {
      AgentState = AIAgentState::Following;
      lookTime = 0.0f;
      return;
    }
    AgentState = AIAgentState::Looking;
    lookTime += delta;
  }
  TurnToward(TargetPosition() - transform().position());
  FireWeapon(FireReason::Normal);
  SetCrouch(playerInFront);
  Speed(playerInFront ? defaultSpeed : 5.5f);
  lookToDirection = false;
}

void ks_AIShooterAgent::LookToHitDirection() {
  if (LastHitDirection == Vector3{0.0f}) return;
  Vector3 direction = TargetPosition() - LastHitDirection;
  // A hit from exactly where the target stands gives no direction, so the bot keeps its present
  // facing.
  if (direction == Vector3{0.0f}) direction = transform().forward() * 10.0f;
  TurnToward(direction);
  SetCrouch(playerInFront);
  Speed(playerInFront ? defaultSpeed : 8.0f);
}

void ks_AIShooterAgent::OnGetHit(Vector3 origin) {
  // Despite the name this is a position. It is stored before the flag run returns, so a later
  // search for cover still knows the threat.
  LastHitDirection = origin;
  if (isAuthority() && OnFlagRun()) return;
  if (AgentState == AIAgentState::Covering) {
    // Hit with the target in front, the bot stays and fires back; otherwise this cover does not
    // protect it and it looks for another point.
    if (playerInFront) {
      ForceCoverFire = true;
      lookToDirection = false;
    } else {
      lookToDirection = true;
      Cover(true, false);
    }
    if (HealthValue() <= kLowHealth && PathComplete()) Cover(true, false);
  } else if (AgentState == AIAgentState::Following && TargetDistance() <= LookRange) {
    lookToDirection = true;
  } else {
    Cover(false, false);
  }
}

// ---------------------------------------------------------------- slow tick

void ks_AIShooterAgent::OnSlowUpdate() {
  if (death) return;
  // Refreshed here because the slow tick may run before this frame's OnUpdate, and the timers
  // below compare against it.
  time = world().time().time();
  // A scan by type is dear: a scene without a round timer is asked again every few seconds.
  if (!timeManager_ && time >= nextLookup_) {
    timeManager_ = ks_RoundTime::Instance();
    nextLookup_ = time + 5.0f;
  }
  if (timeManager_ && timeManager_->isFinish) return;
  // From here Sees remembers its answers, so the search and the distance check share one cast per
  // candidate. They are cleared at the end because positions change and an address could later
  // belong to another object.
  inSlowTick_ = true;
  // A human's death is not announced to the bots as a bot's is.
  CheckTargets();
  if (!Target) {
    SearchPlayers();
    // SearchPlayers may just have found a target; with precision, as in TDM, the patrol then stays
    // within 8 m around him.
    RandomPatrol(m_GameMode == GameMode::TDM);
  } else {
    CheckEnemysDistances();
    // Follows the distance check, which may have switched targets, so the angle and the line of
    // fire are measured to the current one.
    CalculateAngle();
    NoteLastSeen();
  }
  FootStep();
  inSlowTick_ = false;
  sight_.clear();
}

void ks_AIShooterAgent::SearchPlayers() {
  const Vector3 here = transform().position();
  for (const Ref<GameObject>& candidate : PlayersInRoom) {
    if (!candidate || IsDead(*candidate)) continue;
    if (glm::distance(here, candidate->transform().position()) >= LookRange) continue;
    // The list holds enemies only, humans and bots alike; a bot that changed
    // sides since the last refresh is left.
    if (m_GameMode != GameMode::FFA) {
      const GameObject& root = candidate->transform().root().gameObject();
      Ref<ks_AIShooterAgent> bot = root.getComponent<ks_AIShooterAgent>();
      if (bot && bot->AITeam == AITeam) continue;
    }
    // The cast comes after the cheaper range and team checks. The loop goes on after a hit, so of
    // several visible candidates the last in the list remains the target.
    if (!Sees(*candidate)) continue;
    GetTarget(candidate);
  }
  // A one-time pick that ignores range and sight, so a fresh bot has someone to head for. The flag
  // is set only when a pick was made, so an empty list is tried again on a later search.
  if (isAuthority() && !randomOnStartTake && GetRandomTargetOnStart) {
    std::vector<const Ref<GameObject>*> live;
    for (const Ref<GameObject>& candidate : PlayersInRoom)
      if (candidate && !IsDead(*candidate)) live.push_back(&candidate);
    if (!live.empty()) {
      Target = *live[static_cast<std::size_t>(RandomInt(0, static_cast<int>(live.size()) - 1))];
      randomOnStartTake = true;
    }
  }
}

bool ks_AIShooterAgent::Sees(const GameObject& candidate) {
  for (const SightAnswer& answer : sight_)
    if (answer.candidate == &candidate) return answer.seen;
  const bool seen = BotSees(physics::PhysicsSystem::of(world()), transform(), candidate.transform(),
                            ObstaclesLayer);
  // Outside the slow tick nothing would clear the answers, so each call there casts anew.
  if (inSlowTick_) sight_.push_back({&candidate, seen});
  return seen;
}

void ks_AIShooterAgent::RandomPatrol(bool precision) {
  if (death) return;
  // With no one in sight a bot goes where it heard or last saw an enemy, or
  // walks the whole map; it does not know where the nearest enemy stands.
  if (!Target && isAuthority() && SearchByEar()) return;
  float radius = PatrolRadius;
  if (precision && Target) {
    // With a target, precision narrows the patrol to 8 m around him: inside LookRange the bot
    // counts as looking, beyond it as searching.
    if (TargetDistance() < LookRange) {
      if (!Target)
        if (const GameObject* nearest = NearestCandidate())
          Target = Ref<GameObject>(const_cast<GameObject*>(nearest));
      AgentState = AIAgentState::Looking;
    } else {
      AgentState = AIAgentState::Searching;
    }
    radius = 8.0f;
  } else {
    AgentState = AIAgentState::Patroling;
    ForceCoverFire = false;
  }
  if (!Target && precision) radius = 8.0f;
  lookToDirection = false;
  if (AIWeapon) AIWeapon->isFiring = false;
  // With no one in sight a bot walks the whole map, not circles around an
  // enemy it cannot know of.
  if (!Target && isAuthority() && PatrolMapWide()) return;
  mapWide_ = false;
  // Keeps the current point while it is recent and TargetPosition is more than 5.2 m away.
  // lastPathTime is set 0 to 4 seconds ahead, so a point lasts 7 to 11 seconds.
  if (Agent && Agent->hasPath() && TargetDistance() > 5.2f && time - lastPathTime <= 7.0f) {
    SetDestination(finalPosition);
    return;
  }
  // Of the 20 equally likely values, 18 and 19 send the bot to a cover point within 20 m, if there
  // is one: one patrol in ten.
  const int r = RandomInt(0, 19);
  Vector3 point = TargetPosition() + Random().insideUnitSphere() * radius;
  if (r >= 18)
    if (ks_AICovertPointManager* covers = ks_AICovertPointManager::Instance())
      if (ks_AICoverPoint* cover = covers->GetCoverOnRadius(gameObject(), 20.0f))
        point = cover->transform().position();
  // Without anyone to head for, TargetPosition is the origin: patrol around here.
  const bool nobody = !Target && (m_GameMode == GameMode::FFA || PlayersInRoom.empty());
  // A cover point is already a place in the world, so only the random offset is moved to the bot's
  // position.
  if (nobody && r < 18) point += transform().position();
  // Only the driving copy picks points. If no mesh lies within the radius, finalPosition keeps its
  // earlier value and the bot heads there again.
  if (isAuthority())
    if (std::optional<Vector3> onMesh =
            nav::NavMeshSystem::of(world()).samplePosition(point, radius, nav::kWalkableArea))
      finalPosition = *onMesh;
  lastPathTime = time + static_cast<float>(RandomInt(0, 4));
  SetCrouch(false);
  SetDestination(finalPosition);
}

void ks_AIShooterAgent::CheckEnemysDistances() {
  if (PlayersInRoom.empty() || time < nextEnemysCheck) return;
  const Vector3 here = transform().position();
  const Vector3 forward = transform().forward();
  const float toTarget = TargetDistance();
  for (const Ref<GameObject>& candidate : PlayersInRoom) {
    if (!candidate || candidate == Target || IsDead(*candidate)) continue;
    const Vector3 there = candidate->transform().position();
    const float d = glm::distance(here, there);
    // A new target must be more than 5 m nearer: with the current one at 20 m, a candidate at 14 m
    // qualifies and one at 16 m does not. The sight cast comes last as the dearest test, and the 3
    // second pause follows only a switch.
    if (toTarget - d > 5.0f && d < toTarget && d <= LosseRange &&
        engine::angleBetween(forward, there - here) < 55.0f && Sees(*candidate)) {
      Target = candidate;
      nextEnemysCheck = time + 3.0f;
    }
  }
}

void ks_AIShooterAgent::CalculateAngle() {
  if (!isAuthority() || !Target) {
    ObstacleBetweenTarget = false;
    return;
  }
  const Vector3 targetPosition = Target->transform().position();
  const float side = transform().inverseTransformPoint(targetPosition).x;
  // This is a strip 2 m to each side of the bot's forward axis, not a cone. Depth is not tested,
  // so a target straight behind counts as well.
  playerInFront = side > -2.0f && side < 2.0f;
  // From the eye: the gun reaches past the bot's radius, into a wall it stands at.
  const Vector3 from = BotEye(transform());
  const Vector3 to = AimPoint();
  ObstacleBetweenTarget =
      BotLineBlocker(physics::PhysicsSystem::of(world()), from, to, ObstaclesLayer, transform(),
                     &Target->transform(), kLineEndSlack)
          .has_value();
  // The time is set only when the line is first cut, so it marks the start of hiding: cut at 12 s
  // and still cut at 15 s, the target becomes due for a flank.
  if (!ObstacleBetweenTarget)
    hiddenSince_ = -1.0f;
  else if (hiddenSince_ < 0.0f)
    hiddenSince_ = time;
}

void ks_AIShooterAgent::FootStep() {
  const float s = glm::length(vel);
  if (s < 1.0f) return;
  const float interval = s > 5.0f ? 0.45f : 0.6f;
  // Checked only in the slow tick, so steps come at the first tick after 0.6 seconds, or after
  // 0.45 when faster than 5 m/s.
  if (time - stepTime <= interval) return;
  stepTime = time;
  // Reported whether or not the bot has a sound source or clips, since bots searching by ear
  // depend on the noise and not on the audio.
  Noises::Report(world(), gameObject(), Noises::Kind::Footstep);
  if (FootStepSource && !FootSteps.empty())
    FootStepSource->playOneShot(
        FootSteps[static_cast<std::size_t>(RandomInt(0, static_cast<int>(FootSteps.size()) - 1))]);
}

}  // namespace zorn::game
