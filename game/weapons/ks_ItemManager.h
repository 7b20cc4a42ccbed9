#pragma once

// The kits placed in the map, on the scene object with the item manager's
// network view. The master alone hands a kit out: to the first request
// from a live player beside a visible kit, at a request rate. It writes
// when each taken kit comes back to the room key "Kits" (master-only on the
// relay), so every client, and a player who joins later, hides it for the
// time that is left, and tells everyone who took it; the taker's own client
// gives the kit's content.
//
//   game::AddKitMapHooks(sceneOptions);  // the map's "AmmoKit" and "MedicalKit"
//   game::AddItemManager(world);

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/core/ks_ManagedBehaviour.h"
#include "game/weapons/KitCalls.h"
#include "game/weapons/PlacedKit.h"
#include "platform/map/map_scene.h"
#include "platform/net/network_view.h"
#include "platform/net/token_bucket.h"

namespace zorn::game {

inline constexpr std::int32_t kItemManagerViewId = 5;

class ks_ItemManager : public Managed<ks_ItemManager> {
 public:
  static constexpr const char* kKitsKey = "Kits";

  // [Units: s] a taken kit comes back this long after.
  float TimeToRespawn = 15.0f;
  // [Units: m] a taker's copy this far from the kit is refused.
  float Reach = 3.0f;
  // [Units: 1/s] requests of one player, with a burst.
  float RequestRate = 2.0f;
  float RequestBurst = 4.0f;
  std::vector<engine::Ref<PlacedKit>> store;

  static engine::Ref<ks_ItemManager> Instance();

  void awake() override;
  void onDestroy() override;
  void OnUpdate() override;
  void RequestKit(int id);
  // Seconds until the kit is back; 0 when it is there.
  float RespawnLeft(int id) const;
  // A kit an air drop left (its id from kFirstDroppedKit up): taken once, then gone.
  void AddDropped(engine::Ref<PlacedKit> kit);
  // The master's own bots: a bot at `at` takes the kit if it is there and
  // within reach (true); the bot gives itself the content.
  bool TakeForBot(int id, engine::Vector3 at);
  // The placed or dropped kit of that id; none when there is no such kit.
  engine::Ref<PlacedKit> Kit(int id) const;
  // Every kit that has an id, placed ones first; a destroyed one reads as none.
  template <class F>
  void ForEachKit(F&& visit) const {
    for (const engine::Ref<PlacedKit>& kit : store) visit(kit);
    for (const auto& [id, kit] : dropped_) visit(kit);
  }

 private:
  void RpcTakeKit(const TakeKitCall& call, const net::MessageInfo& info);
  void DisableGO(const DisableKitCall& call, const net::MessageInfo& info);
  std::string TakeProblem(int id, const net::MessageInfo& info);
  // The master hands kit `id` to `actor` (0: one of its bots).
  void Grant(int id, std::int32_t actor);
  void Collect();
  // Service time of each taken kit's return [ms, wrapping], from the room key.
  std::map<int, std::int32_t> Returns() const;

  bool collected_ = false;
  std::map<int, engine::Ref<PlacedKit>> dropped_;
  std::map<int, double> botTakes_;  // when the master's bots took each kit
  net::SenderRates requests_;
};

// Map objects "AmmoKit" (Bullets, Clips, Projectiles), "MedicalKit" (m_amount)
// and the air-drop points "AirInstantiator"; the manager carries the air drops.
void AddKitMapHooks(map::MapSceneOptions& options);
engine::Ref<ks_ItemManager> AddItemManager(engine::World& world);

}  // namespace zorn::game
