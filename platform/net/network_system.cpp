/*
 * Joins the client's views to the objects of a world. The constructor hooks three handlers into
 * the client: a new view spawns its template, a removed view destroys the object it spawned, and a
 * pose query reads the object's transform. Local instantiation relies on the same handler, since
 * it finds its object by the id the client returns and so needs the handler to have run by then.
 * Two maps keyed by view id hold the results, one for spawned objects and one for bound
 * components, scene views included.
 */
#include "platform/net/network_system.h"

#include "platform/engine/log.h"

namespace zorn::net {

using engine::GameObject;
using engine::Log;
using engine::Ref;

NetworkSystem::NetworkSystem(engine::World& world, NetworkClient& client)
    : world_(world), client_(client) {
  client_.setInstantiateHandler(
      [this](NetworkView& view, const InstantiateInfo& info) { onInstantiated(view, info); });
  client_.setDestroyHandler([this](NetworkView& view) { onDestroyed(view); });
  client_.setPoseHandler([this](const NetworkView& view, Vector3& position, Quaternion& rotation) {
    Ref<GameObject> object = objectOf(view.viewId());
    // False reports that there is no object to read; position and rotation are then left
    // untouched.
    if (!object) return false;
    position = object->transform().position();
    rotation = object->transform().rotation();
    return true;
  });
}

// The handlers capture this and the client outlives the system, so they must be cleared here or a
// later event would call into a destroyed object.
NetworkSystem::~NetworkSystem() {
  client_.setInstantiateHandler(nullptr);
  client_.setDestroyHandler(nullptr);
  client_.setPoseHandler(nullptr);
}

NetworkSystem& NetworkSystem::install(engine::World& world, NetworkClient& client) {
  return world.addSystem(std::make_unique<NetworkSystem>(world, client));
}

void NetworkSystem::frameStart(engine::World&) {
  client_.service();
}

Ref<GameObject> NetworkSystem::instantiate(const std::string& templateName, Vector3 position,
                                           Quaternion rotation, std::uint8_t group,
                                           std::vector<Value> data) {
  if (!world_.hasTemplate(templateName)) {
    Log::error("Cannot instantiate unknown template {} over the network", templateName);
    return {};
  }
  std::int32_t id = client_.instantiate(templateName, position, rotation, group, std::move(data));
  return id ? objectOf(id) : Ref<GameObject>();
}

Ref<GameObject> NetworkSystem::instantiateRoomObject(const std::string& templateName,
                                                     Vector3 position, Quaternion rotation,
                                                     std::uint8_t group, std::vector<Value> data) {
  if (!world_.hasTemplate(templateName)) {
    Log::error("Cannot instantiate unknown template {} over the network", templateName);
    return {};
  }
  std::int32_t id =
      client_.instantiateRoomObject(templateName, position, rotation, group, std::move(data));
  return id ? objectOf(id) : Ref<GameObject>();
}

bool NetworkSystem::destroy(Ref<GameObject> object) {
  if (!object) return false;
  Ref<NetworkViewComponent> view = object->getComponent<NetworkViewComponent>();
  if (!view || !view->isBound() || view->isSceneView()) {
    Log::warning("Cannot destroy {} over the network: it has no instantiated view", object->name());
    return false;
  }
  return client_.destroy(view->viewId());
}

Ref<NetworkViewComponent> NetworkSystem::findView(std::int32_t viewId) const {
  auto it = views_.find(viewId);
  return it == views_.end() ? Ref<NetworkViewComponent>() : it->second;
}

// Scene objects never enter the spawned map and are reached through their bound component. An
// entry whose object is gone also falls through to that lookup.
Ref<GameObject> NetworkSystem::objectOf(std::int32_t viewId) const {
  auto it = spawned_.find(viewId);
  if (it != spawned_.end() && it->second) return it->second;
  Ref<NetworkViewComponent> view = findView(viewId);
  return view ? view->gameObject().ref() : Ref<GameObject>();
}

void NetworkSystem::onInstantiated(NetworkView& view, const InstantiateInfo& info) {
  engine::World::Scope scope(world_);
  // Offers the view to the first component without a scene id that wakes during the instantiate
  // call; its awake() takes the pointer and leaves null.
  pending_ = &view;
  Ref<GameObject> object = world_.instantiate(info.templateName, info.position, info.rotation);
  // Withdraws the offer at once, even when instantiation failed, so that a component waking later
  // cannot claim this view. Null here means the view was taken.
  NetworkView* unclaimed = std::exchange(pending_, nullptr);
  if (!object) {
    Log::error("Network instantiation of unknown template {} (view {})", info.templateName,
               view.viewId());
    return;
  }
  spawned_[view.viewId()] = object;
  Ref<NetworkViewComponent> component = object->getComponent<NetworkViewComponent>();
  if (!component) component = object->addComponent<NetworkViewComponent>();
  // The view woke before the instantiation (or is on an inactive object): bind it now.
  if (unclaimed && !component->isBound()) component->bind(view);
}

void NetworkSystem::onDestroyed(NetworkView& view) {
  auto it = spawned_.find(view.viewId());
  // A view that spawned nothing, such as a scene view, has no entry, and its object stays in the
  // world.
  if (it == spawned_.end()) return;
  Ref<GameObject> object = it->second;
  // Both entries go before the object does, so code run by its destruction no longer finds it by
  // id; detach() accepts the missing entry.
  spawned_.erase(it);
  views_.erase(view.viewId());
  if (object) world_.destroy(object);
}

void NetworkSystem::attach(NetworkViewComponent& component) {
  views_[component.viewId()] = Ref<NetworkViewComponent>(&component);
}

void NetworkSystem::detach(NetworkViewComponent& component) {
  auto it = views_.find(component.viewId());
  // attach() overwrites, so another component may hold this id by now; comparing the pointers
  // keeps its registration.
  if (it != views_.end() && it->second.get() == &component) views_.erase(it);
}

}  // namespace zorn::net
