#pragma once

// Plain records of the physics world's interface: what a collider, body or
// character is made of, and what queries and contacts report.

#include "platform/engine/math.h"
#include "platform/physics/handles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zorn::physics {

using engine::Quaternion;
using engine::Vector3;

struct Pose {
  Vector3 position{0.0f};
  Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

enum class ShapeKind { Box, Sphere, Capsule, Mesh };
enum class Axis { X = 0, Y = 1, Z = 2 };

// A static triangle mesh in the collider's local space. Indices come in
// threes; each must be below vertices.size().
struct TriangleMesh {
  std::vector<Vector3> vertices;
  std::vector<std::uint32_t> indices;
};

struct ColliderDesc {
  ShapeKind shape = ShapeKind::Box;
  // Box: full size per axis [Units: m] [Limit: > 0].
  Vector3 size{1.0f};
  // Sphere and capsule radius [Units: m] [Limit: > 0].
  float radius = 0.5f;
  // Capsule length end to end, caps included [Units: m] [Limit: >= 2 * radius].
  float height = 2.0f;
  Axis direction = Axis::Y;
  TriangleMesh mesh;
  // Offset of the shape from the pose, in the pose's frame [Units: m].
  Vector3 center{0.0f};
  Pose pose;
  bool isTrigger = false;
  int layer = 0;
  std::string tag = "Untagged";
  OwnerId owner = 0;
  bool enabled = true;
};

struct BodyDesc {
  float mass = 1.0f;  // [Units: kg] [Limit: > 0]
  float drag = 0.0f;  // linear damping per second [Limit: >= 0]
  float angularDrag = 0.05f;
  bool isKinematic = false;
  bool useGravity = true;
  Vector3 velocity{0.0f};
  Vector3 angularVelocity{0.0f};  // [Units: rad/s]
};

enum class ForceMode {
  Force,          // mass * distance / time^2, spread over the next step
  Acceleration,   // distance / time^2, mass ignored
  Impulse,        // mass * distance / time, at once
  VelocityChange  // distance / time, mass ignored
};

// A ball-and-socket joint with a cone limit, as between ragdoll bones.
struct JointDesc {
  BodyHandle body;
  // None pins the body to the world.
  BodyHandle connected;
  Vector3 anchor{0.0f};            // world position of the socket [Units: m]
  Vector3 axis{1.0f, 0.0f, 0.0f};  // world twist axis, along the bone
  float swingLimit = 45.0f;        // [Units: degrees] [Limit: 0..180]
  float twistLimit = 30.0f;        // [Units: degrees] [Limit: 0..180]
  bool enableCollision = false;    // between the two joined bodies
};

// Whether a query reports trigger colliders.
enum class QueryTriggers { Ignore, Collide };

struct RaycastHit {
  Vector3 point{0.0f};
  Vector3 normal{0.0f};
  float distance = 0.0f;
  ColliderHandle collider;
  OwnerId owner = 0;
  BodyHandle body;  // none for a collider without a rigid body
};

// Result flags of a character move.
enum CollisionFlags : std::uint32_t {
  kCollidedNone = 0,
  kCollidedSides = 1,
  kCollidedAbove = 2,
  kCollidedBelow = 4,
};

struct CharacterDesc {
  float radius = 0.5f;  // [Units: m] [Limit: > 0]
  float height = 2.0f;  // caps included [Units: m] [Limit: >= 2 * radius]
  Vector3 center{0.0f};
  // Steepest ground the character walks up [Units: degrees] [Limit: 0..90].
  float slopeLimit = 45.0f;
  // Highest ledge climbed without jumping [Units: m] [Limit: >= 0, < height].
  float stepOffset = 0.3f;
  // Gap kept between the capsule and what it touches [Units: m] [Limit: > 0].
  float skinWidth = 0.08f;
  // Moves shorter than this are skipped [Units: m] [Limit: >= 0].
  float minMoveDistance = 0.0f;
  Vector3 position{0.0f};
  int layer = 0;
  std::string tag = "Untagged";
  OwnerId owner = 0;
  bool enabled = true;
};

struct TriggerContact {
  ColliderHandle self;
  ColliderHandle other;
  OwnerId selfOwner = 0;
  OwnerId otherOwner = 0;
};

struct ContactPoint {
  Vector3 point{0.0f};
  // Points from the other collider towards this one.
  Vector3 normal{0.0f};
  float separation = 0.0f;  // negative while penetrating [Units: m]
};

struct Collision {
  ColliderHandle self;
  ColliderHandle other;
  OwnerId selfOwner = 0;
  OwnerId otherOwner = 0;
  BodyHandle selfBody;
  BodyHandle otherBody;
  std::vector<ContactPoint> contacts;
  // Velocity of this collider relative to the other, taken before the step
  // that brought them together [Units: m/s].
  Vector3 relativeVelocity{0.0f};
};

struct ControllerHit {
  CharacterHandle character;
  OwnerId characterOwner = 0;
  ColliderHandle collider;
  OwnerId owner = 0;
  BodyHandle body;
  Vector3 point{0.0f};
  Vector3 normal{0.0f};
  Vector3 moveDirection{0.0f};
  float moveLength = 0.0f;
};

// Receives contacts after each step. Every trigger and collision contact is
// delivered twice, once from each side (`self` is the side being told).
// Callbacks may add and remove colliders; handles they receive may be stale
// by then (a removed collider's exit still names its owner).
class ContactListener {
 public:
  virtual ~ContactListener() = default;
  virtual void onTriggerEnter(const TriggerContact&) {}
  virtual void onTriggerStay(const TriggerContact&) {}
  virtual void onTriggerExit(const TriggerContact&) {}
  virtual void onCollisionEnter(const Collision&) {}
  virtual void onCollisionExit(const Collision&) {}
  // Told during a character move, once per collider the capsule touched.
  virtual void onControllerColliderHit(const ControllerHit&) {}
};

}  // namespace zorn::physics
