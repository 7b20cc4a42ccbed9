#include "game/weapons/DecalDestroyer.h"

#include "game/core/ks_ObjectPooling.h"
#include "platform/engine/world.h"

namespace zorn::game {

void DecalDestroyer::onEnable() {
  Restart();
}

void DecalDestroyer::Restart() {
  // Removal calls outlive deactivation, so one left from an earlier showing
  // would otherwise end this one early.
  cancelInvoke(kRemoveCall);
  invoke(kRemoveCall, lifeTime, [this] { Remove(); });
}

void DecalDestroyer::Remove() {
  cancelInvoke(kRemoveCall);
  if (!Pooled) {
    world().destroy(engine::Ref<engine::GameObject>(&gameObject()));
    return;
  }
  if (engine::Ref<ks_ObjectPooling> pool = ks_ObjectPooling::Instance(world()))
    transform().setParent(&pool->transform());
  gameObject().setActive(false);
}

}  // namespace zorn::game
