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
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animator_controller.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"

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

class Animator final : public engine::Component {
 public:
  // Scales every layer's playback. [Limit: >= 0]
  float speed = 1.0f;

  // Binds the controller: parameters to their defaults, every layer to its
  // default state from its start, bones to the nodes their paths name.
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

  // The scene node a bone maps to, or none.
  engine::Ref<engine::GameObject> boneNode(std::string_view bone) const;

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
  };

  int parameter(std::string_view name, ParameterType type) const;
  void warnUnknown(std::string_view what, std::string_view name) const;
  int layerFor(std::string_view state, int layer) const;
  void advance(Playing& playing, const LayerDef& layer, float seconds);
  bool conditionsHold(const TransitionDef& transition) const;
  void consumeTriggers(const TransitionDef& transition);
  void applyTransitions(int layerIndex);
  void start(Layer& layer, int state, float normalizedTime, float fade, const LayerDef& def);
  void runIk();
  void poseBones();

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<float> values_;
  std::vector<Layer> layers_;
  std::vector<Bone> bones_;
  IkFrame ik_;
};

}  // namespace zorn::anim
