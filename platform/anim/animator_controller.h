#pragma once

// What an animator plays, as authored content: parameters with their type
// and default, layers of states (clip length, speed, loop, named events) and
// the transitions between them. One JSON file per character:
//
//   { "parameters": [ { "name": "Speed", "type": "float", "default": 0 } ],
//     "bones": { "Head": "Spine/Head" },
//     "layers": [ { "name": "Base", "default": "Idle",
//       "states": [ { "name": "Idle", "length": 1.2, "loop": true,
//                     "events": [ { "name": "Step", "time": 0.3, "argument": 1 } ] } ],
//       "transitions": [ { "from": "Idle", "to": "Run", "duration": 0.2,
//         "exitTime": 0.5,
//         "conditions": [ { "parameter": "Speed", "mode": "greater", "threshold": 1 } ] } ] } ] }
//
// "from" may be "*" (any state but the target). Condition modes: greater,
// less, equals, notEqual (float and int), if and ifNot (bool and trigger).

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorn::engine {
class Resources;
}

namespace zorn::anim {

enum class ParameterType { Float, Int, Bool, Trigger };

struct ParameterDef {
  std::string name;
  ParameterType type = ParameterType::Float;
  // Bools and triggers: 0 or 1. Ints: a whole number.
  float defaultValue = 0.0f;
};

// A named moment of a clip. [Units: s from the clip's start] [Limit: 0..length]
struct AnimationEvent {
  std::string name;
  float time = 0.0f;
  int argument = 0;
};

struct StateDef {
  std::string name;
  float length = 1.0f;  // [Units: s] [Limit: > 0]
  float speed = 1.0f;   // [Limit: >= 0]
  bool loop = false;
  std::vector<AnimationEvent> events;  // by time
};

enum class ConditionMode { Greater, Less, Equals, NotEqual, If, IfNot };

struct ConditionDef {
  int parameter = 0;  // index into the controller's parameters
  ConditionMode mode = ConditionMode::If;
  float threshold = 0.0f;
};

struct TransitionDef {
  int from = -1;  // state index in the layer; -1: any state
  int to = 0;
  float duration = 0.0f;          // [Units: s] [Limit: >= 0]
  std::optional<float> exitTime;  // [Units: normalised time] [Limit: >= 0]
  std::vector<ConditionDef> conditions;
};

struct LayerDef {
  std::string name;
  std::vector<StateDef> states;
  int defaultState = 0;
  std::vector<TransitionDef> transitions;

  // -1 when the layer has no state of that name.
  int stateIndex(std::string_view state) const;
};

struct AnimatorController {
  // The resource it was read from, for log lines.
  std::string name;
  std::vector<ParameterDef> parameters;
  std::vector<LayerDef> layers;
  // Bone name -> path of its scene node below the animator's object.
  std::map<std::string, std::string, std::less<>> bones;

  int parameterIndex(std::string_view parameter) const;

  // The controller in `json`, or the first problem as "file: /path: problem".
  struct Parsed {
    std::shared_ptr<const AnimatorController> controller;
    std::string error;
  };
  static Parsed parse(const nlohmann::json& json, std::string file);
  // Loads and parses a resource; a missing or broken one logs its error and
  // gives none (callers keep what they loaded: one line per file).
  static std::shared_ptr<const AnimatorController> load(engine::Resources& resources,
                                                        std::string_view name);
};

}  // namespace zorn::anim
