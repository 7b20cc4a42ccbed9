#pragma once

#include "platform/engine/system.h"
#include "platform/engine/world.h"
#include "platform/net/client.h"
#include "platform/net/network_view_component.h"

#include <map>

namespace zorn::net {

// The network client of one World: services the client at the start of every
// frame (incoming calls, properties, streams, then stream writes), and turns
// network instantiations and destroys into engine templates and objects.
class NetworkSystem : public engine::System {
 public:
  NetworkSystem(engine::World& world, NetworkClient& client);
  ~NetworkSystem() override;

  // Adds the system to the world; the client must outlive the world.
  static NetworkSystem& install(engine::World& world, NetworkClient& client);
  static NetworkSystem* of(engine::World& world) { return world.system<NetworkSystem>(); }

  NetworkClient& client() { return client_; }
  const NetworkClient& client() const { return client_; }

  int order() const override { return -100; }
  void frameStart(engine::World& world) override;

  // Creates the named engine template here and on every other client. The
  // object's root carries the NetworkViewComponent (one is added when the template has
  // none). None when not in a room.
  engine::Ref<engine::GameObject> instantiate(const std::string& templateName, Vector3 position,
                                              Quaternion rotation, std::uint8_t group = 0,
                                              std::vector<Value> data = {});
  // Master client only: an object of the room, driven by whoever is master.
  engine::Ref<engine::GameObject> instantiateRoomObject(const std::string& templateName,
                                                        Vector3 position, Quaternion rotation,
                                                        std::uint8_t group = 0,
                                                        std::vector<Value> data = {});
  // Removes an instantiated object everywhere (its owner, or the master).
  bool destroy(engine::Ref<engine::GameObject> object);

  engine::Ref<NetworkViewComponent> findView(std::int32_t viewId) const;
  engine::Ref<engine::GameObject> objectOf(std::int32_t viewId) const;

 private:
  friend class NetworkViewComponent;
  void onInstantiated(NetworkView& view, const InstantiateInfo& info);
  void onDestroyed(NetworkView& view);
  void attach(NetworkViewComponent& component);
  void detach(NetworkViewComponent& component);

  engine::World& world_;
  NetworkClient& client_;
  std::map<std::int32_t, engine::Ref<NetworkViewComponent>> views_;
  std::map<std::int32_t, engine::Ref<engine::GameObject>> spawned_;
  NetworkView* pending_ =
      nullptr;  // handed to the NetworkViewComponent that wakes inside instantiate
};

}  // namespace zorn::net
