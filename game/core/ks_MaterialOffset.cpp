/*
 * Adds speed times frame time to running offsets on each tick and writes them to the material,
 * with a second texture layer as an option.
 */
#include "game/core/ks_MaterialOffset.h"

#include "platform/engine/world.h"

namespace zorn::game {

ks_MaterialOffset::ks_MaterialOffset(const ks_MaterialOffset& other) noexcept
    : Managed<ks_MaterialOffset>(other),
      XOffset(other.XOffset),
      YOffset(other.YOffset),
      useSecondLayer(other.useSecondLayer),
      SecondXOffset(other.SecondXOffset),
      SecondYOffset(other.SecondYOffset) {}

void ks_MaterialOffset::awake() {
  ks_ManagedBehaviour::awake();
  if (engine::Ref<render::Renderer> renderer = getComponent<render::Renderer>())
    Mat = renderer->material();
}

void ks_MaterialOffset::OnUpdate() {
  if (!Mat) return;
  const float deltaTime = world().time().deltaTime();
  // Scaling by frame time makes the speed independent of frame rate: an XOffset of 0.5 adds 0.01
  // over a 0.02 second frame.
  X += deltaTime * XOffset;
  Y += deltaTime * YOffset;
  Mat->setTextureOffset("_MainTex", {X, Y});
  if (!useSecondLayer) return;
  SecondX += deltaTime * SecondXOffset;
  SecondY += deltaTime * SecondYOffset;
  Mat->setTextureOffset("_DetailAlbedoMap", {SecondX, SecondY});
}

}  // namespace zorn::game
