#pragma once

// A map as plain data: static shapes (for collision, rendering and the
// navigation mesh) and objects placed from templates by name with their
// component field values. Nothing here knows the engine.

#include "platform/engine/math.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zorn::map {

using engine::Quaternion;
using engine::Vector3;
using engine::Vector4;

// What a surface is made of; picks footstep sounds and impact effects.
enum class SurfaceKind { Default, Concrete, Wood, Metal, Dirt, Water, Grass };
std::string_view surfaceName(SurfaceKind kind);

enum class ShapeKind { Box, Ramp, Mesh };

// Triangles in world space; three indices per triangle, and one flag per
// triangle that is set where it must never be walked on.
struct TriangleSoup {
  std::vector<Vector3> vertices;
  std::vector<int> indices;
  std::vector<std::uint8_t> blocking;
};

struct Shape {
  std::string name;
  ShapeKind kind = ShapeKind::Box;
  Vector3 position{0.0f};  // [m] centre of the box or ramp; origin of a mesh
  Vector3 rotation{0.0f};  // [deg] Euler angles
  Vector3 size{1.0f};      // [m] box and ramp: full extents. A ramp rises along +Z by size.y.
  std::vector<Vector3> vertices;  // mesh, local
  std::vector<int> indices;       // mesh, three per triangle, facing along cross(b - a, c - a)
  std::string tag;                // defaults to the surface name
  std::string layer = "Default";
  SurfaceKind surface = SurfaceKind::Concrete;
  bool walkable = true;  // false: its top surfaces only block (crates)
  bool solid = true;     // false: seen but not collided with or walked (water, decor)

  Quaternion orientation() const { return engine::quat::euler(rotation); }
  // Appends the shape's world triangles, outward facing.
  void appendTriangles(TriangleSoup& soup) const;
  // World planes (n.x, n.y, n.z, d), n pointing out, that close a box or a
  // ramp: inside where dot(n, p) <= d for all. None for a mesh, which need be
  // neither closed nor convex.
  std::vector<Vector4> boundingPlanes() const;
  // World box around the shape's triangles.
  std::array<Vector3, 2> worldBounds() const;
};

using FieldValue = std::variant<bool, double, std::string, Vector3>;

struct MapObject {
  std::string templateName;
  std::string name;
  Vector3 position{0.0f};  // [m]
  Vector3 rotation{0.0f};  // [deg] Euler angles
  // Field values by the component field's name. Known templates have every
  // field filled, with construction defaults where the file leaves one out.
  std::map<std::string, FieldValue, std::less<>> fields;

  Quaternion orientation() const { return engine::quat::euler(rotation); }
  bool has(std::string_view field) const { return fields.find(field) != fields.end(); }
  double number(std::string_view field, double fallback = 0.0) const;
  bool flag(std::string_view field, bool fallback = false) const;
  std::string text(std::string_view field, std::string_view fallback = {}) const;
  Vector3 vector(std::string_view field, const Vector3& fallback = Vector3{0.0f}) const;
};

struct MapData {
  std::string name;         // the scene name
  std::string displayName;  // shown in menus
  std::vector<Shape> shapes;
  std::vector<MapObject> objects;

  std::vector<const MapObject*> objectsOf(std::string_view templateName) const;
  // Solid shapes as triangles: the input of the navigation mesh.
  TriangleSoup navigationTriangles() const;
  // World bounds of the solid shapes.
  std::array<Vector3, 2> bounds() const;
};

// The three points of a "Ladder" object: 0 the mount point at the bottom,
// 1 the point on the ladder reached when mounting from the top, 2 the dismount
// point on the upper floor. The ladder stands at its position (the foot, on
// the lower floor) and is `height` metres tall; a climber looks along its
// forward axis, toward the wall it leans on and the floor it leads to.
std::array<Vector3, 3> ladderPoints(const MapObject& ladder);

}  // namespace zorn::map
