#pragma once

// Air drops, on the item manager's networked object. The local player calls
// one (a medical drop for the Support and Engineer classes while they have
// calls left, an ammunition drop otherwise); after the marker's wait the
// client asks the master, which checks the caller's class (the player
// property "PlayerClass"), the calls left in his life, the spot within reach
// of his live copy and a request rate, numbers the kit and sends every client
// a carrier from the nearest air-drop point (ks_AirInstantiator). The kit it
// leaves is taken like a placed one, once.

#include <cstdint>
#include <map>
#include <optional>

#include "game/core/ks_ManagedBehaviour.h"
#include "game/match/MatchTypes.h"
#include "game/weapons/KitCalls.h"
#include "platform/map/map_scene.h"
#include "platform/net/network_view.h"
#include "platform/net/token_bucket.h"

namespace zorn::game {

// An air-drop point of the map, where carriers start.
class ks_AirInstantiator : public engine::Component {
 public:
  // [Units: 1/s] the carriers' speed (see ks_AirInstance::m_speed).
  float m_SpeedIntance = 100.0f;
};

class AirDrops : public Managed<AirDrops> {
 public:
  static constexpr const char* kClassKey = "PlayerClass";

  // Calls of each kind a player has in one life.
  int MedkitAmount = 3;
  int AmmoKitAmount = 3;
  // [Units: s] the marker's wait before it calls.
  float WaitForCall = 3.0f;
  // [Units: m] a drop this far from the caller's copy is refused.
  float Reach = 30.0f;
  // [Units: 1/s] calls of one player, with a burst.
  float RequestRate = 0.5f;
  float RequestBurst = 2.0f;

  void awake() override;
  void OnUpdate() override;
  // The local player's call at `point` (where the marker lands); false when
  // he has none left in this life.
  bool CallAirDrop(engine::Vector3 point);
  // Which drop a player of that class calls with the counts used so far; none when out.
  std::optional<int> DropFor(PlayerClass playerClass, int medicalUsed, int ammoUsed) const;

 private:
  struct Life {
    engine::Ref<engine::GameObject> player;
    int medical = 0;
    int ammo = 0;
  };
  void RpcCallKit(const CallAirDropCall& call, const net::MessageInfo& info);
  void OnSyncKitCall(const SyncKitCall& call, const net::MessageInfo& info);
  std::string CallProblem(const CallAirDropCall& call, const net::MessageInfo& info);
  Life& LifeOf(std::int32_t actor, const engine::Ref<engine::GameObject>& player);

  std::map<std::int32_t, Life> lives_;  // on the master
  Life local_;
  std::optional<CallAirDropCall> pending_;
  double sendAt_ = 0.0;
  std::int32_t nextKit_ = kFirstDroppedKit;
  net::SenderRates requests_;
};

// Map objects "AirInstantiator" (m_SpeedIntance).
void AddAirDropMapHooks(map::MapSceneOptions& options);

}  // namespace zorn::game
