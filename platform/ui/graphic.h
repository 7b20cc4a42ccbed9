#pragma once

// Base of the widgets that draw (text, image) and so can be touched: a
// graphic with raycastTarget set is what a pointer hits; the event then goes
// to the nearest handler on its object or above.

#include "platform/engine/component.h"
#include "platform/engine/routine.h"
#include "platform/engine/transient.h"
#include "platform/ui/color.h"

namespace zorn::ui {

class Graphic : public engine::Component {
 public:
  bool raycastTarget = true;

  const Color& color() const { return color_; }
  // Sets the colour at once; a running cross-fade stops.
  void setColor(const Color& color);
  // Eases the colour to `target` over `duration` seconds of game time, or of
  // wall time when ignoreTimeScale (menus that fade while the game is paused).
  // A new fade replaces a running one and starts from the current colour. On
  // an inactive graphic, or with no duration, the colour is set at once.
  void crossFadeColor(const Color& target, float duration, bool ignoreTimeScale);
  bool isFading() const { return static_cast<bool>(*fade_); }

  void onDisable() override;

 protected:
  explicit Graphic(Color color = Color::white()) : color_(color) {}

 private:
  engine::Routine fadeRoutine(Color from, Color to, float duration, bool ignoreTimeScale);

  Color color_;
  engine::Transient<engine::RoutineHandle> fade_;
};

}  // namespace zorn::ui
