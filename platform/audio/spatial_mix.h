#pragma once

// Where a sound is heard from: the loudness of each ear for a source at a
// point, from the listener's pose (the current camera). Pure maths, shared by
// the headless volume reading and the mixer of the window's audio output.

#include "platform/engine/math.h"

namespace zorn::audio {

// The loudness left and right, each [Limit: 0..1].
struct StereoGains {
  float left = 0.0f;
  float right = 0.0f;
};

struct ListenerPose {
  engine::Vector3 position{0.0f};
  // Its facing: local +z forward, +x to the right.
  engine::Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float volume = 1.0f;  // [Limit: 0..1] the master volume
};

// How a source sounds: its own volume, how placed it is (0: the same in
// every ear, 1: in the world), where it falls silent and how wide it spreads.
struct SoundPlacement {
  float volume = 1.0f;         // [Limit: 0..1]
  float spatialBlend = 0.0f;   // [Limit: 0..1]
  float maxDistance = 500.0f;  // [Units: m] [Limit: > 0]
  float spread = 0.0f;         // [Units: degrees] [Limit: 0..360] 360: no direction
};

// The volume at `distance` metres: `volume` for an unplaced sound, falling
// off linearly to silence at maxDistance for a placed one, blended between.
// Values that are not finite count as their safe end (unplaced, silent).
float distanceVolume(const SoundPlacement& sound, float distance);

// Both ears' loudness: the distance volume times the listener's, panned by
// the source's side in the listener's frame at equal power (a source dead
// ahead or behind is heard alike in both ears, one to the right mostly
// right). Unplaced sounds and a source at the listener stay centred.
StereoGains placeSound(const SoundPlacement& sound, const engine::Vector3& source,
                       const ListenerPose& listener);

}  // namespace zorn::audio
