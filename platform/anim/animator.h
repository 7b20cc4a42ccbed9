#pragma once

// Plays an AnimatorController on a scene object. Game code drives it with
// parameters, direct plays and cross-fades; every frame (late update: after
// the game's update and routines, on game time) each layer advances, takes
// the first transition whose conditions hold, fires the events its states
// passed in (previous, now] (a looping state that wraps fires the tail of the
// clip, then its head), and then the IK listeners on the object run for
// layers 0 and 1. The IK and look-at goals they set are kept in ikFrame() for
// the bone pass and for tests. Names the controller does not know are
// ignored with one warning per controller and name.

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animator_controller.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/transient.h"

namespace zorn::anim {

class Animator;

enum class IkGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };

struct IkTarget {
  engine::Vector3 position{0.0f};
  engine::Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float positionWeight = 0.0f;  // [Limit: 0..1]
  float rotationWeight = 0.0f;  // [Limit: 0..1]
};

struct LookAt {
  engine::Vector3 position{0.0f};
  float weight = 0.0f, body = 0.0f, head = 1.0f, eyes = 0.0f, clamp = 0.5f;  // [Limit: 0..1]
};

// What the IK listeners asked for this frame; cleared before they run.
struct IkFrame {
  std::array<IkTarget, 4> goals{};
  LookAt lookAt;
  // The layers whose listeners ran, in order.
  std::vector<int> layers;

  const IkTarget& goal(IkGoal which) const { return goals[static_cast<int>(which)]; }
};

// Implemented by components beside the animator that place IK goals.
class AnimatorIkListener {
 public:
  virtual ~AnimatorIkListener() = default;
  virtual void OnAnimatorIK(int layer) = 0;
};

// Implemented by components beside the animator that take its state events.
class AnimationEventReceiver {
 public:
  virtual ~AnimationEventReceiver() = default;
  virtual void OnAnimationEvent(const AnimationEvent& event) = 0;
};

// Whether anything draws the bodies of a world (per-world state; drawn when
// absent). Where nothing does, as in a headless client, animators skip the
// IK and the posing of every bone but those gameplay reads (keepPosed).
struct BodyDrawing {
  bool drawn = true;
};

class Animator final : public engine::Component {
 public:
  // Scales every layer's playback. [Limit: >= 0]
  float speed = 1.0f;
  // Bones gameplay reads (hit boxes ride on them): posed, with their IK
  // layer, even when nothing draws the body. Read when the bones bind.
  std::vector<std::string> keptBones;

  // Binds the controller: parameters to their defaults, every layer to its
  // default state from its start.
  void setController(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* controller() const { return controller_.get(); }

  void setFloat(std::string_view name, float value);
  float getFloat(std::string_view name) const;
  void setInteger(std::string_view name, int value);
  int getInteger(std::string_view name) const;
  void setBool(std::string_view name, bool value);
  bool getBool(std::string_view name) const;
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  bool getTrigger(std::string_view name) const;

  // Jumps to `state` on `layer` (-1: the first layer that has it) at
  // `normalizedTime` (0 its start, 1 its end).
  void play(std::string_view state, int layer = -1, float normalizedTime = 0.0f);
  // Blends from the current state into `state` over `duration` seconds.
  void crossFade(std::string_view state, float duration, int layer = -1,
                 float normalizedTime = 0.0f);

  // The state a layer plays (the target while fading), its normalised time
  // (unwrapped: a loop's second pass reads 1.x) and whether it is fading.
  std::string_view currentState(int layer) const;
  float normalizedTime(int layer) const;
  bool isInTransition(int layer) const;
  int layerCount() const { return static_cast<int>(layers_.size()); }

  // IK goals: only meaningful inside OnAnimatorIK. Weights are clamped to 0..1.
  void setIKPosition(IkGoal goal, const engine::Vector3& position);
  void setIKRotation(IkGoal goal, const engine::Quaternion& rotation);
  void setIKPositionWeight(IkGoal goal, float weight);
  void setIKRotationWeight(IkGoal goal, float weight);
  void setLookAtWeight(float weight, float body = 0.0f, float head = 1.0f, float eyes = 0.0f,
                       float clamp = 0.5f);
  void setLookAtPosition(const engine::Vector3& position);
  const IkFrame& ikFrame() const { return ik_; }
  // Whether this frame's pose shows the goal: its bone is drawn or kept.
  bool posesGoal(IkGoal goal) const;

  // The scene node a bone maps to, or none. Bones are bound to the nodes
  // below this object on first use, so a body may be built after its animator.
  engine::Ref<engine::GameObject> boneNode(std::string_view bone);

  // Advances by `seconds` of game time (lateUpdate calls it with the frame's).
  void tick(float seconds);
  void lateUpdate() override;

 private:
  struct Playing {
    int state = -1;
    // Seconds into the clip, unwrapped (a loop keeps counting past its length).
    double time = 0.0;
    // Events at the very time it started from fire on the next advance.
    bool fresh = true;
  };
  struct Layer {
    Playing current;
    Playing next;  // state -1: no fade
    float fadeDuration = 0.0f;
    float fadeElapsed = 0.0f;
  };
  struct Bone {
    std::string name;
    engine::Ref<engine::GameObject> node;
    engine::Vector3 restPosition{0.0f};
    engine::Quaternion restRotation{1.0f, 0.0f, 0.0f, 0.0f};
    // What setting the rest rotation leaves in the node (it is normalised).
    engine::Quaternion restRotationSet{1.0f, 0.0f, 0.0f, 0.0f};
    // The IK goal that pulls it (-1: none) and whether the look-at turns it.
    int goal = -1;
    bool head = false;
    bool kept = false;
  };
  struct IkListener {
    engine::Ref<engine::Component> component;
    AnimatorIkListener* listener = nullptr;
  };

  int parameter(std::string_view name, ParameterType type) const;
  void warnUnknown(std::string_view what, std::string_view name) const;
  int layerFor(std::string_view state, int layer) const;
  void advance(Playing& playing, const LayerDef& layer, float seconds);
  bool conditionsHold(const TransitionDef& transition) const;
  void consumeTriggers(const TransitionDef& transition);
  void applyTransitions(int layerIndex);
  void start(Layer& layer, int state, float normalizedTime, float fade, const LayerDef& def);
  void runIk(bool drawn);
  void poseBones(bool drawn);
  void bindBones();
  void findIkListeners();

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<float> values_;
  std::vector<Layer> layers_;
  // A copy binds its own tree's nodes afresh.
  engine::Transient<std::vector<Bone>> bones_;
  engine::Transient<bool> bonesBound_;
  // The listeners beside it, found again when the object's components change.
  engine::Transient<std::vector<IkListener>> ikListeners_;
  engine::Transient<std::uint64_t> ikListenersVersion_;
  engine::Transient<bool> ikListenersFound_;
  // Whether an undrawn body still runs each IK layer: a kept bone takes its goals.
  engine::Transient<std::array<bool, 2>> keptIkLayers_;
  IkFrame ik_;
  bool drawn_ = true;
};

}  // namespace zorn::anim
