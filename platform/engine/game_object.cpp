/*
 * Handles the state changes of a scene object that others must hear about. Layer and tag changes
 * touch the transform, while activation, reparenting and new components go to the world inside a
 * World::Scope.
 */
#include "platform/engine/game_object.h"

#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace zorn::engine {

GameObject::GameObject(World& world, std::string name)
    : world_(&world), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::setLayer(int layer) {
  if (layer < 0 || layer >= kLayerCount) {
    Log::error("Layer {} of '{}' is outside 0..{}", layer, name_, kLayerCount - 1);
    return;
  }
  // An unchanged layer returns early, so the pose stamp is not renewed for nothing.
  if (layer_ == layer) return;
  layer_ = layer;
  transform_.touched();
}

void GameObject::setTag(std::string tag) {
  if (tag_ == tag) return;
  tag_ = std::move(tag);
  transform_.touched();
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  // The flag is stored first, so refreshActive() works from the new value.
  activeSelf_ = active;
  World::Scope scope(*world_);
  world_->refreshActive(*this);
}

void GameObject::reparented() {
  World::Scope scope(*world_);
  world_->refreshActive(*this);
}

bool GameObject::isTemplate() const {
  // live_ is tested first, which spares running objects the walk to the root.
  return !live_ && transform_.root().gameObject().scene_ == World::kTemplateScene;
}

const std::string& GameObject::sceneName() const {
  static const std::string kept = "DontDestroyOnLoad";
  static const std::string none;
  const int scene = transform_.root().gameObject().scene_;
  if (scene == World::kKeptScene) return kept;
  if (scene == world_->activeScene_) return world_->activeSceneName_;
  return none;
}

void GameObject::attach(std::unique_ptr<Component> component, const ComponentType& type) {
  // Taken before the move below empties the pointer; the component itself stays where it is.
  Component& added = *component;
  // The owner and type must be set before registerComponent(), since world(), name() and
  // componentType() dereference them.
  added.gameObject_ = this;
  added.type_ = &type;
  components_.push_back(std::move(component));
  ++componentsVersion_;
  World::Scope scope(*world_);
  world_->registerComponent(*this, added);
}

}  // namespace zorn::engine
