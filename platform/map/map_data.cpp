/*
 * Turns placed shapes into world triangles, bounding planes and boxes, and answers typed lookups
 * on an object's fields. Box and ramp faces are given by their corners, and addFacing settles the
 * winding from a point inside the solid; mesh triangles keep the winding they came with. The
 * map-level queries append one shape after another to a single TriangleSoup, whose three lists
 * have to grow in step. Nothing is cached, so a bounds query builds its triangles again.
 */
#include "platform/map/map_data.h"

#include <algorithm>
#include <limits>

namespace zorn::map {

namespace {

// Adds triangle (a, b, c) turned so that it faces away from `inside`.
void addFacing(TriangleSoup& soup, const Vector3& a, const Vector3& b, const Vector3& c,
               const Vector3& inside, bool blocking) {
  // The cross product points to one side of the triangle. A negative dot product means that side
  // looks toward `inside`, and swapping b and c turns it round.
  const Vector3 normal = glm::cross(b - a, c - a);
  const Vector3 centre = (a + b + c) / 3.0f;
  const bool outward = glm::dot(normal, centre - inside) >= 0.0f;
  // Taken before the pushes, so it is the index of the first new corner. Corners are not shared: a
  // quad adds six vertices.
  const int base = static_cast<int>(soup.vertices.size());
  soup.vertices.push_back(a);
  soup.vertices.push_back(outward ? b : c);
  soup.vertices.push_back(outward ? c : b);
  soup.indices.insert(soup.indices.end(), {base, base + 1, base + 2});
  soup.blocking.push_back(blocking ? 1 : 0);
}

// The corners must run around the rim, because the quad is cut along the diagonal from a to c.
void addQuad(TriangleSoup& soup, const Vector3& a, const Vector3& b, const Vector3& c,
             const Vector3& d, const Vector3& inside, bool blocking) {
  addFacing(soup, a, b, c, inside, blocking);
  addFacing(soup, a, c, d, inside, blocking);
}

std::array<Vector3, 2> boundsOf(const std::vector<Vector3>& points) {
  // Without this, an empty list would return the start values below, with lo above hi.
  if (points.empty()) return {Vector3{0.0f}, Vector3{0.0f}};
  Vector3 lo{std::numeric_limits<float>::max()};
  Vector3 hi{std::numeric_limits<float>::lowest()};
  for (const Vector3& v : points) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  return {lo, hi};
}

}  // namespace

std::string_view surfaceName(SurfaceKind kind) {
  switch (kind) {
    case SurfaceKind::Default:
      return "Default";
    case SurfaceKind::Concrete:
      return "Concrete";
    case SurfaceKind::Wood:
      return "Wood";
    case SurfaceKind::Metal:
      return "Metal";
    case SurfaceKind::Dirt:
      return "Dirt";
    case SurfaceKind::Water:
      return "Water";
    case SurfaceKind::Grass:
      return "Grass";
  }
  return "Default";
}

void Shape::appendTriangles(TriangleSoup& soup) const {
  const Quaternion q = orientation();
  const auto world = [&](const Vector3& local) { return position + q * local; };
  const bool blocking = !walkable;
  const Vector3 h = size * 0.5f;
  switch (kind) {
    case ShapeKind::Box: {
      Vector3 c[8];
      for (int i = 0; i < 8; ++i) {
        // Bit 0 of i picks the x side, bit 1 the y side and bit 2 the z side, so c[5] (binary 101)
        // is +x, -y, +z.
        c[i] = world({i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z});
      }
      const Vector3 inside = position;
      addQuad(soup, c[0], c[1], c[5], c[4], inside, blocking);  // bottom
      addQuad(soup, c[2], c[3], c[7], c[6], inside, blocking);  // top
      addQuad(soup, c[0], c[2], c[6], c[4], inside, blocking);  // -x
      addQuad(soup, c[1], c[3], c[7], c[5], inside, blocking);  // +x
      addQuad(soup, c[0], c[1], c[3], c[2], inside, blocking);  // -z
      addQuad(soup, c[4], c[5], c[7], c[6], inside, blocking);  // +z
      break;
    }
    case ShapeKind::Ramp: {
      // Low edge along -Z at the bottom, high edge along +Z at the top.
      const Vector3 b0 = world({-h.x, -h.y, -h.z}), b1 = world({h.x, -h.y, -h.z});
      const Vector3 b2 = world({h.x, -h.y, h.z}), b3 = world({-h.x, -h.y, h.z});
      const Vector3 t2 = world({h.x, h.y, h.z}), t3 = world({-h.x, h.y, h.z});
      // The centre of the ramp's box lies on the slope and could not tell its two sides apart. At
      // this z the slope is at h.y / 2, well above the chosen point.
      const Vector3 inside = world({0.0f, -h.y * 0.5f, h.z * 0.5f});
      addQuad(soup, b0, b1, b2, b3, inside, blocking);  // bottom
      addQuad(soup, b0, b1, t2, t3, inside, blocking);  // slope
      addQuad(soup, b3, b2, t2, t3, inside, blocking);  // back wall
      addFacing(soup, b0, b3, t3, inside, blocking);    // -x side
      addFacing(soup, b1, b2, t2, inside, blocking);    // +x side
      break;
    }
    case ShapeKind::Mesh: {
      // Mesh indices count from the mesh's own first vertex, so they are shifted past what the
      // soup holds. After one box (36 vertices), index 2 becomes 38.
      const int base = static_cast<int>(soup.vertices.size());
      for (const Vector3& v : vertices) soup.vertices.push_back(world(v));
      for (int index : indices) soup.indices.push_back(base + index);
      soup.blocking.insert(soup.blocking.end(), indices.size() / 3, blocking ? 1 : 0);
      break;
    }
  }
}

std::vector<Vector4> Shape::boundingPlanes() const {
  const Quaternion q = orientation();
  const Vector3 h = size * 0.5f;
  std::vector<Vector4> planes;
  // An unrotated box of width 2 at x = 5 gets (1, 0, 0, 6) and (-1, 0, 0, -4), which together keep
  // x between 4 and 6.
  const auto add = [&](const Vector3& localNormal, const Vector3& localPoint) {
    const Vector3 normal = q * glm::normalize(localNormal);
    planes.emplace_back(normal, glm::dot(normal, position + q * localPoint));
  };
  switch (kind) {
    case ShapeKind::Box:
      for (int axis = 0; axis < 3; ++axis) {
        Vector3 out{0.0f};
        out[axis] = 1.0f;
        add(out, out * h);
        add(-out, -out * h);
      }
      break;
    case ShapeKind::Ramp:
      add({0.0f, -1.0f, 0.0f}, {0.0f, -h.y, 0.0f});  // bottom
      add({0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, h.z});    // back wall
      add({1.0f, 0.0f, 0.0f}, {h.x, 0.0f, 0.0f});
      add({-1.0f, 0.0f, 0.0f}, {-h.x, 0.0f, 0.0f});
      add({0.0f, h.z, -h.y}, {0.0f, -h.y, -h.z});  // slope, from the low edge up
      break;
    case ShapeKind::Mesh:
      break;
  }
  return planes;
}

std::array<Vector3, 2> Shape::worldBounds() const {
  TriangleSoup soup;
  appendTriangles(soup);
  return boundsOf(soup.vertices);
}

double MapObject::number(std::string_view field, double fallback) const {
  const auto it = fields.find(field);
  if (it == fields.end()) return fallback;
  // A value of another type gives the fallback, just as a missing field does.
  if (const double* value = std::get_if<double>(&it->second)) return *value;
  return fallback;
}

bool MapObject::flag(std::string_view field, bool fallback) const {
  const auto it = fields.find(field);
  if (it == fields.end()) return fallback;
  if (const bool* value = std::get_if<bool>(&it->second)) return *value;
  return fallback;
}

std::string MapObject::text(std::string_view field, std::string_view fallback) const {
  const auto it = fields.find(field);
  if (it != fields.end()) {
    if (const std::string* value = std::get_if<std::string>(&it->second)) return *value;
  }
  return std::string(fallback);
}

Vector3 MapObject::vector(std::string_view field, const Vector3& fallback) const {
  const auto it = fields.find(field);
  if (it == fields.end()) return fallback;
  if (const Vector3* value = std::get_if<Vector3>(&it->second)) return *value;
  return fallback;
}

// The pointers lead into `objects`, so they hold only while that vector is neither changed nor
// destroyed.
std::vector<const MapObject*> MapData::objectsOf(std::string_view templateName) const {
  std::vector<const MapObject*> found;
  for (const MapObject& object : objects) {
    if (object.templateName == templateName) found.push_back(&object);
  }
  return found;
}

TriangleSoup MapData::navigationTriangles() const {
  TriangleSoup soup;
  for (const Shape& shape : shapes) {
    if (shape.solid) shape.appendTriangles(soup);
  }
  return soup;
}

// With no solid shapes both corners are zero.
std::array<Vector3, 2> MapData::bounds() const {
  return boundsOf(navigationTriangles().vertices);
}

std::array<Vector3, 3> ladderPoints(const MapObject& ladder) {
  const Quaternion q = ladder.orientation();
  const Vector3 forward = q * engine::vec3::forward;
  const float height = static_cast<float>(ladder.number("height", 3.0));
  const Vector3 base = ladder.position;
  // An unrotated ladder of height 3 has its points 0, 2 and 3 m above the foot.
  return {base - forward * 0.6f, base + engine::vec3::up * (height - 1.0f) - forward * 0.4f,
          base + engine::vec3::up * height + forward * 0.8f};
}

}  // namespace zorn::map
