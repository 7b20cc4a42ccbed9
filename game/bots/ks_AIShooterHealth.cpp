/*
 * Turns hits on a bot into health loss, retargeting and death. A hit enters through DoDamage or a
 * tick of MakeDamageRepeting, goes out as a BotDamageCall on the root's view, has its sender
 * checked in RpcDoDamage and lands in ApplyDamage; without a network system or a bound view it
 * goes to ApplyDamage directly. ApplyDamage either lets a surviving bot turn on its attacker or
 * runs Die, which does part of its work on each copy and the rest on the master alone. The shared
 * death state read by dead() stops further hits, ticks and health syncs once the bot has died.
 */
#include "game/bots/ks_AIShooterHealth.h"

#include <algorithm>
#include <cmath>

#include "game/bots/BotShotLog.h"
#include "game/bots/ks_AIAnimation.h"
#include "game/bots/ks_AIMananger.h"
#include "game/bots/ks_AIShooterAgent.h"
#include "game/config/LocalizedTextIds.h"
#include "game/config/PropertiesKeys.h"
#include "game/config/ks_GameData.h"
#include "game/config/ks_Localization.h"
#include "game/core/LocalKillInfo.h"
#include "game/core/ks_EventHandler.h"
#include "game/core/ks_ObjectPooling.h"
#include "game/match/MatchParts.h"
#include "game/match/PlayerProperties.h"
#include "game/match/ks_GameManager.h"
#include "game/player/ks_PlayerSync.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/net/client.h"
#include "platform/net/network_system.h"
#include "platform/net/network_view_component.h"

namespace zorn::game {

using engine::Log;
using engine::Ref;
using engine::Vector3;

namespace {

// Kill-feed line of a bot's death: gun id of the notice and the marker size.
constexpr int kNoticeGunId = 5;
// Used for bot kills, suicides and a player's body-shot kills; a player's headshot passes
// kKillFeedHeadshotMarker instead.
constexpr int kNoticeMarker = 20;
// A nearer attacker takes over from the target when closer by more than this. [Units: m]
constexpr float kSwitchCloser = 7.0f;
// Marker over a dead team-mate bot. [Units: s, px]
constexpr float kDeathIconTime = 5.0f;
constexpr float kDeathIconSize = 20.0f;
// Must equal the Name of a ring in the object pool; Die shows no marker when no ring has it.
constexpr const char* kDeathIconRing = "deathicon";

// The live bot of that name in this world, or none.
Ref<ks_AIShooterAgent> BotNamed(engine::World& world, const std::string& name) {
  // Map damage and unnamed sources come with an empty name, which must not match a bot whose own
  // name is still empty.
  if (name.empty()) return {};
  for (const Ref<ks_AIShooterAgent>& agent : world.findObjectsOfType<ks_AIShooterAgent>(true))
    if (!agent->death && agent->AIName() == name) return agent;
  return {};
}

}  // namespace

// Both calls are registered on the root's view with the same drop handler, so a call the view
// drops is counted in refused_ like one RpcDoDamage turns down.
void ks_AIShooterHealth::awake() {
  if (!Agent) Agent = getComponent<ks_AIShooterAgent>();
  if (Ref<net::NetworkViewComponent> own = view()) {
    own->addCall(this, &ks_AIShooterHealth::RpcDoDamage, &ks_AIShooterHealth::onCallDropped);
    own->addCall(this, &ks_AIShooterHealth::RpcSync, &ks_AIShooterHealth::onCallDropped);
  }
}

// The handler captures this, so the subscription is held only from onEnable to onDisable. It only
// clears the flag: enabling the component again does not turn damage back on.
void ks_AIShooterHealth::onEnable() {
  *roundEnd_ = ks_EventHandler::Of(world()).OnRoundEnd.Connect([this] { DamageEnabled = false; });
}

void ks_AIShooterHealth::onDisable() {
  *roundEnd_ = engine::Subscription();
}

// ---------------------------------------------------------------- queries

net::NetworkClient* ks_AIShooterHealth::client() const {
  // Null when the world has no network system; the callers below take that as offline play.
  net::NetworkSystem* system = net::NetworkSystem::of(world());
  return system != nullptr ? &system->client() : nullptr;
}

// Looked up on the root, as this component may sit on a child of the object that carries the view.
Ref<net::NetworkViewComponent> ks_AIShooterHealth::view() const {
  return transform().root().gameObject().getComponent<net::NetworkViewComponent>();
}

// With no client or outside a room this copy counts as master, so that scoring, bot credit and the
// other master-only steps still happen offline.
bool ks_AIShooterHealth::isMaster() const {
  const net::NetworkClient* c = client();
  return c == nullptr || !c->inRoom() || c->isMasterClient();
}

// No room, no "GameMode" property, one that is not a string or an unknown mode name all give FFA,
// and with FFA the team checks in this class do not apply.
GameMode ks_AIShooterHealth::Mode() const {
  const net::NetworkClient* c = client();
  if (c == nullptr || c->currentRoom() == nullptr) return GameMode::FFA;
  const std::string* name = c->currentRoom()->customProperties.get("GameMode").as<std::string>();
  if (name == nullptr) return GameMode::FFA;
  return ParseGameMode(*name).value_or(GameMode::FFA);
}

bool ks_AIShooterHealth::FriendlyFire() const {
  const net::NetworkClient* c = client();
  // Off when there is no room or the property is not set.
  return c != nullptr && c->currentRoom() != nullptr &&
         c->currentRoom()->customProperties.get(PropertiesKeys::RoomFriendlyFire).valueOr(false);
}

Team ks_AIShooterHealth::LocalTeam() const {
  const net::NetworkClient* c = client();
  const net::Player* local = c != nullptr ? c->localPlayer() : nullptr;
  // Team::None without a local player.
  return local != nullptr ? PlayerProperties::GetPlayerTeam(*local) : Team::None;
}

int ks_AIShooterHealth::LocalView() const {
  return ks_GameManager::Static(world()).m_view;
}

bool ks_AIShooterHealth::dead() const {
  // Either flag is enough: dead_ covers a bot without an agent, Agent->death a death that was
  // marked on the agent.
  return dead_ || (Agent && Agent->death);
}

// ---------------------------------------------------------------- requests

void ks_AIShooterHealth::DoDamage(int damage, const std::string& wn, Vector3 direction, int vi,
                                  bool fromBot, Team team, bool ishead) {
  // DamageEnabled is tested only where hits are sent. ApplyDamage does not look at it, so a hit
  // already under way when the round ends still counts, and does so on every copy alike.
  if (dead() || !DamageEnabled) return;
  // In TDM a hit from the bot's own team is dropped whether a player or a bot fired and whatever
  // the friendly-fire setting; the check after it covers player hits in the other team modes.
  if (Mode() == GameMode::TDM && Agent && team == Agent->AITeam) return;
  // The relay refuses a team mate's hit without friendly fire in every team
  // mode; saved the round trip.
  if (Mode() != GameMode::FFA && Agent && team == Agent->AITeam && !fromBot && !FriendlyFire())
    return;
  Ref<net::NetworkViewComponent> own = view();
  // With no view to send on, this copy is the only one to tell, so the hit is applied at once.
  if (client() == nullptr || !own || !own->isBound()) {
    ApplyDamage(damage, wn, direction, vi, fromBot, ishead);
    return;
  }
  // Through the server, so every client takes the hits of one bot in the
  // same order and the same hit kills it everywhere.
  own->rpc(BotDamageCall{damage, wn, direction, vi, fromBot, ishead}, net::RpcTarget::AllViaServer);
}

// The info is copied, so the caller's object need not outlive the burning. The first tick comes at
// once and the timer starts one period later: with each = 2 damage falls at 0, 2 and 4 seconds. An
// interval below 1 is raised to 1 second.
void ks_AIShooterHealth::DoRepetingDamage(int damage, int each, const ks_OnDamageInfo* info) {
  m_RepetingDamage = damage;
  RepetingDamageInfo = info != nullptr ? std::optional<ks_OnDamageInfo>(*info) : std::nullopt;
  MakeDamageRepeting();
  const float period = static_cast<float>(std::max(each, 1));
  invokeRepeating("MakeDamageRepeting", period, period, [this] { MakeDamageRepeting(); });
}

void ks_AIShooterHealth::CancelRepetingDamage() {
  cancelInvoke("MakeDamageRepeting");
}

// One tick of the burning. Several clients may run the timer for the same fire, so the branches
// below settle which of them sends the hit; otherwise it would be taken once per client.
void ks_AIShooterHealth::MakeDamageRepeting() {
  if (dead() || !DamageEnabled) return;
  ks_OnDamageInfo info;
  if (RepetingDamageInfo) {
    info = *RepetingDamageInfo;
  } else {
    info.Direction = Vector3{0.0f};
    info.Cause = DamageCause::Map;
  }
  // The tick's own amount replaces whatever damage the copied info carried.
  info.Damage = static_cast<float>(m_RepetingDamage);

  // Who is behind the fire: a bot's fire bomb credits that bot (only the
  // master runs bots), a player's the local player, the map's nobody.
  int viewID = 0;
  bool fromBot = false;
  Team team = LocalTeam();
  if (Ref<ks_AIShooterAgent> thrower =
          RepetingDamageInfo ? BotNamed(world(), info.From) : nullptr) {
    // The bot's fire is reported by the master alone, which RpcDoDamage also demands of a hit
    // marked fromBot.
    if (!isMaster()) return;
    Ref<net::NetworkViewComponent> throwerView =
        thrower->transform().root().gameObject().getComponent<net::NetworkViewComponent>();
    viewID = throwerView ? throwerView->viewId() : 0;
    fromBot = true;
    team = thrower->AITeam;
  } else if (RepetingDamageInfo) {
    // The hit names the local player's view, so that the receivers can match it to the sending
    // client.
    viewID = LocalView();
  } else if (!isMaster()) {
    // Map fire has no owner to report it, so the master does, with view id 0.
    return;
  }
  if (Mode() == GameMode::TDM && Agent && team == Agent->AITeam) return;

  const int points = static_cast<int>(info.Damage);
  Ref<net::NetworkViewComponent> own = view();
  if (client() == nullptr || !own || !own->isBound()) {
    ApplyDamage(points, kBurnName, info.Direction, viewID, fromBot, false);
    return;
  }
  own->rpc(BotDamageCall{points, kBurnName, info.Direction, viewID, fromBot, false},
           net::RpcTarget::AllViaServer);
}

// ---------------------------------------------------------------- remote calls

void ks_AIShooterHealth::onCallDropped(const net::MessageInfo&) {
  ++refused_;
}

void ks_AIShooterHealth::RpcSync(const BotHealthCall& call, const net::MessageInfo&) {
  TakeSyncedHealth(call.health);
}

// Decides whether the sender may report this hit. The master may report any; another client only a
// hit not marked fromBot, from a view it owns. A refused hit is counted and logged and changes no
// health.
void ks_AIShooterHealth::RpcDoDamage(const BotDamageCall& call, const net::MessageInfo& info) {
  const net::NetworkClient* c = client();
  const net::Player* master = c != nullptr ? c->masterClient() : nullptr;
  const bool fromMaster = master != nullptr && info.senderActor == master->actorNumber;
  if (!fromMaster) {
    // A human's client tells of its own player's hit, never of a bot's.
    bool owner = false;
    // When the attacker's object is gone, its view id is divided by the ids per actor: with N ids
    // each, 2N to 3N-1 all give actor 2. Sender 0 is ruled out beforehand, since view id 0 also
    // divides to 0 and would match it.
    if (!call.fromBot && info.senderActor != 0) {
      net::NetworkSystem* system = net::NetworkSystem::of(world());
      Ref<net::NetworkViewComponent> attacker =
          system != nullptr ? system->findView(call.viewID) : Ref<net::NetworkViewComponent>();
      // A player object already gone (a late fire or blast): its id range names its owner.
      owner = attacker ? attacker->ownerActor() == info.senderActor
                       : call.viewID / net::viewsPerActor == info.senderActor;
    }
    if (!owner) {
      ++refused_;
      net::logDroppedCall(
          BotDamageCall::name, info.senderActor,
          call.fromBot ? "bot damage not from the master client" : "not the attacker's client");
      return;
    }
  }
  ApplyDamage(call.damage, call.weaponName, call.direction, call.viewID, call.fromBot, call.isHead);
}

void ks_AIShooterHealth::TakeSyncedHealth(int health) {
  // A late sync must not give health back to a bot that has already died here.
  if (dead()) return;
  Health = health;
}

// ---------------------------------------------------------------- applying

void ks_AIShooterHealth::ApplyDamage(int damage, const std::string& wn, Vector3 direction,
                                     int viewID, bool fromBot, bool ishead) {
  // Lets Die run once per copy. With 30 health and hits of 40 and 20, the first leaves -10 and
  // kills; the second stops here and credits nobody.
  if (dead()) return;
  Health -= damage;
  // Must come before LastActorEnemy is overwritten: a hit from someone other than the last
  // attacker ends the personal grudge, which the switch below may set again.
  if (viewID != LastActorEnemy && Agent) Agent->personal = false;
  LastActorEnemy = viewID;
  const bool master = isMaster();
  if (master && Agent) Agent->OnGetHit(direction);
  if (const BotShotLog* log = world().findLocal<BotShotLog>();
      log && log->onHit && master && fromBot && wn != kBurnName && wn != "[Explode]")
    log->onHit({Agent ? Agent->AIName() : gameObject().name(), viewID,
                engine::distance(transform().position(), direction)});
  // A view id alone does not make it the player's hit; a bot's hit must never show the player a
  // hit marker.
  if (viewID == LocalView() && !fromBot)
    if (auto* marker = world().findInterface<IHitMarker>()) marker->OnHit();

  // Health is whole, so 0 or less is death.
  if (Health >= 1) {
    if (!Agent) return;
    if (Agent->BodyAnimation) Agent->BodyAnimation->OnGetHit();
    Ref<ks_GameManager> manager = ks_GameManager::Instance();
    Ref<engine::GameObject> attacker = manager ? manager->FindActor(viewID) : nullptr;
    // The manager's list is asked first, then the network's objects; id 0 or below stands for no
    // attacker and is not looked up.
    if (!attacker && viewID > 0)
      if (net::NetworkSystem* system = net::NetworkSystem::of(world()))
        attacker = system->objectOf(viewID);
    // A bot is aimed at through its aim point, as the manager lists bots.
    if (Ref<ks_AIShooterAgent> bot =
            attacker ? attacker->getComponent<ks_AIShooterAgent>() : Ref<ks_AIShooterAgent>();
        bot && bot->AimTarget)
      attacker = bot->AimTarget;
    if (attacker) {
      const float distance =
          engine::distance(attacker->transform().position(), transform().position());
      // Compared by root, because the target may be an aim point below the bot's root.
      const bool sameActor =
          Agent->Target && &Agent->Target->transform().root() == &attacker->transform().root();
      // A bot without a target takes the attacker at any distance. Otherwise, with the target at
      // 20 m, an attacker at 12 m wins (12 + 7 < 20) while one at 13 m does not. The margin keeps
      // the bot from flipping between two enemies at similar range.
      const bool switchTarget =
          !Agent->Target || (!sameActor && distance + kSwitchCloser < Agent->TargetDistance());
      if (switchTarget) {
        Agent->personal = true;
        Agent->Target = attacker;
      }
    }
    return;
  }
  Die(wn, direction, viewID, fromBot, ishead);
}

void ks_AIShooterHealth::Die(const std::string& wn, Vector3 direction, int viewID, bool fromBot,
                             bool ishead) {
  // Set first, so dead() already holds for everything called below, even on a bot without an
  // agent.
  dead_ = true;
  CancelRepetingDamage();
  // Taken before the object is renamed below, as the bot manager is told of the death under the
  // plain name.
  const std::string name = Agent ? Agent->AIName() : gameObject().name();
  const Team team = Agent ? Agent->AITeam : Team::None;
  if (Agent) {
    Agent->death = true;
    Agent->setEnabled(false);
    if (Agent->Agent) Agent->Agent->stop();
  }
  for (const Ref<IDrawName>& plate : getComponentsInChildren<IDrawName>(true))
    plate->setEnabled(false);

  const bool master = isMaster();
  // Every copy gets here, but a kill is credited on one: the shooting player's client, or the
  // master for a bot. Both credit methods may read the object's name, so they must run before "
  // (die)" is added to it.
  if (viewID == LocalView() && !fromBot)
    CreditLocalPlayer(wn, ishead);
  else if (fromBot && master)
    CreditBot(wn, viewID);

  Ref<ks_AIMananger> bots = ks_AIMananger::Instance();
  if (bots) bots->SetBotDeath(name);
  gameObject().setName(name + " (die)");

  // What follows touches shared state, such as the team score, and would be repeated by each
  // client if it were not limited to the master.
  if (!master) return;
  net::NetworkClient* c = client();
  // The team passed is the one opposing the dead bot, not the killer's, so a suicide counts for
  // the opponents as well. Any team other than Recon, None included, gives Recon.
  if (Mode() == GameMode::TDM && c != nullptr && c->currentRoom() != nullptr)
    PlayerProperties::SetTeamScore(*c->currentRoom(),
                                   team == Team::Recon ? Team::Delta : Team::Recon);
  if (team == LocalTeam() && Mode() != GameMode::FFA && !DeathIcon.empty()) {
    Ref<ks_ObjectPooling> pool = ks_ObjectPooling::Instance(world());
    // The ring is looked for first, so a pool set up without it simply shows no marker.
    const bool hasRing =
        pool && std::any_of(pool->PoolObjectList.begin(), pool->PoolObjectList.end(),
                            [](const auto& ring) { return ring.Name == kDeathIconRing; });
    if (hasRing)
      if (Ref<engine::GameObject> icon =
              pool->Instantiate(kDeathIconRing, transform().position(), transform().rotation()))
        if (auto* clamp = icon->findInterface<IClampIcon>())
          clamp->SetTempIcon(DeathIcon, kDeathIconTime, kDeathIconSize);
  }
  if (bots && Agent) bots->OnBotDeath(*Agent);
  // Sent once, by the master, and kept for later joiners: their copy goes at once.
  if (Ref<net::NetworkViewComponent> own = view(); own && own->isBound() && c != nullptr)
    own->rpc(BotDestroyCall{direction}, net::RpcTarget::AllBufferedViaServer);
}

void ks_AIShooterHealth::CreditLocalPlayer(const std::string& wn, bool ishead) {
  net::NetworkClient* c = client();
  const net::Player* local = c != nullptr ? c->localPlayer() : nullptr;
  const std::string localName = local != nullptr ? local->nickName : std::string("None");
  const std::string botName = Agent ? Agent->AIName() : gameObject().name();
  // Sent before the team check, so killing a team mate still shows in the feed although it earns
  // nothing.
  ks_EventHandler::KillEvent(localName, botName, wn, std::string(TeamName(LocalTeam())),
                             kNoticeGunId, ishead ? kKillFeedHeadshotMarker : kNoticeMarker);
  // With teams only an enemy's death is a kill.
  if (Mode() != GameMode::FFA && Agent && Agent->AITeam == LocalTeam()) return;
  if (local != nullptr) PlayerProperties::PostKill(*local, 1);
  // Stays 0 when no game data is loaded; the kill itself is still posted.
  int score = 0;
  if (const ks_GameData* data = ks_GameData::Instance()) score = data->ScoreReward.ScorePerKill;
  // The headshot reward is added to the kill reward: rewards of 100 and 50, say, would give 150.
  if (ishead) {
    if (Ref<ks_GameManager> manager = ks_GameManager::Instance()) ++manager->Headshots;
    if (const ks_GameData* data = ks_GameData::Instance())
      score = data->ScoreReward.ScorePerKill + data->ScoreReward.ScorePerHeadShot;
  }
  LocalKillInfo kill;
  kill.Killed = botName;
  kill.Weapon = wn;
  kill.HeadShot = ishead;
  ks_EventHandler::OnKillEvent(kill);
  if (local != nullptr) PlayerProperties::PostScore(*local, score);
}

void ks_AIShooterHealth::CreditBot(const std::string& wn, int viewID) {
  net::NetworkSystem* system = net::NetworkSystem::of(world());
  // May find nothing if the killer's object is already gone; the feed then says "Unknown" and no
  // kill is counted.
  Ref<engine::GameObject> killer = system != nullptr ? system->objectOf(viewID) : nullptr;
  Ref<ks_AIShooterAgent> killerAgent = killer ? killer->getComponent<ks_AIShooterAgent>() : nullptr;
  // A killer that died meanwhile carries " (die)" in its object's name; its record is its AIName.
  const std::string killerName = killerAgent ? killerAgent->AIName()
                                 : killer    ? killer->name()
                                             : std::string("Unknown");
  const std::string botName = Agent ? Agent->AIName() : gameObject().name();
  const std::string team(TeamName(Agent ? Agent->AITeam : Team::None));
  // Roots are compared, since the view's object and this component may be different objects of one
  // bot. Returning here keeps a suicide from being counted as a kill.
  if (killer && &killer->transform().root() == &transform().root()) {
    // Its own grenade or fire: a suicide, as a player's is.
    const ks_Localization* texts = ks_Localization::Instance();
    ks_EventHandler::KillEvent(botName, "", texts != nullptr ? texts->GetText(TextId::Suicide) : "",
                               team, kNoticeGunId, kNoticeMarker);
    return;
  }
  // With teams only an enemy's death is a kill.
  const bool teamKill =
      Mode() != GameMode::FFA && killerAgent && Agent && killerAgent->AITeam == Agent->AITeam;
  // Only the count is withheld for a team kill; the feed line and the word to the killer's agent
  // still follow.
  if (killer && !teamKill)
    if (auto* kills = world().findInterface<IBotKills>()) kills->SetBotKill(killerName);
  ks_EventHandler::KillEvent(killerName, botName, wn, team, kNoticeGunId, kNoticeMarker);
  if (!killer) return;
  if (killerAgent)
    killerAgent->KillTheTarget(&transform().root().gameObject());
  else
    Log::warning("Bot can't be found");
}

}  // namespace zorn::game
