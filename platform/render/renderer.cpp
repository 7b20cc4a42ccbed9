/*
 * Keeps texture offsets by property name and lets renderers share a material until material()
 * clones it for one of them.
 */
#include "platform/render/renderer.h"

namespace zorn::render {

engine::Vector2 Material::textureOffset(std::string_view property) const {
  auto found = offsets_.find(property);
  return found != offsets_.end() ? found->second : engine::Vector2{0.0f};
}

void Material::setTextureOffset(std::string_view property, engine::Vector2 offset) {
  auto found = offsets_.find(property);
  if (found != offsets_.end()) {
    found->second = offset;
  } else {
    offsets_.emplace(std::string(property), offset);
  }
}

void Renderer::setSharedMaterial(std::shared_ptr<Material> material) {
  // Null becomes a fresh default material, so material() can dereference shared_ unchecked.
  shared_ = material ? std::move(material) : std::make_shared<Material>();
  // Makes the next material() call copy again, leaving the one passed in unchanged.
  ownsInstance_ = false;
}

std::shared_ptr<Material> Renderer::material() {
  if (!ownsInstance_) {
    shared_ = std::make_shared<Material>(*shared_);
    ownsInstance_ = true;
  }
  return shared_;
}

}  // namespace zorn::render
