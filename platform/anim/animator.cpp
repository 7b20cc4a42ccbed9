/*
 * Runs each layer of an AnimatorController as a small state machine, then poses the body from IK
 * goals. A tick binds the bones if needed, advances every layer, promotes a finished fade and
 * tests transitions; only then do the IK listeners run and the bones move to the goals left in
 * ik_. Parameters of every type share one float array, values_, indexed like the controller's
 * parameters, and layers_ runs parallel to the controller's layers. Both are rebuilt when a
 * controller is set, because transitions and states are addressed by index.
 */
#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/anim/receivers.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"

namespace zorn::anim {

using engine::Vector3;

namespace {

// Names already warned about in this world, "controller\nname".
struct UnknownNames {
  std::set<std::string, std::less<>> warned;
};

// A frame's events of one state are capped: a huge frame on a short loop
// would otherwise fire without end.
constexpr int kMaxLoopsPerFrame = 4;

// The order has to match IkGoal: bindBones stores the index found here as the bone's goal, and
// poseBones uses it to pick from ik_.goals.
constexpr const char* kIkBones[] = {"LeftFoot", "RightFoot", "LeftHand", "RightHand"};

float finiteOr(float value, float fallback) {
  return std::isfinite(value) ? value : fallback;
}

}  // namespace

// A null controller leaves the parameters, layers and bones empty, so layerCount() is 0 and tick
// does nothing until another one is set.
void Animator::setController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  values_.clear();
  layers_.clear();
  bones_->clear();
  if (!controller_) return;
  for (const ParameterDef& parameter : controller_->parameters)
    values_.push_back(parameter.defaultValue);
  for (const LayerDef& def : controller_->layers) {
    Layer layer;
    // The new Playing starts at time 0 and fresh, so events at the very start of the default state
    // fire on the first tick.
    layer.current.state = def.defaultState;
    layers_.push_back(layer);
  }
  *bonesBound_ = false;
}

// Takes each mapped node's local pose at this moment as its rest pose, which poseBones goes back
// to every frame. It therefore has to run before the bones are first posed. A path with no node is
// warned about and its bone left out.
void Animator::bindBones() {
  *bonesBound_ = true;
  bones_->clear();
  *keptIkLayers_ = {false, false};
  if (!controller_) return;
  for (const auto& [bone, path] : controller_->bones) {
    engine::Transform* node = transform().find(path);
    if (node == nullptr) {
      warnUnknown("bone node", path);
      continue;
    }
    Bone& bound = bones_->emplace_back(
        Bone{bone, node->gameObject().ref(), node->localPosition(), node->localRotation()});
    // poseBones compares the node's rotation exactly. Compared with an unnormalised rest rotation,
    // a bone at rest would look moved and be written again every frame.
    bound.restRotationSet = glm::normalize(bound.restRotation);
    for (int goal = 0; goal < 4; ++goal)
      if (bone == kIkBones[goal]) bound.goal = goal;
    bound.head = bone == "Head";
    bound.kept = std::find(keptBones.begin(), keptBones.end(), bone) != keptBones.end();
    // The look-at and the feet are set on the base layer, the hands on the next.
    if (bound.kept && (bound.head || bound.goal == 0 || bound.goal == 1))
      (*keptIkLayers_)[0] = true;
    if (bound.kept && (bound.goal == 2 || bound.goal == 3)) (*keptIkLayers_)[1] = true;
  }
}

// Caches the listeners together with the component version they were found at, so runIk scans the
// object again only when that version changes.
void Animator::findIkListeners() {
  *ikListenersFound_ = true;
  *ikListenersVersion_ = gameObject().componentsVersion();
  ikListeners_->clear();
  gameObject().forEachComponent<AnimatorIkListener>(
      [&](AnimatorIkListener& listener, engine::Component& component) {
        // The raw listener pointer is used only while the Ref beside it still yields the
        // component.
        ikListeners_->push_back(IkListener{engine::Ref<engine::Component>(&component), &listener});
      });
}

// The kind of name is part of the key, so a missing state and a missing trigger of the same name
// each get their own warning.
void Animator::warnUnknown(std::string_view what, std::string_view name) const {
  const std::string controllerName = controller_ ? controller_->name : std::string("no controller");
  std::string key = controllerName + "\n" + std::string(what) + "\n" + std::string(name);
  if (!world().local<UnknownNames>().warned.insert(std::move(key)).second) return;
  engine::Log::warning("Animator {}: no {} \"{}\"; ignored", controllerName, what, name);
}

// Gives the index into values_, or -1 with a warning when the name is unknown or has another type;
// setBool on a trigger, for instance, changes nothing. The kinds listed below are indexed by
// ParameterType and must follow its order.
int Animator::parameter(std::string_view name, ParameterType type) const {
  const int index = controller_ ? controller_->parameterIndex(name) : -1;
  if (index < 0 || controller_->parameters[index].type != type) {
    static constexpr const char* kKinds[] = {"float parameter", "int parameter", "bool parameter",
                                             "trigger"};
    warnUnknown(kKinds[static_cast<int>(type)], name);
    return -1;
  }
  return index;
}

// NaN and infinity are stored as 0, so transition conditions compare finite numbers.
void Animator::setFloat(std::string_view name, float value) {
  if (const int i = parameter(name, ParameterType::Float); i >= 0)
    values_[i] = finiteOr(value, 0.0f);
}
float Animator::getFloat(std::string_view name) const {
  const int i = parameter(name, ParameterType::Float);
  return i >= 0 ? values_[i] : 0.0f;
}
// Whole numbers are held as floats, which are exact up to 16777216 in size.
void Animator::setInteger(std::string_view name, int value) {
  if (const int i = parameter(name, ParameterType::Int); i >= 0)
    values_[i] = static_cast<float>(value);
}
int Animator::getInteger(std::string_view name) const {
  const int i = parameter(name, ParameterType::Int);
  return i >= 0 ? static_cast<int>(values_[i]) : 0;
}
void Animator::setBool(std::string_view name, bool value) {
  if (const int i = parameter(name, ParameterType::Bool); i >= 0) values_[i] = value ? 1.0f : 0.0f;
}
bool Animator::getBool(std::string_view name) const {
  const int i = parameter(name, ParameterType::Bool);
  return i >= 0 && values_[i] != 0.0f;
}
// The trigger stays set across frames until a transition that tests it is taken or resetTrigger
// clears it.
void Animator::setTrigger(std::string_view name) {
  if (const int i = parameter(name, ParameterType::Trigger); i >= 0) values_[i] = 1.0f;
}
void Animator::resetTrigger(std::string_view name) {
  if (const int i = parameter(name, ParameterType::Trigger); i >= 0) values_[i] = 0.0f;
}
bool Animator::getTrigger(std::string_view name) const {
  const int i = parameter(name, ParameterType::Trigger);
  return i >= 0 && values_[i] != 0.0f;
}

// With an explicit layer only that layer is searched, and the state is not looked for elsewhere.
// Any miss is warned about and gives -1, on which play and crossFade return without touching the
// layers.
int Animator::layerFor(std::string_view state, int layer) const {
  if (!controller_) {
    warnUnknown("state", state);
    return -1;
  }
  const int count = static_cast<int>(controller_->layers.size());
  if (layer >= count) {
    warnUnknown("layer", std::to_string(layer));
    return -1;
  }
  if (layer >= 0) {
    if (controller_->layers[layer].stateIndex(state) >= 0) return layer;
  } else {
    for (int i = 0; i < count; ++i)
      if (controller_->layers[i].stateIndex(state) >= 0) return i;
  }
  warnUnknown("state", state);
  return -1;
}

// With a positive fade the state becomes the target, replacing the target of a fade already
// running while the current state stays. With no fade it replaces the current state and cancels
// any running fade.
void Animator::start(Layer& layer, int state, float normalizedTime, float fade,
                     const LayerDef& def) {
  Playing playing;
  playing.state = state;
  // Turns the normalised time into seconds: 0.5 into a clip of 2 s starts at 1.0. Negative or
  // non-finite input starts at 0.
  playing.time = std::max(0.0f, finiteOr(normalizedTime, 0.0f)) * def.states[state].length;
  if (fade > 0.0f) {
    layer.next = playing;
    layer.fadeDuration = fade;
    layer.fadeElapsed = 0.0f;
  } else {
    layer.current = playing;
    layer.next = Playing{};
    layer.next.state = -1;
  }
}

void Animator::play(std::string_view state, int layer, float normalizedTime) {
  const int index = layerFor(state, layer);
  if (index < 0) return;
  const LayerDef& def = controller_->layers[index];
  start(layers_[index], def.stateIndex(state), normalizedTime, 0.0f, def);
}

void Animator::crossFade(std::string_view state, float duration, int layer, float normalizedTime) {
  const int index = layerFor(state, layer);
  if (index < 0) return;
  const LayerDef& def = controller_->layers[index];
  // A negative or non-finite duration becomes 0, which makes start jump directly instead of
  // fading.
  start(layers_[index], def.stateIndex(state), normalizedTime,
        std::max(0.0f, finiteOr(duration, 0.0f)), def);
}

std::string_view Animator::currentState(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  const Layer& l = layers_[layer];
  const int state = l.next.state >= 0 ? l.next.state : l.current.state;
  return controller_->layers[layer].states[state].name;
}

float Animator::normalizedTime(int layer) const {
  if (layer < 0 || layer >= layerCount()) return 0.0f;
  const Layer& l = layers_[layer];
  const Playing& playing = l.next.state >= 0 ? l.next : l.current;
  return static_cast<float>(playing.time / controller_->layers[layer].states[playing.state].length);
}

bool Animator::isInTransition(int layer) const {
  return layer >= 0 && layer < layerCount() && layers_[layer].next.state >= 0;
}

// Moves one state forward and fires the events it passed. Time is kept unwrapped, so the pass of a
// loop is the whole part of time over length, and a clip that does not loop stops at its length.
void Animator::advance(Playing& playing, const LayerDef& layer, float seconds) {
  const StateDef& state = layer.states[playing.state];
  const double length = state.length;
  const double before = playing.time;
  double after = before + static_cast<double>(seconds) * state.speed * speed;
  if (state.loop) {
    // Time beyond the cap is dropped, not caught up later: a 1 s loop given a 10 s frame at speed
    // 1 moves on by 4 s.
    after = std::min(after, before + length * kMaxLoopsPerFrame);
  } else {
    after = std::min(after, length);
  }
  const bool fresh = playing.fresh;
  playing.fresh = false;
  playing.time = after;
  // A state that did not move has passed nothing, for example at speed 0 or at the end of its
  // clip. A fresh one still has to be checked for events at its starting time.
  if (state.events.empty() || (after <= before && !fresh)) return;
  std::vector<AnimationEvent> fired;
  // Each pass of the clip the interval covers, oldest first: the tail of the
  // pass it was in, then the heads of the next.
  const double firstPass = state.loop ? std::floor(before / length) : 0.0;
  // With a 1 s loop going from 0.9 to 1.2, pass 0 yields an event at 0.95 and pass 1 yields one at
  // 0.1, which lies at 1.1 unwrapped.
  for (double pass = firstPass; pass * length <= after; pass += 1.0) {
    for (const AnimationEvent& event : state.events) {
      const double at = pass * length + event.time;
      // The interval excludes its start so that an event on a frame boundary does not fire twice.
      // That would lose an event exactly where the state began, so a fresh state lets it in once.
      const bool fromStart = fresh && at == before;
      if ((at > before || fromStart) && at <= after) fired.push_back(event);
    }
    if (!state.loop) break;
  }
  if (fired.empty()) return;
  // The events were copied into fired first, so this loop does not depend on the playing state if
  // a receiver changes it by calling play. Each receiver gets the whole batch before the next
  // receiver runs.
  forEachEnabled<AnimationEventReceiver>(gameObject(), [&](AnimationEventReceiver& receiver) {
    for (const AnimationEvent& event : fired) receiver.OnAnimationEvent(event);
  });
}

// All conditions must hold, and an empty list holds, so a transition without conditions waits only
// for its exit time, if it has one.
bool Animator::conditionsHold(const TransitionDef& transition) const {
  for (const ConditionDef& condition : transition.conditions) {
    const float value = values_[condition.parameter];
    bool holds = false;
    switch (condition.mode) {
      case ConditionMode::Greater:
        holds = value > condition.threshold;
        break;
      case ConditionMode::Less:
        holds = value < condition.threshold;
        break;
      case ConditionMode::Equals:
        holds = value == condition.threshold;
        break;
      case ConditionMode::NotEqual:
        holds = value != condition.threshold;
        break;
      case ConditionMode::If:
        holds = value != 0.0f;
        break;
      case ConditionMode::IfNot:
        holds = value == 0.0f;
        break;
    }
    if (!holds) return false;
  }
  return true;
}

// Clears only the triggers this transition tested. Layers share values_ and run in order, so a
// trigger used up by layer 0 is already clear when layer 1 is tested in the same tick.
void Animator::consumeTriggers(const TransitionDef& transition) {
  for (const ConditionDef& condition : transition.conditions)
    if (controller_->parameters[condition.parameter].type == ParameterType::Trigger)
      values_[condition.parameter] = 0.0f;
}

// Order in the controller is priority: the first transition that passes is taken, and a layer
// takes at most one per tick.
void Animator::applyTransitions(int layerIndex) {
  Layer& layer = layers_[layerIndex];
  if (layer.next.state >= 0) return;  // a fade finishes before the next one starts
  const LayerDef& def = controller_->layers[layerIndex];
  const int state = layer.current.state;
  for (const TransitionDef& transition : def.transitions) {
    if (transition.from >= 0 && transition.from != state) continue;
    // A negative from means any state. Without this skip, such a transition would restart its own
    // target every frame for as long as its conditions held.
    if (transition.from < 0 && transition.to == state) continue;
    // The ratio uses unwrapped time, so an exit time of 1.5 on a looping 2 s clip is met from 3 s
    // onwards. A clip that does not loop stops at a ratio of 1.
    if (transition.exitTime && layer.current.time / def.states[state].length < *transition.exitTime)
      continue;
    if (!conditionsHold(transition)) continue;
    consumeTriggers(transition);
    start(layer, transition.to, 0.0f, transition.duration, def);
    return;
  }
}

void Animator::tick(float seconds) {
  if (!controller_) return;
  if (!*bonesBound_) bindBones();
  // A tick of 0 seconds still fires the events of fresh states and tests transitions.
  seconds = std::max(0.0f, finiteOr(seconds, 0.0f));
  for (int i = 0; i < layerCount(); ++i) {
    const LayerDef& def = controller_->layers[i];
    Layer& layer = layers_[i];
    // During a fade both the current state and the target advance, so both fire their events.
    advance(layer.current, def, seconds);
    if (layer.next.state >= 0) {
      advance(layer.next, def, seconds);
      layer.fadeElapsed += seconds;
      if (layer.fadeElapsed >= layer.fadeDuration) {
        // The target keeps the time it reached during the fade instead of starting over. The layer
        // is then free again, so applyTransitions may start another transition in this same tick.
        layer.current = layer.next;
        layer.next.state = -1;
      }
    }
    applyTransitions(i);
  }
  const BodyDrawing* drawing = world().findLocal<BodyDrawing>();
  drawn_ = drawing == nullptr || drawing->drawn;
  runIk(drawn_);
  poseBones(drawn_);
}

// For an undrawn body, a goal with no bound bone counts as not posed.
bool Animator::posesGoal(IkGoal goal) const {
  if (drawn_) return true;
  for (const Bone& bone : *bones_)
    if (bone.goal == static_cast<int>(goal)) return bone.kept;
  return false;
}

void Animator::lateUpdate() {
  tick(world().time().deltaTime());
}

// The goals are wiped first, so a listener has to set its targets and weights again on every call.
// A goal left alone has weight 0 and its bone stays at rest.
void Animator::runIk(bool drawn) {
  ik_.goals = {};
  ik_.lookAt = LookAt{};
  ik_.layers.clear();
  if (!*ikListenersFound_ || *ikListenersVersion_ != gameObject().componentsVersion())
    findIkListeners();
  // IK stops at two layers, which is also the size of keptIkLayers_.
  for (int layer = 0; layer < std::min(2, layerCount()); ++layer) {
    if (!drawn && !(*keptIkLayers_)[layer]) continue;
    ik_.layers.push_back(layer);
    // By index: a listener may add components, which finds them again next frame.
    const std::vector<IkListener>& listeners = *ikListeners_;
    for (std::size_t i = 0; i < listeners.size(); ++i) {
      const engine::Component* component = listeners[i].component.get();
      if (component != nullptr && component->isActiveAndEnabled())
        listeners[i].listener->OnAnimatorIK(layer);
    }
  }
}

// A position that is not finite is ignored and the earlier one stays, whereas a bad weight becomes
// 0 and switches the pull off.
void Animator::setIKPosition(IkGoal goal, const Vector3& position) {
  if (engine::mathf::isFinite(position)) ik_.goals[static_cast<int>(goal)].position = position;
}
void Animator::setIKRotation(IkGoal goal, const engine::Quaternion& rotation) {
  if (engine::mathf::isUsableRotation(rotation))
    ik_.goals[static_cast<int>(goal)].rotation = glm::normalize(rotation);
}
void Animator::setIKPositionWeight(IkGoal goal, float weight) {
  ik_.goals[static_cast<int>(goal)].positionWeight = engine::mathf::clamp01(finiteOr(weight, 0.0f));
}
void Animator::setIKRotationWeight(IkGoal goal, float weight) {
  ik_.goals[static_cast<int>(goal)].rotationWeight = engine::mathf::clamp01(finiteOr(weight, 0.0f));
}
void Animator::setLookAtWeight(float weight, float body, float head, float eyes, float clamp) {
  auto unit = [](float value) { return engine::mathf::clamp01(finiteOr(value, 0.0f)); };
  ik_.lookAt.weight = unit(weight);
  ik_.lookAt.body = unit(body);
  ik_.lookAt.head = unit(head);
  ik_.lookAt.eyes = unit(eyes);
  ik_.lookAt.clamp = unit(clamp);
}
void Animator::setLookAtPosition(const Vector3& position) {
  if (engine::mathf::isFinite(position)) ik_.lookAt.position = position;
}

// Gives an empty Ref for a bone that is not mapped, had no node when bound, or has since lost its
// node.
engine::Ref<engine::GameObject> Animator::boneNode(std::string_view bone) {
  if (!*bonesBound_) bindBones();
  for (const Bone& mapped : *bones_)
    if (mapped.name == bone && mapped.node) return mapped.node;
  return {};
}

// No clip curves move the bones: they rest where they were bound and the
// goals of this frame pull them, by their weights.
void Animator::poseBones(bool drawn) {
  for (const Bone& bone : *bones_) {
    if (!drawn && !bone.kept) continue;
    engine::GameObject* object = bone.node.get();
    if (object == nullptr) continue;
    engine::Transform& node = object->transform();
    // A bone at rest is left untouched, so what follows it sees it stand still.
    if (node.localPosition() != bone.restPosition) node.setLocalPosition(bone.restPosition);
    if (node.localRotation() != bone.restRotationSet) node.setLocalRotation(bone.restRotation);
    if (bone.goal >= 0) {
      const IkTarget& target = ik_.goals[bone.goal];
      // The bone was just put back to rest, so the weight does not build up over frames: 0.25
      // holds it a quarter of the way from rest to the target.
      if (target.positionWeight > 0.0f)
        node.setPosition(engine::lerp(node.position(), target.position, target.positionWeight));
      if (target.rotationWeight > 0.0f)
        node.setRotation(
            engine::quat::slerp(node.rotation(), target.rotation, target.rotationWeight));
    }
    // The two weights multiply: 0.5 overall with 0.8 for the head turns it 0.4 of the way to the
    // target.
    if (bone.head && ik_.lookAt.weight * ik_.lookAt.head > 0.0f) {
      const Vector3 toward = ik_.lookAt.position - node.position();
      // A target within 0.0001 units of the head gives no usable direction, so the head keeps its
      // rotation.
      if (engine::sqrMagnitude(toward) > 1e-8f)
        node.setRotation(engine::quat::slerp(node.rotation(), engine::quat::lookRotation(toward),
                                             ik_.lookAt.weight * ik_.lookAt.head));
    }
  }
}

}  // namespace zorn::anim
