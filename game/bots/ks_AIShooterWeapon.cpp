#include "game/bots/ks_AIShooterWeapon.h"
#include "game/core/Noises.h"

#include <cmath>

#include "game/bots/BotLineOfFire.h"
#include "game/bots/BotShotLog.h"
#include "game/bots/ks_AIMananger.h"
#include "game/bots/ks_AIShooterAgent.h"
#include "game/config/ks_GameData.h"
#include "game/core/ks_BulletSettings.h"
#include "game/core/ks_EventHandler.h"
#include "game/core/ks_ObjectPooling.h"
#include "game/match/ks_NexoCallbacks.h"
#include "game/weapons/WeaponParts.h"
#include "game/weapons/ks_Bullet.h"
#include "game/weapons/ks_Projectile.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/net/network_system.h"
#include "platform/net/network_view_component.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

namespace zorn::game {

using engine::Log;
using engine::Ref;
using engine::Vector3;

namespace {

// Grenade draw: a whole number in [0, 200) at or above this (7 in 100).
constexpr int kGrenadeRoll = 200;
constexpr int kGrenadeRollAbove = 186;
// [Units: m] nearer targets never draw a grenade.
constexpr float kGrenadeMinDistance = 12.0f;
// Shots in a row before a grenade or a burst pause may come.
constexpr int kShotsBeforePause = 6;
// Burst pause draw: a whole number in [0, 15) at or above this (2 in 15).
constexpr int kPauseRoll = 15;
constexpr int kPauseRollAbove = 13;
// [Units: s]
constexpr float kGrenadeRecovery = 3.3f;
constexpr float kGrenadeWindUp = 0.7f;
constexpr float kReloadStart = 0.25f;
constexpr float kReloadClipGap = 0.5f;
constexpr float kMinPause = 0.01f;
constexpr float kMaxPause = 5.0f;
// Shot pitch range.
constexpr float kMinPitch = 0.85f;
constexpr float kMaxPitch = 1.1f;
// The bot's bullets: the scatter of a rifle held still in a player's hands;
// how well a bot aims is its skill's.
constexpr float kBotMaxSpread = 3.0f;
constexpr float kBotSpread = 0.6f;
constexpr float kBotBulletSpeed = 200.0f;
constexpr float kBotBulletLife = 10.0f;
// The grenade's spin about its right axis at the throw.
constexpr float kGrenadeTorque = -5500.0f;
constexpr float kGrenadeDamage = 100.0f;
constexpr float kGrenadeLife = 5.0f;
// Upward share of an out-of-reach throw's direction.
constexpr float kOutOfReachLift = 0.7f;
// [deg] no shot leaves further off the bot's facing: it turns first.
constexpr float kMaxShotAngle = 30.0f;
// Replica shots come from this ring.
constexpr const char* kReplicaBullet = "bullet";

// The game data's first thrown weapon: the blast's weapon for the kill line
// and for the bound a player's copy checks its damage against (weapon 0 is a
// rifle, whose bound would refuse the blast).
int GrenadeGunID() {
  if (const ks_GameData* data = ks_GameData::Instance())
    for (std::size_t id = 0; id < data->AllWeapons.size(); ++id)
      if (data->AllWeapons[id].Type == GunType::Grenade) return static_cast<int>(id);
  return 0;
}

void SetUpper(const Ref<anim::Animator>& anim, int state) {
  if (anim) anim->setInteger("UpperState", state);
}

}  // namespace

// Points into the game data's own record, so nothing is copied. Callers must test for null; they
// fall back to the gun's own Name, or to gun type 0.
const ks_GunInfo* ks_AIShooterWeapon::AIWeapon::Info() const {
  const ks_GameData* data = ks_GameData::Instance();
  if (data == nullptr || GunID < 0 || GunID >= static_cast<int>(data->AllWeapons.size()))
    return nullptr;
  return &data->GetWeapon(GunID);
}

// A memberwise copy. As it is noexcept, running out of memory while the gun list or the strings
// are copied ends the program instead of throwing.
ks_AIShooterWeapon::ks_AIShooterWeapon(const ks_AIShooterWeapon& other) noexcept = default;

// The range test also covers the -1 that stands for no gun yet. The pointer leads into
// m_AIWeapons, so it must not be kept across a change to that list's size.
const ks_AIShooterWeapon::AIWeapon* ks_AIShooterWeapon::Weapon() const {
  if (WeaponID < 0 || WeaponID >= static_cast<int>(m_AIWeapons.size())) return nullptr;
  return &m_AIWeapons[static_cast<std::size_t>(WeaponID)];
}

// ---------------------------------------------------------------- lifecycle

void ks_AIShooterWeapon::awake() {
  if (!AI) AI = getComponent<ks_AIShooterAgent>();
  if (!Anim) Anim = getComponentInChildren<anim::Animator>(true);
  if (Ref<net::NetworkViewComponent> view = nexoView()) {
    view->addCall(this, &ks_AIShooterWeapon::SyncAIWeapon, &ks_AIShooterWeapon::onCallDropped);
    view->addCall(this, &ks_AIShooterWeapon::RpcFire, &ks_AIShooterWeapon::onCallDropped);
    view->addCall(this, &ks_AIShooterWeapon::FireGrenadeRPC, &ks_AIShooterWeapon::onCallDropped);
    view->addCall(this, &ks_AIShooterWeapon::RpcReload, &ks_AIShooterWeapon::onCallDropped);
    random_->seed(ks_AIMananger::BotSeed(view->viewId(), 1));
  }
}

void ks_AIShooterWeapon::onEnable() {
  *entered_ = ks_NexoCallbacks::Of(world()).PlayerEnteredRoom.Connect(
      this, &ks_AIShooterWeapon::OnPlayerEntered);
  *roundEnd_ = ks_EventHandler::Of(world()).OnRoundEnd.Connect([this] { Finish = true; });
}

// Empty subscriptions replace those made in onEnable, so the two must stay paired. Finish is not
// set back here or on enabling.
void ks_AIShooterWeapon::onDisable() {
  *entered_ = engine::Subscription();
  *roundEnd_ = engine::Subscription();
}

void ks_AIShooterWeapon::start() {
  attackTime = world().time().time();
  if (!isMaster() || m_AIWeapons.empty()) return;
  const int id = random_->range(0, static_cast<int>(m_AIWeapons.size()));
  Ref<net::NetworkViewComponent> view = nexoView();
  if (Client() != nullptr && view && view->isBound())
    view->rpc(BotWeaponCall{id}, net::RpcTarget::All);
  else
    ApplyWeapon(id);
}

// A copy with no client, or outside a room, counts as master, so bots also work without a network
// game.
bool ks_AIShooterWeapon::isMaster() const {
  const net::NetworkClient* client = Client();
  return client == nullptr || !client->inRoom() || client->isMasterClient();
}

void ks_AIShooterWeapon::onCallDropped(const net::MessageInfo&) {
  ++refused_;
}

void ks_AIShooterWeapon::OnPlayerEntered(const net::Player& player) {
  if (!isMaster() || WeaponID == -1) return;
  if (Ref<net::NetworkViewComponent> view = nexoView(); view && view->isBound())
    view->rpc(BotWeaponCall{WeaponID}, player.actorNumber);
}

void ks_AIShooterWeapon::ApplyWeapon(int id) {
  WeaponID = id;
  for (AIWeapon& gun : m_AIWeapons)
    if (gun.WeaponObject) gun.WeaponObject->setActive(false);
  const AIWeapon& gun = m_AIWeapons[static_cast<std::size_t>(id)];
  bullets = gun.Bullets;
  if (gun.WeaponObject) gun.WeaponObject->setActive(true);
  if (Anim) {
    const ks_GunInfo* info = gun.Info();
    Anim->setInteger("GunType", info != nullptr ? static_cast<int>(info->Type) : 0);
  }
}

// ---------------------------------------------------------------- shooting

Vector3 ks_AIShooterWeapon::FirePointPosition() const {
  const AIWeapon* gun = Weapon();
  if (gun != nullptr && gun->FirePoint) return gun->FirePoint->transform().position();
  return transform().position();
}

Vector3 ks_AIShooterWeapon::TargetPosition() const {
  return AI ? AI->TargetPosition() : transform().position() + transform().forward();
}

void ks_AIShooterWeapon::Fire(FireReason reason) {
  // Every client's agent asks; the master's copy shoots and the others replay it.
  if (!isMaster()) return;
  const AIWeapon* gun = Weapon();
  const float now = world().time().time();
  if (Finish || !canFire || !AI || AI->death || AI->ObstacleBetweenTarget) return;
  // A target that died since the last look is no longer shot at.
  if (AI->Target && ks_AIShooterAgent::IsDeadTarget(*AI->Target)) return;
  if (reason == FireReason::Normal && !AI->playerInFront) return;
  if (gun == nullptr || now < attackTime) return;
  const BotSkillLevel& skill = Skill();
  // A target just taken is first seen, then shot at; and never off the facing.
  if (AI->Target && now < AI->TargetSince() + skill.ReactionTime) return;
  if (OffFacing(TargetPosition()) > kMaxShotAngle) return;

  if (Grenades >= 1 && AI->TargetDistance() >= kGrenadeMinDistance &&
      FollowingShoots >= kShotsBeforePause &&
      random_->range(0, kGrenadeRoll) >= kGrenadeRollAbove) {
    // Taken now, not at the release: no second throw can start during the wind-up.
    --Grenades;
    startRoutine(ThrowGrenade(false, Vector3{0.0f}, Vector3{0.0f}));
    attackTime = now + kGrenadeRecovery;
    return;
  }

  SetUpper(Anim, 1);
  // On the move too: the gun fires as fast as in a player's hands; skill
  // comes from aim and reaction, not from a slower gun.
  attackTime = now + gun->AttackRate;

  // The gun reaches past the bot's radius: against a wall the shot leaves from the eye.
  const Vector3 from = BotShotOrigin(physics::PhysicsSystem::of(world()), transform().root(),
                                     FirePointPosition(), AI->ObstaclesLayer);
  const Vector3 look = AimedPoint(from, skill);
  if (Ref<ks_ObjectPooling> pool = ks_ObjectPooling::Instance(world())) {
    bullet = pool->Instantiate(gun->BulletName, from, transform().root().rotation());
    if (bullet) {
      bullet->transform().lookAt(look);
      if (Ref<ks_Bullet> shot = bullet->getComponent<ks_Bullet>()) {
        ks_BulletSettings settings;
        const ks_GunInfo* info = gun->Info();
        settings.WeaponName = info != nullptr ? info->Name : gun->Name;
        settings.Damage = gun->Damage;
        settings.Position = transform().root().position();
        settings.ImpactForce = 0.0f;
        settings.MaxSpread = kBotMaxSpread;
        settings.Spread = kBotSpread;
        settings.Speed = kBotBulletSpeed;
        settings.LifeTime = kBotBulletLife;
        settings.WeaponID = gun->GunID;
        settings.isNetwork = false;
        shot->SetUp(settings);
        Ref<net::NetworkViewComponent> view = nexoView();
        shot->AISetUp(AI->AIName(), view ? view->viewId() : 0, AI->AITeam);
      }
    }
  }
  PlayShot(*gun);
  Noises::Report(world(), gameObject());
  ++shots_;
  if (const BotShotLog* log = world().findLocal<BotShotLog>(); log && log->onShot)
    log->onShot(DescribeShot(look));
  --bullets;
  ++FollowingShoots;
  if (Ref<net::NetworkViewComponent> view = nexoView(); view && view->isBound() && Client())
    view->rpc(BotFireCall{from, look}, net::RpcTarget::Others);

  if (bullets < 1) {
    canFire = false;
    startRoutine(Reload());
  } else if (FollowingShoots >= kShotsBeforePause &&
             random_->range(0, kPauseRoll) >= kPauseRollAbove) {
    attackTime += random_->range(kMinPause, kMaxPause);
    FollowingShoots = 0;
  }
  isFiring = true;
}

const BotSkillLevel& ks_AIShooterWeapon::Skill() const {
  const Ref<ks_AIMananger> bots = ks_AIMananger::Instance();
  return SkillLevel(bots ? bots->Skill : BotSkill::Normal);
}

float ks_AIShooterWeapon::OffFacing(Vector3 point) const {
  Vector3 facing = transform().root().forward();
  Vector3 aim = point - transform().root().position();
  facing.y = aim.y = 0.0f;
  if (engine::magnitude(aim) < 1e-3f) return 0.0f;
  return engine::angleBetween(facing, aim);
}

Vector3 ks_AIShooterWeapon::AimedPoint(Vector3 from, const BotSkillLevel& skill) {
  const Vector3 target = AI ? AI->AimPoint() : TargetPosition();
  const float moving = AI && glm::length(AI->vel) >= 1.0f ? skill.MovingAimFactor : 1.0f;
  // An angle: the same hand misses by more at a longer range.
  const float spread =
      std::tan(skill.AimError * moving * engine::mathf::deg2Rad) * engine::distance(from, target);
  return target + random_->insideUnitSphere() * spread;
}

BotShotLog::Shot ks_AIShooterWeapon::DescribeShot(Vector3 look) const {
  // The facing is judged against the target, not where the hand strayed.
  BotShotLog::Shot shot;
  shot.shooter = AI->AIName();
  if (AI->Target) {
    shot.target = Ref<engine::GameObject>(&AI->Target->transform().root().gameObject());
    shot.targetHuman = !shot.target->getComponent<ks_AIShooterAgent>();
    shot.targetAlive = !ks_AIShooterAgent::IsDeadTarget(*AI->Target);
  }
  shot.range = engine::distance(transform().root().position(), look);
  shot.offFacing = OffFacing(TargetPosition());
  for (const Ref<engine::GameObject>& enemy : AI->PlayersInRoom) {
    if (!enemy || ks_AIShooterAgent::IsDeadTarget(*enemy)) continue;
    ++shot.enemies;
    if (!enemy->transform().root().gameObject().getComponent<ks_AIShooterAgent>())
      ++shot.humanEnemies;
  }
  return shot;
}

// Shared by real and replayed shots. A missing or disabled source skips the sound but not the
// flash.
void ks_AIShooterWeapon::PlayShot(const AIWeapon& gun) {
  if (FireSource && FireSource->enabled()) {
    // The source has no pitch of its own yet; the draw keeps the sequence of
    // the bot's random numbers the same once it has.
    (void)random_->range(kMinPitch, kMaxPitch);
    FireSource->clip = gun.FireAudio;
    FireSource->play();
  }
  if (gun.MuzzleFlash) gun.MuzzleFlash->Play();
}

void ks_AIShooterWeapon::RpcFire(const BotFireCall& call, const net::MessageInfo&) {
  const AIWeapon* gun = Weapon();
  if (gun == nullptr) return;
  SetUpper(Anim, 1);
  if (Ref<ks_ObjectPooling> pool = ks_ObjectPooling::Instance(world())) {
    Ref<engine::GameObject> replica = pool->Instantiate(kReplicaBullet, call.position,
                                                        engine::Quaternion{1.0f, 0.0f, 0.0f, 0.0f});
    if (replica) {
      replica->transform().lookAt(call.look);
      if (Ref<ks_Bullet> shot = replica->getComponent<ks_Bullet>()) {
        ks_BulletSettings settings;
        const ks_GunInfo* weaponInfo = gun->Info();
        settings.WeaponName = weaponInfo != nullptr ? weaponInfo->Name : gun->Name;
        settings.Damage = 0.0f;
        settings.Position = transform().root().position();
        settings.MaxSpread = kBotMaxSpread;
        settings.Spread = kBotSpread;
        settings.Speed = kBotBulletSpeed;
        settings.LifeTime = kBotBulletLife;
        settings.WeaponID = gun->GunID;
        settings.isNetwork = true;
        shot->SetUp(settings);
      }
    }
  }
  PlayShot(*gun);
  ++replayedShots_;
}

void ks_AIShooterWeapon::SyncAIWeapon(const BotWeaponCall& call, const net::MessageInfo& info) {
  if (call.id >= static_cast<std::int32_t>(m_AIWeapons.size())) {
    ++refused_;
    return net::logDroppedCall(BotWeaponCall::name, info.senderActor, "no such gun");
  }
  ApplyWeapon(call.id);
}

// ---------------------------------------------------------------- reloading

engine::Routine ks_AIShooterWeapon::ReloadSounds() {
  // Held across the waits below, so the clips stay those of the gun in hand at the start, and
  // m_AIWeapons must not be resized meanwhile.
  const AIWeapon* gun = Weapon();
  if (gun == nullptr) co_return;
  for (const std::string& clip : gun->ReloadAudio) {
    // Tested for each clip because the source may be disabled during a wait.
    if (FireSource && FireSource->enabled()) {
      FireSource->clip = clip;
      FireSource->play();
    }
    // Also waited without a source and after the last clip, so reload time depends on the clip
    // count alone: three clips take 1.5 s, plus 0.25 s in Reload.
    co_await engine::wait::seconds(kReloadClipGap);
  }
}

engine::Routine ks_AIShooterWeapon::Reload() {
  if (Ref<net::NetworkViewComponent> view = nexoView(); view && view->isBound() && Client())
    view->rpc(BotReloadCall{}, net::RpcTarget::Others);
  const float started = world().time().time();
  co_await engine::wait::seconds(kReloadStart);
  SetUpper(Anim, 2);
  co_await ReloadSounds();
  // As long as the same gun's reload in a player's hands.
  if (const AIWeapon* gun = Weapon()) {
    const float left = gun->ReloadTime - (world().time().time() - started);
    if (left > 0.0f) co_await engine::wait::seconds(left);
  }
  SetUpper(Anim, 0);
  if (const AIWeapon* gun = Weapon()) bullets = gun->Bullets;
  canFire = true;
}

void ks_AIShooterWeapon::RpcReload(const BotReloadCall&, const net::MessageInfo&) {
  startRoutine([](ks_AIShooterWeapon* self) -> engine::Routine {
    SetUpper(self->Anim, 2);
    co_await self->ReloadSounds();
    SetUpper(self->Anim, 0);
  }(this));
}

// ---------------------------------------------------------------- grenades

Vector3 ks_AIShooterWeapon::GetVelocity(Vector3 from, Vector3 target, Vector3 gravity) {
  // Solves d = v0*t + g*t*t/2 for a launch speed of v, a quadratic in t squared. For a level
  // target 21.6 m away and gravity 10: b = 225, disc = 3969 with root 63, t = sqrt(5.76) = 2.4 s,
  // and the result is 9 m/s forward and 12 m/s up.
  const float v = kLaunchSpeed;
  const Vector3 d = target - from;
  const float g2 = glm::dot(gravity, gravity);
  const float b = glm::dot(d, gravity) + v * v;
  const float disc = b * b - g2 * glm::dot(d, d);
  // A negative disc means out of reach, on level ground with gravity 10 beyond 22.5 m. Zero
  // gravity is excluded because g2 is a divisor.
  if (disc >= 0.0f && g2 > 0.0f) {
    // The longer of the two flights: a lob over cover.
    const float t = std::sqrt(2.0f * (b + std::sqrt(disc)) / g2);
    // For a target so high that b is negative, t can come out as NaN; that fails this test too and
    // leads to the fallback.
    if (t > 0.0f) return d / t - gravity * (t * 0.5f);
  }
  Vector3 flat{d.x, 0.0f, d.z};
  const float length = engine::magnitude(flat);
  // A target straight above or below gives no horizontal direction, so +Z is used.
  flat = length > 1e-6f ? flat / length : Vector3{0.0f, 0.0f, 1.0f};
  // Not normalised again after the lift: the throw has 15 m/s along the ground and 10.5 m/s up,
  // about 18.3 m/s in all.
  flat.y = kOutOfReachLift;
  return flat * v;
}

engine::Routine ks_AIShooterWeapon::ThrowGrenade(bool network, Vector3 velocity, Vector3 forward) {
  SetUpper(Anim, 2);
  if (Anim) Anim->setTrigger("Grenade");
  if (const AIWeapon* gun = Weapon()) attackTime = world().time().time() + gun->AttackRate;
  co_await engine::wait::seconds(kGrenadeWindUp);
  if (Grenade.empty() || !world().hasTemplate(Grenade)) co_return;

  const Vector3 at = GrenadeFirePoint ? GrenadeFirePoint->transform().position()
                                      : transform().position() + Vector3{0.0f, 1.5f, 0.0f};
  Ref<engine::GameObject> thrown = world().instantiate(Grenade, at, transform().root().rotation());
  if (!thrown) co_return;
  ++grenadesThrown_;
  ks_BulletSettings settings;
  settings.WeaponName = "Grenade";
  settings.Damage = kGrenadeDamage;
  settings.Position = transform().root().position();
  settings.MaxSpread = kBotMaxSpread;
  settings.Spread = kBotSpread;
  settings.Speed = GrenadeSpeed;
  settings.LifeTime = kGrenadeLife;
  settings.WeaponID = GrenadeGunID();
  settings.isNetwork = network;
  Ref<net::NetworkViewComponent> view = nexoView();
  if (Ref<ks_Projectile> projectile = thrown->getComponent<ks_Projectile>()) {
    projectile->SetUp(settings);
    // The bot is behind the blast: its name, its view and its team, never the master's player.
    if (AI) projectile->AISetUp(view ? view->viewId() : 0, AI->AITeam, AI->AIName());
  } else {
    thrown->forEachComponent<IProjectile>([&](IProjectile& other) { other.SetUp(settings); });
  }

  Ref<physics::Rigidbody> body = thrown->getComponent<physics::Rigidbody>();
  const Vector3 torque = thrown->transform().right() * kGrenadeTorque;
  if (!network) {
    const Vector3 gravity = physics::PhysicsSystem::of(world()).physics().gravity();
    velocity = GetVelocity(transform().root().position(), TargetPosition(), gravity);
    forward = TargetPosition() - thrown->transform().position();
  }
  if (body) {
    body->setVelocity(velocity);
    body->addTorque(torque);
  }
  if (engine::magnitude(forward) > 1e-6f)
    thrown->transform().setRotation(engine::quat::lookRotation(engine::normalized(forward)));
  if (network) co_return;
  if (view && view->isBound() && Client())
    view->rpc(BotGrenadeCall{velocity, forward}, net::RpcTarget::Others);
}

void ks_AIShooterWeapon::FireGrenadeRPC(const BotGrenadeCall& call, const net::MessageInfo&) {
  startRoutine(ThrowGrenade(true, call.velocity, call.forward));
}

}  // namespace zorn::game
