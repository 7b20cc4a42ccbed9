/*
 * Builds collider descriptions for the physics tests and records what the world reports to a
 * contact listener. The builders return plain values, so a test can change fields such as the
 * owner before adding them, or wrap one in trigger. The recorder keeps collision and trigger
 * reports in one ordered list, with full collision data and character hits in lists of their own.
 */
#pragma once

#include "platform/physics/physics_world.h"

#include <string>
#include <vector>

namespace zorn::physics::testing {

// Size is the full edge length, not half of it: a box at x = 6 with size 1 reaches from 5.5 to
// 6.5.
inline ColliderDesc box(Vector3 position, Vector3 size, std::string tag = "Untagged",
                        int layer = 0) {
  ColliderDesc desc;
  desc.shape = ShapeKind::Box;
  desc.size = size;
  desc.pose.position = position;
  desc.tag = std::move(tag);
  desc.layer = layer;
  return desc;
}

inline ColliderDesc sphere(Vector3 position, float radius, std::string tag = "Untagged") {
  ColliderDesc desc;
  desc.shape = ShapeKind::Sphere;
  desc.radius = radius;
  desc.pose.position = position;
  desc.tag = std::move(tag);
  return desc;
}

inline ColliderDesc trigger(ColliderDesc desc) {
  desc.isTrigger = true;
  return desc;
}

// A ground slab whose top face is at y = 0.
inline ColliderDesc ground(float halfSize = 50.0f) {
  // Centred half a metre down and 1 m thick, which brings the top to zero. The default is 100 m on
  // a side.
  return box({0.0f, -0.5f, 0.0f}, {2 * halfSize, 1.0f, 2 * halfSize}, "Ground");
}

// A ramp rising along +Z from z = startZ at the given angle, as a triangle mesh.
inline ColliderDesc ramp(float angleDegrees, float startZ, float length, float width = 10.0f) {
  // Length is measured along the floor, not up the slope: 10 m at 30 degrees rises about 5.77 m.
  const float rise = length * std::tan(angleDegrees * engine::mathf::deg2Rad);
  ColliderDesc desc;
  desc.shape = ShapeKind::Mesh;
  desc.tag = "Ramp";
  const float w = width * 0.5f;
  // Three left and right pairs: the foot, the top edge, and the end of a level stretch 20 m long
  // behind the top, so that a climber does not walk off at once.
  desc.mesh.vertices = {{-w, 0, startZ},
                        {w, 0, startZ},
                        {-w, rise, startZ + length},
                        {w, rise, startZ + length},
                        {-w, rise, startZ + length + 20},
                        {w, rise, startZ + length + 20}};
  // Two triangles form the slope and two the level part. They are wound so that the cross product
  // of the first two edges points upwards; keep that order when adding triangles. The sheet has no
  // sides or underside.
  desc.mesh.indices = {0, 2, 1, 1, 2, 3, 2, 4, 3, 3, 4, 5};
  return desc;
}

// Records every contact report, in order.
struct RecordingListener : ContactListener {
  struct Entry {
    std::string kind;
    ColliderHandle self;
    ColliderHandle other;
    OwnerId selfOwner = 0;
  };
  void onTriggerEnter(const TriggerContact& c) override { add("trigger-enter", c); }
  void onTriggerStay(const TriggerContact& c) override { add("trigger-stay", c); }
  void onTriggerExit(const TriggerContact& c) override { add("trigger-exit", c); }
  void onCollisionEnter(const Collision& c) override {
    // Enters are stored twice, here for order and counting and below with contacts and velocity.
    // Exits go only into the entries.
    entries.push_back({"collision-enter", c.self, c.other, c.selfOwner});
    collisions.push_back(c);
  }
  void onCollisionExit(const Collision& c) override {
    entries.push_back({"collision-exit", c.self, c.other, c.selfOwner});
  }
  void onControllerColliderHit(const ControllerHit& hit) override { hits.push_back(hit); }

  void add(const std::string& kind, const TriggerContact& c) {
    entries.push_back({kind, c.self, c.other, c.selfOwner});
  }
  // Matches only the side that was told, so an event between two colliders counts once for each
  // handle, not twice for one.
  int count(const std::string& kind, ColliderHandle self) const {
    int n = 0;
    for (const Entry& e : entries) n += e.kind == kind && e.self == self;
    return n;
  }
  std::vector<Entry> entries;
  std::vector<Collision> collisions;
  std::vector<ControllerHit> hits;
};

}  // namespace zorn::physics::testing
