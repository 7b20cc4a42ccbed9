/*
 * Turns a JSON description into a read-only AnimatorController or a single error text. Parameters
 * are read first, then layers, then bones, because transitions look up parameters and states by
 * name and keep only their indexes, which the animator later uses directly on its arrays. Reader
 * checks the type and range of the fields it reads and throws a Problem at the first bad one.
 * parse catches it, so a caller gets a finished controller or none.
 */
#include "platform/anim/animator_controller.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/engine/json_text.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"

namespace zorn::anim {

using nlohmann::json;

namespace {

// The first problem ends the read; it carries the JSON path of the field.
struct Problem : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads typed fields and tracks where in the document it is, so that an error can say, for
// instance, "/layers/0/states/2/name: missing". Each enter needs its leave, or later errors would
// name the wrong place. After a failure the path is not unwound, as parse ends there.
class Reader {
 public:
  // Being noreturn lets parameterType and conditionMode end in this call without returning a
  // value.
  [[noreturn]] void fail(std::string_view field, std::string_view problem) const {
    const std::string at = path_ + (field.empty() ? "" : "/" + std::string(field));
    throw Problem(at.empty() ? std::string(problem) : fmt::format("{}: {}", at, problem));
  }

  // An absent optional field comes back as a shared static null, so callers see no difference
  // between a missing field and an explicit null. The result refers either to that static or into
  // the document, so the document must outlive it.
  const json& member(const json& object, std::string_view key, bool required) const {
    static const json kNone;
    if (!object.is_object()) fail("", "expected an object, found " + engine::jsonExcerpt(object));
    auto found = object.find(key);
    if (found == object.end()) {
      if (required) fail(key, "missing");
      return kNone;
    }
    return *found;
  }
  std::string text(const json& object, std::string_view key) const {
    const json& value = member(object, key, true);
    if (!value.is_string() || value.get_ref<const std::string&>().empty())
      fail(key, "expected a name, found " + engine::jsonExcerpt(value));
    return value.get<std::string>();
  }
  // Both limits are included, and the check is made on the double before it is narrowed to float.
  // The fallback is returned unchecked.
  float number(const json& object, std::string_view key, float fallback, float lo, float hi) const {
    const json& value = member(object, key, false);
    if (value.is_null()) return fallback;
    if (!value.is_number()) fail(key, "expected a number, found " + engine::jsonExcerpt(value));
    const double read = value.get<double>();
    if (!std::isfinite(read) || read < lo || read > hi)
      fail(key, fmt::format("{} is out of range [{}, {}]", engine::jsonExcerpt(value), lo, hi));
    return static_cast<float>(read);
  }
  bool flag(const json& object, std::string_view key) const {
    const json& value = member(object, key, false);
    if (value.is_null()) return false;
    if (!value.is_boolean())
      fail(key, "expected true or false, found " + engine::jsonExcerpt(value));
    return value.get<bool>();
  }
  // The empty array is static because a reference to it is returned. An explicit null also reads
  // as empty, even for a required field, so callers that need entries test for emptiness
  // themselves.
  const json& array(const json& object, std::string_view key, bool required) const {
    static const json kEmpty = json::array();
    const json& value = member(object, key, required);
    if (value.is_null()) return kEmpty;
    if (!value.is_array()) fail(key, "expected an array, found " + engine::jsonExcerpt(value));
    return value;
  }

  // Remembers the path length before the step, and leave cuts back to it: from "/layers/0" to the
  // 7 characters of "/layers".
  void enter(std::string_view key) {
    marks_.push_back(path_.size()), path_ += "/" + std::string(key);
  }
  void enter(std::size_t index) { enter(std::to_string(index)); }
  void leave() {
    path_.resize(marks_.back());
    marks_.pop_back();
  }

 private:
  std::string path_;
  std::vector<std::size_t> marks_;
};

ParameterType parameterType(const Reader& reader, const std::string& name) {
  if (name == "float") return ParameterType::Float;
  if (name == "int") return ParameterType::Int;
  if (name == "bool") return ParameterType::Bool;
  if (name == "trigger") return ParameterType::Trigger;
  reader.fail("type", "\"" + name + "\" is none of float, int, bool, trigger");
}

ConditionMode conditionMode(const Reader& reader, const std::string& name) {
  static const std::pair<std::string_view, ConditionMode> kModes[] = {
      {"greater", ConditionMode::Greater}, {"less", ConditionMode::Less},
      {"equals", ConditionMode::Equals},   {"notEqual", ConditionMode::NotEqual},
      {"if", ConditionMode::If},           {"ifNot", ConditionMode::IfNot}};
  for (const auto& [key, mode] : kModes)
    if (key == name) return mode;
  reader.fail("mode", "\"" + name + "\" is none of greater, less, equals, notEqual, if, ifNot");
}

// The length has to be read before the events, since it is the upper limit for their times.
StateDef readState(Reader& reader, const json& value) {
  StateDef state;
  state.name = reader.text(value, "name");
  // The lower limit keeps the length above zero; the animator divides by it and steps through loop
  // passes with it.
  state.length = reader.number(value, "length", 1.0f, 1e-4f, 3600.0f);
  state.speed = reader.number(value, "speed", 1.0f, 0.0f, 100.0f);
  state.loop = reader.flag(value, "loop");
  const json& events = reader.array(value, "events", false);
  reader.enter("events");
  for (std::size_t i = 0; i < events.size(); ++i) {
    reader.enter(i);
    AnimationEvent event;
    event.name = reader.text(events[i], "name");
    // An event at 2.5 in a clip of 2 s is refused here, because playback would place it outside
    // its own pass.
    event.time = reader.number(events[i], "time", 0.0f, 0.0f, state.length);
    event.argument = static_cast<int>(reader.number(events[i], "argument", 0.0f, -1e6f, 1e6f));
    state.events.push_back(std::move(event));
    reader.leave();
  }
  reader.leave();
  // The animator fires the events of a pass in list order, so they have to be sorted by time. The
  // stable sort keeps events with equal times in the order of the file.
  std::stable_sort(
      state.events.begin(), state.events.end(),
      [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  return state;
}

// Finds only states already added to the layer, so it may be called only once the layer's states
// are read.
int stateNamed(const Reader& reader, const LayerDef& layer, const json& object,
               std::string_view key) {
  const std::string name = reader.text(object, key);
  const int index = layer.stateIndex(name);
  if (index < 0) reader.fail(key, "no state \"" + name + "\" in layer \"" + layer.name + "\"");
  return index;
}

TransitionDef readTransition(Reader& reader, const json& value, const LayerDef& layer,
                             const AnimatorController& controller) {
  TransitionDef transition;
  // The "*" source becomes -1, which the animator takes as any state.
  transition.from =
      reader.member(value, "from", true) == "*" ? -1 : stateNamed(reader, layer, value, "from");
  transition.to = stateNamed(reader, layer, value, "to");
  transition.duration = reader.number(value, "duration", 0.0f, 0.0f, 60.0f);
  // The exit time stays unset when the field is absent, and the transition then has no time limit
  // at all.
  if (!reader.member(value, "exitTime", false).is_null())
    transition.exitTime = reader.number(value, "exitTime", 0.0f, 0.0f, 100.0f);
  const json& conditions = reader.array(value, "conditions", false);
  reader.enter("conditions");
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    reader.enter(i);
    ConditionDef condition;
    const std::string parameter = reader.text(conditions[i], "parameter");
    // The index is kept instead of the name and later reads the animator's values directly, so the
    // parameter list must not be reordered afterwards.
    condition.parameter = controller.parameterIndex(parameter);
    if (condition.parameter < 0) reader.fail("parameter", "no parameter \"" + parameter + "\"");
    condition.mode = conditionMode(reader, reader.text(conditions[i], "mode"));
    condition.threshold = reader.number(conditions[i], "threshold", 0.0f, -1e9f, 1e9f);
    const ParameterType type = controller.parameters[condition.parameter].type;
    const bool flagMode =
        condition.mode == ConditionMode::If || condition.mode == ConditionMode::IfNot;
    const bool flagType = type == ParameterType::Bool || type == ParameterType::Trigger;
    // Flags are tested only with if and ifNot, numbers only by comparison; "greater" on a bool is
    // refused, and so is "if" on a float.
    if (flagMode != flagType)
      reader.fail("mode", flagType ? "a bool or trigger takes if or ifNot"
                                   : "a number takes greater, less, equals or notEqual");
    transition.conditions.push_back(condition);
    reader.leave();
  }
  reader.leave();
  return transition;
}

void readParameters(Reader& reader, const json& root, AnimatorController& controller) {
  const json& parameters = reader.array(root, "parameters", false);
  reader.enter("parameters");
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    reader.enter(i);
    ParameterDef parameter;
    parameter.name = reader.text(parameters[i], "name");
    // Lookups by name stop at the first match, so a second parameter of the same name could never
    // be reached.
    if (controller.parameterIndex(parameter.name) >= 0) reader.fail("name", "named twice");
    parameter.type = parameterType(reader, reader.text(parameters[i], "type"));
    const json& fallback = reader.member(parameters[i], "default", false);
    if (parameter.type == ParameterType::Bool || parameter.type == ParameterType::Trigger) {
      parameter.defaultValue = reader.flag(parameters[i], "default") ? 1.0f : 0.0f;
    } else {
      parameter.defaultValue = reader.number(parameters[i], "default", 0.0f, -1e9f, 1e9f);
      // The test needs the raw JSON value: number accepts 1.5 as in range, and only this check
      // refuses it for an int.
      if (parameter.type == ParameterType::Int && !fallback.is_null() &&
          !engine::jsonWholeNumber(fallback))
        reader.fail("default", "expected a whole number, found " + engine::jsonExcerpt(fallback));
    }
    controller.parameters.push_back(std::move(parameter));
    reader.leave();
  }
  reader.leave();
}

// Each layer is built in a local and moved into the controller when complete. Its states come
// first, then the default and the transitions, which refer to them.
void readLayers(Reader& reader, const json& root, AnimatorController& controller) {
  const json& layers = reader.array(root, "layers", true);
  if (layers.empty()) reader.fail("layers", "an animator needs at least one layer");
  reader.enter("layers");
  for (std::size_t i = 0; i < layers.size(); ++i) {
    reader.enter(i);
    LayerDef layer;
    layer.name = reader.text(layers[i], "name");
    const json& states = reader.array(layers[i], "states", true);
    if (states.empty()) reader.fail("states", "a layer needs at least one state");
    reader.enter("states");
    for (std::size_t s = 0; s < states.size(); ++s) {
      reader.enter(s);
      StateDef state = readState(reader, states[s]);
      // Tested before the state is added, as it would otherwise find itself.
      if (layer.stateIndex(state.name) >= 0) reader.fail("name", "named twice in the layer");
      layer.states.push_back(std::move(state));
      reader.leave();
    }
    reader.leave();
    // Without a "default" field the layer starts in its first state.
    layer.defaultState = reader.member(layers[i], "default", false).is_null()
                             ? 0
                             : stateNamed(reader, layer, layers[i], "default");
    const json& transitions = reader.array(layers[i], "transitions", false);
    reader.enter("transitions");
    for (std::size_t t = 0; t < transitions.size(); ++t) {
      reader.enter(t);
      // All states of the layer are known by now, so a transition may lead to a state listed after
      // its source, but not to one in another layer.
      layer.transitions.push_back(readTransition(reader, transitions[t], layer, controller));
      reader.leave();
    }
    reader.leave();
    controller.layers.push_back(std::move(layer));
    reader.leave();
  }
  reader.leave();
}

// Checks only that each path is non-empty text. Whether a node exists there shows when the
// animator binds its bones to a scene object.
void readBones(Reader& reader, const json& root, AnimatorController& controller) {
  const json& bones = reader.member(root, "bones", false);
  if (bones.is_null()) return;
  if (!bones.is_object())
    reader.fail("bones", "expected an object, found " + engine::jsonExcerpt(bones));
  reader.enter("bones");
  for (const auto& [bone, path] : bones.items()) {
    if (!path.is_string() || path.get_ref<const std::string&>().empty())
      reader.fail(bone, "expected a node path, found " + engine::jsonExcerpt(path));
    controller.bones.emplace(bone, path.get<std::string>());
  }
  reader.leave();
}

}  // namespace

// Gives -1 for an unknown name, which callers have to test before using it as an index.
int LayerDef::stateIndex(std::string_view state) const {
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == state) return static_cast<int>(i);
  return -1;
}

int AnimatorController::parameterIndex(std::string_view parameter) const {
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == parameter) return static_cast<int>(i);
  return -1;
}

// Reports failure through the result: either the controller is set or the error holds the file and
// the first problem.
AnimatorController::Parsed AnimatorController::parse(const json& root, std::string file) {
  auto controller = std::make_shared<AnimatorController>();
  controller->name = file;
  Reader reader;
  try {
    if (!root.is_object())
      reader.fail("", "expected an object, found " + engine::jsonExcerpt(root));
    // An unknown key at the top level is an error, so a misspelt "bones" is reported instead of
    // silently leaving the body without bones.
    for (const auto& [key, value] : root.items())
      if (key != "parameters" && key != "layers" && key != "bones")
        reader.fail(key, "unknown field");
    readParameters(reader, root, *controller);
    readLayers(reader, root, *controller);
    readBones(reader, root, *controller);
  } catch (const Problem& problem) {
    // The partly filled controller is dropped here and never reaches the caller.
    return Parsed{nullptr, fmt::format("{}: {}", file, problem.what())};
  }
  return Parsed{std::move(controller), {}};
}

std::shared_ptr<const AnimatorController> AnimatorController::load(engine::Resources& resources,
                                                                   std::string_view name) {
  std::shared_ptr<const engine::JsonResource> resource = resources.loadJson(name);
  if (!resource) return nullptr;
  Parsed parsed =
      parse(resource->json, resource->path.lexically_relative(resources.root()).generic_string());
  // A parse error is logged here and the caller receives null, the same result as for a resource
  // that did not load.
  if (!parsed.controller) engine::Log::error("Animator controller: {}", parsed.error);
  return parsed.controller;
}

}  // namespace zorn::anim
