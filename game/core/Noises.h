#pragma once

// What a bot may hear: shots and footsteps of the last few seconds, each with
// where it was and whose it was. A world-local (world.local<Noises>()) that
// guns and bodies report to; bots read it when they have no one in sight.

#include <cstddef>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/world.h"

namespace zorn::game {

class Noises {
 public:
  // [s] How long a noise stays to be heard.
  static constexpr float kMemory = 3.0f;
  // Noises kept at most; the oldest goes first.
  static constexpr std::size_t kMaxNoises = 256;

  // Footsteps carry this share of the hearing range; shots all of it.
  static constexpr float kFootstepShare = 0.4f;

  enum class Kind { Shot, Footstep };
  struct Noise {
    Kind kind = Kind::Shot;
    engine::Vector3 position{0.0f};
    // The root object of whoever made it.
    engine::Ref<engine::GameObject> source;
    float time = 0.0f;  // [s of game time]
  };

  // `source` is any object of the maker; its root is kept.
  static void Report(engine::World& world, const engine::GameObject& source,
                     Kind kind = Kind::Shot) {
    const engine::GameObject& root = source.transform().root().gameObject();
    world.local<Noises>().Add(kind, root, root.transform().position(),
                              static_cast<float>(world.time().time()));
  }

  void Add(Kind kind, const engine::GameObject& source, engine::Vector3 at, float now) {
    Forget(now);
    if (noises_.size() >= kMaxNoises) noises_.erase(noises_.begin());
    noises_.push_back(Noise{
        kind, at, engine::Ref<engine::GameObject>(const_cast<engine::GameObject*>(&source)), now});
  }
  // Oldest first.
  const std::vector<Noise>& Recent(float now) {
    Forget(now);
    return noises_;
  }

 private:
  void Forget(float now) {
    std::size_t old = 0;
    while (old < noises_.size() && now - noises_[old].time > kMemory) ++old;
    noises_.erase(noises_.begin(), noises_.begin() + static_cast<std::ptrdiff_t>(old));
  }
  std::vector<Noise> noises_;
};

}  // namespace zorn::game
