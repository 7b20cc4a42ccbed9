#pragma once

namespace zorn::engine {

class World;

// A per-world subsystem of another platform layer (physics, navigation, the
// network client), owned by its World and called at fixed points of each frame:
//   frameStart -> [fixedUpdate of components -> afterFixedStep] x n -> update ->
//   routines -> lateUpdate -> end-of-frame routines -> frameEnd -> destroys
// Systems run in ascending order(), then in the order they were added.
class System {
 public:
  virtual ~System() = default;

  virtual int order() const { return 0; }
  virtual void frameStart(World& /*world*/) {}
  virtual void afterFixedStep(World& /*world*/) {}
  virtual void frameEnd(World& /*world*/) {}
};

}  // namespace zorn::engine
