// The agent's life cycle, its network side (remote calls, the pose stream, a
// master switch), its identity from the bot manager and its death. The
// decisions are in ks_AIShooterAgentDecisions.cpp.

#include "game/bots/ks_AIShooterAgent.h"

#include <cmath>

#include "game/bots/BotTemplate.h"
#include "game/bots/ks_AIAnimation.h"
#include "game/bots/ks_AICoverPoint.h"
#include "game/bots/ks_AIMananger.h"
#include "game/bots/ks_AIShooterHealth.h"
#include "game/bots/ks_AIShooterWeapon.h"
#include "game/core/ks_EventHandler.h"
#include "game/match/ks_GameManager.h"
#include "game/match/ks_NexoCallbacks.h"
#include "game/match/ks_RoundTime.h"
#include "game/player/ks_PlayerSync.h"
#include "platform/anim/animator.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/net/network_system.h"
#include "platform/net/network_view_component.h"

namespace zorn::game {

// ---------------------------------------------------------------- lifecycle

void ks_AIShooterAgent::awake() {
  Managed::awake();
  // References already set are kept and only empty ones are looked up. Agent, DrawName and
  // BodyAnimation may stay null, so the code below tests them before use.
  if (!Agent) Agent = getComponent<nav::NavMeshAgent>();
  if (!AIWeapon) AIWeapon = getComponent<ks_AIShooterWeapon>();
  if (!AIHealth) AIHealth = getComponent<ks_AIShooterHealth>();
  if (!Anim) Anim = getComponentInChildren<anim::Animator>(true);
  if (!BodyAnimation) BodyAnimation = getComponentInChildren<ks_AIAnimation>(true);
  if (!DrawName) DrawName = getComponentInChildren<IDrawName>(true);
  // This may still find nothing; on the master, Adopt then searches with findDeep, and failing
  // that the other bots aim at the root.
  if (!AimTarget)
    if (engine::Transform* aim = transform().find(kBotAimTargetName))
      AimTarget = &aim->gameObject();
  if (Agent) defaultSpeed = Agent->speed;
  ObstacleBetweenTarget = false;
  manager_ = ks_AIMananger::Instance();
  timeManager_ = ks_RoundTime::Instance();
  m_GameMode = GetGameMode();
  // Until the first stream arrives, the pose to follow is where the bot was made, not the origin.
  correctPlayerPos = transform().position();
  correctPlayerRot = transform().rotation();
  TakeInstantiationIdentity();
  if (engine::Ref<net::NetworkViewComponent> view = nexoView()) {
    view->observe(this, &ks_AIShooterAgent::OnSerialize);
    view->setStreamLayout(std::make_shared<const net::StreamLayout>(StreamLayout()));
    view->addCall(this, &ks_AIShooterAgent::SyncTargetAI);
    view->addCall(this, &ks_AIShooterAgent::ResetTarget);
    view->addCall(this, &ks_AIShooterAgent::DestroyRpc);
  }
}

void ks_AIShooterAgent::onEnable() {
  Managed::onEnable();
  // The flag keeps the four subscriptions paired: a second enable adds none and a second disable
  // removes none. While disabled, the agent hears no stats or rebinds.
  if (subscribed_) return;
  subscribed_ = true;
  ks_EventHandler::OnLocalPlayerSpawn().Subscribe(this, &ks_AIShooterAgent::OnLocalSpawn);
  ks_NexoCallbacks::PlayerEnteredRoom().Subscribe(this, &ks_AIShooterAgent::OnNexoPlayerConnected);
  ks_AIMananger::OnMaterStatsReceived().Subscribe(this, &ks_AIShooterAgent::OnMasterStatsReceived);
  ks_AIMananger::OnBotStatUpdate().Subscribe(this, &ks_AIShooterAgent::OnBotStatUpdate);
}

void ks_AIShooterAgent::onDisable() {
  Managed::onDisable();
  if (!subscribed_) return;
  subscribed_ = false;
  ks_EventHandler::OnLocalPlayerSpawn().Unsubscribe(this, &ks_AIShooterAgent::OnLocalSpawn);
  ks_NexoCallbacks::PlayerEnteredRoom().Unsubscribe(this,
                                                    &ks_AIShooterAgent::OnNexoPlayerConnected);
  ks_AIMananger::OnMaterStatsReceived().Unsubscribe(this,
                                                    &ks_AIShooterAgent::OnMasterStatsReceived);
  ks_AIMananger::OnBotStatUpdate().Unsubscribe(this, &ks_AIShooterAgent::OnBotStatUpdate);
}

void ks_AIShooterAgent::onDestroy() {
  Managed::onDestroy();
  ks_EventHandler::OnRemoteActorChange(&transform(), false, false);
}

void ks_AIShooterAgent::Init() {
  // The room's skill sets the pace once, on the master that made the bot.
  if (engine::Ref<ks_AIMananger> bots = ks_AIMananger::Instance(); bots && !paced_) {
    // defaultSpeed is multiplied in place, so a second pass would compound: 4.0 at a factor of 1.5
    // gives 6.0, then 9.0. The flag prevents that, and stays false while there is no manager.
    paced_ = true;
    defaultSpeed *= SkillLevel(bots->Skill).SpeedFactor;
    if (Agent) Agent->speed = defaultSpeed;
  }
  // BecomeAuthority may have started this timer already; a second one would run UpdateList twice
  // per interval.
  if (!isInvoking("UpdateList"))
    invokeRepeating("UpdateList", 0.0, UpdatePlayerEach, [this] { UpdateList(); });
  ShowNamePlate();
}

void ks_AIShooterAgent::ShowNamePlate() {
  if (!DrawName) return;
  DrawName->SetName(aiName_);
  const std::optional<std::string> team = myTeam();
  engine::Ref<ks_GameManager> gm = ks_GameManager::Instance();
  // Shown for a living bot of the local player's team, in team modes, once that player exists.
  // Before the spawn it goes off here, and OnLocalSpawn turns it on.
  DrawName->setEnabled(m_GameMode != GameMode::FFA && gm && gm->OurPlayer && !death && team &&
                       *team == TeamName(AITeam));
}

void ks_AIShooterAgent::OnLocalSpawn() {
  if (m_GameMode == GameMode::FFA || !DrawName) return;
  const std::optional<std::string> team = myTeam();
  if (team && *team == TeamName(AITeam)) DrawName->setEnabled(true);
}

void ks_AIShooterAgent::AIName(const std::string& name) {
  aiName_ = name;
  gameObject().setName(name);
}

bool ks_AIShooterAgent::isAuthority() const {
  const net::NetworkClient* client = Client();
  // With no client or outside a room there is nobody else to drive the bot, so this copy does; in
  // a room only the master does.
  if (client == nullptr || !client->inRoom()) return true;
  return client->isMasterClient();
}

// Switches the bot between being driven here and following the stream. A follower's nav agent must
// stop writing the transform, or it would pull against the streamed pose.
void ks_AIShooterAgent::BecomeAuthority(bool authority) {
  drives_ = authority ? 1 : 0;
  if (Agent) {
    Agent->updatePosition = authority;
    Agent->updateRotation = authority;
    if (authority) {
      // Carry on from where the stream last put this copy.
      Agent->warp(transform().position());
      hasDestination_ = false;
      if (!death) Agent->resume();
    }
  }
  if (authority) {
    if (!death && !isInvoking("UpdateList"))
      invokeRepeating("UpdateList", 0.0, UpdatePlayerEach, [this] { UpdateList(); });
  } else {
    cancelInvoke("UpdateList");
  }
}

// Seeded once, at the first draw, from the view id held then, or 0 without a view. A later change
// of id does not reseed it.
engine::Random& ks_AIShooterAgent::Random() {
  if (!seeded_) {
    engine::Ref<net::NetworkViewComponent> view = nexoView();
    rng_->seed(ks_AIMananger::BotSeed(view ? view->viewId() : 0, 0));
    seeded_ = true;
  }
  return *rng_;
}

// Both ends can come up: range leaves out its upper bound, so 1 to 3 asks for range(1, 4). high
// must be below the largest int, or the addition overflows.
int ks_AIShooterAgent::RandomInt(int low, int high) {
  return Random().range(low, high + 1);
}

// ---------------------------------------------------------------- network

void ks_AIShooterAgent::SendResetTarget(bool includeSelf) {
  if (includeSelf) Target = nullptr;
  if (!isAuthority()) return;
  if (engine::Ref<net::NetworkViewComponent> view = nexoView(); view && view->isBound())
    view->rpc(BotResetTargetCall{}, net::RpcTarget::Others);
}

void ks_AIShooterAgent::SyncTargetAI(const BotTargetCall& call, const net::MessageInfo&) {
  // An unknown view keeps the current target; clearing has its own call, ResetTarget.
  if (engine::Ref<engine::GameObject> root = FindPlayerRoot(call.view)) Target = root;
}

void ks_AIShooterAgent::ResetTarget(const BotResetTargetCall&, const net::MessageInfo&) {
  Target = nullptr;
}

// Must list the same items in the same order as OnSerialize writes and reads them.
net::StreamLayout ks_AIShooterAgent::StreamLayout() {
  net::StreamLayout layout;
  layout.position().rotation().velocity();
  return layout;
}

void ks_AIShooterAgent::OnSerialize(net::NetworkStream& stream, const net::MessageInfo& info) {
  if (stream.isWriting()) {
    stream.sendNext(transform().position());
    stream.sendNext(transform().rotation());
    // A zero replaces the missing nav agent's velocity so that the reader still gets three items.
    stream.sendNext(Agent ? Agent->velocity() : engine::Vector3{0.0f});
    return;
  }
  const engine::Vector3* position = stream.receiveNext().as<engine::Vector3>();
  const engine::Quaternion* rotation = stream.receiveNext().as<engine::Quaternion>();
  const engine::Vector3* velocity = stream.receiveNext().as<engine::Vector3>();
  // One bad item drops the whole pose, so a good position is not paired with a broken rotation and
  // the last good pose stays. Finite values matter because a NaN would spread through later
  // arithmetic.
  if (position == nullptr || rotation == nullptr || velocity == nullptr ||
      !engine::mathf::isFinite(*position) || !engine::mathf::isUsableRotation(*rotation) ||
      !engine::mathf::isFinite(*velocity)) {
    engine::Log::warning("Bot call {} from actor {} dropped: {}", "stream", info.senderActor,
                         "malformed pose");
    return;
  }
  correctPlayerPos = *position;
  correctPlayerRot = glm::normalize(*rotation);
  vel = *velocity;
  streamReceived_ = true;
}

void ks_AIShooterAgent::OnNexoPlayerConnected(const net::Player& player) {
  const net::NetworkClient* client = Client();
  if (client == nullptr || !client->isMasterClient()) return;
  if (client->localPlayer() && player.actorNumber == client->localPlayer()->actorNumber) return;
  // A joiner missed the earlier hits, so the master sends this bot's current health to that player
  // alone.
  if (engine::Ref<net::NetworkViewComponent> view = nexoView(); view && view->isBound())
    view->rpc(BotHealthCall{static_cast<std::int32_t>(HealthValue())}, player.actorNumber);
}

// ---------------------------------------------------------------- identity

std::vector<net::Value> ks_AIShooterAgent::IdentityData(const std::string& name, Team team) {
  // Name first, then team as a 32-bit integer: TakeInstantiationIdentity relies on these positions
  // and types.
  return {net::Value(name), net::Value(static_cast<std::int32_t>(team))};
}

void ks_AIShooterAgent::TakeInstantiationIdentity() {
  engine::Ref<net::NetworkViewComponent> view = nexoView();
  if (!view) return;
  const std::vector<net::Value>& data = view->instantiationData();
  // Made without an identity (a scene's or a test's bot): the records name it.
  if (data.empty()) return;
  // Any count but two leaves both pointers null, so a wrong size and a wrong type end in the same
  // refusal below. The bot then keeps the name and team it has.
  const std::string* name = data.size() == 2 ? data[0].as<std::string>() : nullptr;
  const std::int32_t* team = data.size() == 2 ? data[1].as<std::int32_t>() : nullptr;
  if (name == nullptr || team == nullptr || name->empty() || name->size() > kMaxBotNameLength ||
      *team < static_cast<std::int32_t>(Team::None) ||
      *team > static_cast<std::int32_t>(Team::All)) {
    engine::Log::warning("Bot object {} dropped its instantiation data: not a name and a team",
                         view->viewId());
    return;
  }
  AIName(*name);
  AITeam = static_cast<Team>(*team);
}

void ks_AIShooterAgent::ApplyMasterInfo(const std::vector<BotsStats>& stats) {
  engine::Ref<net::NetworkViewComponent> view = nexoView();
  if (!view || !view->isBound()) return;
  for (const BotsStats& stat : stats) {
    // The view id ties a record to its object, as a respawned bot keeps its name but gets a new
    // object and id.
    if (stat.ViewID != view->viewId()) continue;
    AIName(stat.Name);
    AITeam = stat.Team;
    BotStat = BotsStats{stat.Name, stat.Kills, stat.Deaths, stat.Score, stat.Team, stat.ViewID};
    ks_EventHandler::OnRemoteActorChange(&transform(), true, false);
    return;
  }
}

void ks_AIShooterAgent::OnMasterStatsReceived(const std::vector<BotsStats>& stats) {
  ApplyMasterInfo(stats);
}

void ks_AIShooterAgent::OnBotStatUpdate(const BotsStats& stat) {
  engine::Ref<net::NetworkViewComponent> view = nexoView();
  if (!view || !view->isBound() || stat.ViewID != view->viewId()) return;
  // After a respawn this is how the new object gets its running counts: Respawn itself sets only
  // name and team, then the rebind raises the whole record.
  BotStat = stat;
  AIName(stat.Name);
  AITeam = stat.Team;
  ks_EventHandler::OnRemoteActorChange(&transform(), true, false);
}

// ---------------------------------------------------------------- death

void ks_AIShooterAgent::DestroyRpc(const BotDestroyCall& call, const net::MessageInfo& info) {
  // With the clock at 100 ms just after a wrap and a stamp of 4294967196, the 32-bit difference is
  // 200, so age is 0.2 s and not a huge negative number. Without a client the age is taken as 0.
  const net::NetworkClient* client = Client();
  // Service time wraps: the difference is taken in 32 bits.
  const double age =
      client ? static_cast<std::int32_t>(static_cast<std::uint32_t>(client->serverTime()) -
                                         static_cast<std::uint32_t>(info.serverTime)) /
                   1000.0
             : 0.0;
  DestroyNetwork(call.position, age);
}

// A fresh death leaves a ragdoll, an old one removes the object at once. Copies without authority
// drop the body after kCorpseTime, while the master's waits for SpawnPendingBot, which destroys it
// after the respawn. The name given to invoke only labels the timer: its lambda destroys the
// object and does not call this method again.
void ks_AIShooterAgent::DestroyNetwork(engine::Vector3 position, double age) {
  // BecomeAuthority reads this flag, so a master switch after the death neither resumes the nav
  // agent nor restarts UpdateList.
  death = true;
  if (Agent) Agent->stop();
  if (age > kLateDeath) {
    // A joiner learning of an old death: no body to show.
    world().destroy(engine::Ref<engine::GameObject>(&gameObject()));
    return;
  }
  ragdolled = true;
  ragdollFrom = position;
  if (BodyAnimation) BodyAnimation->Ragdolled(position);
  // The master's copy goes when the manager respawns the bot. Invokes run on a
  // disabled component, which the dead agent is.
  if (!isAuthority())
    invoke("DestroyNetwork", kCorpseTime,
           [this] { world().destroy(engine::Ref<engine::GameObject>(&gameObject())); });
}

}  // namespace zorn::game
