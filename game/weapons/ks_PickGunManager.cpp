#include "game/weapons/ks_PickGunManager.h"

#include <cmath>

#include "game/config/ks_GameData.h"
#include "game/core/SceneInstance.h"
#include "game/core/ks_EventHandler.h"
#include "game/core/ks_OnPickUpInfo.h"
#include "game/weapons/PlayerCopies.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/net/network_view_component.h"

namespace zorn::game {

using engine::Log;
using engine::Vector3;

namespace {

template <class T>
const T* At(std::span<const net::Value> args, std::size_t i) {
  return i < args.size() ? args[i].as<T>() : nullptr;
}

constexpr const char* kGone = "This Gun does not exist in this scene";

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
  view->addMethod(kThrowMethod, this, &ks_PickGunManager::TrowGunRPC);
  view->addMethod(kPickUpMethod, this, &ks_PickGunManager::PickUpRPC);
  view->addMethod(kSpawnMethod, this, &ks_PickGunManager::SpawnGunRPC);
  view->addMethod(kTakeMethod, this, &ks_PickGunManager::TakeGunRPC);
}

void ks_PickGunManager::onDestroy() {
  SceneInstance<ks_PickGunManager>::Release(*this);
}

void ks_PickGunManager::Refused(const char* method, std::int32_t actor,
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

bool ks_PickGunManager::WithinRate(std::map<std::int32_t, net::TokenBucket>& buckets,
                                   std::int32_t sender) {
  const double now = world().time().timeAsDouble();
  auto it = buckets.try_emplace(sender, RequestRate, RequestBurst, now).first;
  return it->second.take(now);
}

// ---------------------------------------------------------------- throwing

void ks_PickGunManager::TrownGun(int id, Vector3 point, const std::vector<int>& info,
                                 bool AutoDestroy) {
  engine::Ref<net::NetworkViewComponent> view = nexoView();
  if (!view || !isRoomReady() || info.size() < 2) return;
  view->rpc(kThrowMethod, net::RpcTarget::MasterClient, {id, point, info[0], info[1], AutoDestroy});
}

std::string ks_PickGunManager::ThrowProblem(std::span<const net::Value> args,
                                            const net::MessageInfo& info) const {
  const int* id = At<std::int32_t>(args, 0);
  const Vector3* point = At<Vector3>(args, 1);
  const int* clips = At<std::int32_t>(args, 2);
  const int* bullets = At<std::int32_t>(args, 3);
  if (args.size() != 5 || !id || !point || !clips || !bullets || !At<bool>(args, 4))
    return "malformed arguments";
  const ks_GameData* data = ks_GameData::Instance();
  if (data == nullptr || *id < 0 || *id >= static_cast<int>(data->AllWeapons.size()))
    return fmt::format("weapon {} is not in the weapon table", *id);
  if (data->GetWeapon(*id).PickUpPrefab.empty())
    return fmt::format("The weapon: '{}' not have a pick up prefab in Gun info",
                       data->GetWeapon(*id).Name);
  if (*clips < 0 || *clips > MaxClips || *bullets < 0 || *bullets > MaxBullets)
    return fmt::format("ammunition out of range ({} magazines, {} in the magazine)", *clips,
                       *bullets);
  if (!std::isfinite(point->x) || !std::isfinite(point->y) || !std::isfinite(point->z))
    return "point not finite";
  const engine::Transform* thrower = PlayerCopy(world(), info.senderActor, false);
  if (thrower == nullptr) return "the thrower has no player in the match";
  if (engine::distance(thrower->position(), *point) > ThrowReach)
    return fmt::format("thrown farther than {} m from the thrower", ThrowReach);
  return {};
}

void ks_PickGunManager::TrowGunRPC(std::span<const net::Value> args, const net::MessageInfo& info) {
  engine::World::Scope scope(world());
  const net::NetworkClient* client = Client();
  if (client == nullptr || !client->isMasterClient()) return;
  std::string problem = ThrowProblem(args, info);
  if (problem.empty() && !WithinRate(throws_, info.senderActor)) problem = "requests too fast";
  if (!problem.empty()) return Refused(kThrowMethod, info.senderActor, problem);
  if (order_.size() >= MaxItems) {
    SendTake(order_.front(), 0);
    order_.pop_front();
  }
  const std::int32_t item = nextItem_++;
  order_.push_back(item);
  if (engine::Ref<net::NetworkViewComponent> view = nexoView()) {
    view->rpc(kSpawnMethod, net::RpcTarget::All,
              {item, args[0], args[1], args[2], args[3], args[4], info.senderActor});
  }
}

void ks_PickGunManager::SpawnGunRPC(std::span<const net::Value> args,
                                    const net::MessageInfo& info) {
  engine::World::Scope scope(world());
  const std::int32_t* item = At<std::int32_t>(args, 0);
  const int* id = At<std::int32_t>(args, 1);
  const Vector3* point = At<Vector3>(args, 2);
  const int* clips = At<std::int32_t>(args, 3);
  const int* bullets = At<std::int32_t>(args, 4);
  const bool* autoDestroy = At<bool>(args, 5);
  const ks_GameData* data = ks_GameData::Instance();
  if (info.sender == nullptr || !info.sender->isMasterClient)
    return Refused(kSpawnMethod, info.senderActor, "not the master client");
  if (args.size() != 7 || !item || !id || !point || !clips || !bullets || !autoDestroy ||
      data == nullptr || *id < 0 || *id >= static_cast<int>(data->AllWeapons.size()))
    return Refused(kSpawnMethod, info.senderActor, "malformed arguments");
  if (items_.contains(*item)) return Refused(kSpawnMethod, info.senderActor, "item id taken");
  // A later master numbers on from the items it has seen.
  nextItem_ = std::max(nextItem_, *item + 1);
  engine::Ref<engine::GameObject> object = world().createObject(
      fmt::format("{} #{}", data->GetWeapon(*id).PickUpPrefab, *item), gameObject().ref());
  object->transform().setPosition(*point);
  engine::Ref<ks_GunPickUp> ground = object->addComponent<ks_GunPickUp>();
  ground->GunID = *id;
  ground->ItemId = *item;
  ground->Info = {*clips, *bullets};
  ground->AutoDestroy = *autoDestroy;
  items_[*item] = ground;
}

// ---------------------------------------------------------------- taking

void ks_PickGunManager::SendPickUp(std::int32_t item) {
  engine::Ref<net::NetworkViewComponent> view = nexoView();
  if (view && isRoomReady()) view->rpc(kPickUpMethod, net::RpcTarget::MasterClient, {item});
}

std::string ks_PickGunManager::PickUpProblem(std::span<const net::Value> args,
                                             const net::MessageInfo& info) const {
  const std::int32_t* item = At<std::int32_t>(args, 0);
  if (args.size() != 1 || item == nullptr) return "malformed arguments";
  engine::Ref<ks_GunPickUp> ground = Item(*item);
  if (!ground) return kGone;
  const engine::Transform* taker = PlayerCopy(world(), info.senderActor, true);
  if (taker == nullptr) return "the taker has no live player in the match";
  const Vector3 at = ground->transform().position();
  if (Across(taker->position(), at) > PickUpReach ||
      std::abs(taker->position().y - at.y) > ground->ReachHeight + 1.0f)
    return fmt::format("the taker is farther than {} m from it", PickUpReach);
  return {};
}

void ks_PickGunManager::PickUpRPC(std::span<const net::Value> args, const net::MessageInfo& info) {
  engine::World::Scope scope(world());
  const net::NetworkClient* client = Client();
  if (client == nullptr || !client->isMasterClient()) return;
  std::string problem = PickUpProblem(args, info);
  if (problem.empty() && !WithinRate(pickUps_, info.senderActor)) problem = "requests too fast";
  if (!problem.empty()) return Refused(kPickUpMethod, info.senderActor, problem);
  const std::int32_t item = *args[0].as<std::int32_t>();
  std::erase(order_, item);
  SendTake(item, info.senderActor);
}

void ks_PickGunManager::SendTake(std::int32_t item, std::int32_t actor) {
  if (engine::Ref<net::NetworkViewComponent> view = nexoView())
    view->rpc(kTakeMethod, net::RpcTarget::All, {item, actor});
}

void ks_PickGunManager::TakeGunRPC(std::span<const net::Value> args, const net::MessageInfo& info) {
  engine::World::Scope scope(world());
  const std::int32_t* item = At<std::int32_t>(args, 0);
  const std::int32_t* actor = At<std::int32_t>(args, 1);
  if (info.sender == nullptr || !info.sender->isMasterClient)
    return Refused(kTakeMethod, info.senderActor, "not the master client");
  if (args.size() != 2 || item == nullptr || actor == nullptr)
    return Refused(kTakeMethod, info.senderActor, "malformed arguments");
  auto it = items_.find(*item);
  if (it == items_.end()) {
    Log::error(kGone);
    return;
  }
  engine::Ref<ks_GunPickUp> ground = it->second;
  items_.erase(it);
  if (!ground) return;
  if (LastTrigger == ground) LastTrigger = {};
  const net::NetworkClient* client = Client();
  const net::Player* local = client != nullptr ? client->localPlayer() : nullptr;
  if (local != nullptr && *actor == local->actorNumber) {
    ks_OnPickUpInfo picked;
    picked.ID = ground->GunID;
    picked.ItemObject = ground->gameObject().ref();
    picked.Clips = ground->Info.Clips;
    picked.Bullets = ground->Info.Bullets;
    if (const ks_GameData* data = ks_GameData::Instance())
      Log::info("Picked up the {} ({} magazines, {} in the magazine)",
                data->GetWeapon(ground->GunID).Name, ground->Info.Clips, ground->Info.Bullets);
    ks_EventHandler::OnPickUpGun().Raise(picked);
  }
  world().destroy(ground->gameObject().ref());
}

engine::Ref<ks_PickGunManager> AddPickGunManager(engine::World& world) {
  engine::Ref<engine::GameObject> object = world.createObject("PickUpManager");
  object->addComponent<net::NetworkViewComponent>()->sceneViewId = kPickUpViewId;
  return object->addComponent<ks_PickGunManager>();
}

}  // namespace zorn::game
