/*
 * Keeps a player's health on each client's copy and carries it from hit to death. A damage request
 * goes out as a call through the server; each copy that receives it counts it, checks sender and
 * amount, applies it and, at zero health, dies and hands out kills, scores and kill lines. The
 * owner also sends its own health after pick-ups, regeneration and joins, together with its count
 * of damage calls. Copies use that count and a short memory of recent hits to fit the value
 * between the hits they have already taken. Offline the single copy applies damage directly.
 */
#include "game/player/ks_PlayerDamageManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "game/config/LocalizedTextIds.h"
#include "game/config/ks_GameData.h"
#include "game/config/ks_Localization.h"
#include "game/core/ks_EventHandler.h"
#include "game/core/ks_ObjectPooling.h"
#include "game/match/MatchParts.h"
#include "game/match/PlayerProperties.h"
#include "game/match/ks_GameManager.h"
#include "game/match/ks_NexoCallbacks.h"
#include "game/player/PlayerWeaponParts.h"
#include "game/player/ks_BodyPart.h"
#include "game/player/ks_PlayerSync.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/net/network_system.h"
#include "platform/net/network_view_component.h"
#include "platform/physics/character_controller.h"

namespace zorn::game {

using engine::Log;
using engine::Ref;
using engine::Vector3;

namespace {

// Damage calls remembered to line up late ones with the owner's health.
constexpr std::size_t kRecentDamageKept = 64;
// [Units: s] Longer than any call takes from one client to another.
constexpr float kLineUpWindow = 1.0f;
// Gun id of the kill line for a headshot, and the marker sizes of the lines.
constexpr int kHeadshotGunId = 6;
constexpr int kKillLineMarker = 30;
// Used for the lines the dying player's own client posts through KillEvent: a suicide, a fall or a
// bot's kill.
constexpr int kNoticeGunId = 5;
constexpr int kNoticeMarker = 20;
constexpr float kDeathIconSize = 20.0f;
// Seconds between death and the network removal of the player object.
constexpr float kDestroyDelay = 0.15f;
// How long a one-shot hit sound's carrier lives.
constexpr float kSoundCarrierLife = 3.0f;

std::string_view CauseName(DamageCause cause) {
  switch (cause) {
    case DamageCause::Player:
      return "Player";
    case DamageCause::Bot:
      return "Bot";
    case DamageCause::Explosion:
      return "Explosion";
    case DamageCause::FallDamage:
      return "FallDamage";
    case DamageCause::Self:
      return "Self";
    case DamageCause::Map:
      return "Map";
    case DamageCause::Fire:
      return "Fire";
  }
  // A DamageCause cast from an integer can hold a value outside the enum, which no case above
  // catches.
  return "Player";
}

std::string LocalizedText(int id) {
  const ks_Localization* texts = ks_Localization::Instance();
  return texts != nullptr ? texts->GetText(id) : std::string();
}

// Null when nobody in the room bears the name, for instance after that player has left. The
// pointer belongs to the client.
const net::Player* PlayerNamed(const net::NetworkClient& client, const std::string& name) {
  for (const net::Player* player : client.players())
    if (player->nickName == name) return player;
  return nullptr;
}

}  // namespace

Color ColorGradient::Evaluate(float t) const {
  if (Keys.empty()) return Color::white();
  // Keys must be in ascending time order, since the loop takes the first key at or after t. With
  // keys at 0 and 1, t = 0.25 gives three quarters of the first colour and one quarter of the
  // second. Times outside the keys take the nearest end's colour.
  if (t <= Keys.front().time) return Keys.front().color;
  for (std::size_t i = 1; i < Keys.size(); ++i) {
    const Key& a = Keys[i - 1];
    const Key& b = Keys[i];
    if (t > b.time) continue;
    const float span = b.time - a.time;
    // Two keys at practically the same time would divide by almost zero, so the later key's colour
    // is taken whole.
    const float f = span > 1e-6f ? (t - a.time) / span : 1.0f;
    return {a.color.r + (b.color.r - a.color.r) * f, a.color.g + (b.color.g - a.color.g) * f,
            a.color.b + (b.color.b - a.color.b) * f, a.color.a + (b.color.a - a.color.a) * f};
  }
  return Keys.back().color;
}

ks_PlayerDamageManager::ks_PlayerDamageManager(const ks_PlayerDamageManager& other) noexcept =
    default;

int ks_PlayerDamageManager::FireAreaWeaponID(const ks_GameData& data) {
  const int id = data.GetWeaponID(kFireAreaWeapon);
  // A negative id means the weapon list has no fire area entry; the fire bomb's id then stands in,
  // and it may be negative as well.
  return id >= 0 ? id : data.GetWeaponID(kFireBombWeapon);
}

// ---------------------------------------------------------------- lifecycle

void ks_PlayerDamageManager::awake() {
  ks_ManagedBehaviour::awake();
  m_CharacterController = getComponent<physics::CharacterController>();
  PlayerSync = getComponent<ks_PlayerSync>();
  if (!BodyManager) BodyManager = getComponentInChildren<ks_BodyPartManager>(true);
  if (const ks_GameData* data = ks_GameData::Instance())
    HealthRegeneration = data->HealthRegeneration;
  protecTime = SpawnProtectedTime;
  // The controller reports falls through this pointer, and onDestroy must clear it again so that
  // it does not outlive this component.
  if (auto controller = getComponent<ks_FirstPersonController>()) controller->DamageManager = this;

  Ref<net::NetworkViewComponent> view = getComponent<net::NetworkViewComponent>();
  if (view) {
    // Damage has its own drop handler because even a call dropped before SyncDamage runs must
    // advance the damage count. The other two calls only count as refused.
    view->addCall(this, &ks_PlayerDamageManager::SyncDamage,
                  &ks_PlayerDamageManager::onSyncDamageDropped);
    view->addCall(this, &ks_PlayerDamageManager::PickUpHealth,
                  &ks_PlayerDamageManager::onCallDropped);
    view->addCall(this, &ks_PlayerDamageManager::RpcSyncHealth,
                  &ks_PlayerDamageManager::onCallDropped);
    // The seed depends on the view id alone, so two players' copies draw different sequences. The
    // unsigned product may wrap, and view 0 still gets seed 1.
    random_->seed(static_cast<std::uint32_t>(view->viewId()) * 2654435761u + 1u);
  }
  SetBodyRole(gameObject(), isLocalPlayer());
}

void ks_PlayerDamageManager::start() {
  if (!isConnected()) return;
  if (isLocalPlayer()) {
    ks_GameManager::Static(world()).isAlive = true;
    gameObject().setName(LocalName());
  }
  if (protecTime > 0) invokeRepeating("OnProtectCount", 1.0f, 1.0f, [this] { OnProtectCount(); });
  health = maxHealth;
}

void ks_PlayerDamageManager::onEnable() {
  ks_ManagedBehaviour::onEnable();
  // Remote copies subscribe to nothing, so a pick-up, a round end or a damage event raised on this
  // client reaches only the local player's copy.
  if (!isLocalPlayer()) return;
  if (Ref<net::NetworkViewComponent> view = nexoView())
    ks_GameManager::Static(world()).m_view = view->viewId();
  ks_EventHandler::Slots& events = ks_EventHandler::Of(world());
  events.OnPickUp.Subscribe(this, &ks_PlayerDamageManager::OnPickUp);
  events.OnRoundEnd.Subscribe(this, &ks_PlayerDamageManager::OnRoundEnd);
  events.OnDamage.Subscribe(this, &ks_PlayerDamageManager::GetDamage);
  ks_NexoCallbacks::Of(world()).PlayerEnteredRoom.Subscribe(
      this, &ks_PlayerDamageManager::OnNexoPlayerConnected);
  isSuscribed = true;
}

void ks_PlayerDamageManager::onDisable() {
  ks_ManagedBehaviour::onDisable();
  // Relies on the flag set in onEnable rather than asking isLocalPlayer again, whose answer can
  // change once the view is unbound or the client is gone.
  if (!isSuscribed) return;
  ks_EventHandler::Slots& events = ks_EventHandler::Of(world());
  events.OnPickUp.Unsubscribe(this, &ks_PlayerDamageManager::OnPickUp);
  events.OnRoundEnd.Unsubscribe(this, &ks_PlayerDamageManager::OnRoundEnd);
  events.OnDamage.Unsubscribe(this, &ks_PlayerDamageManager::GetDamage);
  ks_NexoCallbacks::Of(world()).PlayerEnteredRoom.Unsubscribe(
      this, &ks_PlayerDamageManager::OnNexoPlayerConnected);
  isSuscribed = false;
}

void ks_PlayerDamageManager::onDestroy() {
  ks_ManagedBehaviour::onDestroy();
  // Another manager may have taken the slot since awake, and its pointer must stay.
  if (auto controller = getComponent<ks_FirstPersonController>();
      controller && controller->DamageManager == this)
    controller->DamageManager = nullptr;
}

bool ks_PlayerDamageManager::isLocalPlayer() const {
  Ref<net::NetworkViewComponent> view = nexoView();
  // Without a view, a client or a bound view there is just this one copy, so it acts as the
  // owner's.
  if (!view || Client() == nullptr || !view->isBound()) return true;
  return view->isMine();
}

// ---------------------------------------------------------------- requests

void ks_PlayerDamageManager::GetDamage(const ks_OnDamageInfo& e) {
  // Runs on the client that raises the hit, often against a remote copy, so protection and match
  // state are judged here with what this client knows. ApplyDamage checks death and protection
  // again on each receiving copy.
  Ref<ks_GameManager> manager = ks_GameManager::Instance();
  const bool waiting = manager && manager->GameMatchState == MatchState::Waiting;
  // On a remote copy DamageEnabled is the local player's friendly-fire rule;
  // a bot's hit, which the master deals, has its own team rule.
  const bool enabled = DamageEnabled || (e.Cause == DamageCause::Bot && !isLocalPlayer());
  if (enabled && protecTime < 1 && !waiting) {
    // A dead copy takes nothing more: sending would only fill the room's buffer.
    if (!dead) sendDamage(e.Damage, e.From, e.Cause, e.Direction, e.isHeadShot, e.GunID);
    return;
  }
  // A hit refused by protection, team rule or a waiting match still makes the remote body flinch,
  // though no health is lost.
  if (!isLocalPlayer()) playHitReaction();
}

void ks_PlayerDamageManager::GetFallDamage(int damage) {
  Ref<ks_GameManager> manager = ks_GameManager::Instance();
  if (dead || protecTime > 0 || (manager && manager->GameMatchState == MatchState::Waiting)) return;
  const engine::Transform& t = transform();
  // A point 5 units below and 1 behind the player stands in for the hit's origin: unturned at (0,
  // 10, 0) it is (0, 5, -1).
  const Vector3 direction = t.position() - t.rotation() * Vector3{0.0f, 5.0f, 1.0f};
  sendDamage(static_cast<float>(damage), LocalName(), DamageCause::FallDamage, direction, false,
             kFallWeaponID);
}

void ks_PlayerDamageManager::Suicide() {
  if (!isLocalPlayer() || !ks_GameManager::Static(world()).isAlive) return;
  ks_OnDamageInfo info;
  info.Damage = kSuicideDamage;
  info.From = LocalName();
  // The owner naming itself as killer with cause Player is the pattern acceptDamage recognises as
  // suicide and allows up to kSuicideDamage. Die then picks the suicide text, because killer and
  // local name match.
  info.Cause = DamageCause::Player;
  info.Direction = transform().position();
  info.isHeadShot = false;
  info.GunID = 0;
  GetDamage(info);
}

void ks_PlayerDamageManager::DoRepetingDamage(int damage, float each, const ks_OnDamageInfo* info) {
  m_RepetingDamage = damage;
  // The info is copied, so the caller's object need not outlive the repetition. Null means plain
  // map damage.
  RepetingDamageInfo = info != nullptr ? std::optional<ks_OnDamageInfo>(*info) : std::nullopt;
  // The first hit lands at once and the timer adds the rest: damage 10 with each = 2 hits at 0, 2,
  // 4 seconds and so on, until CancelRepetingDamage or Die stops it.
  MakeDamageRepeting();
  invokeRepeating("MakeDamageRepeting", each, each, [this] { MakeDamageRepeting(); });
}

void ks_PlayerDamageManager::CancelRepetingDamage() {
  // The timer is found by this text, which must stay equal to the one given to invokeRepeating.
  cancelInvoke("MakeDamageRepeting");
}

void ks_PlayerDamageManager::MakeDamageRepeting() {
  ks_OnDamageInfo info;
  if (RepetingDamageInfo) {
    info = *RepetingDamageInfo;
  } else {
    info.Direction = Vector3{0.0f};
    info.Cause = DamageCause::Map;
  }
  // The repeated amount replaces whatever damage the stored info carried.
  info.Damage = static_cast<float>(m_RepetingDamage);
  GetDamage(info);
}

void ks_PlayerDamageManager::sendDamage(float damage, const std::string& killer, DamageCause cause,
                                        Vector3 direction, bool isHeatShot, int weaponID) {
  // Online, health does not change here, even on the sending client: it changes when the call
  // comes back from the server and SyncDamage runs. The call is buffered, so players who join
  // later receive the hit as well.
  net::NetworkClient* client = Client();
  Ref<net::NetworkViewComponent> view = nexoView();
  if (client == nullptr || !view || !view->isBound()) {
    // Offline: this copy is the only one.
    ApplyDamage(damage, killer, cause, direction, isHeatShot, weaponID, 0);
    return;
  }
  const net::Player* local = client->localPlayer();
  // Through the server, so every client (the shooter's too) takes the hits
  // of one player in the same order and they all see the same killing hit.
  view->rpc(SyncDamageCall{damage, killer, static_cast<std::int32_t>(cause), direction, isHeatShot,
                           static_cast<std::int32_t>(weaponID),
                           net::PlayerRef{local != nullptr ? local->actorNumber : 0}},
            net::RpcTarget::AllBufferedViaServer);
}

// ---------------------------------------------------------------- checks

void ks_PlayerDamageManager::refuse(std::string_view call, const net::MessageInfo& info,
                                    std::string_view why) {
  net::logDroppedCall(call, info.senderActor, why);
  // Must not be onSyncDamageDropped: SyncDamage has already advanced damageCalls_ for this call,
  // and a second count would put this copy out of step with the owner.
  onCallDropped(info);
}

void ks_PlayerDamageManager::onCallDropped(const net::MessageInfo&) {
  ++refused_;
}

bool ks_PlayerDamageManager::fromOwner(const net::MessageInfo& info) const {
  Ref<net::NetworkViewComponent> view = nexoView();
  // Actor 0 means no sender, so it must not match a view whose owner is also 0.
  return view && info.senderActor != 0 && info.senderActor == view->ownerActor();
}

float ks_PlayerDamageManager::largestPartValue() const {
  // The result is an allowance that acceptDamage adds to the weapon's damage, not a factor. Both
  // the part components and the manager's list are searched; with neither it is 0.
  float largest = 0.0f;
  for (const Ref<ks_BodyPart>& part : getComponentsInChildren<ks_BodyPart>(true))
    largest = std::max(largest, part->multiplier);
  if (BodyManager)
    for (const ks_BodyPartManager::Part& part : BodyManager->HitBoxs)
      largest = std::max(largest, part.m_Multipler);
  return largest;
}

bool ks_PlayerDamageManager::acceptDamage(float damage, const std::string& killer,
                                          DamageCause cause, int weaponID,
                                          const net::MessageInfo& info) const {
  // Two questions are answered in turn: may this sender deal damage of this cause in this killer's
  // name, and is the amount possible for the weapon. Without a client there is nobody to check.
  const net::NetworkClient* client = Client();
  if (client == nullptr) return true;
  const net::Player* master = client->masterClient();
  const bool fromMaster = master != nullptr && info.senderActor == master->actorNumber;
  const bool owner = fromOwner(info);
  const bool senderIsKiller = info.sender != nullptr && info.sender->nickName == killer;
  const bool killerIsPlayer = PlayerNamed(*client, killer) != nullptr;

  const ks_GameData* data = ks_GameData::Instance();
  // A fire area burns on the victim's own client, which deals its damage in
  // the name of whoever threw the fire bomb.
  const bool ownFire = owner && data != nullptr && weaponID == FireAreaWeaponID(*data) &&
                       (cause == DamageCause::Player || cause == DamageCause::Bot);
  // For a cause outside the enum this stays false, as no case below raises it, and the call is
  // refused.
  bool senderOk = ownFire;
  switch (cause) {
    case DamageCause::Player:
    case DamageCause::Explosion:
      // A bot's grenade (or a world blast) has no player behind it: the master deals it.
      senderOk = senderOk || senderIsKiller || (fromMaster && !killerIsPlayer);
      break;
    case DamageCause::Bot:
      senderOk = senderOk || fromMaster;
      break;
    case DamageCause::FallDamage:
    case DamageCause::Self:
    case DamageCause::Map:
    case DamageCause::Fire:
      // A fall is reported by the falling player's own client alone, while the master may also
      // deal the other three causes.
      senderOk = owner || (fromMaster && cause != DamageCause::FallDamage);
      break;
  }
  if (!senderOk) return false;

  // ApplyDamage subtracts the amount, so a negative one would heal and a NaN would spoil the
  // health for good.
  if (!std::isfinite(damage) || damage < 0.0f) return false;
  const int weapons = data != nullptr ? static_cast<int>(data->AllWeapons.size()) : 0;
  // True only when game data exists, which is why the code below reads data without another null
  // test. With no data every id but kFallWeaponID is refused.
  const bool knownWeapon = weaponID >= 0 && weaponID < weapons;
  if (!knownWeapon && weaponID != kFallWeaponID) return false;

  float bound = kMaxWorldDamage;
  const bool weaponCause =
      cause == DamageCause::Player || cause == DamageCause::Bot || cause == DamageCause::Explosion;
  if (weaponCause && knownWeapon) {
    // The most one hit can do is the weapon's damage plus the best body part's value: with 30 and
    // 20, a claim of 50 passes and 51 is refused.
    bound = static_cast<float>(data->GetWeapon(weaponID).Damage) + largestPartValue();
    // Suicide: the owner naming itself.
    if (owner && senderIsKiller) bound = std::max(bound, kSuicideDamage);
    // Fire is no body hit: the weapon's damage per burn at most.
    if (ownFire && !senderIsKiller) bound = static_cast<float>(data->GetWeapon(weaponID).Damage);
  }
  return damage <= bound;
}

// ---------------------------------------------------------------- remote calls

void ks_PlayerDamageManager::rememberDamage(float taken) {
  // Each counted call leaves one entry, with 0 for hits not taken, so the indexes follow the count
  // without gaps. The caller must have advanced damageCalls_ first.
  recentDamage_.push_back({damageCalls_, taken, world().time().time()});
  while (recentDamage_.size() > kRecentDamageKept) recentDamage_.pop_front();
  // The call just counted may be the one a waiting owner value depends on.
  settleOwnerHealth();
}

void ks_PlayerDamageManager::onSyncDamageDropped(const net::MessageInfo& info) {
  // Every call counts, refused ones too: the count must not depend on what
  // this client can check (a joiner cannot name a shooter who has left).
  ++damageCalls_;
  onCallDropped(info);
  rememberDamage(0.0f);
}

void ks_PlayerDamageManager::SyncDamage(const SyncDamageCall& call, const net::MessageInfo& info) {
  // Counted before any check, for the same reason as in onSyncDamageDropped.
  ++damageCalls_;
  const auto cause = static_cast<DamageCause>(call.cause);
  if (!acceptDamage(call.damage, call.killer, cause, call.weaponID, info)) {
    refuse(SyncDamageCall::name, info, "not the shooter's client or out of range");
    return rememberDamage(0.0f);
  }

  // ApplyDamage reports nothing back, so the health and death flag from before the call are kept
  // to tell whether the hit was taken.
  const float before = health;
  const bool wasDead = dead;
  ApplyDamage(call.damage, call.killer, cause, call.direction, call.isHeatShot, call.weaponID,
              info.senderActor);
  // Remember whether this copy let the hit through, to replay it the same way.
  const bool taken = !wasDead && before > 0.0f && before != health;
  rememberDamage(taken ? call.damage : 0.0f);
}

void ks_PlayerDamageManager::PickUpHealth(const PickUpHealthCall& call, const net::MessageInfo&) {
  takeOwnerHealth(call.health, call.damageCalls);
}

void ks_PlayerDamageManager::RpcSyncHealth(const SyncHealthCall& call,
                                           const net::MessageInfo& info) {
  Ref<net::NetworkViewComponent> view = nexoView();
  // A call meant for another view is ignored.
  if (!view || info.viewId != view->viewId()) return;
  // The joiner's copy started its protection late; take what the owner has left.
  if (call.protectionLeft >= 0) {
    protecTime = std::clamp(call.protectionLeft, 0, SpawnProtectedTime);
    // At zero the countdown has nothing left to do; without the cancel it would tick once more,
    // below zero.
    if (protecTime <= 0) cancelInvoke("OnProtectCount");
  }
  takeOwnerHealth(call.health, call.damageCalls);
}

void ks_PlayerDamageManager::takeOwnerHealth(float value, int damageCalls) {
  // An owner value never brings a dead copy back to life.
  if (dead) return;
  const float now = world().time().time();
  // A negative count marks a value sent without one, which is taken as it is. Otherwise, if the
  // owner has counted 5 calls and this copy 4, the value waits for the fifth, which would else be
  // subtracted from a value that already includes it.
  if (damageCalls >= 0 && damageCalls > damageCalls_) {
    // Hits the owner counted are still on their way here.
    pendingOwnerHealth_ = OwnerHealth{value, damageCalls, now};
    return;
  }
  pendingOwnerHealth_.reset();
  health = std::min(value, maxHealth);
  if (damageCalls < 0) return;
  // Hits that reached this copy after the owner sent its value: the owner
  // takes them too, so they go on top of its value. A call older than any
  // call's way here that the owner has not counted never reaches the owner
  // (sent to this client alone): it is dropped and the counts line up again.
  int later = 0;
  // For example, the owner sends 80 at count 5 while this copy stands at 7. If call 6 took 10 and
  // call 7 was refused and stored as 0, the health here becomes 70.
  for (const TakenDamage& taken : recentDamage_) {
    if (taken.index <= damageCalls) continue;
    if (now - taken.time > kLineUpWindow) continue;
    ++later;
    if (taken.damage > 0.0f && health > 0.0f) health -= taken.damage;
  }
  // Some calls beyond the owner's count were too old to replay. With the owner at 5, call 6 three
  // seconds old and call 7 fresh, later is 1: entry 6 is erased, 7 is renumbered 6, and
  // damageCalls_ becomes 6, so that the next shared call gets the same number on both sides.
  if (damageCalls_ - damageCalls > later) {
    std::erase_if(recentDamage_, [&](const TakenDamage& taken) {
      return taken.index > damageCalls && now - taken.time > kLineUpWindow;
    });
    int index = damageCalls;
    for (TakenDamage& taken : recentDamage_)
      if (taken.index > damageCalls) taken.index = ++index;
    damageCalls_ = damageCalls + later;
  }
  if (health <= 0.0f) {
    health = 0.0f;
    // The death comes from replayed hits and no call is at hand, so the details ApplyDamage stored
    // for the last hit are used, with the player's position as hit point.
    Die(m_LastShot, lastHead_, lastCause_, lastWeapon_, transform().position(), lastSender_);
  }
}

void ks_PlayerDamageManager::settleOwnerHealth() {
  if (!pendingOwnerHealth_) return;
  // A copy is needed because takeOwnerHealth resets the pending value while its fields are still
  // in use.
  const OwnerHealth owner = *pendingOwnerHealth_;
  if (damageCalls_ >= owner.damageCalls) {
    takeOwnerHealth(owner.value, owner.damageCalls);
  } else if (world().time().time() - owner.time > kLineUpWindow) {
    // The calls it counts are not coming (they were sent to the owner alone):
    // the owner's value and count stand.
    pendingOwnerHealth_.reset();
    // The old entries carry indexes from the count being given up. Keeping them could replay hits
    // that the owner's value already contains.
    recentDamage_.clear();
    damageCalls_ = owner.damageCalls;
    if (!dead) health = std::min(owner.value, maxHealth);
  }
}

// ---------------------------------------------------------------- applying

void ks_PlayerDamageManager::ApplyDamage(float damage, const std::string& killer, DamageCause cause,
                                         Vector3 m_direction, bool isHeatShot, int weaponID,
                                         std::int32_t senderActor) {
  if (dead || protecTime > 0) return;
  const bool local = isLocalPlayer();
  // The flag gates only the feedback: shake, indicator, hit marker and sound. Health is lowered
  // further down either way, since on a remote copy the flag expresses the local player's
  // friendly-fire rule and an enemy's hit on a teammate must still count.
  if (DamageEnabled) {
    if (health > 0.0f) {
      if (local) {
        m_alpha += m_UIIntensity * damage;
        ks_EventHandler::PlayerLocalShakeEvent(ShakeAmount, ShakeTime, 0.25f, false);
        if (auto* indicator = gameObject().findInterface<IDamageIndicator>())
          indicator->AttackFrom(m_direction);
        // Each hit restarts the wait before regeneration.
        TimeToRegenerate = StartRegenerateIn;
      } else if (const net::NetworkClient* client = Client();
                 client != nullptr && senderActor != 0 && client->localPlayer() != nullptr &&
                 senderActor == client->localPlayer()->actorNumber) {
        // Only the client whose player sent the hit shows the marker, matched by actor number.
        if (auto* marker = world().findInterface<IHitMarker>()) marker->OnHit();
      }
    }
    playSound(cause == DamageCause::FallDamage || cause == DamageCause::Fire ? InjuredSounds
                                                                             : HitsSound);
  }
  if (health > 0.0f) {
    // Stored before the health drops, because Die reaches KillerActor, which reads the name and
    // sender from these fields, and takeOwnerHealth may need them all later.
    m_LastShot = killer;
    lastCause_ = cause;
    lastWeapon_ = weaponID;
    lastHead_ = isHeatShot;
    lastSender_ = senderActor;
    health -= damage;
    if (!local) playHitReaction();
  }
  if (health <= 0.0f) {
    health = 0.0f;
    Die(m_LastShot, isHeatShot, cause, weaponID, m_direction, senderActor);
    if (local) {
      ks_GameManager::Static(world()).isAlive = false;
      ks_EventHandler::PlayerLocalDeathEvent();
    }
  }
}

void ks_PlayerDamageManager::Die(const std::string& killer, bool isHeat, DamageCause cause,
                                 int gunID, Vector3 hitPos, std::int32_t senderActor) {
  // Death runs once per copy. The flag is set before anything else, so further hits, owner values
  // and pick-ups are turned away from here on.
  if (dead) return;
  dead = true;
  CancelRepetingDamage();
  if (m_CharacterController) m_CharacterController->setEnabled(false);
  const bool local = isLocalPlayer();
  const ks_GameData* data = ks_GameData::Instance();
  const bool dropGun = data != nullptr && data->DropGunOnDeath;
  IGunManager* gunManager = nullptr;
  // The gun manager is known only by its interface, so every child component is tried until one
  // implements it. It may stay null, and each use below allows for that.
  for (const Ref<engine::Component>& c : getComponentsInChildren<engine::Component>(true)) {
    if ((gunManager = dynamic_cast<IGunManager*>(c.get())) != nullptr) break;
  }

  if (BodyManager) {
    if (!local) {
      BodyManager->Ragdolled(hitPos, true);
    } else {
      // The third-person weapons hang under the root the network guns share;
      // the held one shows in the dead hand unless it drops to the ground.
      Ref<engine::GameObject> netRoot;
      if (!dropGun) {
        // With no gun manager the id is -1.
        const int current = gunManager != nullptr ? gunManager->GetCurrentGunID() : -1;
        for (const Ref<INetworkGun>& gun : getComponentsInChildren<INetworkGun>(true)) {
          if (!netRoot && gun->transform().parent() != nullptr)
            netRoot = gun->transform().parent()->gameObject().ref();
          if (gun->GetWeaponID() == current) gun->gameObject().setActive(true);
        }
      }
      const Vector3 velocity =
          m_CharacterController ? m_CharacterController->velocity() : Vector3{0.0f};
      BodyManager->SetLocalRagdoll(hitPos, netRoot, velocity);
    }
  }
  const std::vector<engine::Transform*> children = transform().children();
  for (engine::Transform* child : children) child->gameObject().setActive(false);

  // Falls, map damage and the like are named after their cause. For the three weapon causes the
  // gun's name replaces it when there is a weapon list.
  std::string weaponName(CauseName(cause));
  if ((cause == DamageCause::Player || cause == DamageCause::Bot ||
       cause == DamageCause::Explosion) &&
      data != nullptr && !data->AllWeapons.empty())
    weaponName = data->GetWeapon(gunID).Name;

  const std::string localName = LocalName();
  const std::string team = myTeam().value_or("");
  // The master runs the bots, so it alone counts their kills, on whichever copy dies there.
  if (cause == DamageCause::Bot) CountBotKill(killer);
  // Called on each copy; the method itself returns unless this client is the master.
  CountTeamKill(cause);
  if (!local) {
    // Credit goes by actor number: the relay keeps nicknames unique, but a
    // name is what the hit claims, the sender is what the service stamped.
    const net::NetworkClient* client = Client();
    const net::Player* me = client != nullptr ? client->localPlayer() : nullptr;
    // Offline there are no actor numbers, so the killer's name is compared instead.
    if (me != nullptr ? KillerActor(cause) == me->actorNumber : m_LastShot == localName)
      AddKill(isHeat, weaponName, gunID);
    Ref<net::NetworkViewComponent> view = nexoView();
    const net::Player* owner = view ? view->owner() : nullptr;
    // In team modes, a dead teammate's place is marked with an icon for this player; a missing
    // team on either side gives none.
    if (GetGameMode() != GameMode::FFA && owner != nullptr && !team.empty() &&
        GetTeam(owner).value_or("") == team) {
      Ref<ks_ObjectPooling> pool = ks_ObjectPooling::Instance(world());
      const bool hasRing =
          pool && std::any_of(pool->PoolObjectList.begin(), pool->PoolObjectList.end(),
                              [](const auto& ring) { return ring.Name == "deathicon"; });
      if (hasRing) {
        if (Ref<engine::GameObject> icon =
                pool->Instantiate("deathicon", transform().position(), transform().rotation())) {
          if (auto* clamp = icon->findInterface<IClampIcon>())
            clamp->SetTempIcon(DeathIcon, DeathIconShowTime, kDeathIconSize);
        }
      }
    }
    // The rest belongs to the owner's copy: the death count, the kill camera, the dropped gun and
    // the removal of the object happen once, on the victim's client.
    return;
  }

  AddDeath();
  if (BodyManager) BodyManager->gameObject().setName("YOU");
  if (!KillCamPrefab.empty() && world().hasTemplate(KillCamPrefab)) {
    if (Ref<engine::GameObject> cam =
            world().instantiate(KillCamPrefab, transform().position(), transform().rotation())) {
      // Stays null without a body manager or pelvis bone, and is handed to the camera that way.
      engine::Transform* pelvis =
          BodyManager && BodyManager->PelvisBone ? &BodyManager->PelvisBone->transform() : nullptr;
      if (auto* killCam = cam->findInterface<IKillCam>())
        killCam->SetTarget(senderActor, cause, killer, pelvis);
      if (BodyManager) BodyManager->KillCameraCache = cam;
    }
  }
  if (auto* hud = healthHud()) hud->OnKillCam(true, killer, gunID);
  // Covers falls as well as suicides, since GetFallDamage gives the local player's name as killer.
  // The cause then chooses the text.
  if (killer == localName) {
    const int text = cause == DamageCause::FallDamage ? TextId::FellToDeath : TextId::Suicide;
    ks_EventHandler::KillEvent(localName, "", LocalizedText(text), team, kNoticeGunId,
                               kNoticeMarker);
  }
  if (dropGun && gunManager != nullptr) gunManager->ThrwoCurrent(true);
  // No player's client runs AddKill for a bot, so the victim posts the line itself.
  if (cause == DamageCause::Bot) {
    ks_EventHandler::KillEvent(killer, gameObject().name(), weaponName, team, kNoticeGunId,
                               kNoticeMarker);
  }
  startRoutine(DestroyThis());
}

// Only the master writes the team scores: it credits a player's kill of
// another player to the killer's team on its own copy of the victim.
void ks_PlayerDamageManager::CountTeamKill(DamageCause cause) {
  net::NetworkClient* client = Client();
  if (client == nullptr || !client->isMasterClient() || client->currentRoom() == nullptr ||
      GetGameMode() != GameMode::TDM)
    return;
  const net::Player* killer = client->player(KillerActor(cause));
  // KillerActor gives 0 when nobody earns the kill, which should find no player here.
  if (killer == nullptr) return;
  const Team team = PlayerProperties::GetPlayerTeam(*killer);
  if (team == Team::Delta || team == Team::Recon)
    PlayerProperties::SetTeamScore(*client->currentRoom(), team);
}

std::int32_t ks_PlayerDamageManager::KillerActor(DamageCause cause) {
  const net::NetworkClient* client = Client();
  // Returns the actor number that earns the kill, or 0 for none, judged from the last hit stored
  // by ApplyDamage. A bot's kill goes through CountBotKill instead.
  if (client == nullptr || cause == DamageCause::Bot || m_LastShot.empty()) return 0;
  Ref<net::NetworkViewComponent> view = nexoView();
  const net::Player* victim = view ? view->owner() : nullptr;
  const net::Player* sender = client->player(lastSender_);
  const net::Player* killer = nullptr;
  // Normally the sender must bear the killer's name. The exception is a burn, which the victim's
  // client sends in the thrower's name: if actor 5 dies of calls it sent naming actor 3, the
  // result is 3. If actor 4 names actor 3, nobody is credited.
  if (sender != nullptr && sender != victim && sender->nickName == m_LastShot)
    killer = sender;
  else if (sender != nullptr && sender == victim && m_LastShot != victim->nickName)
    killer = PlayerNamed(*client, m_LastShot);
  if (killer == nullptr || killer == victim) return 0;
  // Killing a teammate earns nothing in team modes.
  if (victim != nullptr && GetGameMode() != GameMode::FFA &&
      PlayerProperties::GetPlayerTeam(*killer) == PlayerProperties::GetPlayerTeam(*victim))
    return 0;
  return killer->actorNumber;
}

void ks_PlayerDamageManager::CountBotKill(const std::string& bot) {
  net::NetworkClient* client = Client();
  const net::Player* master = client != nullptr ? client->masterClient() : nullptr;
  const net::Player* local = client != nullptr ? client->localPlayer() : nullptr;
  // Offline there is one copy, and it is the master's.
  if (client != nullptr && (master == nullptr || local == nullptr || master != local)) return;
  Ref<net::NetworkViewComponent> view = nexoView();
  const net::Player* victim = view ? view->owner() : nullptr;
  auto* bots = world().findInterface<IBotKills>();
  // With teams only an enemy's death is a kill (a bot's blast can fell its own side).
  if (bots != nullptr && victim != nullptr && GetGameMode() != GameMode::FFA) {
    const std::optional<Team> botTeam = bots->BotTeam(bot);
    if (botTeam && TeamName(*botTeam) == GetTeam(victim).value_or("")) return;
  }
  if (bots != nullptr) bots->SetBotKill(bot);
  if (client == nullptr || client->currentRoom() == nullptr || GetGameMode() != GameMode::TDM)
    return;
  // The bot's side is the victim's other side.
  const bool victimRecon =
      victim != nullptr && GetTeam(victim).value_or("") == TeamName(Team::Recon);
  // A victim whose team is unknown counts as not Recon, so the point goes to Recon.
  PlayerProperties::SetTeamScore(*client->currentRoom(), victimRecon ? Team::Delta : Team::Recon);
}

engine::Routine ks_PlayerDamageManager::DestroyThis() {
  co_await engine::wait::seconds(kDestroyDelay);
  // The connection is tested after the wait, since it can be lost during the delay; the object is
  // then removed locally.
  if (net::NetworkSystem* system = net::NetworkSystem::of(world());
      system != nullptr && isConnected())
    system->destroy(gameObject().ref());
  else
    world().destroy(gameObject().ref());
}

std::string ks_PlayerDamageManager::victimName() const {
  Ref<net::NetworkViewComponent> view = nexoView();
  if (const net::Player* owner = view ? view->owner() : nullptr) return owner->nickName;
  return gameObject().name();
}

void ks_PlayerDamageManager::AddKill(bool m_heat, const std::string& m_weapon, int W_id) {
  Ref<ks_GameManager> manager = ks_GameManager::Instance();
  // Runs on the killer's client only, so the headshot tally and the posts below are the local
  // player's own.
  if (m_heat && manager) ++manager->Headshots;
  const std::string text = LocalizedText(m_heat ? TextId::HeadShot : TextId::Killed);
  // With the text "Killed" and the weapon "Knife" this reads "Killed [Knife]".
  const std::string how = fmt::format("{0} [{1}]", text, m_weapon);
  const std::string victim = victimName();
  const std::string team = myTeam().value_or("");
  if (auto* feed = world().findInterface<IKillFeed>())
    feed->OnKillFeed(LocalName(), victim, how, team, m_heat ? kHeadshotGunId : W_id,
                     m_heat ? kKillFeedHeadshotMarker : kKillLineMarker);

  net::NetworkClient* client = Client();
  const net::Player* local = client != nullptr ? client->localPlayer() : nullptr;
  if (local != nullptr) PlayerProperties::PostKill(*local, 1);
  int score = 0;
  // The headshot reward comes on top of the kill reward: 100 and 50 would give 150. Without game
  // data the score is 0.
  if (const ks_GameData* data = ks_GameData::Instance())
    score = data->ScoreReward.ScorePerKill + (m_heat ? data->ScoreReward.ScorePerHeadShot : 0);
  LocalKillInfo info;
  info.Killed = victim;
  info.Weapon = m_weapon;
  info.HeadShot = m_heat;
  ks_EventHandler::OnKillEvent(info);
  if (local != nullptr) PlayerProperties::PostScore(*local, score);
  // The team score follows from "Kills" on the master, the one writer of it.
}

void ks_PlayerDamageManager::AddDeath() {
  const net::NetworkClient* client = Client();
  if (const net::Player* local = client != nullptr ? client->localPlayer() : nullptr)
    PlayerProperties::PostDeaths(*local, 1);
}

// ---------------------------------------------------------------- health over time

void ks_PlayerDamageManager::OnProtectCount() {
  // Runs once a second on each copy. From 5, the fifth tick reaches 0, which lets damage through
  // and ends the timer.
  --protecTime;
  if (isLocalPlayer())
    if (auto* hud = healthHud()) hud->OnSpawnCount(protecTime);
  if (protecTime <= 0) cancelInvoke("OnProtectCount");
}

void ks_PlayerDamageManager::OnPickUp(int amount) {
  if (dead || !isLocalPlayer()) return;
  const float sum = health + static_cast<float>(amount);
  health = std::min(sum, maxHealth);
  // The uncapped sum is sent and each copy caps it on arrival: 90 plus 25 goes out as 115 and
  // becomes 100 where maxHealth is 100. The count sent along says which hits the sum already
  // includes.
  if (Ref<net::NetworkViewComponent> view = nexoView(); view && view->isBound() && Client())
    view->rpc(PickUpHealthCall{sum, static_cast<std::int32_t>(damageCalls_)},
              net::RpcTarget::OthersBuffered);
}

void ks_PlayerDamageManager::OnRoundEnd() {
  DamageEnabled = false;
}

void ks_PlayerDamageManager::OnNexoPlayerConnected(const net::Player& newPlayer) {
  // Only the owner answers a newcomer, and to that player alone, so one joiner gets one value per
  // player.
  if (!isLocalPlayer()) return;
  if (Ref<net::NetworkViewComponent> view = nexoView(); view && view->isBound() && Client())
    view->rpc(SyncHealthCall{health, static_cast<std::int32_t>(damageCalls_),
                             static_cast<std::int32_t>(std::max(protecTime, 0))},
              newPlayer.actorNumber);
}

void ks_PlayerDamageManager::OnUpdate() {
  // Also polled each frame, because the wait has to time out even when no further damage call
  // arrives.
  if (pendingOwnerHealth_) settleOwnerHealth();
  if (!isLocalPlayer()) return;
  const float dt = world().time().deltaTime();
  if (m_alpha > 0.0f) m_alpha = engine::mathf::lerp(m_alpha, 0.0f, dt * m_FadeSpeed);
  // The factor 0.01 puts 100 health at the gradient's end: 75 health reads the colour at 0.75.
  CurColor = HealthColorGradient.Evaluate(health * 0.01f);
  if (auto* hud = healthHud()) {
    // Health is rounded down for display, so 62.7 of 100 shows as 62.
    const std::string text =
        fmt::format("{}<size=12>/{}</size>", static_cast<int>(std::floor(health)), maxHealth);
    hud->SetHealth(text, health * 0.01f, CurColor);
  }
  if (HealthRegeneration) RegenerateHealth();
}

void ks_PlayerDamageManager::RegenerateHealth() {
  if (dead || health >= maxHealth) return;
  const float dt = world().time().deltaTime();
  // The wait after a hit runs down at 1.15 per second, so a wait of 4 lasts about 3.5 s. Only then
  // does health build up in regenerated_, apart from the real value.
  if (TimeToRegenerate <= 0.0f)
    regenerated_ += dt * RegenerationSpeed;
  else
    TimeToRegenerate -= 1.15f * dt;

  // Regenerated health counts when it is sent, once a second: the owner and
  // its copies then hold the same value between sends, and a hit decides a
  // death alike on all of them. The step that fills the bar goes at once.
  const float now = world().time().time();
  const bool full = health + regenerated_ >= maxHealth;
  if (now < nextHealthSend && !full) return;
  nextHealthSend = now + 1.0f;
  health = std::min(health + regenerated_, maxHealth);
  regenerated_ = 0.0f;
  // Not buffered, because the value is soon replaced; a later joiner gets the current health from
  // OnNexoPlayerConnected.
  if (Ref<net::NetworkViewComponent> view = nexoView(); view && view->isBound() && Client())
    view->rpc(PickUpHealthCall{health, static_cast<std::int32_t>(damageCalls_)},
              net::RpcTarget::Others);
}

// ---------------------------------------------------------------- presentation

IPlayerHealthHud* ks_PlayerDamageManager::healthHud() {
  // The HUD is asked for every frame. While it is missing the world is searched at most once a
  // second, and callers get null in between.
  if (IPlayerHealthHud* hud = healthHud_->get()) return hud;
  const float now = world().time().time();
  if (now < nextHudLookup_) return nullptr;
  nextHudLookup_ = now + 1.0f;
  healthHud_->resolve(world());
  return healthHud_->get();
}

void ks_PlayerDamageManager::playHitReaction() {
  if (BodyManager && BodyManager->PlayerAnimation) BodyManager->PlayerAnimation->OnGetHit();
}

void ks_PlayerDamageManager::playSound(const std::vector<std::string>& clips) {
  if (clips.empty()) return;
  const std::string& clip = clips[random_->range(0, static_cast<int>(clips.size()))];
  // The sound gets an object of its own because Die switches off this player's children and the
  // player itself is removed shortly after, which would cut a sound played on it.
  Ref<engine::GameObject> carrier = world().createObject("OneShotAudio");
  carrier->transform().setPosition(transform().position());
  auto source = carrier->addComponent<audio::AudioSource>();
  source->playOneShot(clip, 1.0f);
  world().destroy(carrier, kSoundCarrierLife);
}

}  // namespace zorn::game
