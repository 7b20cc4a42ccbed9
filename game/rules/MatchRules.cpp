#include "game/rules/MatchRules.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "game/bots/BotCalls.h"
#include "game/bots/BotTemplate.h"
#include "game/config/ks_GameData.h"
#include "game/core/DamageCause.h"
#include "game/match/MatchCalls.h"
#include "game/player/PlayerCalls.h"
#include "game/player/PoseStream.h"
#include "game/rules/MatchRulesState.h"
#include "game/rules/StaticGeometry.h"

namespace zorn::game {

using engine::Vector3;
using net::RuleVerdict;
using net::Value;

namespace {

// Remote calls the rules read (and judge by their arguments), decoded by the
// same declarations the clients use.
constexpr std::string_view kSyncDamage = SyncDamageCall::name;
constexpr std::string_view kBotDamage = BotDamageCall::name;
constexpr std::string_view kPickUpHealth = PickUpHealthCall::name;
constexpr std::string_view kMatchState = MatchStateCall::name;
constexpr std::string_view kThrow = FireGrenadeCall::name;

constexpr int kFinishing = 3;  // MatchState::Finishing
constexpr int kWaiting = 2;    // MatchState::Waiting
// Accepted poses kept per player for the range check. [Units: s]
constexpr double kPoseHistory = 1.0;
// A bot's body above its feet (the template's capsule and head box). [Units: m]
constexpr Vector3 kBotChest{0.0f, 1.0f, 0.0f};
constexpr Vector3 kBotHead{0.0f, 1.65f, 0.0f};

float horizontal(Vector3 v) {
  return std::sqrt(v.x * v.x + v.z * v.z);
}

}  // namespace

MatchRules::MatchRules(std::shared_ptr<const ks_GameData> data,
                       const net::Hashtable& roomProperties, std::vector<Vector3> spawns,
                       MatchRulesSettings settings, std::shared_ptr<const StaticGeometry> walls)
    : data_(std::move(data)),
      settings_(settings),
      spawns_(std::move(spawns)),
      walls_(std::move(walls)) {
  const std::string mode = roomProperties.get("GameMode").valueOr<std::string>("FFA");
  oneTeam_ = mode == "FFA";
  teamDeathmatch_ = mode == "TDM";
  friendlyFire_ = roomProperties.get("RoomFrienlyFire").valueOr(false);
}

MatchRules::~MatchRules() = default;

double MatchRules::seconds(std::int32_t serverTime) {
  if (!timeBaseSet_) {
    timeBase_ = serverTime;
    timeBaseSet_ = true;
  }
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(serverTime) -
                                   static_cast<std::uint32_t>(timeBase_)) /
         1000.0;
}

bool MatchRules::readsCall(std::string_view method) const {
  return method == kSyncDamage || method == kBotDamage || method == kPickUpHealth ||
         method == kMatchState || method == kThrow || method == kChatMethod;
}

bool MatchRules::roundRunning() const {
  return matchState_ != kFinishing && matchState_ != kWaiting;
}

MatchRules::Player* MatchRules::playerOf(std::int32_t actor) {
  auto it = players_.find(actor);
  return it == players_.end() ? nullptr : it->second.get();
}

MatchRules::Player* MatchRules::playerNamed(const std::string& nickname) {
  for (auto& [actor, player] : players_)
    if (player->nickname == nickname) return player.get();
  return nullptr;
}

bool MatchRules::enemies(const Player& a, const Player& b) const {
  if (&a == &b) return false;
  return oneTeam_ || a.team != b.team;
}

void MatchRules::onJoined(std::int32_t actor, const std::string& nickname, bool returning) {
  auto player = std::make_unique<Player>();
  player->actor = actor;
  player->nickname = nickname;
  player->returning = returning;
  player->kills.trusted = player->score.trusted = returning;
  players_[actor] = std::move(player);
}

void MatchRules::onLeft(std::int32_t actor) {
  players_.erase(actor);
  chat_.Forget(actor);
}

void MatchRules::onInstantiated(const net::RuledInstantiate& created) {
  // Bots are room objects, made from their team's template.
  if (created.owner != 0) return;
  const char* team = created.templateName == kBotDeltaTemplate   ? "Delta"
                     : created.templateName == kBotReconTemplate ? "Recon"
                                                                 : nullptr;
  if (team == nullptr) return;
  std::unique_ptr<Bot>& bot = bots_[created.viewId];
  bot = std::make_unique<Bot>();
  bot->team = team;
}

void MatchRules::onDestroyed(std::int32_t viewId) {
  bots_.erase(viewId);
}

bool MatchRules::isFar(std::int32_t owner, std::int32_t reader) const {
  const float far = data_ ? data_->FarPlayerDistance : 0.0f;
  if (far <= 0.0f) return false;
  const std::optional<PlayerView> a = playerView(owner);
  const std::optional<PlayerView> b = playerView(reader);
  if (!a || !b || a->viewId == 0 || b->viewId == 0) return false;
  return engine::distance(a->position, b->position) > far;
}

std::optional<MatchRules::PlayerView> MatchRules::playerView(std::int32_t actor) const {
  auto it = players_.find(actor);
  if (it == players_.end()) return std::nullopt;
  const Player& p = *it->second;
  return PlayerView{p.viewId, p.health, p.alive(), p.gun, p.valid.position};
}

// ---------------------------------------------------------------- properties

RuleVerdict MatchRules::onProperties(const net::RuledProperties& write) {
  if (write.properties == nullptr) return RuleVerdict::accept();
  if (write.actor == 0) {
    // A new round's clock from the master: the round runs again.
    if (write.properties->contains("RoomTime") && matchState_ == kFinishing) matchState_ = -1;
    // Flag keys come from the master alone (the relay refuses anyone else's).
    onFlagNews(*write.properties);
    return RuleVerdict::accept();
  }
  Player* player = playerOf(write.actor);
  if (player == nullptr) return RuleVerdict::accept();
  RuleVerdict verdict = onCreditWrite(*player, *write.properties);
  if (!verdict.accepted) return verdict;
  if (const std::string* team = write.properties->get("Team").as<std::string>())
    player->team = *team;
  return verdict;
}

// ---------------------------------------------------------------- calls

RuleVerdict MatchRules::onCall(const net::RuledCall& call) {
  if (call.method == kMatchState) {
    if (call.fromMaster)
      if (const auto decoded = net::decodeCall<MatchStateCall>(call.args))
        matchState_ = decoded->state;
    return RuleVerdict::accept();
  }
  if (call.method == kPickUpHealth) {
    onPickUpHealth(call);
    return RuleVerdict::accept();
  }
  if (call.method == kThrow) {
    onThrow(call);
    return RuleVerdict::accept();
  }
  if (call.method == kSyncDamage) return onPlayerDamage(call);
  if (call.method == kBotDamage) return onBotDamage(call);
  if (call.method == kChatMethod) {
    std::map<std::int32_t, std::string> teams;
    for (const auto& [actor, player] : players_) teams.emplace(actor, player->team);
    return chat_.Judge(call, seconds(call.serverTime), teams);
  }
  return RuleVerdict::accept();
}

void MatchRules::onPickUpHealth(const net::RuledCall& call) {
  Player* owner = playerOf(call.sender);
  const auto decoded = net::decodeCall<PickUpHealthCall>(call.args);
  if (owner == nullptr || !decoded || call.viewOwner != call.sender ||
      call.viewId != owner->viewId || owner->health <= 0.0f)
    return;
  // Copies set what the owner reports, up to the maximum.
  owner->health = std::clamp(decoded->health, 0.0f, settings_.maxHealth);
  // A medical kit's report is buffered; regeneration's is not.
  if (call.target == net::RpcTarget::OthersBuffered)
    owner->floorHealth = std::max(owner->floorHealth, owner->health);
}

void MatchRules::onThrow(const net::RuledCall& call) {
  // The throw is judged by the hits it makes; here it only marks the grenade held.
  if (Player* thrower = playerOf(call.sender)) thrower->threwAt = seconds(call.serverTime);
}

RuleVerdict MatchRules::onPlayerDamage(const net::RuledCall& call) {
  const double now = seconds(call.serverTime);
  const auto decoded = net::decodeCall<SyncDamageCall>(call.args);
  if (!decoded) return RuleVerdict::refuse(rule::kMalformed);
  const SyncDamageCall& hit = *decoded;
  Player* victim = playerOf(call.viewOwner);
  if (!roundRunning()) return RuleVerdict::refuse(rule::kRoundOver);
  // A hit on an object the rules do not follow (gone, or never streamed) changes nothing.
  if (victim == nullptr || call.viewId != victim->viewId || !victim->alive())
    return RuleVerdict::accept();

  const auto cause = static_cast<DamageCause>(hit.cause);
  const int weapons = data_ ? static_cast<int>(data_->AllWeapons.size()) : 0;
  const bool knownWeapon = hit.weaponID >= 0 && hit.weaponID < weapons;
  const ks_GunInfo* info = knownWeapon ? &data_->GetWeapon(hit.weaponID) : nullptr;
  const bool fireBomb = info != nullptr && info->Type == GunType::Grenade &&
                        data_->GetWeaponID("Fire Bomb") == hit.weaponID;
  Player* sender = playerOf(call.sender);
  if (sender == nullptr) return RuleVerdict::refuse(rule::kDeadShooter);

  auto thrownBy = [&](const Player& p) { return threw(p, hit.weaponID, now); };

  RuleVerdict verdict = RuleVerdict::accept();
  const bool ownDamage = sender == victim;
  switch (cause) {
    case DamageCause::FallDamage:
    case DamageCause::Self:
    case DamageCause::Map:
      // What the world does to a player is dealt by the player's own client.
      if (!ownDamage && !(call.fromMaster && cause == DamageCause::Map))
        return RuleVerdict::refuse(rule::kNotOwnDamage);
      break;
    case DamageCause::Bot:
      if (!call.fromMaster) return RuleVerdict::refuse(rule::kBotHitNotMaster);
      break;
    case DamageCause::Fire:
    case DamageCause::Explosion:
    case DamageCause::Player: {
      if (fireBomb || cause == DamageCause::Fire) {
        // A fire area burns on its victim's client in its thrower's name;
        // the thrower must have held the fire bomb, the thrower's client
        // may deal it too.
        Player* owner = ownDamage ? playerNamed(hit.killer) : sender;
        if (owner == nullptr) {
          if (!ownDamage) return RuleVerdict::refuse(rule::kNotThrown);
          break;  // a bot's fire bomb, or one whose thrower has left
        }
        if (!ownDamage && owner->nickname != hit.killer)
          return RuleVerdict::refuse(rule::kNotThrown);
        if (!thrownBy(*owner)) return RuleVerdict::refuse(rule::kNotThrown);
        if (owner != victim && !enemies(*owner, *victim) && !friendlyFire_)
          return RuleVerdict::refuse(rule::kTeamMate);
        break;
      }
      if (ownDamage && sender->nickname == hit.killer && cause == DamageCause::Player &&
          hit.weaponID == 0 && hit.damage >= 500.0f)
        break;  // a suicide through the room menu or a death zone
      if (info == nullptr) return RuleVerdict::refuse(rule::kWeaponNotHeld);
      if (!call.fromMaster || playerNamed(hit.killer) != nullptr) {
        // A player's shot or throw: the master alone deals a bot's grenade.
        if (sender->nickname != hit.killer) return RuleVerdict::refuse(rule::kNotShooter);
        if (sender != victim && !enemies(*sender, *victim) && !friendlyFire_)
          return RuleVerdict::refuse(rule::kTeamMate);
        if (info->Type == GunType::Grenade) {
          if (!sender->alive() && now - sender->diedAt > settings_.throwWindow)
            return RuleVerdict::refuse(rule::kDeadShooter);
          if (!thrownBy(*sender)) return RuleVerdict::refuse(rule::kNotThrown);
          // The blast (whose position the hit carries) within reach of the thrower.
          if (engine::distance(hit.direction, sender->valid.position) >
              static_cast<float>(info->Range) + settings_.blastReach)
            return RuleVerdict::refuse(rule::kRange);
          break;
        }
        verdict =
            judgeShot(*sender, hit.weaponID, victim->valid.position, victim, &victim->history, now);
      }
      break;
    }
  }
  if (!verdict.accepted) return verdict;
  // Each copy's protection starts when that copy appears: some count the
  // hit a little before the health here does.
  const double alive = now - victim->spawnedAt;
  if (alive >= settings_.spawnProtection - settings_.copyProtectionLead)
    victim->floorHealth -= hit.damage;
  // Names are unique in a room: most hits name their sender.
  Player* killerPlayer = sender->nickname == hit.killer ? sender : playerNamed(hit.killer);
  if (alive < settings_.spawnProtection) {
    onPlayerHit(*victim, killerPlayer, hit.isHeatShot, false, now);
    return verdict;
  }
  victim->health -= hit.damage;
  const bool killed = victim->health <= 0.0f;
  if (killed) {
    victim->health = 0.0f;
    victim->diedAt = now;
  }
  // The client of the player the hit names credits a kill.
  onPlayerHit(*victim, killerPlayer, hit.isHeatShot, killed, now);
  return verdict;
}

bool MatchRules::threw(const Player& player, int weapon, double now) const {
  if (now - player.threwAt <= settings_.throwWindow) return true;
  // A throw replayed to nobody (the others had not joined) still left the
  // weapon in hand for a stream update or two; -1: any grenade.
  return std::any_of(player.heldUntil.begin(), player.heldUntil.end(), [&](const auto& held) {
    const bool grenade =
        weapon < 0 ? data_->GetWeapon(held.first).Type == GunType::Grenade : held.first == weapon;
    return grenade && now - held.second <= settings_.throwWindow;
  });
}

float MatchRules::nearest(const Player& shooter, Vector3 target, const Player* victim, double now,
                          float within) const {
  // The shooter saw its target some time ago, and both have moved since:
  // the closest the two came within the rewind window counts.
  const double since = now - settings_.rewindWindow;
  float best = engine::distance(shooter.valid.eye, target);
  if (best <= within) return best;  // near enough already: the usual honest shot
  for (const Player::Pose& eye : shooter.history) {
    if (eye.at < since) continue;
    best = std::min(best, engine::distance(eye.eye, target));
    if (victim == nullptr) continue;
    for (const Player::Pose& pose : victim->history)
      if (pose.at >= since) best = std::min(best, engine::distance(eye.eye, pose.position));
  }
  return best;
}

RuleVerdict MatchRules::judgeShot(Player& shooter, int weaponId, Vector3 target,
                                  const Player* victim, const std::deque<Pose>* seen, double now) {
  if (!shooter.alive() &&
      !(shooter.everSpawned && now - shooter.diedAt <= settings_.deadShooterGrace))
    return RuleVerdict::refuse(rule::kDeadShooter);
  const bool held =
      shooter.gun == weaponId || (shooter.previousGun == weaponId &&
                                  now - shooter.gunChangedAt <= settings_.weaponSwitchGrace);
  if (!held) return RuleVerdict::refuse(rule::kWeaponNotHeld);
  const ks_GunInfo& info = data_->GetWeapon(weaponId);
  const float reach = static_cast<float>(info.Range) + settings_.rangeSlack;
  if (nearest(shooter, target, victim, now, reach) > reach) {
    return RuleVerdict::refuse(rule::kRange);
  }

  // The rate budget: one token per shot, refilled at the weapon's rate; a
  // shotgun's pellets share their shot's token.
  Player::Budget& budget = shooter.budgets[weaponId];
  const double rate = settings_.rateMargin / std::max(info.FireRate, 0.01f);
  const double capacity =
      std::max(static_cast<double>(settings_.rateBurst), settings_.rateBurstSeconds * rate);
  if (!budget.started) {
    budget.tokens = capacity;
    budget.started = true;
  }
  budget.tokens = std::min(capacity, budget.tokens + std::max(0.0, now - budget.at) * rate);
  budget.at = now;
  const double pelletCost =
      info.Type == GunType::Shotgun ? 1.0 / std::max(settings_.pelletsPerShot, 1) : 1.0;
  if (budget.tokens + 1e-9 < pelletCost) return RuleVerdict::refuse(rule::kRate);
  budget.tokens -= pelletCost;
  // Last, as the dearest check: a flood through a wall is cut by the rate first.
  if (seen != nullptr && !inSight(shooter, *seen, now)) return RuleVerdict::refuse(rule::kNoSight);
  return RuleVerdict::accept();
}

RuleVerdict MatchRules::onBotDamage(const net::RuledCall& call) {
  // Decoded once: judging and crediting read the same hit.
  const auto decoded = net::decodeCall<BotDamageCall>(call.args);
  if (!decoded) return RuleVerdict::refuse(rule::kMalformed);
  RuleVerdict verdict = judgeBotDamage(call, *decoded);
  if (verdict.accepted)
    onBotHit(call, *decoded,
             !decoded->fromBot && call.viewOwner == 0 ? playerOf(call.sender) : nullptr);
  return verdict;
}

RuleVerdict MatchRules::judgeBotDamage(const net::RuledCall& call, const BotDamageCall& hit) {
  const double now = seconds(call.serverTime);
  if (!roundRunning()) return RuleVerdict::refuse(rule::kRoundOver);
  if (hit.fromBot || call.viewOwner != 0) {
    // Bots fight on the master's client.
    return call.fromMaster ? RuleVerdict::accept() : RuleVerdict::refuse(rule::kBotHitNotMaster);
  }
  Player* shooter = playerOf(call.sender);
  if (shooter == nullptr || shooter->team == "None" || hit.viewID != shooter->viewId)
    return RuleVerdict::refuse(rule::kDeadShooter);
  auto bot = bots_.find(call.viewId);
  if (bot != bots_.end() && !oneTeam_ && !friendlyFire_ && bot->second->team == shooter->team)
    return RuleVerdict::refuse(rule::kTeamMate);
  // Burns and blasts name no gun; the grenade or fire bomb must have been held.
  if (hit.weaponName == "[Burn]" || hit.weaponName == "[Explode]") {
    return threw(*shooter, -1, now) ? RuleVerdict::accept() : RuleVerdict::refuse(rule::kNotThrown);
  }
  const int weapon = data_ ? data_->GetWeaponID(hit.weaponName) : -1;
  if (weapon < 0) return RuleVerdict::refuse(rule::kWeaponNotHeld);
  const bool seen = bot != bots_.end() && bot->second->seen;
  const Vector3 target = seen ? bot->second->position : shooter->valid.eye;
  return judgeShot(*shooter, weapon, target, nullptr, seen ? &bot->second->history : nullptr, now);
}

// ---------------------------------------------------------------- streams

RuleVerdict MatchRules::onStream(const net::RuledStream& stream) {
  if (stream.viewOwner == 0) {
    // A bot's pose (streamed by the master): followed, not judged. Only its
    // feet are read.
    net::RelayedValues::Reader reader = stream.values.reader();
    std::span<const std::uint8_t> bits;
    Vector3 feet{0.0f};
    const Vector3* position = nullptr;
    if (stream.values.size() == 1 && reader.readBytes(bits)) {
      const std::optional<net::StreamLayout::Packed> packed = botLayout_.read(bits);
      if (packed && packed->get(0, feet)) position = &feet;
    } else if (reader.read(feet)) {
      position = &feet;
    }
    if (position != nullptr) {
      std::unique_ptr<Bot>& bot = bots_[stream.viewId];
      if (!bot) bot = std::make_unique<Bot>();
      bot->position = *position;
      bot->seen = true;
      const double now = seconds(stream.serverTime);
      bot->history.push_back(Pose{now, now, *position + kBotChest, *position + kBotHead});
      while (now - bot->history.front().at > kPoseHistory) bot->history.pop_front();
    }
    return RuleVerdict::accept();
  }
  Player* owner = playerOf(stream.sender);
  if (owner == nullptr || stream.viewOwner != stream.sender) return RuleVerdict::accept();
  return onPlayerPose(*owner, stream);
}

RuleVerdict MatchRules::onPlayerPose(Player& owner, const net::RuledStream& stream) {
  const std::optional<PoseUpdate> pose = poses_.Read(stream.values);
  if (!pose) return RuleVerdict::accept();  // every copy drops it as malformed
  const double now = seconds(stream.serverTime);
  const double age = pose->sendTime
                         ? static_cast<std::int32_t>(static_cast<std::uint32_t>(stream.serverTime) -
                                                     static_cast<std::uint32_t>(*pose->sendTime)) /
                               1000.0
                         : 0.0;
  const double sent = now - std::clamp(age, 0.0, static_cast<double>(settings_.sendTimeMaxAge));

  if (stream.viewId != owner.viewId) {
    // A new player object: it starts alive, at a spawn point.
    if (stream.viewId < owner.viewId) return RuleVerdict::accept();  // an old one, still in flight
    if (!spawns_.empty() && settings_.checkMovement && !owner.returning) {
      const bool atSpawn = std::any_of(spawns_.begin(), spawns_.end(), [&](const Vector3& spawn) {
        return engine::distance(spawn, pose->position) <= settings_.spawnRadius;
      });
      if (!atSpawn) return RuleVerdict::refuse(rule::kOutsideSpawn);
    }
    owner.viewId = stream.viewId;
    owner.returning = false;
    owner.spawnedAt = now;
    owner.health = settings_.maxHealth;
    owner.floorHealth = settings_.maxHealth;
    owner.hitters.clear();
    owner.credited.clear();
    owner.everSpawned = true;
    owner.hasPose = false;
    owner.history.clear();
    owner.gun = -1;
  }

  if (owner.hasPose && settings_.checkMovement) {
    // Time the pose may have taken: its send time since the last valid one's,
    // but never much more than between their arrivals.
    const double dt =
        std::max(0.0, std::min(std::abs(sent - owner.valid.sent),
                               std::abs(now - owner.valid.at) + settings_.sendTimeSlack));
    const Vector3 step = pose->position - owner.valid.position;
    const float t = static_cast<float>(dt);
    const bool tooFast = horizontal(step) > settings_.horizontalSpeed * t + settings_.poseSlack ||
                         step.y > settings_.riseSpeed * t + settings_.poseSlack ||
                         -step.y > settings_.fallSpeed * t + settings_.poseSlack;
    if (tooFast) {
      RuleVerdict verdict = RuleVerdict::refuse(rule::kTooFast);
      verdict.correction =
          net::RuledCorrection{stream.viewId, std::string(CorrectPoseCall::name),
                               net::encodeCall(CorrectPoseCall{owner.valid.position})};
      return verdict;
    }
    if (sent < owner.valid.sent) return RuleVerdict::accept();  // late, but plausible
  }

  owner.hasPose = true;
  owner.valid = Player::Pose{now, sent, pose->position, pose->eye};
  owner.history.push_back(owner.valid);
  while (!owner.history.empty() && now - owner.history.front().at > kPoseHistory)
    owner.history.pop_front();
  if (pose->gun != owner.gun) {
    owner.previousGun = owner.gun;
    owner.gun = pose->gun;
    owner.gunChangedAt = now;
  }
  if (owner.gun >= 0) owner.heldUntil[owner.gun] = now;
  return RuleVerdict::accept();
}

}  // namespace zorn::game
