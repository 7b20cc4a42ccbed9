#pragma once

// Named rings of pre-made scene objects (bullets, decals, blood, death
// markers). A request hands out the next member of its ring, placed and made
// active, whether or not it is still in use; members go back by deactivating
// themselves. Nothing is made per request except to replace a destroyed member.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/world.h"

namespace zorn::game {

class ks_ObjectPooling : public engine::Component {
 public:
  // A ring authored in the scene, built at creation.
  struct PreRegister {
    std::string Name;
    // Name of the object template the members are made from.
    std::string Prefab;
    // [Limit: >= 1] Number of copies.
    int Lenght = 0;
  };

  // One ring.
  struct PoolObject {
    std::string Name;
    std::string Prefab;
    std::vector<engine::Ref<engine::GameObject>> PoolList;
    // Index of the member handed out next.
    int CurrentPool = 0;

    // None for an empty ring.
    engine::Ref<engine::GameObject> GetCurrent() const;
    void SetNext();
    void ReplaceCurrent(engine::Ref<engine::GameObject> g);
  };

  ks_ObjectPooling() = default;
  // A copy keeps what is authored; its rings are built when it is created.
  ks_ObjectPooling(const ks_ObjectPooling& other) noexcept
      : engine::Component(other), RegistreOnStart(other.RegistreOnStart) {}

  std::vector<PreRegister> RegistreOnStart;
  std::vector<PoolObject> PoolObjectList;

  // The pool of the current world (cached per world), or none.
  static engine::Ref<ks_ObjectPooling> Instance();
  static engine::Ref<ks_ObjectPooling> Instance(engine::World& world);

  // Builds a ring of `count` inactive children of the pool. A name may be
  // registered again; lookups find the first ring of that name.
  void RegisterObject(const std::string& _name, const std::string& _prefab, int count);
  // The next member of the ring, placed at the world pose and active; none (and
  // an error line) when no ring has that name or the ring is empty.
  engine::Ref<engine::GameObject> Instantiate(std::string_view objectName,
                                              const engine::Vector3& position,
                                              const engine::Quaternion& rotation);

  void awake() override;
};

}  // namespace zorn::game
