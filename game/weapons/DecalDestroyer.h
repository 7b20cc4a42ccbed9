#pragma once

// Lifetime of an impact effect (decal, blood). Each time the effect is put in
// place it schedules its own removal `lifeTime` seconds later; a pooled one then
// goes back under the pool (leaving the object it was stuck to) and
// deactivates, any other is destroyed.

#include "platform/engine/component.h"

namespace zorn::game {

class DecalDestroyer : public engine::Component {
 public:
  // The effect belongs to the object pool.
  bool Pooled = true;
  // [Units: s] [Limit: >= 0]
  float lifeTime = 5.0f;

  void onEnable() override;
  // Starts the lifetime afresh. The pool may hand out an effect that is still
  // showing; whoever places it calls this so the old removal never cuts the
  // new showing short.
  void Restart();
  // Ends the showing now.
  void Remove();

  static constexpr const char* kRemoveCall = "Remove";
};

}  // namespace zorn::game
