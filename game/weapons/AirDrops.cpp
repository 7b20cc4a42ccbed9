/*
 * Carries an air drop from the local player's call to a carrier in flight. CallAirDrop picks the
 * kind, counts it and parks it in pending_, and OnUpdate sends it once the wait is over. On the
 * master RpcCallKit puts it through CallProblem and answers with a numbered message, from which
 * OnSyncKitCall builds the carrier. Calls are counted twice, in local_ by the caller and in lives_
 * by the master, and both counts start afresh with a new player object.
 */
#include "game/weapons/AirDrops.h"

#include <limits>

#include "game/match/PlayerProperties.h"
#include "game/match/ks_GameManager.h"
#include "game/weapons/PlayerCopies.h"
#include "game/weapons/ks_AirInstance.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/net/network_view_component.h"

namespace zorn::game {

using engine::Log;
using engine::Ref;

namespace {

bool CallsMedical(PlayerClass playerClass) {
  return playerClass == PlayerClass::Support || playerClass == PlayerClass::Engineer;
}

// A missing player or property, a value of another type and a number outside 0 to 3 all give
// Assault, so the cast below sees only 0 to 3 and an unknown class gets no medical drops.
PlayerClass ClassOf(const net::Player* player) {
  const net::Value* value =
      player != nullptr ? player->customProperties.find(AirDrops::kClassKey) : nullptr;
  const std::int32_t* number = value != nullptr ? value->as<std::int32_t>() : nullptr;
  if (number == nullptr || *number < 0 || *number > 3) return PlayerClass::Assault;
  return static_cast<PlayerClass>(*number);
}

}  // namespace

void AirDrops::awake() {
  ks_ManagedBehaviour::awake();
  Ref<net::NetworkViewComponent> view = nexoView();
  if (!view) {
    Log::error("Air drops on {} have no network view", name());
    return;
  }
  view->addCall(this, &AirDrops::RpcCallKit);
  view->addCall(this, &AirDrops::OnSyncKitCall);
}

// With the limits at 3, a Support player with 3 medical calls and 1 ammunition call used fails 3 <
// 3, passes 1 < 3 and gets ammunition; at 3 and 3 there is none.
std::optional<int> AirDrops::DropFor(PlayerClass playerClass, int medicalUsed, int ammoUsed) const {
  if (CallsMedical(playerClass) && medicalUsed < MedkitAmount) return kMedicalDrop;
  if (ammoUsed < AmmoKitAmount) return kAmmoDrop;
  return std::nullopt;
}

AirDrops::Life& AirDrops::LifeOf(std::int32_t actor, const Ref<engine::GameObject>& player) {
  Life& life = lives_[actor];
  // A new player object is a new life, with its calls back.
  if (life.player != player) life = Life{player, 0, 0};
  return life;
}

void AirDrops::OnUpdate() {
  net::NetworkClient* client = Client();
  if (client == nullptr || !client->inRoom()) return;
  // The class the master checks a call against.
  const net::Player* local = client->localPlayer();
  const PlayerClass chosen = PlayerProperties::GetSavePlayerClass();
  // ClassOf reads a missing property as Assault, so without the contains test a player who chose
  // Assault would never publish it.
  if (local != nullptr &&
      (ClassOf(local) != chosen || !local->customProperties.contains(kClassKey))) {
    client->setLocalPlayerProperties(
        net::Hashtable{{kClassKey, net::Value(static_cast<std::int32_t>(chosen))}});
  }
  // A caller who died while the marker waited calls nothing.
  if (pending_ && !ks_GameManager::Static(world()).isAlive) pending_.reset();
  if (pending_ && world().time().timeAsDouble() >= sendAt_) {
    if (Ref<net::NetworkViewComponent> view = nexoView())
      view->rpc(*pending_, net::RpcTarget::MasterClient);
    pending_.reset();
  }
}

// Also false while another call waits, without a player or before the room is ready. True means
// only that the call is waiting: the master may still refuse it.
bool AirDrops::CallAirDrop(engine::Vector3 point) {
  Ref<ks_GameManager> manager = ks_GameManager::Instance();
  if (!manager || !manager->OurPlayer || pending_ || !isRoomReady()) return false;
  if (local_.player != manager->OurPlayer) local_ = Life{manager->OurPlayer, 0, 0};
  const std::optional<int> type =
      DropFor(PlayerProperties::GetSavePlayerClass(), local_.medical, local_.ammo);
  if (!type) return false;
  ++(*type == kMedicalDrop ? local_.medical : local_.ammo);
  pending_ = CallAirDropCall{*type, point};
  // Called at 20 s with a wait of 3 s, it goes out in the first update at or after 23 s.
  sendAt_ = world().time().timeAsDouble() + WaitForCall;
  return true;
}

// Returns the reason for a refusal, or an empty string to accept. The request rate comes last, so
// a call refused for another reason does not count against it.
std::string AirDrops::CallProblem(const CallAirDropCall& call, const net::MessageInfo& info) {
  const engine::Transform* caller = PlayerCopy(world(), info.senderActor, true);
  if (caller == nullptr) return "the caller has no live player in the match";
  const PlayerClass playerClass = ClassOf(Client()->player(info.senderActor));
  if (call.type == kMedicalDrop && !CallsMedical(playerClass))
    return "medical drops are for the Support and Engineer classes";
  // Measured when the request arrives, so walking away during the wait can cost the drop; a
  // distance of exactly Reach still passes.
  if (engine::distance(caller->position(), call.point) > Reach)
    return fmt::format("the drop is farther than {} m from the caller", Reach);
  Life& life = LifeOf(info.senderActor, caller->gameObject().ref());
  const int used = call.type == kMedicalDrop ? life.medical : life.ammo;
  if (used >= (call.type == kMedicalDrop ? MedkitAmount : AmmoKitAmount))
    return "no calls of that kind left in this life";
  if (!requests_.take(info.senderActor, world().time().timeAsDouble(), RequestRate, RequestBurst))
    return "requests too fast";
  return {};
}

void AirDrops::RpcCallKit(const CallAirDropCall& call, const net::MessageInfo& info) {
  engine::World::Scope scope(world());
  net::NetworkClient* client = Client();
  if (client == nullptr || !client->isMasterClient()) return;
  if (std::string problem = CallProblem(call, info); !problem.empty()) {
    Log::warning("{} from actor {} refused: {}", CallAirDropCall::name, info.senderActor, problem);
    return;
  }
  // CallProblem has just matched this entry to the caller's current player object through LifeOf,
  // so the count falls on the right life.
  Life& life = lives_[info.senderActor];
  ++(call.type == kMedicalDrop ? life.medical : life.ammo);
  if (Ref<net::NetworkViewComponent> view = nexoView())
    view->rpc(SyncKitCall{call.point, call.type, nextKit_++}, net::RpcTarget::All);
}

void AirDrops::OnSyncKitCall(const SyncKitCall& call, const net::MessageInfo&) {
  engine::World::Scope scope(world());
  // A later master numbers on from the drops it has seen.
  nextKit_ = std::max(nextKit_, call.id + 1);
  Ref<ks_AirInstantiator> from;
  // Each client looks for the start itself. Of equally near points the first one found stays,
  // because the test is a strict <.
  float nearest = std::numeric_limits<float>::infinity();
  for (const Ref<ks_AirInstantiator>& point : world().findObjectsOfType<ks_AirInstantiator>()) {
    const float d = engine::distance(point->transform().position(), call.point);
    if (d < nearest) {
      nearest = d;
      from = point;
    }
  }
  Ref<engine::GameObject> carrier = world().createObject(fmt::format("Carrier{}", call.id));
  // Without a point the carrier starts 40 straight above the drop: (10, 0, 5) gives (10, 40, 5).
  carrier->transform().setPosition(from ? from->transform().position()
                                        : call.point + engine::Vector3{0.0f, 40.0f, 0.0f});
  Ref<ks_AirInstance> flight = carrier->addComponent<ks_AirInstance>();
  flight->KitId = call.id;
  flight->SepUp(call.point, from ? from->m_SpeedIntance : 100.0f, call.type);
  Log::info("An air drop is on its way to ({:.1f}, {:.1f}, {:.1f})", call.point.x, call.point.y,
            call.point.z);
}

void AddAirDropMapHooks(map::MapSceneOptions& options) {
  options.hooks["AirInstantiator"] = [](engine::GameObject& object, const map::MapObject& placed) {
    Ref<ks_AirInstantiator> point = object.addComponent<ks_AirInstantiator>();
    point->m_SpeedIntance = static_cast<float>(placed.number("m_SpeedIntance", 100.0));
  };
}

}  // namespace zorn::game
