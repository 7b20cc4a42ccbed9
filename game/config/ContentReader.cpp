/*
 * Reads JSON values into typed variables and logs each mismatch with the file and the path to the
 * value. Object walks the keys, keeping the path in step with Enter and Leave, and runs the
 * matching field's callback through ReadField. A problem marks the reader failed but does not stop
 * the walk, so one pass can report several. A Read that reports a problem leaves its output as it
 * was.
 */
#include "game/config/ContentReader.h"

#include <cmath>
#include <limits>

#include "platform/engine/json_text.h"
#include "platform/engine/log.h"

namespace zorn::game {

using nlohmann::json;

std::string ContentReader::Path() const {
  if (path_.empty()) return "/";
  std::string path;
  for (const std::string& segment : path_) path += "/" + segment;
  return path;
}

void ContentReader::Problem(std::string_view problem) {
  engine::Log::error("{}: {}: {}", file_, Path(), problem);
  failed_ = true;
}

void ContentReader::Warning(std::string_view problem) {
  engine::Log::warning("{}: {}: {}", file_, Path(), problem);
}

// Steps into the field first so that the problem is logged under the field's own path, not its
// parent's.
void ContentReader::Check(bool condition, std::string_view field, std::string_view problem) {
  if (condition) return;
  Enter(field);
  Problem(problem);
  Leave();
}

std::string ContentReader::Expected(std::string_view what, const json& found) {
  return fmt::format("expected {}, found {}", what, found.type_name());
}

// True means only that the value was an object; problems inside its fields show in failed_ alone.
// The walk follows the keys present in the JSON, so a listed field that is absent is not reported
// and its variable keeps its value.
bool ContentReader::Object(const json& object, std::initializer_list<Field> fields) {
  if (!object.is_object()) {
    Problem(Expected("an object", object));
    return false;
  }
  for (const auto& [key, value] : object.items()) {
    Enter(key);
    const Field* field = nullptr;
    for (const Field& candidate : fields) {
      if (candidate.key == key) {
        field = &candidate;
        break;
      }
    }
    if (field != nullptr) {
      ReadField(*field, value);
    } else {
      Warning("unknown field");
    }
    Leave();
  }
  return true;
}

void ContentReader::Read(const json& value, bool& out) {
  if (!value.is_boolean()) return Problem(Expected("true or false", value));
  out = value.get<bool>();
}

void ContentReader::ReadField(const Field& field, const json& value) {
  // A reader that asks the library for more than the value holds must cost
  // this file its load, never the process.
  try {
    field.read(value);
  } catch (const json::exception& error) {
    // Catching here also lets Object reach its Leave, which keeps the path right for the keys that
    // follow.
    Problem(engine::jsonErrorText(error));
  }
}

std::optional<long long> ContentReader::WholeNumber(const json& value) {
  if (!value.is_number()) {
    Problem(Expected("a whole number", value));
    return std::nullopt;
  }
  const std::optional<std::int64_t> number = engine::jsonWholeNumber(value);
  if (!number) {
    // Either a fraction or a whole number far beyond any field's range.
    const double written = value.get<double>();
    // Tells the two cases apart: 2.5 differs from its floor and is reported as not whole, while
    // 1e30 equals its floor and is out of range.
    Problem(std::floor(written) == written
                ? std::string("number out of range")
                : "expected a whole number, found " + engine::jsonExcerpt(value));
    return std::nullopt;
  }
  return *number;
}

void ContentReader::Read(const json& value, int& out) {
  const std::optional<long long> number = WholeNumber(value);
  if (!number) return;
  // Checked before the cast, since 3000000000 fits the 64-bit value but not a 32-bit int.
  if (*number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max()) {
    return Problem("number out of range");
  }
  out = static_cast<int>(*number);
}

void ContentReader::Read(const json& value, float& out) {
  if (!value.is_number()) return Problem(Expected("a number", value));
  const double number = value.get<double>();
  // A finite double may still be too large for a float, such as 1e39, so the range is tested
  // before narrowing.
  if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) {
    return Problem("number out of range");
  }
  out = static_cast<float>(number);
}

void ContentReader::Read(const json& value, std::string& out) {
  if (!value.is_string()) return Problem(Expected("a text", value));
  out = value.get<std::string>();
}

void ContentReader::Read(const json& value, Color& out) {
  if (!value.is_array() || value.size() < 3 || value.size() > 4) {
    return Problem("expected a colour [r, g, b] or [r, g, b, a]");
  }
  // Alpha starts at 1, which makes a three-channel colour opaque.
  float channels[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!value[i].is_number()) return Problem("colour channels must be numbers from 0 to 1");
    const double channel = value[i].get<double>();
    if (!(channel >= 0.0 && channel <= 1.0)) {
      return Problem("colour channels must be numbers from 0 to 1");
    }
    channels[i] = static_cast<float>(channel);
  }
  out = Color{channels[0], channels[1], channels[2], channels[3]};
}

}  // namespace zorn::game
