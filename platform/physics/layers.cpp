/*
 * Keeps unique layer names and a symmetric 32 by 32 bit matrix of colliding layers. Indices are
 * checked here, so one outside 0 to 31 gives an empty name, an empty mask or no collision instead
 * of an array overrun. Unique names let a mask be built from names alone.
 */
#include "platform/physics/layers.h"

namespace zorn::physics {

namespace {
bool inRange(int layer) {
  return layer >= 0 && layer < kLayerCount;
}
// name() returns a reference, so the out-of-range case needs a string that outlives the call.
const std::string kNoName;
}  // namespace

LayerTable::LayerTable() {
  names_[0] = "Default";
  names_[1] = "TransparentFX";
  names_[2] = "Ignore Raycast";
  names_[4] = "Water";
  names_[5] = "UI";
  matrix_.fill(kAllLayers);
}

bool LayerTable::setName(int layer, std::string_view name) {
  if (!inRange(layer) || name.empty()) return false;
  const int existing = layerOf(name);
  // Giving a layer the name it already has still succeeds.
  if (existing >= 0 && existing != layer) return false;
  names_[layer] = std::string(name);
  return true;
}

const std::string& LayerTable::name(int layer) const {
  return inRange(layer) ? names_[layer] : kNoName;
}

int LayerTable::layerOf(std::string_view name) const {
  if (name.empty()) return -1;
  for (int i = 0; i < kLayerCount; ++i) {
    if (names_[i] == name) return i;
  }
  return -1;
}

LayerMask LayerTable::mask(std::initializer_list<std::string_view> names) const {
  LayerMask result = 0;
  // An unknown name gives -1, and layerBit(-1) is 0.
  for (std::string_view name : names) result |= layerBit(layerOf(name));
  return result;
}

void LayerTable::setCollision(int a, int b, bool collide) {
  if (!inRange(a) || !inRange(b)) return;
  if (collide) {
    matrix_[a] |= layerBit(b);
    matrix_[b] |= layerBit(a);
  } else {
    matrix_[a] &= ~layerBit(b);
    matrix_[b] &= ~layerBit(a);
  }
}

bool LayerTable::collides(int a, int b) const {
  return inRange(a) && inRange(b) && (matrix_[a] & layerBit(b)) != 0;
}

LayerMask LayerTable::collisionMask(int a) const {
  return inRange(a) ? matrix_[a] : 0;
}

}  // namespace zorn::physics
