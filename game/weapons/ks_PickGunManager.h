#pragma once

// The weapons on the ground of a match, on the scene object with the
// manager's network view. A player's client asks the master to throw a
// weapon (at death, or the one a pick-up replaces) and to take one; the
// master checks each request against what it sees (the thrower's or
// taker's copy near the point, a known weapon, sane counts, the item still
// there, a request rate), numbers the items itself and tells everyone. The
// first request for an item wins; what the taker gets is the item's record.
//
//   object->addComponent<net::NetworkViewComponent>()->sceneViewId = kPickUpViewId;
//   object->addComponent<ks_PickGunManager>();

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/ks_NexoHelper.h"
#include "game/weapons/GroundWeaponCalls.h"
#include "game/weapons/WeaponParts.h"
#include "game/weapons/ks_GunPickUp.h"
#include "platform/engine/subscription.h"
#include "platform/engine/transient.h"
#include "platform/net/network_view.h"
#include "platform/net/token_bucket.h"

namespace zorn::game {

inline constexpr std::int32_t kPickUpViewId = 4;

class ks_PickGunManager : public ks_NexoHelper, public IPickGunManager {
 public:
  // [Units: m] a throw this far from the thrower's copy is refused.
  float ThrowReach = 6.0f;
  // [Units: m] a taker's copy this far from the item is refused (the taker
  // offers it at ks_GunPickUp::Reach; its copy lags a little).
  float PickUpReach = 3.0f;
  // [Units: 1/s] requests of one kind one player may make, with a burst of RequestBurst.
  float RequestRate = 2.0f;
  float RequestBurst = 4.0f;
  // Most magazines and magazine bullets a ground weapon carries (at most
  // kMaxGroundAmmo, the wire's bound).
  int MaxClips = kMaxGroundAmmo;
  int MaxBullets = kMaxGroundAmmo;
  // Items kept on the ground; past it the oldest goes.
  std::size_t MaxItems = 64;
  engine::Ref<ks_GunPickUp> LastTrigger;

  static engine::Ref<ks_PickGunManager> Instance();

  void awake() override;
  void onDestroy() override;
  // info = {clips, bullets}: the held gun's whole magazines and magazine bullets.
  void TrownGun(int id, engine::Vector3 point, const std::vector<int>& info,
                bool AutoDestroy) override;
  void SendPickUp(std::int32_t item);
  engine::Ref<ks_GunPickUp> Item(std::int32_t item) const;
  std::size_t ItemCount() const { return items_.size(); }

 private:
  void TrowGunRPC(const ThrowGunCall& call, const net::MessageInfo& info);
  void PickUpRPC(const PickUpCall& call, const net::MessageInfo& info);
  void SpawnGunRPC(const SpawnGunCall& call, const net::MessageInfo& info);
  void TakeGunRPC(const TakeGunCall& call, const net::MessageInfo& info);
  // Why the master turns a request down; empty: it grants it.
  std::string ThrowProblem(const ThrowGunCall& call, const net::MessageInfo& info) const;
  std::string PickUpProblem(const PickUpCall& call, const net::MessageInfo& info) const;
  bool WithinRate(net::SenderRates& rates, std::int32_t sender);
  void SendTake(std::int32_t item, std::int32_t actor);
  // The master puts what lies on the ground on a joiner's client.
  void OnNexoPlayerConnected(const net::Player& player);
  void Refused(std::string_view method, std::int32_t actor, const std::string& problem) const;

  std::map<std::int32_t, engine::Ref<ks_GunPickUp>> items_;
  std::deque<std::int32_t> order_;  // oldest first, on the master
  std::int32_t nextItem_ = 1;
  net::SenderRates throws_;
  net::SenderRates pickUps_;
  engine::Transient<std::vector<engine::Subscription>> subscriptions_;
};

// The manager on its networked scene object.
engine::Ref<ks_PickGunManager> AddPickGunManager(engine::World& world);

}  // namespace zorn::game
