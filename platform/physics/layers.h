#pragma once

// Named collision layers and the matrix of which layer pairs collide.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zorn::physics {

// One bit per layer.
using LayerMask = std::uint32_t;

inline constexpr int kLayerCount = 32;
inline constexpr int kDefaultLayer = 0;
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
// What a query hits when the caller names no mask: everything but "Ignore Raycast".
inline constexpr LayerMask kDefaultRaycastLayers = ~(LayerMask{1} << kIgnoreRaycastLayer);

inline constexpr LayerMask layerBit(int layer) {
  return layer >= 0 && layer < kLayerCount ? LayerMask{1} << layer : 0;
}

class LayerTable {
 public:
  // Starts with "Default" (0), "TransparentFX" (1), "Ignore Raycast" (2),
  // "Water" (4) and "UI" (5); every pair collides.
  LayerTable();

  // Names a user layer. Fails (false) for an index out of [0, 32), an empty
  // name, or a name another layer already has.
  bool setName(int layer, std::string_view name);
  // "" for an unnamed or out-of-range layer.
  const std::string& name(int layer) const;
  // -1 when no layer has the name.
  int layerOf(std::string_view name) const;
  // Mask of the named layers; unknown names add nothing.
  LayerMask mask(std::initializer_list<std::string_view> names) const;

  void setCollision(int a, int b, bool collide);
  bool collides(int a, int b) const;
  // The layers that layer `a` collides with.
  LayerMask collisionMask(int a) const;

 private:
  std::array<std::string, kLayerCount> names_;
  std::array<LayerMask, kLayerCount> matrix_{};
};

}  // namespace zorn::physics
