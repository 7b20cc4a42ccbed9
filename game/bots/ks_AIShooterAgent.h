#pragma once

// The brain of one bot, on the root of the bot's network object beside its
// weapon and health. It keeps a target (a human's registered actor or an enemy
// bot's aim point), picks a behaviour from fixed distance bands and timers
// (patrol, follow, look, cover, search) and asks the weapon to fire. The
// master client's copy drives a navigation agent and streams the pose; every
// other copy runs the same decisions but is pulled toward the streamed pose.
//
// Remote calls on the bot's view: "SyncTargetAI"(int view), "ResetTarget"(),
// "DestroyRpc"(Vector3 position); all count only from the master client.
// Stream: position, rotation, navigation velocity.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/bots/BotCalls.h"
#include "game/core/ks_ManagedBehaviour.h"
#include "game/match/BotStatistics.h"
#include "platform/engine/math.h"
#include "platform/engine/random.h"
#include "platform/engine/transient.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/net/network_view.h"
#include "platform/physics/layers.h"

namespace zorn::audio {
class AudioSource;
}
namespace zorn::net {
struct Player;
}

namespace zorn::anim {
class Animator;
}  // namespace zorn::anim

namespace zorn::game {

class ks_AIShooterWeapon;
class ks_AIShooterHealth;
class ks_AIMananger;
class ks_AICoverPoint;
class ks_AICovertPointManager;
class ks_AIAnimation;
class IDrawName;
class ks_RoundTime;

// Longest bot name a message may carry.
inline constexpr std::size_t kMaxBotNameLength = 64;

class ks_AIShooterAgent : public Managed<ks_AIShooterAgent> {
 public:
  enum class AIAgentState {
    Idle = 0,
    Patroling = 1,
    Following = 2,
    Covering = 3,
    Looking = 4,
    Searching = 5
  };

  // [m] A bot in cover moves to another point only with its target at least this far.
  static constexpr float kMinCoverSwitchDistance = 7.0f;
  // [s] A bot in cover whose target stayed hidden this long flanks him.
  static constexpr float kFlankAfter = 3.0f;
  // At or below this health a bot in sight of its target takes cover.
  static constexpr float kLowHealth = 50.0f;
  // Seconds of network time after which a death call is too old for a ragdoll.
  static constexpr double kLateDeath = 2.2;
  // Seconds a non-master copy of a dead bot stays before it is destroyed.
  static constexpr float kCorpseTime = 5.0f;
  // Share of the gap to the streamed pose closed per second on other clients.
  static constexpr float kFollowStreamRate = 7.0f;

  // --- authored settings and state (construction defaults) ---
  engine::Ref<engine::GameObject> Target;  // none: no target
  AIAgentState AgentState = AIAgentState::Idle;
  Team AITeam = Team::None;
  bool GetRandomTargetOnStart = true;
  float FollowRange = 10;      // [m]
  float LookRange = 25;        // [m]
  float PatrolRadius = 20;     // [m]
  float LosseRange = 50;       // [m]
  float RotationLerp = 6;      // [1/s]
  float UpdatePlayerEach = 5;  // [s] between candidate refreshes
  physics::LayerMask ObstaclesLayer = physics::kDefaultRaycastLayers;
  std::vector<engine::Ref<engine::GameObject>> PlayersInRoom;  // target candidates
  engine::Ref<engine::GameObject> AimTarget;                   // child the other bots aim at
  engine::Ref<audio::AudioSource> FootStepSource;
  std::vector<std::string> FootSteps;  // clip names
  engine::Vector3 correctPlayerPos{0.0f};
  engine::Quaternion correctPlayerRot{1.0f, 0.0f, 0.0f, 0.0f};
  engine::Ref<nav::NavMeshAgent> Agent;
  bool death = false;
  bool personal = false;
  bool playerInFront = false;
  bool ObstacleBetweenTarget = false;
  engine::Vector3 finalPosition{0.0f};
  float lastPathTime = 0;
  float defaultSpeed = 0;
  float stepTime = 0;
  engine::Vector3 vel{0.0f};
  engine::Ref<ks_AICoverPoint> CoverPoint;
  bool ForceCoverFire = false;
  float CoverTime = 0;
  bool lookToDirection = false;
  engine::Vector3 LastHitDirection{0.0f};
  int SwitchCoverTimes = 0;
  float lookTime = 0;
  bool strafing = false;
  bool randomOnStartTake = false;
  float strafingTime = 0;
  engine::Vector2 strafingPosition{0.0f};
  bool AllOrNothing = false;
  engine::Ref<anim::Animator> Anim;
  // The body's animation and ragdoll.
  engine::Ref<ks_AIAnimation> BodyAnimation;
  engine::Ref<ks_AIShooterWeapon> AIWeapon;
  engine::Ref<ks_AIShooterHealth> AIHealth;
  engine::Ref<IDrawName> DrawName;
  GameMode m_GameMode = GameMode::FFA;
  float time = 0;   // game time at the start of this frame tick
  float delta = 0;  // frame time of this frame tick
  float nextEnemysCheck = 0;
  BotsStats BotStat;
  // Set when the body fell as a ragdoll, pushed away from ragdollFrom.
  bool ragdolled = false;
  engine::Vector3 ragdollFrom{0.0f};

  // --- lifecycle ---
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void OnUpdate() override;
  void OnSlowUpdate() override;

  // Master, right after the manager created the bot.
  void Init();
  // Master, from the health: `origin` is where the damage came from.
  void OnGetHit(engine::Vector3 origin);
  // The bot killed `target` (master).
  void KillTheTarget(engine::GameObject* target);
  // Drops a target that died.
  void CheckTargets();
  // A bot or human that died: never a target.
  static bool IsDeadTarget(const engine::GameObject& object);
  // [s of game time] when the current target was taken.
  float TargetSince() const { return targetSince_; }
  // Notes a change of target (each frame; the reaction time runs from it).
  void NoteTarget();
  engine::Vector3 TargetPosition() const;
  // Where shots at the target go: a human's chest, a bot's aim point.
  engine::Vector3 AimPoint() const;
  float TargetDistance() const;
  float Speed() const;
  // A crouching bot walks at 2 m/s whatever is asked.
  void Speed(float value);
  void SetCrouch(bool crouch);
  const std::string& AIName() const { return aiName_; }
  // Also names the object.
  void AIName(const std::string& name);
  // (game time - CoverTime) >= seconds.
  bool CanCover(float seconds) const;

  // The name and team a new bot object carries as its instantiation data, so
  // that a client that never sees its record (one that joins after the bot
  // gave its seat to a player and its record went) still knows who it is.
  static std::vector<net::Value> IdentityData(const std::string& name, Team team);
  // Identity from the bot manager's records.
  void ApplyMasterInfo(const std::vector<BotsStats>& stats);
  void OnMasterStatsReceived(const std::vector<BotsStats>& stats);
  void OnBotStatUpdate(const BotsStats& stat);

  // --- decisions (public for the weapon, the health and tests) ---
  void UpdateList();
  std::vector<engine::Ref<engine::GameObject>> AllPlayers();
  void TargetControll();
  void OnTargetInSight(bool overrideCover);
  void Follow();
  bool Cover(bool overridePoint, bool toTarget);
  void OnCovering();
  void SwichCover();
  void Look();
  void LookToHitDirection();
  void SearchPlayers();
  void GetTarget(const engine::Ref<engine::GameObject>& target);
  void RandomPatrol(bool precision);
  void CheckEnemysDistances();
  void CalculateAngle();
  void FootStep();
  void ResetStrafing();
  // This client drives the bot (the master's copy).
  bool isAuthority() const;

  // --- network ---
  void SyncTargetAI(const BotTargetCall& call, const net::MessageInfo& info);
  void ResetTarget(const BotResetTargetCall& call, const net::MessageInfo& info);
  void DestroyRpc(const BotDestroyCall& call, const net::MessageInfo& info);
  void OnSerialize(net::NetworkStream& stream, const net::MessageInfo& info);
  // The fields OnSerialize writes: position, rotation, velocity.
  static net::StreamLayout StreamLayout();
  void OnNexoPlayerConnected(const net::Player& player);
  void OnLocalSpawn();
  // The death: `age` is how long ago [s of network time] the master sent it.
  void DestroyNetwork(engine::Vector3 position, double age);

 private:
  enum class FireReason { Normal = 0, OnMove = 1, Forced = 2 };
  void FireWeapon(FireReason reason);
  float HealthValue() const;
  bool PathComplete() const;
  void SetDestination(engine::Vector3 destination);
  void StoppingDistance(float distance);
  void TurnToward(engine::Vector3 direction);
  engine::Vector3 StrafePoint();
  // On a run for the enemy flag or home with it (see AIFlagGoal::Pressing).
  bool OnFlagRun() const;
  // Fights the target without stopping: no cover, no crouch, no strafe.
  void FightOnTheRun();
  // Walks on to a map-wide patrol point, or to a new one once there; false
  // without a navigation mesh.
  bool PatrolMapWide();
  // Heads for the newest enemy noise within hearing range, else where the
  // last target was last seen, else patrols the map; false without a mesh.
  bool SearchByEar();
  // Keeps where the target stands while the bot sees it.
  void NoteLastSeen();
  bool IsCandidate(const engine::GameObject& root) const;
  // A line from the eye reaches the candidate past walls; cast once per
  // candidate per slow tick, and only for those in range.
  bool Sees(const engine::GameObject& candidate);
  // Walks to `point`, searching.
  bool GoSearching(engine::Vector3 point);
  // Walks on foot to `point`, a map-wide patrol point or not.
  bool WalkTo(engine::Vector3 point, bool mapWide);
  const engine::GameObject* NearestCandidate() const;
  // The view's sender is the master client; logs the refusal otherwise.
  void SendResetTarget(bool includeSelf);
  void BecomeAuthority(bool authority);
  void ShowNamePlate();
  // Takes the name and team of IdentityData() from the object's instantiation.
  void TakeInstantiationIdentity();
  engine::Random& Random();
  int RandomInt(int low, int high);  // inclusive

  std::string aiName_;
  engine::Transient<engine::Random> rng_;
  bool seeded_ = false;
  // Whether this copy drove the agent last frame (-1: not yet known); flips on
  // a master switch.
  int drives_ = -1;
  bool streamReceived_ = false;
  bool subscribed_ = false;
  bool paced_ = false;
  // Last destination handed to the agent: a target that barely moved does
  // not replan every frame.
  engine::Vector3 lastDestination_{0.0f};
  // Where the agent went on that call (the mesh point it took).
  engine::Vector3 agentDestination_{0.0f};
  bool hasDestination_ = false;
  // finalPosition is a map-wide patrol point.
  bool mapWide_ = false;
  // Where the bot last saw a target that then left its sight.
  engine::Vector3 lastSeen_{0.0f};
  bool hasLastSeen_ = false;
  float nextLookup_ = 0;
  const engine::GameObject* seenTarget_ = nullptr;
  // This slow tick's sight answers (kept only during one); compared by
  // address, never followed.
  struct SightAnswer {
    const engine::GameObject* candidate;
    bool seen;
  };
  std::vector<SightAnswer> sight_;
  bool inSlowTick_ = false;
  float targetSince_ = 0;
  // [s of game time] since the line of fire to the target is cut; -1: clear.
  float hiddenSince_ = -1.0f;
  engine::Ref<ks_AIMananger> manager_;
  engine::Ref<ks_AICovertPointManager> covers_;
  engine::Ref<ks_RoundTime> timeManager_;
};

}  // namespace zorn::game
