#pragma once

// Automatic layout, run by the canvas once a frame (and on demand):
// - HorizontalLayoutGroup places its active children left to right in their
//   own sizes, with padding and spacing, aligned inside its rectangle;
// - ContentSizeFitter resizes its object to what its layout group needs.
// Disabling either leaves the children (or the size) where they are, so a
// child can then be moved freely.

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace zorn::ui {

struct Padding {
  float left = 0.0f;
  float right = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;
};

class HorizontalLayoutGroup : public engine::Component {
 public:
  enum class Horizontal { Left, Center, Right };
  enum class Vertical { Top, Middle, Bottom };

  Padding padding;
  // [Units: canvas units] between neighbours.
  float spacing = 0.0f;
  Horizontal horizontalAlignment = Horizontal::Left;
  Vertical verticalAlignment = Vertical::Top;

  // The size the children need with padding and spacing.
  engine::Vector2 preferredSize() const;
  void onEnable() override;
  void onDisable() override;
  // Places the children now.
  void apply();
};

class ContentSizeFitter : public engine::Component {
 public:
  enum class Fit { Unconstrained, PreferredSize };

  Fit horizontalFit = Fit::PreferredSize;
  Fit verticalFit = Fit::Unconstrained;

  // Resizes the object to its layout group's preferred size now.
  void apply();
  void onEnable() override;
  void onDisable() override;
};

// Fitters first, deepest first (a parent's preferred size depends on its
// children's), then layout groups from the top down. Inactive subtrees are skipped.
void layoutTree(engine::GameObject& root);

}  // namespace zorn::ui
