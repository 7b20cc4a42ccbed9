/*
 * Shares out kits through the master client and keeps their visibility in step on every client.
 * RequestKit sends a request to the master, which checks it against its own scene, and Grant then
 * broadcasts the take; on arrival, DisableGO hides the kit and the client whose actor number
 * matches gives itself the content. A map kit's return time also goes into a room property, and
 * each frame OnUpdate shows or hides the map kits from it, so no message announces a return.
 * Dropped kits never enter that property and are destroyed by the broadcast. Map kits must be
 * collected and numbered before an id is looked up, so the entry points collect on first use.
 */
#include "game/weapons/ks_ItemManager.h"

#include <algorithm>
#include <cmath>

#include "game/core/SceneInstance.h"
#include "game/weapons/AirDrops.h"
#include "game/weapons/PlayerCopies.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/net/network_view_component.h"

namespace zorn::game {

using engine::Log;
using engine::Ref;

namespace {

// Milliseconds from a to b on the wrapping service clock.
std::int32_t Until(std::int32_t a, std::int32_t b) {
  // Unsigned subtraction wraps without undefined behaviour, and reading the result as signed gives
  // the short way round the clock: from 2147483647 to -2147483648 is 1 ms. The sign is right only
  // while the two times lie less than 2^31 ms, about 24 days, apart.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b) - static_cast<std::uint32_t>(a));
}

}  // namespace

Ref<ks_ItemManager> ks_ItemManager::Instance() {
  return SceneInstance<ks_ItemManager>::Get();
}

void ks_ItemManager::awake() {
  ks_ManagedBehaviour::awake();
  Ref<net::NetworkViewComponent> view = nexoView();
  if (!view) {
    // Without a view neither call is registered, so this client can neither serve requests nor
    // hear of takes.
    Log::error("Item manager on {} has no network view", name());
    return;
  }
  view->addCall(this, &ks_ItemManager::RpcTakeKit);
  view->addCall(this, &ks_ItemManager::DisableGO);
}

void ks_ItemManager::onDestroy() {
  SceneInstance<ks_ItemManager>::Release(*this);
  ks_ManagedBehaviour::onDestroy();
}

// Builds the id numbering of the map's kits, once per manager: callers test collected_ first. Only
// kits with typekit 1 are numbered, and the order relies on their names being distinct.
void ks_ItemManager::Collect() {
  collected_ = true;
  store.clear();
  for (const Ref<PlacedKit>& kit : world().findObjectsOfType<PlacedKit>(true))
    if (kit->typekit == 1) store.push_back(kit);
  // By name: every client numbers the map's kits alike.
  std::sort(store.begin(), store.end(),
            [](const Ref<PlacedKit>& a, const Ref<PlacedKit>& b) { return a->name() < b->name(); });
  // The index is the id, so Kit can look a map kit up by position. Reordering or shrinking store
  // afterwards would make ids point at other kits than on the other clients.
  for (std::size_t i = 0; i < store.size(); ++i) store[i]->m_id = static_cast<int>(i);
}

// No client, no room, no key or a value of another type all give an empty map, which reads as
// "every kit is there".
std::map<int, std::int32_t> ks_ItemManager::Returns() const {
  std::map<int, std::int32_t> returns;
  const net::NetworkClient* client = Client();
  const net::Room* room = client != nullptr ? client->currentRoom() : nullptr;
  const net::Value* value = room != nullptr ? room->customProperties.find(kKitsKey) : nullptr;
  const auto* pairs = value != nullptr ? value->as<std::vector<std::int32_t>>() : nullptr;
  if (pairs == nullptr) return returns;
  // The value is a flat list of id and time in turn: {0, 5000, 3, 9000} becomes 0 -> 5000 and 3 ->
  // 9000. A last element without a partner is ignored.
  for (std::size_t i = 0; i + 1 < pairs->size(); i += 2) returns[(*pairs)[i]] = (*pairs)[i + 1];
  return returns;
}

float ks_ItemManager::RespawnLeft(int id) const {
  const net::NetworkClient* client = Client();
  if (client == nullptr) return 0.0f;
  const std::map<int, std::int32_t> returns = Returns();
  auto it = returns.find(id);
  if (it == returns.end()) return 0.0f;
  // At service time 10000 an entry of 25000 gives 15 s. A time already past comes out negative and
  // is raised to 0, so an old entry still in the key counts as returned.
  return std::max(0.0f, static_cast<float>(Until(client->serverTime(), it->second)) / 1000.0f);
}

void ks_ItemManager::OnUpdate() {
  if (!collected_) Collect();
  // Outside a room there is no key to go by, so the kits keep the state they had.
  if (Client() == nullptr || !Client()->inRoom()) return;
  for (const Ref<PlacedKit>& kit : store) {
    if (!kit) continue;
    const bool shown = RespawnLeft(kit->m_id) <= 0.0f;
    if (kit->gameObject().activeSelf() != shown) kit->gameObject().setActive(shown);
  }
}

void ks_ItemManager::AddDropped(Ref<PlacedKit> kit) {
  // The kit must already carry its m_id, from kFirstDroppedKit up; under a lower id Kit would
  // never look here. A second kit with the same id replaces the first.
  if (kit) dropped_[kit->m_id] = kit;
}

// One id space covers both kinds: below kFirstDroppedKit an id is an index into store, from there
// up a key in dropped_. Negative ids and ids past the end give none.
Ref<PlacedKit> ks_ItemManager::Kit(int id) const {
  if (id >= kFirstDroppedKit) {
    auto it = dropped_.find(id);
    return it != dropped_.end() ? it->second : Ref<PlacedKit>{};
  }
  return id >= 0 && id < static_cast<int>(store.size()) ? store[id] : Ref<PlacedKit>{};
}

void ks_ItemManager::RequestKit(int id) {
  Ref<net::NetworkViewComponent> view = nexoView();
  if (view && isRoomReady()) view->rpc(TakeKitCall{id}, net::RpcTarget::MasterClient);
}

// Returns the reason to refuse, or an empty string when the kit may be granted.
std::string ks_ItemManager::TakeProblem(int id, const net::MessageInfo& info) {
  const Ref<PlacedKit> kit = Kit(id);
  if (!kit) return fmt::format("kit {} is not in the map", id);
  // A dropped kit has no return time, so only its active flag shows that it is taken. RpcTakeKit
  // picks its log level by the ending "is taken", so the two texts must change together.
  if (RespawnLeft(id) > 0.0f || !kit->gameObject().activeSelf())
    return fmt::format("kit {} is taken", id);
  const engine::Transform* taker = PlayerCopy(world(), info.senderActor, true);
  if (taker == nullptr) return "the taker has no live player in the match";
  const engine::Vector3 at = kit->transform().position();
  const engine::Vector3 to = taker->position() - at;
  // Distance across and height are limited separately: 2 m across and 3 m up passes with a Reach
  // of 3, though the straight line is about 3.6 m.
  if (std::hypot(to.x, to.z) > Reach || std::abs(to.y) > 3.5f)
    return fmt::format("the taker is farther than {} m from it", Reach);
  // Tested last, so a request refused for another reason does not use up the sender's rate.
  if (!requests_.take(info.senderActor, world().time().timeAsDouble(), RequestRate, RequestBurst))
    return "requests too fast";
  return {};
}

void ks_ItemManager::RpcTakeKit(const TakeKitCall& call, const net::MessageInfo& info) {
  engine::World::Scope scope(world());
  net::NetworkClient* client = Client();
  if (client == nullptr || !client->isMasterClient()) return;
  if (!collected_) Collect();
  if (std::string problem = TakeProblem(call.id, info); !problem.empty()) {
    // Two players on one kit is play; anything else is not.
    if (problem.ends_with("is taken"))
      Log::info("{} from actor {} refused: {}", TakeKitCall::name, info.senderActor, problem);
    else
      Log::warning("{} from actor {} refused: {}", TakeKitCall::name, info.senderActor, problem);
    return;
  }
  Grant(call.id, info.senderActor);
}

// Bots skip the request call and its rate limit but meet the same checks on presence and reach. On
// true the take is already broadcast, and the caller still has to give the bot the content.
bool ks_ItemManager::TakeForBot(int id, engine::Vector3 at) {
  engine::World::Scope scope(world());
  const net::NetworkClient* client = Client();
  if (client == nullptr || !client->isMasterClient()) return false;
  if (!collected_) Collect();
  const Ref<PlacedKit> kit = Kit(id);
  if (!kit || !kit->gameObject().activeSelf() || RespawnLeft(id) > 0.0f) return false;
  const engine::Vector3 to = at - kit->transform().position();
  if (std::hypot(to.x, to.z) > Reach || std::abs(to.y) > 3.5f) return false;
  // Until the room key comes back the kit still looks free here.
  const double now = world().time().timeAsDouble();
  // The hold is kept per kit, not per bot: after a take at 10.0 s any bot's try at 10.4 s is
  // refused, and from 11.0 s on the checks above decide alone.
  if (auto it = botTakes_.find(id); it != botTakes_.end() && now - it->second < 1.0) return false;
  botTakes_[id] = now;
  Grant(id, 0);
  return true;
}

// Expects the caller to have checked that this client is the master and that the kit exists:
// neither the client nor a dropped kit is tested for null here.
void ks_ItemManager::Grant(int id, std::int32_t actor) {
  net::NetworkClient* client = Client();
  // A dropped kit goes for good: only the map's kits come back.
  if (id >= kFirstDroppedKit) {
    Kit(id)->gameObject().setActive(false);  // taken: a second ask finds it so
    if (Ref<net::NetworkViewComponent> view = nexoView())
      view->rpc(DisableKitCall{id, actor}, net::RpcTarget::All);
    return;
  }
  // The property holds all pending returns in one value, so the current ones are read back and
  // written again with the new one; writing only this kit would bring the others back early.
  std::map<int, std::int32_t> returns = Returns();
  const std::int32_t now = client->serverTime();
  // Drops the kits that are already back, which keeps the list from growing over a match.
  std::erase_if(returns, [&](const auto& entry) { return Until(now, entry.second) <= 0; });
  // Added as unsigned so that it may wrap: 2147483000 plus 15000 ms is stored as -2147469296, and
  // Until still reads that as 15000 ms ahead.
  returns[id] = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) +
                                          static_cast<std::uint32_t>(TimeToRespawn * 1000.0f));
  std::vector<std::int32_t> pairs;
  for (const auto& [kit, at] : returns) {
    pairs.push_back(kit);
    pairs.push_back(at);
  }
  // Goes out ahead of the broadcast, because OnUpdate shows any map kit without a pending time and
  // would undo the hiding done by DisableGO.
  client->setRoomProperties(net::Hashtable{{kKitsKey, net::Value(std::move(pairs))}});
  if (Ref<net::NetworkViewComponent> view = nexoView())
    view->rpc(DisableKitCall{id, actor}, net::RpcTarget::All);
}

void ks_ItemManager::DisableGO(const DisableKitCall& call, const net::MessageInfo& info) {
  engine::World::Scope scope(world());
  // A take can arrive before the first OnUpdate, when the map's kits have no ids yet.
  if (!collected_) Collect();
  Ref<PlacedKit> kit = Kit(call.id);
  // Only an id between the last map kit and the first dropped one is reported. A dropped kit that
  // is not found is passed over silently below.
  if (!kit && call.id < kFirstDroppedKit && call.id >= static_cast<int>(store.size()))
    return net::logDroppedCall(DisableKitCall::name, info.senderActor,
                               fmt::format("kit {} is not in the map", call.id));
  if (!kit) return;
  kit->gameObject().setActive(false);
  const net::Player* local = Client() != nullptr ? Client()->localPlayer() : nullptr;
  if (local != nullptr && local->actorNumber == call.actor) {
    Log::info("Took the {} {}", kit->KitName(), kit->name());
    // Content is given before the removal below, while a dropped kit's object still exists.
    kit->Give();
  }
  if (call.id >= kFirstDroppedKit) {
    dropped_.erase(call.id);
    world().destroy(kit->gameObject().ref());
  }
}

void AddKitMapHooks(map::MapSceneOptions& options) {
  options.hooks["AmmoKit"] = [](engine::GameObject& object, const map::MapObject& placed) {
    Ref<ks_AmmoKit> kit = object.addComponent<ks_AmmoKit>();
    // The component's own value is passed as the fallback, so the defaults stay in the kit class
    // and are not repeated here.
    kit->Bullets = static_cast<int>(placed.number("Bullets", kit->Bullets));
    kit->Clips = static_cast<int>(placed.number("Clips", kit->Clips));
    kit->Projectiles = static_cast<int>(placed.number("Projectiles", kit->Projectiles));
  };
  options.hooks["MedicalKit"] = [](engine::GameObject& object, const map::MapObject& placed) {
    Ref<ks_MedicalKit> kit = object.addComponent<ks_MedicalKit>();
    kit->m_amount = static_cast<int>(placed.number("m_amount", kit->m_amount));
  };
  AddAirDropMapHooks(options);
}

Ref<ks_ItemManager> AddItemManager(engine::World& world) {
  Ref<engine::GameObject> object = world.createObject("ItemManager");
  object->setTag("ItemManager");
  // The view comes before the manager, whose awake registers its calls on it. The fixed id is the
  // same in every client's scene.
  object->addComponent<net::NetworkViewComponent>()->sceneViewId = kItemManagerViewId;
  object->addComponent<AirDrops>();
  return object->addComponent<ks_ItemManager>();
}

}  // namespace zorn::game
