#pragma once

// A bot's health. A hit never changes health where it is detected: DoDamage
// sends one RpcDoDamage through the server to every client and each copy
// applies it in the server's order, so the same hit kills the bot
// everywhere. At death the client whose player fired credits that player;
// the master credits a bot killer, keeps the bot statistics and the team
// score, and removes the bot (DestroyRpc, buffered for later joiners).
//
// Wire, on the bot's view:
//   RpcDoDamage(int damage, string wn, Vector3 direction, int viewID,
//               bool fromBot, bool ishead)              all, through the server
//     counts from the master, or (fromBot false) from the client that owns
//     view viewID; damage 0..1000.
//   RpcSync(int health)     master -> a joiner (sent by the agent), 0..1000
//   DestroyRpc(Vector3 position)    master -> all, buffered (handled by the agent)

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "game/bots/BotCalls.h"
#include "game/core/ks_OnDamageInfo.h"
#include "game/player/ks_DrawName.h"
#include "game/weapons/AIDamage.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/subscription.h"
#include "platform/engine/transient.h"

namespace zorn::net {
class NetworkClient;
class NetworkViewComponent;
struct MessageInfo;
class Value;
}  // namespace zorn::net

namespace zorn::game {

class ks_AIShooterAgent;

class ks_AIShooterHealth : public IAIShooterHealth, public IPlateHealth {
 public:
  // Largest damage one call may carry.
  static constexpr int kMaxDamage = kMaxBotDamage;
  // Weapon name of fire-area damage.
  static constexpr const char* kBurnName = "[Burn]";

  int Health = 100;
  float PlateHealth() const override { return static_cast<float>(Health); }
  // Cleared by the round's end: hits found here are no longer sent.
  bool DamageEnabled = true;
  // Texture of the marker over a dead team-mate bot.
  std::string DeathIcon;
  engine::Ref<ks_AIShooterAgent> Agent;
  // View id of the last attacker.
  int LastActorEnemy = -1;
  int m_RepetingDamage = 1;
  std::optional<ks_OnDamageInfo> RepetingDamageInfo;

  void awake() override;
  void onEnable() override;
  void onDisable() override;

  // On the client where the hit is real (not a replay).
  void DoDamage(int damage, const std::string& wn, engine::Vector3 direction, int vi, bool fromBot,
                Team team, bool ishead) override;
  // [Units: s] each
  void DoRepetingDamage(int damage, int each, const ks_OnDamageInfo* info) override;
  void CancelRepetingDamage() override;
  void MakeDamageRepeting();

  void RpcDoDamage(const BotDamageCall& call, const net::MessageInfo& info);
  void RpcSync(const BotHealthCall& call, const net::MessageInfo& info);
  void onCallDropped(const net::MessageInfo& info);
  // One validated hit, applied on this copy.
  void ApplyDamage(int damage, const std::string& wn, engine::Vector3 direction, int viewID,
                   bool fromBot, bool ishead);
  // The master's value for a joiner (RpcSync).
  void TakeSyncedHealth(int health);

  bool dead() const;
  // Remote calls refused on this copy.
  int RefusedCalls() const { return refused_; }

 private:
  void Die(const std::string& wn, engine::Vector3 direction, int viewID, bool fromBot, bool ishead);
  void CreditLocalPlayer(const std::string& wn, bool ishead);
  void CreditBot(const std::string& wn, int viewID);
  GameMode Mode() const;
  bool FriendlyFire() const;  // the room's "RoomFrienlyFire"
  Team LocalTeam() const;
  int LocalView() const;
  bool isMaster() const;
  net::NetworkClient* client() const;
  engine::Ref<net::NetworkViewComponent> view() const;

  int refused_ = 0;
  bool dead_ = false;
  engine::Transient<engine::Subscription> roundEnd_;
};

}  // namespace zorn::game
