/*
 * Reads a map from JSON text, checks it, and reports the first problem together with the path of
 * the value that caused it. loadMap reads the file and passes its bytes to parseMap, which parses
 * them and has readMap walk the document down to shapes and objects. A failed check throws Failure
 * through the read functions, so a half-read map is dropped, and parseMap turns the exception into
 * the result's error and logs it. Fields of objects are checked against the schemas in
 * knownTemplates; a template not listed there keeps its fields with looser checks.
 */
#include "platform/map/map_loader.h"

#include "platform/engine/json_text.h"
#include "platform/engine/log.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>

namespace zorn::map {

namespace {

using nlohmann::json;

// Far enough for any map, near enough to keep float precision [m].
constexpr double kMaxCoordinate = 10000.0;
// Shared by names, tags, layers, template names and choices; text in object fields may run to 256.
constexpr std::size_t kMaxNameLength = 64;

// Thrown by Reader::fail and caught in parseMap. It does not derive from std::exception, so it
// needs a handler of its own.
struct Failure {
  std::string field;
  std::string problem;
};

// Builds the path shown in errors. The document root has an empty path, so "name" stays "name"
// there, while "size" under "geometry[2]" becomes "geometry[2].size".
std::string joinField(const std::string& parent, std::string_view key) {
  return parent.empty() ? std::string(key) : fmt::format("{}.{}", parent, key);
}
std::string joinIndex(const std::string& parent, std::size_t index) {
  return fmt::format("{}[{}]", parent, index);
}

std::string_view typeName(const json& value) {
  if (value.is_boolean()) return "a boolean";
  if (value.is_number()) return "a number";
  if (value.is_string()) return "a string";
  if (value.is_array()) return "an array";
  if (value.is_object()) return "an object";
  return "null";
}

// Each reader throws Failure with the path of the bad field.
class Reader {
 public:
  static void fail(std::string field, std::string problem) {
    throw Failure{std::move(field), std::move(problem)};
  }

  // Refuses keys outside the list, so a misspelt optional key is reported instead of silently
  // leaving its default in place.
  static void onlyKeys(const json& object, const std::string& path,
                       std::initializer_list<std::string_view> allowed) {
    for (const auto& [key, value] : object.items()) {
      if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
        fail(joinField(path, key), "unknown field");
      }
    }
  }

  static const json& object(const json& value, const std::string& path) {
    if (!value.is_object()) fail(path, fmt::format("must be an object, not {}", typeName(value)));
    return value;
  }

  // Returns a pointer into the document, or null if the key is absent. A key written with the
  // value null is present: its pointer is not null, and the type check that follows rejects it.
  static const json* member(const json& object, std::string_view key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
  }

  static const json& required(const json& object, const std::string& path, std::string_view key) {
    const json* value = member(object, key);
    if (value == nullptr) fail(joinField(path, key), "is required");
    return *value;
  }

  static double number(const json& value, const std::string& path, double lo, double hi) {
    if (!value.is_number()) fail(path, fmt::format("must be a number, not {}", typeName(value)));
    const double n = value.get<double>();
    // Both limits are inclusive. The finite test is needed because NaN compares false with either
    // limit and would slip through.
    if (!std::isfinite(n) || n < lo || n > hi) {
      fail(path, fmt::format("must be between {} and {}, not {}", lo, hi, n));
    }
    return n;
  }

  // Whole means the value and not the notation: 2.0 passes and 2.5 fails. The result stays a
  // double, the type in which FieldValue holds numbers.
  static double integer(const json& value, const std::string& path, double lo, double hi) {
    const double n = number(value, path, lo, hi);
    if (std::floor(n) != n) fail(path, fmt::format("must be a whole number, not {}", n));
    return n;
  }

  static bool boolean(const json& value, const std::string& path) {
    if (!value.is_boolean()) fail(path, fmt::format("must be a boolean, not {}", typeName(value)));
    return value.get<bool>();
  }

  static std::string text(const json& value, const std::string& path, std::size_t maxLength) {
    if (!value.is_string()) fail(path, fmt::format("must be a string, not {}", typeName(value)));
    std::string s = value.get<std::string>();
    if (s.size() > maxLength) fail(path, fmt::format("is longer than {} characters", maxLength));
    return s;
  }

  // Matching is exact, including case. Going through text first limits the length of what the
  // error message can quote back.
  static std::string choice(const json& value, const std::string& path,
                            const std::vector<std::string_view>& choices) {
    const std::string s = text(value, path, kMaxNameLength);
    if (std::find(choices.begin(), choices.end(), s) == choices.end()) {
      fail(path, fmt::format("must be one of {}, not \"{}\"", fmt::join(choices, ", "), s));
    }
    return s;
  }

  static Vector3 vector(const json& value, const std::string& path, double lo, double hi) {
    if (!value.is_array() || value.size() != 3) {
      fail(path, "must be an array of three numbers");
    }
    Vector3 v;
    for (std::size_t i = 0; i < 3; ++i) {
      // The range is checked on the double, before it is narrowed to float. A bad component is
      // reported with its index, such as "position[1]".
      v[static_cast<int>(i)] = static_cast<float>(number(value[i], joinIndex(path, i), lo, hi));
    }
    return v;
  }

  // The fallback is used only when the key is absent; a vector that is written but malformed still
  // fails.
  static Vector3 optionalVector(const json& object, const std::string& path, std::string_view key,
                                const Vector3& fallback, double lo, double hi) {
    const json* value = member(object, key);
    return value ? vector(*value, joinField(path, key), lo, hi) : fallback;
  }
};

// The order must match SurfaceKind, because surfaceFromName casts the index to the enum: "Wood" at
// index 2 becomes SurfaceKind::Wood. A new kind has to be added here, in the enum and in
// surfaceName.
const std::vector<std::string_view> kSurfaceNames = {"Default", "Concrete", "Wood", "Metal",
                                                     "Dirt",    "Water",    "Grass"};

SurfaceKind surfaceFromName(std::string_view name) {
  for (std::size_t i = 0; i < kSurfaceNames.size(); ++i) {
    if (kSurfaceNames[i] == name) return static_cast<SurfaceKind>(i);
  }
  // Not reached from readShape, which lets only names from the list through.
  return SurfaceKind::Default;
}

// Scene names end up in file and scene lookups: keep them plain.
void checkSceneName(const std::string& name, const std::string& path) {
  // An empty name would pass the loop below untouched, so it is refused first.
  if (name.empty()) Reader::fail(path, "must not be empty");
  for (char c : name) {
    // Explicit ranges keep the test independent of the locale. Spaces, dots, slashes and the bytes
    // of non-ASCII letters fail.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-';
    if (!plain) Reader::fail(path, "may hold only letters, digits, '_' and '-'");
  }
}

// The type is read first because it decides which keys are allowed: a box with "vertices" and a
// mesh with "size" are both refused. Optional keys that are absent leave the defaults of Shape in
// place.
Shape readShape(const json& value, const std::string& path) {
  Reader::object(value, path);
  Shape shape;
  const std::string type = Reader::choice(Reader::required(value, path, "type"),
                                          joinField(path, "type"), {"box", "ramp", "mesh"});
  // The choice above admits just three words, so the last arm can only be "mesh".
  shape.kind = type == "box" ? ShapeKind::Box : type == "ramp" ? ShapeKind::Ramp : ShapeKind::Mesh;
  if (shape.kind == ShapeKind::Mesh) {
    Reader::onlyKeys(value, path,
                     {"type", "name", "position", "rotation", "vertices", "triangles", "tag",
                      "layer", "surface", "walkable", "solid"});
  } else {
    Reader::onlyKeys(value, path,
                     {"type", "name", "position", "rotation", "size", "tag", "layer", "surface",
                      "walkable", "solid"});
  }
  if (const json* name = Reader::member(value, "name")) {
    shape.name = Reader::text(*name, joinField(path, "name"), kMaxNameLength);
  }
  shape.position = Reader::optionalVector(value, path, "position", Vector3{0.0f}, -kMaxCoordinate,
                                          kMaxCoordinate);
  shape.rotation = Reader::optionalVector(value, path, "rotation", Vector3{0.0f}, -360.0, 360.0);
  if (shape.kind == ShapeKind::Mesh) {
    // Vertices are read before triangles, because the valid range of an index depends on how many
    // there are.
    const json& vertices = Reader::required(value, path, "vertices");
    const std::string verticesPath = joinField(path, "vertices");
    if (!vertices.is_array() || vertices.size() < 3) {
      Reader::fail(verticesPath, "must be an array of at least three points");
    }
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      shape.vertices.push_back(
          Reader::vector(vertices[i], joinIndex(verticesPath, i), -kMaxCoordinate, kMaxCoordinate));
    }
    const json& triangles = Reader::required(value, path, "triangles");
    const std::string trianglesPath = joinField(path, "triangles");
    if (!triangles.is_array() || triangles.empty()) {
      Reader::fail(trianglesPath, "must be an array of at least one triangle");
    }
    // The highest valid index. At least three vertices are present by now, so the subtraction
    // cannot wrap. With four vertices last is 3, and an index of 4 is refused; appendTriangles
    // relies on this, as it copies indices without checking them.
    const double last = static_cast<double>(shape.vertices.size() - 1);
    for (std::size_t i = 0; i < triangles.size(); ++i) {
      const std::string trianglePath = joinIndex(trianglesPath, i);
      if (!triangles[i].is_array() || triangles[i].size() != 3) {
        Reader::fail(trianglePath, "must be an array of three vertex indices");
      }
      for (std::size_t j = 0; j < 3; ++j) {
        shape.indices.push_back(static_cast<int>(
            Reader::integer(triangles[i][j], joinIndex(trianglePath, j), 0, last)));
      }
    }
  } else {
    shape.size = Reader::vector(Reader::required(value, path, "size"), joinField(path, "size"), 0.0,
                                kMaxCoordinate);
    for (int i = 0; i < 3; ++i) {
      // The lower limit of 0 given above is inclusive, so zero is caught here. Testing the float
      // also catches a positive number too small for it: 1e-60 has become 0 by now. A box or ramp
      // without extent would have no usable faces.
      if (shape.size[i] <= 0.0f) {
        Reader::fail(joinIndex(joinField(path, "size"), static_cast<std::size_t>(i)),
                     "must be greater than 0");
      }
    }
  }
  if (const json* surface = Reader::member(value, "surface")) {
    shape.surface =
        surfaceFromName(Reader::choice(*surface, joinField(path, "surface"), kSurfaceNames));
  }
  // Set after the surface is known, so a shape with surface "Wood" and no tag of its own is tagged
  // "Wood". A written tag replaces this, even an empty one, whereas an empty layer is refused.
  shape.tag = std::string(surfaceName(shape.surface));
  if (const json* tag = Reader::member(value, "tag")) {
    shape.tag = Reader::text(*tag, joinField(path, "tag"), kMaxNameLength);
  }
  if (const json* layer = Reader::member(value, "layer")) {
    shape.layer = Reader::text(*layer, joinField(path, "layer"), kMaxNameLength);
    if (shape.layer.empty()) Reader::fail(joinField(path, "layer"), "must not be empty");
  }
  if (const json* walkable = Reader::member(value, "walkable")) {
    shape.walkable = Reader::boolean(*walkable, joinField(path, "walkable"));
  }
  if (const json* solid = Reader::member(value, "solid")) {
    shape.solid = Reader::boolean(*solid, joinField(path, "solid"));
  }
  return shape;
}

// Checks a value by its schema and stores it as the variant type that the MapObject accessors look
// for. Number and Integer both become double, Choice and Text both become std::string.
FieldValue readField(const json& value, const std::string& path, const FieldSchema& schema) {
  switch (schema.kind) {
    case FieldKind::Bool:
      return Reader::boolean(value, path);
    case FieldKind::Number:
      return Reader::number(value, path, schema.min, schema.max);
    case FieldKind::Integer:
      return Reader::integer(value, path, schema.min, schema.max);
    case FieldKind::Choice:
      return Reader::choice(value, path, schema.choices);
    case FieldKind::Text:
      // Only Number, Integer and Vector use the schema's min and max; Choice uses its list, and
      // Bool and Text use neither.
      return Reader::text(value, path, 256);
    case FieldKind::Vector:
      return Reader::vector(value, path, schema.min, schema.max);
  }
  return {};
}

// A field of a template the loader does not know: kept as written.
FieldValue readFreeField(const json& value, const std::string& path) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return Reader::number(value, path, -1e9, 1e9);
  if (value.is_string()) return Reader::text(value, path, 256);
  // An array of another length falls through to the error below, as do objects and null. Three
  // elements that are not numbers fail inside vector, with the index of the bad one.
  if (value.is_array() && value.size() == 3) return Reader::vector(value, path, -1e9, 1e9);
  Reader::fail(path, "must be a boolean, a number, a string or an array of three numbers");
  // Not reached, since fail throws; it only completes the function for the compiler.
  return {};
}

MapObject readObject(const json& value, const std::string& path) {
  Reader::object(value, path);
  Reader::onlyKeys(value, path, {"template", "name", "position", "rotation", "fields"});
  MapObject object;
  object.templateName = Reader::text(Reader::required(value, path, "template"),
                                     joinField(path, "template"), kMaxNameLength);
  if (object.templateName.empty()) Reader::fail(joinField(path, "template"), "must not be empty");
  // The template name stands in until a "name" is found, so an unnamed object can still be
  // identified.
  object.name = object.templateName;
  if (const json* name = Reader::member(value, "name")) {
    object.name = Reader::text(*name, joinField(path, "name"), kMaxNameLength);
  }
  object.position = Reader::vector(Reader::required(value, path, "position"),
                                   joinField(path, "position"), -kMaxCoordinate, kMaxCoordinate);
  object.rotation = Reader::optionalVector(value, path, "rotation", Vector3{0.0f}, -360.0, 360.0);

  const std::string fieldsPath = joinField(path, "fields");
  // Lets `given` refer to an object in either case, so an absent "fields" takes the same path as
  // an empty one and required fields are still reported.
  static const json kNoFields = json::object();
  const json* fields = Reader::member(value, "fields");
  if (fields != nullptr) Reader::object(*fields, fieldsPath);
  const json& given = fields != nullptr ? *fields : kNoFields;

  // A known template is handled in two passes. The first goes over the written keys and refuses
  // those the schema lacks; the second goes over the schema, so that a field nobody wrote still
  // gets its default or its "is required" error.
  if (const TemplateSchema* schema = findTemplate(object.templateName)) {
    for (const auto& [key, field] : given.items()) {
      // The lambda binds key under a new name because C++17 does not let a lambda capture a
      // structured binding directly.
      const auto known =
          std::find_if(schema->fields.begin(), schema->fields.end(),
                       [&name = key](const FieldSchema& f) { return f.name == name; });
      if (known == schema->fields.end()) {
        Reader::fail(joinField(fieldsPath, key),
                     fmt::format("is not a field of template \"{}\"", schema->name));
      }
    }
    for (const FieldSchema& field : schema->fields) {
      const json* written = Reader::member(given, field.name);
      if (written == nullptr) {
        if (field.required) Reader::fail(joinField(fieldsPath, field.name), "is required");
        // The default is stored as it stands, without the range or choice checks a written value
        // goes through, so schema defaults must be valid by themselves.
        object.fields.emplace(std::string(field.name), field.fallback);
      } else {
        object.fields.emplace(std::string(field.name),
                              readField(*written, joinField(fieldsPath, field.name), field));
      }
    }
  } else {
    // Without a schema there are no defaults to fill in: a field that is left out stays absent,
    // and readers get the fallback they pass to the MapObject accessor.
    for (const auto& [key, field] : given.items()) {
      object.fields.emplace(key, readFreeField(field, joinField(fieldsPath, key)));
    }
  }
  return object;
}

// The root has an empty path, so a document that is not an object yields an error without a field.
// At least one shape is required, while "objects" may be missing or empty.
MapData readMap(const json& document) {
  Reader::object(document, "");
  Reader::onlyKeys(document, "", {"name", "displayName", "geometry", "objects"});
  MapData map;
  map.name = Reader::text(Reader::required(document, "", "name"), "name", kMaxNameLength);
  checkSceneName(map.name, "name");
  // Only the scene name goes through checkSceneName. The display name may hold other characters,
  // such as spaces, and falls back to the scene name.
  map.displayName = map.name;
  if (const json* display = Reader::member(document, "displayName")) {
    map.displayName = Reader::text(*display, "displayName", kMaxNameLength);
  }
  const json& geometry = Reader::required(document, "", "geometry");
  if (!geometry.is_array() || geometry.empty()) {
    Reader::fail("geometry", "must be an array of at least one shape");
  }
  for (std::size_t i = 0; i < geometry.size(); ++i) {
    map.shapes.push_back(readShape(geometry[i], joinIndex("geometry", i)));
  }
  if (const json* objects = Reader::member(document, "objects")) {
    if (!objects->is_array()) Reader::fail("objects", "must be an array");
    for (std::size_t i = 0; i < objects->size(); ++i) {
      map.objects.push_back(readObject((*objects)[i], joinIndex("objects", i)));
    }
  }
  return map;
}

// Makes the fallback a std::string explicitly, so that the variant holds the type MapObject::text
// reads. The two zeros are limits that readField ignores for a choice.
FieldSchema choiceField(std::string_view name, std::string_view fallback,
                        std::vector<std::string_view> choices, bool required = false) {
  return FieldSchema{name, FieldKind::Choice, std::string(fallback), required, 0,
                     0,    std::move(choices)};
}
// The fallback parameter is a double, so a whole number such as 5 is stored as the double that
// MapObject::number expects, for Integer fields too.
FieldSchema numberField(std::string_view name, double fallback, double lo, double hi,
                        FieldKind kind = FieldKind::Number, bool required = false) {
  return FieldSchema{name, kind, fallback, required, lo, hi, {}};
}
// For kinds without limits, here Bool and Text. With a numeric kind, the limits of 0 and 0 would
// admit nothing but zero.
FieldSchema plainField(std::string_view name, FieldKind kind, FieldValue fallback) {
  return FieldSchema{name, kind, std::move(fallback), false, 0, 0, {}};
}
// The limits apply to x, y and z separately. As the lower one is above zero, no further test for a
// positive size is needed, unlike in readShape.
FieldSchema sizeField(const Vector3& fallback, bool required = false) {
  return FieldSchema{"size", FieldKind::Vector, fallback, required, 0.01, 1000.0, {}};
}

}  // namespace

std::string MapError::message() const {
  // The field is empty when the problem concerns the whole file, as with unreadable files or
  // invalid JSON. Otherwise the message reads like "a.json: geometry[2].size: is required".
  if (field.empty()) return fmt::format("{}: {}", file, problem);
  return fmt::format("{}: {}: {}", file, field, problem);
}

const std::vector<TemplateSchema>& knownTemplates() {
  // Built once, on the first call, and constant afterwards, so the pointers findTemplate hands out
  // stay valid. The names and choices are views of string literals, which live as long as the
  // program; a view of a temporary string would dangle.
  static const std::vector<TemplateSchema> templates = [] {
    const std::vector<std::string_view> teams = {"None", "Delta", "Recon", "All"};
    const std::vector<std::string_view> flagTeams = {"Delta", "Recon"};
    constexpr FieldKind kInt = FieldKind::Integer;
    return std::vector<TemplateSchema>{
        {"SpawnPoint",
         {choiceField("m_Team", "All", teams), numberField("SpawnSpace", 3.0, 0, 50)}},
        {"Flag",
         {choiceField("Team", "", flagTeams, true), numberField("ReturnTime", 20.0, 0, 600)}},
        {"Ladder", {numberField("height", 3.0, 0.5, 50, FieldKind::Number, true)}},
        {"JumpPad", {numberField("JumpForce", 15.0, 0.1, 100), sizeField({2.0f, 0.5f, 2.0f})}},
        {"Trigger",
         {sizeField({1.0f, 1.0f, 1.0f}, true),
          plainField("event", FieldKind::Text, std::string())}},
        {"DamageArea",
         {choiceField("m_Type", "OneTime", {"Repeting", "OneTime"}),
          numberField("Damage", 5, 0, 1000, kInt), sizeField({2.0f, 2.0f, 2.0f})}},
        {"DeathZone",
         {numberField("TimeToDeath", 5, 1, 60, kInt), sizeField({1.0f, 1.0f, 1.0f}, true)}},
        {"AmmoKit",
         {numberField("Bullets", 30, 0, 10000, kInt), numberField("Clips", 3, 0, 1000, kInt),
          numberField("Projectiles", 2, 0, 1000, kInt)}},
        {"MedicalKit", {numberField("m_amount", 25, 0, 1000, kInt)}},
        {"GunPickUp",
         {numberField("GunID", 0, 0, 1000, kInt, true), numberField("Clips", 0, 0, 1000, kInt),
          numberField("Bullets", 0, 0, 10000, kInt)}},
        {"CoverPoint", {plainField("Crouch", FieldKind::Bool, false)}},
        {"PatrolPoint", {}},
    };
  }();
  return templates;
}

// Compares names exactly and returns null for an unlisted template, which readObject takes as the
// sign to keep the fields as written.
const TemplateSchema* findTemplate(std::string_view name) {
  for (const TemplateSchema& schema : knownTemplates()) {
    if (schema.name == name) return &schema;
  }
  return nullptr;
}

MapLoadResult parseMap(std::string_view text, std::string_view file) {
  MapLoadResult result;
  // Filled in before parsing, so it is set on success as well and does not by itself mean that
  // something failed.
  result.error.file = std::string(file);
  try {
    const json document = json::parse(text.begin(), text.end());
    // Assigned only once readMap has returned, so a failure anywhere in the document leaves
    // result.map as it was constructed.
    result.map = readMap(document);
    return result;
  } catch (const json::parse_error& e) {
    // parse_error derives from json::exception, so its handler has to come first or the byte
    // position would be lost.
    result.error.problem = fmt::format("not valid JSON (at byte {})", e.byte);
  } catch (const json::exception& e) {
    // The parser's other refusals, such as a number beyond a double (1e400).
    result.error.problem = fmt::format("not valid JSON: {}", engine::jsonErrorText(e));
  } catch (const Failure& failure) {
    result.error.field = failure.field;
    result.error.problem = failure.problem;
  }
  // Reached only through one of the handlers. Failures are logged here, so loadMap logs just the
  // one it finds itself, before parsing.
  engine::Log::error("Map load failed: {}", result.error.message());
  return result;
}

MapLoadResult loadMap(const std::filesystem::path& file) {
  // Binary mode keeps line endings as they are, so the byte position in a parse error matches the
  // file on disk.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    MapLoadResult result;
    result.error = {file.string(), "", "cannot be read"};
    engine::Log::error("Map load failed: {}", result.error.message());
    return result;
  }
  std::ostringstream text;
  // An empty file leaves the text empty; the parser refuses that, and it is reported as invalid
  // JSON.
  text << in.rdbuf();
  return parseMap(text.str(), file.string());
}

}  // namespace zorn::map
