/*
 * Turns trigger contacts into damage calls on the local player's damage manager or on a bot's
 * health. SetInfo stores a record of who caused the fire; onTriggerEnter passes it on through
 * fillCache when repeating damage starts. Enter and exit keep the lists of burning targets up to
 * date, and onDisable uses them to stop what still burns. SetInfo has to come before the first
 * contact, because an area not marked player-caused ignores bots and sends no record.
 */
#include "game/weapons/ks_DamageArea.h"

#include <algorithm>

#include "game/config/ks_GameData.h"
#include "game/player/ks_PlayerDamageManager.h"
#include "game/weapons/AIDamage.h"
#include "game/weapons/ks_DeathZone.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/map/map_scene.h"
#include "platform/net/client.h"
#include "platform/net/network_system.h"
#include "platform/physics/collider.h"

namespace zorn::game {

using engine::GameObject;
using engine::Ref;

namespace {

// Seconds between the hits of repeating damage.
constexpr int kRepeatEvery = 1;

// Looks on the root object, so each collider of one bot yields the same health reference; the
// counting in botColliders_ depends on that.
engine::Ref<IAIShooterHealth> BotHealthOf(const physics::Collider& collider) {
  return collider.transform().root().gameObject().getComponent<IAIShooterHealth>();
}

// Remote copies carry the tag too; each client hurts its own player only.
engine::Ref<ks_PlayerDamageManager> LocalPlayerOn(const physics::Collider& collider) {
  Ref<ks_PlayerDamageManager> player = collider.getComponent<ks_PlayerDamageManager>();
  return player && player->isLocalPlayer() ? player : Ref<ks_PlayerDamageManager>();
}

}  // namespace

void ks_DamageArea::SetInfo(const std::string& from, bool network, bool fromBot) {
  isPlayerCaused = true;
  isNetwork = network;
  ks_OnDamageInfo info;
  net::NetworkSystem* system = net::NetworkSystem::of(world());
  const net::Player* local = system != nullptr ? system->client().localPlayer() : nullptr;
  // Without a network system or a local player the actor number is 0.
  info.Actor = local != nullptr ? local->actorNumber : 0;
  // A bot's fire is the bot's kill, counted where bot kills are counted.
  info.Cause = fromBot ? DamageCause::Bot : DamageCause::Player;
  info.From = from;
  cacheInformation = info;
}

// Anything undecided counts as not spared: no record, no local player, a bot without a team, or a
// thrower whose team is unknown.
bool ks_DamageArea::sparesLocalPlayer() {
  if (!cacheInformation || isOneTeamMode()) return false;
  const net::NetworkClient* client = Client();
  if (client == nullptr || client->localPlayer() == nullptr) return false;
  if (cacheInformation->Cause == DamageCause::Bot)
    return BotTeam != Team::None && GetTeamEnum(client->localPlayer()) == BotTeam;
  // The thrower burns in his own fire, although he is on his own team.
  if (cacheInformation->From == client->localPlayer()->nickName) return false;
  for (const net::Player* player : client->players()) {
    if (player->nickName != cacheInformation->From) continue;
    const std::optional<std::string> team = GetTeam(player);
    return team && team == myTeam();
  }
  // The thrower is no longer in the player list, so his team can't be compared and the fire hurts.
  return false;
}

// Position and weapon id are filled in at each contact, not in SetInfo. The result is null without
// a record; otherwise it points into cacheInformation, which onDisable resets.
const ks_OnDamageInfo* ks_DamageArea::fillCache() {
  if (!cacheInformation) return nullptr;
  cacheInformation->Direction = transform().position();
  if (const ks_GameData* data = ks_GameData::Instance()) {
    const int id = ks_PlayerDamageManager::FireAreaWeaponID(*data);
    // A negative id leaves the record's GunID as it was.
    if (id >= 0) cacheInformation->GunID = id;
  }
  return &*cacheInformation;
}

void ks_DamageArea::onTriggerEnter(physics::Collider& other) {
  if (other.compareTag("Player")) {
    Ref<ks_PlayerDamageManager> player = LocalPlayerOn(other);
    if (!player) return;
    // This case comes first, so a OneTime area deals plain fire damage even when it is
    // player-caused.
    if (m_Type == AreaType::OneTime) {
      ks_OnDamageInfo info;
      info.Damage = static_cast<float>(Damage);
      info.Direction = transform().position();
      info.Cause = DamageCause::Fire;
      player->GetDamage(info);
    } else if (!isPlayerCaused) {
      player->DoRepetingDamage(Damage, kRepeatEvery, nullptr);
    } else if (!sparesLocalPlayer()) {
      player->DoRepetingDamage(Damage, kRepeatEvery, fillCache());
      // A player who enters again is listed once.
      if (std::find(AllHitted.begin(), AllHitted.end(), player) == AllHitted.end())
        AllHitted.push_back(player);
    }
    return;
  }
  if (other.compareTag("AI")) {
    // Map areas leave bots alone, and a replica leaves them to the client whose throw it was.
    if (!isPlayerCaused || isNetwork) return;
    Ref<IAIShooterHealth> bot = BotHealthOf(other);
    if (!bot) return;
    // A bot is many colliders: it burns from its first in to its last out.
    auto inside = std::find_if(botColliders_.begin(), botColliders_.end(),
                               [&](const BotInside& b) { return b.health == bot; });
    if (inside != botColliders_.end()) {
      ++inside->colliders;
      return;
    }
    botColliders_.push_back({bot, 1});
    bot->DoRepetingDamage(Damage, kRepeatEvery, fillCache());
    AIHitted.push_back(bot);
  }
}

void ks_DamageArea::onTriggerExit(physics::Collider& other) {
  if (other.compareTag("Player")) {
    Ref<ks_PlayerDamageManager> player = LocalPlayerOn(other);
    // A OneTime area started nothing that would need cancelling.
    if (!player || m_Type != AreaType::Repeting) return;
    player->CancelRepetingDamage();
    std::erase(AllHitted, player);
    return;
  }
  if (other.compareTag("AI") && !isNetwork) {
    Ref<IAIShooterHealth> bot = BotHealthOf(other);
    if (!bot) return;
    auto inside = std::find_if(botColliders_.begin(), botColliders_.end(),
                               [&](const BotInside& b) { return b.health == bot; });
    // Bots that a map area ignored on entry were never listed, so their exit ends here.
    if (inside == botColliders_.end()) return;
    // With three colliders inside, the exits count 3, 2, 1, 0 and only the last one stops the
    // burning.
    if (--inside->colliders > 0) return;
    botColliders_.erase(inside);
    std::erase(AIHitted, bot);
    bot->CancelRepetingDamage();
  }
}

// Cancels from the lists, without waiting for exit events. isPlayerCaused stays set while the
// record goes, so an area enabled again has no record to pass until SetInfo runs.
void ks_DamageArea::onDisable() {
  cacheInformation.reset();
  for (const Ref<ks_PlayerDamageManager>& player : AllHitted)
    if (player) player->CancelRepetingDamage();
  AllHitted.clear();
  // A burnt-out fire stops burning the bots in it too.
  for (const Ref<IAIShooterHealth>& bot : AIHitted)
    if (bot) bot->CancelRepetingDamage();
  AIHitted.clear();
  botColliders_.clear();
}

// ---------------------------------------------------------------- map objects

void AddDamageAreaMapHooks(map::MapSceneOptions& options) {
  options.hooks["DamageArea"] = [](GameObject& object, const map::MapObject& placed) {
    Ref<ks_DamageArea> area = object.addComponent<ks_DamageArea>();
    // Any text but the exact spelling "Repeting" gives OneTime.
    area->m_Type = placed.text("m_Type", "OneTime") == "Repeting"
                       ? ks_DamageArea::AreaType::Repeting
                       : ks_DamageArea::AreaType::OneTime;
    area->Damage = static_cast<int>(placed.number("Damage", area->Damage));
  };
  options.hooks["DeathZone"] = [](GameObject& object, const map::MapObject& placed) {
    Ref<ks_DeathZone> zone = object.addComponent<ks_DeathZone>();
    zone->TimeToDeath = static_cast<int>(placed.number("TimeToDeath", zone->TimeToDeath));
    // awake copies TimeToDeath too, possibly before the map's value is set, so the countdown is
    // set again here.
    zone->CountDown = zone->TimeToDeath;
  };
}

}  // namespace zorn::game
