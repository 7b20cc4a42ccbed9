#pragma once

// Surfaces of scene objects, headless: materials keep the values game code
// sets (named texture offsets, colour) so they can be read back.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace zorn::render {

class Material {
 public:
  Material() = default;
  explicit Material(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  // Offset of a named texture property ("_MainTex", "_DetailAlbedoMap"); zero when unset.
  engine::Vector2 textureOffset(std::string_view property) const;
  void setTextureOffset(std::string_view property, engine::Vector2 offset);
  // RGBA, each 0..1.
  engine::Vector4 color() const { return color_; }
  void setColor(engine::Vector4 color) { color_ = color; }

 private:
  std::string name_;
  std::map<std::string, engine::Vector2, std::less<>> offsets_;
  engine::Vector4 color_{1.0f};
};

class Renderer : public engine::Component {
 public:
  Renderer() : shared_(std::make_shared<Material>()) {}
  // Copies share the material until one asks for its own.
  Renderer(const Renderer& other) noexcept : engine::Component(other), shared_(other.shared_) {}

  // The material this renderer may share with others.
  const std::shared_ptr<Material>& sharedMaterial() const { return shared_; }
  void setSharedMaterial(std::shared_ptr<Material> material);
  // This renderer's own material instance, copied from the shared one on first use.
  std::shared_ptr<Material> material();

 private:
  std::shared_ptr<Material> shared_;
  bool ownsInstance_ = false;
};

}  // namespace zorn::render
