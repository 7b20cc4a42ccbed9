/*
 * Keeps the weapons lying on the ground the same on every client, with the master deciding. A
 * throw goes to the master as a request, is checked, gets an item id and is broadcast as a spawn;
 * a pick-up is checked likewise and broadcast as a take. Each client, the master included, changes
 * items_ only when those broadcasts arrive, and the taker's client alone raises the pick-up event.
 * Players who join later get the present weapons from the master one by one.
 */
#include "game/weapons/ks_PickGunManager.h"

#include <cmath>

#include "game/config/ks_GameData.h"
#include "game/core/SceneInstance.h"
#include "game/core/ks_EventHandler.h"
#include "game/core/ks_OnPickUpInfo.h"
#include "game/match/ks_NexoCallbacks.h"
#include "game/weapons/PlayerCopies.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/net/network_view_component.h"

namespace zorn::game {

using engine::Log;
using engine::Vector3;

namespace {

// Refused compares against this text to choose the log level, so the missing-item refusal has to
// return this very constant.
constexpr const char* kGone = "This Gun does not exist in this scene";

// Ignores height, which PickUpProblem limits on its own.
float Across(Vector3 a, Vector3 b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

}  // namespace

engine::Ref<ks_PickGunManager> ks_PickGunManager::Instance() {
  return SceneInstance<ks_PickGunManager>::Get();
}

void ks_PickGunManager::awake() {
  engine::Ref<net::NetworkViewComponent> view = nexoView();
  if (!view) {
    Log::error("Pick-up manager on {} has no network view", name());
    return;
  }
  view->addCall(this, &ks_PickGunManager::TrowGunRPC);
  view->addCall(this, &ks_PickGunManager::PickUpRPC);
  view->addCall(this, &ks_PickGunManager::SpawnGunRPC);
  view->addCall(this, &ks_PickGunManager::TakeGunRPC);
  subscriptions_->push_back(ks_NexoCallbacks::Of(world()).PlayerEnteredRoom.Connect(
      this, &ks_PickGunManager::OnNexoPlayerConnected));
}

// A newcomer has heard none of the earlier spawns, so the master sends one for each weapon still
// lying there, to that player only. Each keeps its item id, which later takes refer to; the last
// argument is 0 in place of a thrower.
void ks_PickGunManager::OnNexoPlayerConnected(const net::Player& player) {
  const net::NetworkClient* client = Client();
  engine::Ref<net::NetworkViewComponent> view = nexoView();
  if (client == nullptr || !client->isMasterClient() || !view) return;
  for (const auto& [item, ground] : items_) {
    if (!ground) continue;
    view->rpc(SpawnGunCall{item, ground->GunID, ground->transform().position(), ground->Info.Clips,
                           ground->Info.Bullets, ground->AutoDestroy, 0},
              player.actorNumber);
  }
}

void ks_PickGunManager::onDestroy() {
  SceneInstance<ks_PickGunManager>::Release(*this);
}

void ks_PickGunManager::Refused(std::string_view method, std::int32_t actor,
                                const std::string& problem) const {
  // Two players reaching for one weapon is play; anything else is not.
  if (problem == kGone)
    Log::info("{} from actor {} refused: {}", method, actor, problem);
  else
    Log::warning("{} from actor {} refused: {}", method, actor, problem);
}

engine::Ref<ks_GunPickUp> ks_PickGunManager::Item(std::int32_t item) const {
  auto it = items_.find(item);
  return it != items_.end() ? it->second : engine::Ref<ks_GunPickUp>{};
}

// Takes from the budget it is handed: throws and pick-ups have one each, so using up one does not
// block the other.
bool ks_PickGunManager::WithinRate(net::SenderRates& rates, std::int32_t sender) {
  return rates.take(sender, world().time().timeAsDouble(), RequestRate, RequestBurst);
}

// ---------------------------------------------------------------- throwing

void ks_PickGunManager::TrownGun(int id, Vector3 point, const std::vector<int>& info,
                                 bool AutoDestroy) {
  engine::Ref<net::NetworkViewComponent> view = nexoView();
  // info must hold at least two numbers, the ammunition counts; with fewer nothing is sent.
  if (!view || !isRoomReady() || info.size() < 2) return;
  view->rpc(ThrowGunCall{id, point, info[0], info[1], AutoDestroy}, net::RpcTarget::MasterClient);
}

// Returns the reason to refuse, or an empty string when the throw is acceptable. The table lookup
// comes first because the later checks read the weapon's record.
std::string ks_PickGunManager::ThrowProblem(const ThrowGunCall& call,
                                            const net::MessageInfo& info) const {
  const ks_GameData* data = ks_GameData::Instance();
  if (data == nullptr || call.id >= static_cast<int>(data->AllWeapons.size()))
    return fmt::format("weapon {} is not in the weapon table", call.id);
  if (data->GetWeapon(call.id).PickUpPrefab.empty())
    return fmt::format("The weapon: '{}' not have a pick up prefab in Gun info",
                       data->GetWeapon(call.id).Name);
  if (call.clips > MaxClips || call.bullets > MaxBullets)
    return fmt::format("ammunition out of range ({} magazines, {} in the magazine)", call.clips,
                       call.bullets);
  // Passing false accepts a thrower who is no longer alive, whereas PickUpProblem passes true and
  // insists on a live taker.
  const engine::Transform* thrower = PlayerCopy(world(), info.senderActor, false);
  if (thrower == nullptr) return "the thrower has no player in the match";
  if (engine::distance(thrower->position(), call.point) > ThrowReach)
    return fmt::format("thrown farther than {} m from the thrower", ThrowReach);
  return {};
}

void ks_PickGunManager::TrowGunRPC(const ThrowGunCall& call, const net::MessageInfo& info) {
  engine::World::Scope scope(world());
  const net::NetworkClient* client = Client();
  if (client == nullptr || !client->isMasterClient()) return;
  std::string problem = ThrowProblem(call, info);
  // The rate is charged only for a throw that passed the other checks.
  if (problem.empty() && !WithinRate(throws_, info.senderActor)) problem = "requests too fast";
  if (!problem.empty()) return Refused(ThrowGunCall::name, info.senderActor, problem);
  // At the limit the oldest weapon makes room for the new one. Its take names actor 0, so clients
  // remove it without crediting a player. order_ lists the items this client has numbered as
  // master, oldest first.
  if (order_.size() >= MaxItems) {
    SendTake(order_.front(), 0);
    order_.pop_front();
  }
  // Ids are not reused: SpawnGunRPC moves nextItem_ past each item it accepts, so after item 6 it
  // is at least 7.
  const std::int32_t item = nextItem_++;
  order_.push_back(item);
  // Nothing is created here; the master's own object also comes from SpawnGunRPC, through the
  // broadcast to all.
  if (engine::Ref<net::NetworkViewComponent> view = nexoView()) {
    view->rpc(SpawnGunCall{item, call.id, call.point, call.clips, call.bullets, call.autoDestroy,
                           info.senderActor},
              net::RpcTarget::All);
  }
}

void ks_PickGunManager::SpawnGunRPC(const SpawnGunCall& call, const net::MessageInfo& info) {
  engine::World::Scope scope(world());
  const ks_GameData* data = ks_GameData::Instance();
  if (data == nullptr || call.id >= static_cast<int>(data->AllWeapons.size()))
    return Refused(SpawnGunCall::name, info.senderActor,
                   fmt::format("weapon {} is not in the weapon table", call.id));
  // The first spawn of an id stands. Accepting a second would overwrite the entry and leave the
  // earlier object in the scene with no take able to reach it.
  if (items_.contains(call.item))
    return Refused(SpawnGunCall::name, info.senderActor, "item id taken");
  // A later master numbers on from the items it has seen.
  nextItem_ = std::max(nextItem_, call.item + 1);
  // The pick-up prefab supplies only the name here; the weapon on the ground is a new object with
  // a ks_GunPickUp on it.
  engine::Ref<engine::GameObject> object = world().createObject(
      fmt::format("{} #{}", data->GetWeapon(call.id).PickUpPrefab, call.item), gameObject().ref());
  object->transform().setPosition(call.point);
  engine::Ref<ks_GunPickUp> ground = object->addComponent<ks_GunPickUp>();
  ground->GunID = call.id;
  ground->ItemId = call.item;
  ground->Info = {call.clips, call.bullets};
  ground->AutoDestroy = call.autoDestroy;
  items_[call.item] = ground;
}

// ---------------------------------------------------------------- taking

void ks_PickGunManager::SendPickUp(std::int32_t item) {
  engine::Ref<net::NetworkViewComponent> view = nexoView();
  if (view && isRoomReady()) view->rpc(PickUpCall{item}, net::RpcTarget::MasterClient);
}

std::string ks_PickGunManager::PickUpProblem(const PickUpCall& call,
                                             const net::MessageInfo& info) const {
  engine::Ref<ks_GunPickUp> ground = Item(call.item);
  if (!ground) return kGone;
  const engine::Transform* taker = PlayerCopy(world(), info.senderActor, true);
  if (taker == nullptr) return "the taker has no live player in the match";
  const Vector3 at = ground->transform().position();
  // Across and up are tested apart, with 1 m of allowance on the item's ReachHeight. Exactly at
  // the limit still passes.
  if (Across(taker->position(), at) > PickUpReach ||
      std::abs(taker->position().y - at.y) > ground->ReachHeight + 1.0f)
    return fmt::format("the taker is farther than {} m from it", PickUpReach);
  return {};
}

void ks_PickGunManager::PickUpRPC(const PickUpCall& call, const net::MessageInfo& info) {
  engine::World::Scope scope(world());
  const net::NetworkClient* client = Client();
  if (client == nullptr || !client->isMasterClient()) return;
  std::string problem = PickUpProblem(call, info);
  if (problem.empty() && !WithinRate(pickUps_, info.senderActor)) problem = "requests too fast";
  if (!problem.empty()) return Refused(PickUpCall::name, info.senderActor, problem);
  // Must leave order_ too, or the limit in TrowGunRPC would later spend its removal on a weapon
  // that is already gone.
  std::erase(order_, call.item);
  SendTake(call.item, info.senderActor);
}

void ks_PickGunManager::SendTake(std::int32_t item, std::int32_t actor) {
  if (engine::Ref<net::NetworkViewComponent> view = nexoView())
    view->rpc(TakeGunCall{item, actor}, net::RpcTarget::All);
}

void ks_PickGunManager::TakeGunRPC(const TakeGunCall& call, const net::MessageInfo&) {
  engine::World::Scope scope(world());
  auto it = items_.find(call.item);
  if (it == items_.end()) {
    Log::error(kGone);
    return;
  }
  // Held in a local reference, because erasing the entry below ends the map's own.
  engine::Ref<ks_GunPickUp> ground = it->second;
  items_.erase(it);
  // The object may already be destroyed; its entry is dropped all the same.
  if (!ground) return;
  if (LastTrigger == ground) LastTrigger = {};
  const net::NetworkClient* client = Client();
  const net::Player* local = client != nullptr ? client->localPlayer() : nullptr;
  // Runs on every client, but only the one whose player took the weapon goes on to raise the
  // event.
  if (local != nullptr && call.actor == local->actorNumber) {
    ks_OnPickUpInfo picked;
    picked.ID = ground->GunID;
    picked.ItemObject = ground->gameObject().ref();
    picked.Clips = ground->Info.Clips;
    picked.Bullets = ground->Info.Bullets;
    if (const ks_GameData* data = ks_GameData::Instance())
      Log::info("Picked up the {} ({} magazines, {} in the magazine)",
                data->GetWeapon(ground->GunID).Name, ground->Info.Clips, ground->Info.Bullets);
    // Raised before the object is destroyed below, since the event carries a reference to it in
    // ItemObject.
    ks_EventHandler::OnPickUpGun().Raise(picked);
  }
  world().destroy(ground->gameObject().ref());
}

engine::Ref<ks_PickGunManager> AddPickGunManager(engine::World& world) {
  engine::Ref<engine::GameObject> object = world.createObject("PickUpManager");
  // Added before the manager, whose awake gives up registering its calls when it finds no view.
  object->addComponent<net::NetworkViewComponent>()->sceneViewId = kPickUpViewId;
  return object->addComponent<ks_PickGunManager>();
}

}  // namespace zorn::game
