/*
 * Builds rings of inactive objects in awake or on request and hands their members out in turn.
 * Instantiate finds a ring by name, takes the member at CurrentPool, remakes it if it is gone,
 * places and activates it, then advances the index. A ring has to be registered before its name is
 * requested.
 */
#include "game/core/ks_ObjectPooling.h"

#include <algorithm>
#include <cstddef>

#include "game/core/SceneInstance.h"
#include "platform/engine/log.h"

namespace zorn::game {

engine::Ref<engine::GameObject> ks_ObjectPooling::PoolObject::GetCurrent() const {
  if (CurrentPool < 0 || static_cast<std::size_t>(CurrentPool) >= PoolList.size()) return {};
  return PoolList[static_cast<std::size_t>(CurrentPool)];
}

void ks_ObjectPooling::PoolObject::SetNext() {
  // An empty ring would make the remainder below divide by zero. With three members the index runs
  // 0, 1, 2 and back to 0.
  if (PoolList.empty()) return;
  CurrentPool = (CurrentPool + 1) % static_cast<int>(PoolList.size());
}

void ks_ObjectPooling::PoolObject::ReplaceCurrent(engine::Ref<engine::GameObject> g) {
  if (CurrentPool < 0 || static_cast<std::size_t>(CurrentPool) >= PoolList.size()) return;
  PoolList[static_cast<std::size_t>(CurrentPool)] = g;
}

engine::Ref<ks_ObjectPooling> ks_ObjectPooling::Instance() {
  return SceneInstance<ks_ObjectPooling, SceneSearch::ActiveOnly>::Get();
}

engine::Ref<ks_ObjectPooling> ks_ObjectPooling::Instance(engine::World& world) {
  return SceneInstance<ks_ObjectPooling, SceneSearch::ActiveOnly>::Get(world);
}

void ks_ObjectPooling::awake() {
  for (const PreRegister& entry : RegistreOnStart)
    RegisterObject(entry.Name, entry.Prefab, entry.Lenght);
}

void ks_ObjectPooling::RegisterObject(const std::string& _name, const std::string& _prefab,
                                      int count) {
  PoolObject ring;
  ring.Name = _name;
  ring.Prefab = _prefab;
  for (int i = 0; i < count; ++i) {
    engine::Ref<engine::GameObject> member = world().instantiate(_prefab);
    // A failed copy is skipped, so the ring can end up shorter than count. A ring left with no
    // members is still registered, and Instantiate reports it as empty.
    if (!member) continue;  // the engine has logged the unknown template
    member->transform().setParent(&gameObject().transform());
    member->setActive(false);
    ring.PoolList.push_back(member);
  }
  PoolObjectList.push_back(std::move(ring));
}

engine::Ref<engine::GameObject> ks_ObjectPooling::Instantiate(std::string_view objectName,
                                                              const engine::Vector3& position,
                                                              const engine::Quaternion& rotation) {
  auto found =
      std::find_if(PoolObjectList.begin(), PoolObjectList.end(),
                   [objectName](const PoolObject& ring) { return ring.Name == objectName; });
  if (found == PoolObjectList.end()) {
    engine::Log::error("Object {0} has not been register for pooling.", objectName);
    return {};
  }
  PoolObject& ring = *found;
  if (ring.PoolList.empty()) {
    engine::Log::error("Pool ring {0} has no members.", objectName);
    return {};
  }
  engine::Ref<engine::GameObject> g = ring.GetCurrent();
  // The ring has members at this point, so an empty reference means the one in this slot no longer
  // exists. The replacement takes over the same slot, which keeps the ring's length and order.
  if (!g) {
    g = world().instantiate(ring.Prefab);
    // Returning before SetNext leaves the index on this slot, so the next request tries it again.
    if (!g) return {};
    g->transform().setParent(&gameObject().transform());
    ring.ReplaceCurrent(g);
  }
  // Under a switched-off parent (an effect left on a hit object that has been
  // switched off since, or the pool itself) the member would be handed out
  // inactive: it comes home to the pool, or to the scene root while the pool
  // is off.
  if (engine::Transform* parent = g->transform().parent();
      parent != nullptr && !parent->gameObject().activeInHierarchy()) {
    const bool poolActive = gameObject().activeInHierarchy();
    g->transform().setParent(poolActive ? &gameObject().transform() : nullptr);
  }
  // The pose is set after any change of parent and before activation, so the member becomes active
  // already in its new place.
  g->transform().setPositionAndRotation(position, rotation);
  g->setActive(true);
  ring.SetNext();
  return g;
}

}  // namespace zorn::game
