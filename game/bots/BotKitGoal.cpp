#include "game/bots/BotKitGoal.h"

#include <algorithm>
#include <limits>

#include "game/bots/AIFlagGoal.h"
#include "game/bots/BotCalls.h"
#include "game/bots/ks_AIShooterAgent.h"
#include "game/bots/ks_AIShooterHealth.h"
#include "game/bots/ks_AIShooterWeapon.h"
#include "game/weapons/PlacedKit.h"
#include "game/weapons/ks_ItemManager.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/net/network_view_component.h"

namespace zorn::game {

using engine::Ref;
using engine::Vector3;

namespace {
constexpr int kFullHealth = 100;
constexpr int kFullGrenades = 3;
}  // namespace

ks_AIShooterAgent* BotKitGoal::Agent() const {
  if (!agent_) agent_ = getComponent<ks_AIShooterAgent>();
  return agent_.get();
}

Ref<PlacedKit> BotKitGoal::Wanted() const {
  const ks_AIShooterAgent* agent = Agent();
  if (agent == nullptr || !agent->AIHealth || agent->AIHealth->Health <= 0) return {};
  const bool hurt = static_cast<float>(agent->AIHealth->Health) <= HurtHealth;
  const bool outOfGrenades = agent->AIWeapon && agent->AIWeapon->Grenades <= 0;
  if (!hurt && !outOfGrenades) return {};
  // A flag carrier heads home, and an attacker on for the enemy flag: a
  // detour would only give the enemy time (hurt attackers who stopped at
  // kits reached the enemy flag half as often).
  if (const Ref<AIFlagGoal> flags = getComponent<AIFlagGoal>(); flags && flags->Pressing())
    return {};
  // Only then: in a scene without an item manager each lookup searches the scene.
  Ref<ks_ItemManager> items = ks_ItemManager::Instance();
  if (!items) return {};
  const Vector3 here = transform().position();
  Ref<PlacedKit> best;
  float nearest = std::numeric_limits<float>::infinity();
  // The manager's own list: searching the scene here took a fifth of a bot match.
  items->ForEachKit([&](const Ref<PlacedKit>& kit) {
    if (!kit || !kit->gameObject().activeInHierarchy() || kit->m_id < 0) return;
    const bool medical = dynamic_cast<const ks_MedicalKit*>(kit.get()) != nullptr;
    if (medical ? !hurt : !outOfGrenades) return;
    const float d = engine::distance(here, kit->transform().position());
    if (d <= SeekRange && d < nearest) {
      nearest = d;
      best = kit;
    }
  });
  return best;
}

void BotKitGoal::lateUpdate() {
  ks_AIShooterAgent* agent = Agent();
  if (agent == nullptr || !agent->isAuthority() || !agent->Agent) return;
  engine::World::Scope scope(world());
  const Ref<PlacedKit> kit = Wanted();
  if (!kit) return;
  const Vector3 at = kit->transform().position();
  Ref<ks_ItemManager> items = ks_ItemManager::Instance();
  if (items && items->TakeForBot(kit->m_id, transform().position())) {
    if (auto* medical = dynamic_cast<ks_MedicalKit*>(kit.get()); medical && agent->AIHealth) {
      agent->AIHealth->Health = std::min(kFullHealth, agent->AIHealth->Health + medical->m_amount);
      if (Ref<net::NetworkViewComponent> view = agent->nexoView())
        view->rpc(BotHealthCall{agent->AIHealth->Health}, net::RpcTarget::Others);
    } else if (auto* ammo = dynamic_cast<ks_AmmoKit*>(kit.get()); ammo && agent->AIWeapon) {
      agent->AIWeapon->Grenades =
          std::min(kFullGrenades, agent->AIWeapon->Grenades + ammo->Projectiles);
    }
    engine::Log::info("{} took the {} {}", agent->gameObject().name(), kit->KitName(), kit->name());
    return;
  }
  if (engine::distance(agent->Agent->destination(), at) < 0.5f) return;
  agent->Agent->stoppingDistance = 0.1f;
  agent->Agent->setDestination(at);
}

}  // namespace zorn::game
