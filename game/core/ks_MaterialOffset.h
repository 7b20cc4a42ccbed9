#pragma once

// Scrolls the texture of its object's surface; the offsets grow without wrapping.

#include <memory>

#include "game/core/ks_ManagedBehaviour.h"
#include "platform/render/renderer.h"

namespace zorn::game {

class ks_MaterialOffset : public Managed<ks_MaterialOffset> {
 public:
  ks_MaterialOffset() = default;
  // A copy takes the speeds; it finds its own material and starts from zero.
  ks_MaterialOffset(const ks_MaterialOffset& other) noexcept;

  // [Units: texture units per second] Scroll speed of the main texture.
  float XOffset = 0.0f;
  float YOffset = 0.0f;
  // Also scroll the detail texture.
  bool useSecondLayer = false;
  float SecondXOffset = 0.0f;
  float SecondYOffset = 0.0f;
  // The object's own material instance; none without a renderer.
  std::shared_ptr<render::Material> Mat;
  // Accumulated offsets.
  float X = 0.0f;
  float Y = 0.0f;
  float SecondX = 0.0f;
  float SecondY = 0.0f;

  void awake() override;
  void OnUpdate() override;
};

}  // namespace zorn::game
