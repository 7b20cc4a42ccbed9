#pragma once

// Reads a map file (JSON) into MapData, checking every field. A broken file
// is reported with the file, the path to the bad field and the problem.

#include "platform/map/map_data.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorn::map {

struct MapError {
  std::string file;
  std::string field;    // like "objects[3].position[1]"; empty for the whole document
  std::string problem;  // like "must be a number"
  std::string message() const;
};

struct MapLoadResult {
  std::optional<MapData> map;
  MapError error;  // meaningful when map is empty
  bool ok() const { return map.has_value(); }
};

// Parses map text; `file` only names it in errors. Writes one error log line
// on failure.
MapLoadResult parseMap(std::string_view text, std::string_view file);
MapLoadResult loadMap(const std::filesystem::path& file);

// Field checks for templates the loader knows. Objects of other templates
// keep their fields as written; whether such a template exists is the
// caller's call.
enum class FieldKind { Bool, Number, Integer, Choice, Text, Vector };
struct FieldSchema {
  std::string_view name;
  FieldKind kind = FieldKind::Number;
  FieldValue fallback;  // construction default, used when the file leaves the field out
  bool required = false;
  double min = -1e9;
  double max = 1e9;
  std::vector<std::string_view> choices;  // FieldKind::Choice
};
struct TemplateSchema {
  std::string_view name;
  std::vector<FieldSchema> fields;
};
const std::vector<TemplateSchema>& knownTemplates();
const TemplateSchema* findTemplate(std::string_view name);

}  // namespace zorn::map
