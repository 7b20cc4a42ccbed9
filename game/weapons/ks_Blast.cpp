/*
 * Deals an explosion's damage once, when the object starts, then lets it linger until its delayed
 * removal. AISetUp has to run before start, since the bot fields choose the team rule, the
 * reported name and the damage cause. DoDamage treats victims in two passes: players come from the
 * room's list through GetPlayersInRange, bots from a physics sphere query. Both passes take their
 * amount from CalculatePlayerDamage, measured from the blast's centre to the player's object or
 * the bot's root.
 */
#include "game/weapons/ks_Blast.h"

#include <algorithm>
#include <set>

#include "game/config/ks_GameData.h"
#include "game/core/ks_EventHandler.h"
#include "game/core/ks_OnDamageInfo.h"
#include "game/match/ks_GameManager.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "game/weapons/AIDamage.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"

namespace zorn::game {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;

namespace {

// The weapon name bots are told for explosion damage.
constexpr const char* kExplodeWeapon = "[Explode]";

const net::Player* LocalPlayerOf(const net::NetworkClient* client) {
  return client != nullptr ? client->localPlayer() : nullptr;
}

bool SelfDamage() {
  const ks_GameData* data = ks_GameData::Instance();
  return data != nullptr && data->SelfGrenadeDamage;
}

}  // namespace

void ks_Blast::AISetUp(int viewID, Team team, const std::string& botName) {
  AIViewID = viewID;
  AITeam = team;
  isFromBot = true;
  BotName = botName;
}

void ks_Blast::start() {
  if (!isNetwork) {
    DoDamage();
    ApplyShake();
  }
  world().destroy(gameObject().ref(), DisappearIn * 0.5f);
}

bool ks_Blast::inRange(const engine::Transform& trans) const {
  return engine::distance(transform().position(), trans.position()) <= explosionRadius;
}

// A null p stands for a bot: no team is compared here, and DoDamage hands the team to the bot's
// own damage call instead.
int ks_Blast::CalculatePlayerDamage(const engine::Transform& trans, const net::Player* p) {
  const net::Player* local = LocalPlayerOf(Client());
  if (p != nullptr && !isOneTeamMode() && !(SelfDamage() && p == local)) {
    // The thrower's side decides: a bot's blast spares the bot's team, not the local player's.
    const std::optional<std::string> throwerTeam =
        isFromBot ? std::optional<std::string>(std::string(TeamName(AITeam))) : myTeam();
    const std::optional<std::string> team = GetTeam(p);
    if (team && team == throwerTeam) return 0;
  }
  // Keeps a zero radius out of the division below.
  if (!(explosionRadius > 0.0f)) return 0;
  const float d = engine::distance(transform().position(), trans.position());
  const int full = static_cast<int>(explosionDamage);
  // With damage 50 and radius 50, a victim 10 m away takes 50 * 40 / 50 = 40. The fraction is
  // dropped, so close to the edge the result is 0.
  const int damage = static_cast<int>(explosionDamage * (explosionRadius - d) / explosionRadius);
  // Beyond the radius the formula goes negative, as for a bot whose collider touches the sphere
  // while its root lies outside; the clamp turns that into 0.
  return std::clamp(damage, 0, std::max(full, 0));
}

std::vector<const net::Player*> ks_Blast::GetPlayersInRange() {
  std::vector<const net::Player*> listed;
  const net::NetworkClient* client = Client();
  if (client == nullptr) return listed;
  const net::Player* local = client->localPlayer();
  const bool self = SelfDamage();
  const bool oneTeam = isOneTeamMode();
  const std::optional<std::string> ours = myTeam();
  for (const net::Player* player : client->players()) {
    // A player without an object in the scene has no position to measure and is left out.
    Ref<GameObject> object = FindNexoPlayer(player);
    if (!object || !inRange(object->transform())) continue;
    bool hurt = false;
    if (oneTeam)
      hurt = player != local || self;
    else if (isFromBot)
      hurt = GetTeamEnum(player) != AITeam;
    else
      hurt = (player == local && self) || GetTeam(player) != ours;
    if (hurt) listed.push_back(player);
  }
  return listed;
}

void ks_Blast::DoDamage() {
  const ks_GameData* data = ks_GameData::Instance();
  // ArriveKitsCauseDamage switches off the damage of every blast that comes through here, whatever
  // threw it. Without game data the damage goes ahead.
  if (m_Type == ExplosionType::Shake || (data != nullptr && !data->ArriveKitsCauseDamage)) return;
  const net::Player* local = LocalPlayerOf(Client());
  const Vector3 position = transform().position();

  for (const net::Player* player : GetPlayersInRange()) {
    Ref<GameObject> object = FindNexoPlayer(player);
    if (!object) {
      engine::Log::error("This Player {} is not found", player->nickName);
      continue;
    }
    Ref<ks_PlayerDamageManager> health =
        object->transform().root().gameObject().getComponent<ks_PlayerDamageManager>();
    if (!health) continue;
    ks_OnDamageInfo info;
    info.Damage = static_cast<float>(CalculatePlayerDamage(object->transform(), player));
    // Direction carries the blast's centre, a world position, not a unit vector.
    info.Direction = position;
    info.From = isFromBot ? BotName : LocalName();
    info.Cause = isFromBot ? DamageCause::Bot : DamageCause::Explosion;
    info.isHeadShot = false;
    info.GunID = WeaponID;
    info.Actor = local != nullptr ? local->actorNumber : 0;
    health->GetDamage(info);
  }

  // Bots: each root once, through its first "AI" collider that takes damage.
  std::set<std::string> handled;
  const Team team = isFromBot ? AITeam : GetTeamEnum(local);
  auto& physics = physics::PhysicsSystem::of(world());
  for (const Ref<physics::Collider>& collider : physics.overlapSphere(position, explosionRadius)) {
    if (!collider || !collider->compareTag("AI")) continue;
    GameObject& root = collider->transform().root().gameObject();
    // Roots are told apart by name, so two bots sharing a name would count as one.
    if (handled.count(root.name()) != 0) continue;
    const int damage = CalculatePlayerDamage(root.transform(), nullptr);
    Ref<IAIShooterHealth> bot = collider->getComponent<IAIShooterHealth>();
    // A blast is no head hit: through a hit box its multiplier (a head box
    // deals 100) would turn the fall-off into a kill whenever the head is
    // the first collider caught.
    if (!bot) bot = root.getComponent<IAIShooterHealth>();
    if (bot) {
      // Marked only once something takes the damage, so a collider with neither component leaves
      // the root open to its next collider.
      handled.insert(root.name());
      bot->DoDamage(damage, kExplodeWeapon, position, AIViewID, isFromBot, team, false);
    } else if (Ref<IAIHitBox> box = collider->getComponent<IAIHitBox>()) {
      handled.insert(root.name());
      box->DoDamage(damage, kExplodeWeapon, position, AIViewID, isFromBot, team);
    }
  }
}

bool ks_Blast::isMyInRange() {
  // Without a player object the answer is false, so no shake is sent.
  Ref<GameObject> mine = FindPlayerRoot(ks_GameManager::Static(world()).m_view);
  return mine && inRange(mine->transform());
}

// Runs for both explosion types; for Shake it is the only effect on the player, as DoDamage
// returns early.
void ks_Blast::ApplyShake() {
  if (isMyInRange())
    ks_EventHandler::PlayerLocalShakeEvent(kShakeAmount, kShakeDuration, kShakeIntensity, false);
}

}  // namespace zorn::game
