#pragma once

#include <string>

#include "platform/ui/graphic.h"

namespace zorn::ui {

// A picture by sprite name (a resource the drawing client resolves); with
// type Filled it shows fillAmount of itself (health and stat bars).
class Image : public Graphic {
 public:
  enum class Type { Simple, Filled };

  std::string sprite;
  Type type = Type::Simple;

  float fillAmount() const { return fillAmount_; }
  // Clamped to 0..1.
  void setFillAmount(float amount);

 private:
  float fillAmount_ = 1.0f;
};

}  // namespace zorn::ui
