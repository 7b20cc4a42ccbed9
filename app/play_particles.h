#pragma once

// The combat effects the window shows as simple shapes: tracers of bullets
// in flight (where tracers are on), muzzle flashes for a few frames after a
// weapon effect plays, bullet decals and blood where shots landed, grenades
// in flight, explosions that swell and fade, burning fire areas and smoke.
// Flashes and explosions need to know when they began, so one collector
// lives as long as the window and is asked once a drawn frame.

#include <cstdint>
#include <map>

#include "app/play_view.h"

namespace zorn::engine {
class World;
}

namespace zorn::app {

class PlayParticles {
 public:
  // How long a muzzle flash shows after its effect plays. [Units: s]
  static constexpr float kFlashTime = 0.05f;
  // Tracer and flash colour: a pale hot yellow, which nothing else in the
  // scene or the HUD uses (the free-for-all's bodies are a deeper yellow).
  static constexpr engine::Vector3 kFlashColor{1.0f, 0.93f, 0.55f};

  // Notes the weapon effects that played since the last look; after every
  // step of the world, drawn or not, so a flash of an undrawn frame still shows.
  void Observe(engine::World& world);
  // Adds the frame's effects to `view` (decals and grenades as boxes, the
  // glowing rest as glows).
  void Collect(engine::World& world, PlayView& view);

 private:
  void Flashes(engine::World& world, PlayView& view);
  void Blasts(engine::World& world, PlayView& view, float now);

  struct Seen {
    int plays = 0;
    float shownUntil = -1.0f;
  };
  // Muzzle effects by instance id: the plays counted so far.
  std::map<std::uint64_t, Seen> flashes_;
  // Explosions by instance id: when they were first drawn.
  std::map<std::uint64_t, float> blastStarts_;
};

}  // namespace zorn::app
