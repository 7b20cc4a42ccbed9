// The animator against a controller written in the test: parameters, plays
// and fades, transitions with conditions and exit times, events across loops,
// and the IK goals its listeners set.

#include <nlohmann/json.hpp>

#include "platform/anim/animator_controller.h"
#include "tests/platform/anim/anim_fixture.h"

namespace zorn::anim::testing {
namespace {

// Times of events are seconds within the state. Idle lists its tail before its head, yet events
// fire by time and not in written order. Run to Idle gives no duration and so switches at once,
// while Idle to Run fades for 0.2 s. The "*" transition starts from whichever state is current.
const char* kBody = R"({
  "parameters": [
    {"name": "Speed", "type": "float", "default": 0.5},
    {"name": "UpperState", "type": "int", "default": 2},
    {"name": "isGround", "type": "bool", "default": true},
    {"name": "Grenade", "type": "trigger"}
  ],
  "bones": {"Head": "Spine/Head", "LeftHand": "Spine/LeftHand"},
  "layers": [
    {"name": "Base", "default": "Idle",
     "states": [
       {"name": "Idle", "length": 1.0, "loop": true,
        "events": [{"name": "Tail", "time": 0.9}, {"name": "Head", "time": 0.1, "argument": 7}]},
       {"name": "Run", "length": 0.5, "loop": true},
       {"name": "Throw", "length": 0.8, "events": [{"name": "Release", "time": 0.4}]}
     ],
     "transitions": [
       {"from": "Idle", "to": "Run", "duration": 0.2,
        "conditions": [{"parameter": "Speed", "mode": "greater", "threshold": 1}]},
       {"from": "Run", "to": "Idle",
        "conditions": [{"parameter": "Speed", "mode": "less", "threshold": 1}]},
       {"from": "*", "to": "Throw", "conditions": [{"parameter": "Grenade", "mode": "if"}]},
       {"from": "Throw", "to": "Idle", "exitTime": 1.0}
     ]},
    {"name": "Upper", "states": [{"name": "Empty", "length": 1}, {"name": "RifleFire", "length": 0.3}]},
    {"name": "Hit", "states": [{"name": "Empty", "length": 1}, {"name": "Right Hit", "length": 0.5}]}
  ]
})";

class AnimatorTest : public AnimWorld {
 protected:
  engine::Ref<Animator> animator;

  void SetUp() override {
    // Names and nesting must match the bone paths of the controller, Spine/Head and
    // Spine/LeftHand, which are counted from the body that carries the animator.
    engine::Ref<engine::GameObject> spine = world.createObject("Spine", body);
    world.createObject("Head", spine)->transform().setLocalPosition({0, 1.6f, 0});
    world.createObject("LeftHand", spine)->transform().setLocalPosition({-0.3f, 1.2f, 0});
    animator = body->addComponent<Animator>();
    AnimatorController::Parsed parsed =
        AnimatorController::parse(nlohmann::json::parse(kBody), "animators/body.json");
    ASSERT_TRUE(parsed.controller) << parsed.error;
    animator->setController(parsed.controller);
  }
};

TEST_F(AnimatorTest, ParametersStartAtTheirDefaultsAndUnknownNamesWarnOnce) {
  EXPECT_FLOAT_EQ(animator->getFloat("Speed"), 0.5f);
  EXPECT_EQ(animator->getInteger("UpperState"), 2);
  EXPECT_TRUE(animator->getBool("isGround"));
  EXPECT_FALSE(animator->getTrigger("Grenade"));
  animator->setInteger("UpperState", 1);
  // NaN is stored as 0, so it cannot get into the comparisons of the transition conditions.
  animator->setFloat("Speed", std::nanf(""));
  EXPECT_EQ(animator->getInteger("UpperState"), 1);
  EXPECT_FLOAT_EQ(animator->getFloat("Speed"), 0.0f);

  // The capture starts after the valid calls, so it holds only what the bad ones log.
  engine::LogCapture capture;
  animator->setFloat("Crouch", 1.0f);
  animator->setFloat("Crouch", 2.0f);
  animator->setInteger("Speed", 3);  // a float, not an int
  animator->play("Dance", 0);
  animator->play("Dance", 0);
  EXPECT_FLOAT_EQ(animator->getFloat("Speed"), 0.0f);
  EXPECT_EQ(animator->currentState(0), "Idle");
  // Five bad calls give three entries: one for Crouch, one for setting Speed as an int and one for
  // Dance. The repeats stay silent, which keeps a call made every frame from flooding the log.
  ASSERT_EQ(capture.entries().size(), 3u);
  EXPECT_NE(capture.entries()[0].message.find("animators/body.json"), std::string::npos);
  EXPECT_NE(capture.entries()[0].message.find("\"Crouch\""), std::string::npos);
}

// Speed stays at its default of 0.5, not above the threshold of 1, so Idle loops without a
// transition cutting in.
TEST_F(AnimatorTest, ALoopFiresItsTailThenItsHeadWithinThePreviousToNowInterval) {
  frames(4, 0.2);  // 0 .. 0.8: the head at 0.1 once
  EXPECT_EQ(events->heard, (std::vector<std::string>{"Head:7"}));
  world.step(0.25);  // 0.8 .. 1.05: the tail at 0.9; the next head is at 1.1
  EXPECT_EQ(events->heard, (std::vector<std::string>{"Head:7", "Tail:0"}));
  events->heard.clear();
  frames(3, 0.3);  // 1.05 .. 1.95: head at 1.1, tail at 1.9
  EXPECT_EQ(events->heard, (std::vector<std::string>{"Head:7", "Tail:0"}));
  events->heard.clear();
  world.step(0.2);  // 1.95 .. 2.15: an event on the edge is fired once
  EXPECT_EQ(events->heard, (std::vector<std::string>{"Head:7"}));
  // The time keeps counting through the loops and does not wrap: 0.8 + 0.25 + 0.9 + 0.2 = 2.15 s
  // in a state 1 s long.
  EXPECT_NEAR(animator->normalizedTime(0), 2.15f, 1e-4f);
}

TEST_F(AnimatorTest, TransitionsFollowConditionsTriggersAndExitTimes) {
  animator->setFloat("Speed", 2.0f);
  world.step(0.1);
  // The target counts as the current state from the start of the fade, not from its end.
  EXPECT_EQ(animator->currentState(0), "Run");
  EXPECT_TRUE(animator->isInTransition(0));
  // Two more steps of 0.1 s cover the whole fade of 0.2 s.
  frames(2, 0.1);
  EXPECT_FALSE(animator->isInTransition(0));
  animator->setFloat("Speed", 0.0f);
  world.step(0.1);
  EXPECT_EQ(animator->currentState(0), "Idle");
  EXPECT_FALSE(animator->isInTransition(0));  // no duration: at once

  // A trigger is used up by the transition it takes; the throw plays out.
  events->heard.clear();
  animator->setTrigger("Grenade");
  world.step(0.05);
  EXPECT_EQ(animator->currentState(0), "Throw");
  EXPECT_FALSE(animator->getTrigger("Grenade"));
  frames(7, 0.1);  // 0.7 s in: released at 0.4, not yet at the exit time
  EXPECT_EQ(events->heard, (std::vector<std::string>{"Release:0"}));
  EXPECT_EQ(animator->currentState(0), "Throw");
  // The exit time is a fraction of the state's length: 1.0 of 0.8 s. At 0.7 s the fraction is
  // 0.875 and the throw holds; this step brings it to the end.
  world.step(0.1);
  EXPECT_EQ(animator->currentState(0), "Idle");
}

TEST_F(AnimatorTest, PlayAndCrossFadeStartStatesOnTheirLayer) {
  animator->play("Right Hit", 2);
  EXPECT_EQ(animator->currentState(2), "Right Hit");
  EXPECT_FLOAT_EQ(animator->normalizedTime(2), 0.0f);
  // Base has no RifleFire, so the search without a layer goes on to layer 1.
  animator->play("RifleFire");  // the first layer that has it
  EXPECT_EQ(animator->currentState(1), "RifleFire");
  // The last argument is a fraction of the length, so 0.5 of 0.8 s starts the throw at 0.4 s.
  animator->play("Throw", 0, 0.5f);
  events->heard.clear();
  world.step(0.01);  // from 0.4 s: the release at 0.4 is where it started
  EXPECT_EQ(events->heard, (std::vector<std::string>{"Release:0"}));
  animator->setFloat("Speed", 2.0f);  // or the run would go straight back to idle
  // Here the duration in seconds comes before the layer, whereas play takes the layer first. The
  // fade of 0.3 s is still on after 0.2 s and over after 0.4 s.
  animator->crossFade("Run", 0.3f, 0);
  world.step(0.2);
  EXPECT_TRUE(animator->isInTransition(0));
  world.step(0.2);
  EXPECT_FALSE(animator->isInTransition(0));
  EXPECT_EQ(animator->currentState(0), "Run");
  // The new state's clock runs from the start of the fade, so both steps count.
  EXPECT_NEAR(animator->normalizedTime(0), 0.4f / 0.5f, 1e-4f);
}

// Looks at a point from layer 0 and reaches for one from the other layer, and writes down each
// layer it is called for. The animator is fetched from the same object and dereferenced unchecked,
// so this belongs on a body that has one.
struct Reacher final : engine::Component, AnimatorIkListener {
  std::vector<int> layers;
  void OnAnimatorIK(int layer) override {
    layers.push_back(layer);
    Animator& a = *getComponent<Animator>();
    if (layer == 0) {
      a.setLookAtWeight(1.0f, 0.5f, 1.0f, 1.0f, 0.5f);
      a.setLookAtPosition({0, 1.6f, 10});
    } else {
      a.setIKPosition(IkGoal::LeftHand, {0, 1.2f, 0.5f});
      a.setIKPositionWeight(IkGoal::LeftHand, 1.0f);
      a.setIKRotationWeight(IkGoal::RightFoot, 3.0f);  // clamped
    }
  }
};

TEST_F(AnimatorTest, IkListenersRunForLayersZeroAndOneAndTheirGoalsMoveTheBones) {
  engine::Ref<Reacher> reacher = body->addComponent<Reacher>();
  // Moving the body off the origin tells world space from local space: a goal at x = 0 is now 5 m
  // to the side of the body.
  body->transform().setPosition({5, 0, 0});
  world.step(1.0 / 60.0);
  // The controller has three layers, but the third, Hit, gets no IK call.
  EXPECT_EQ(reacher->layers, (std::vector<int>{0, 1}));
  const IkFrame& frame = animator->ikFrame();
  EXPECT_EQ(frame.goal(IkGoal::LeftHand).position, engine::Vector3(0, 1.2f, 0.5f));
  EXPECT_FLOAT_EQ(frame.goal(IkGoal::LeftHand).positionWeight, 1.0f);
  EXPECT_FLOAT_EQ(frame.goal(IkGoal::RightFoot).rotationWeight, 1.0f);
  EXPECT_FLOAT_EQ(frame.lookAt.body, 0.5f);
  EXPECT_EQ(animator->boneNode("LeftHand")->transform().position(), engine::Vector3(0, 1.2f, 0.5f));
  const engine::Vector3 gaze = animator->boneNode("Head")->transform().forward();
  // The head is at (5, 1.6, 0) and the target at (0, 1.6, 10), so the gaze should run along (-5,
  // 0, 10). A dot product of 1 between unit vectors means the two directions agree.
  EXPECT_NEAR(glm::dot(gaze, engine::normalized(engine::Vector3{-5, 0, 10})), 1.0f, 1e-4f);

  // Goals last one frame: without them the bones go back to rest.
  reacher->setEnabled(false);
  world.step(1.0 / 60.0);
  EXPECT_FLOAT_EQ(animator->ikFrame().goal(IkGoal::LeftHand).positionWeight, 0.0f);
  EXPECT_EQ(animator->boneNode("LeftHand")->transform().localPosition(),
            engine::Vector3(-0.3f, 1.2f, 0));
}

TEST_F(AnimatorTest, ListenersAddedOrRemovedAfterTheFirstFrameAreHeardOrDropped) {
  world.step(1.0 / 60.0);
  // The stamp is taken after a first frame, when the rest pose is in place, so a change in the
  // next frame could only come from writing the bone again.
  const std::uint64_t restStamp = animator->boneNode("LeftHand")->transform().poseStamp();
  world.step(1.0 / 60.0);
  EXPECT_EQ(animator->boneNode("LeftHand")->transform().poseStamp(), restStamp)
      << "a bone at rest is not moved again";

  // The animator has already run two frames by now, so a list of listeners gathered once at the
  // first frame would miss this one.
  engine::Ref<Reacher> reacher = body->addComponent<Reacher>();
  world.step(1.0 / 60.0);
  EXPECT_EQ(reacher->layers, (std::vector<int>{0, 1}));
  EXPECT_FLOAT_EQ(animator->ikFrame().goal(IkGoal::LeftHand).positionWeight, 1.0f);

  world.destroy(engine::Ref<engine::Component>(reacher.get()));
  world.step(1.0 / 60.0);
  world.step(1.0 / 60.0);
  // Weights still at 1 here would mean that the goals had outlived the listener that set them.
  EXPECT_FLOAT_EQ(animator->ikFrame().goal(IkGoal::LeftHand).positionWeight, 0.0f);
  EXPECT_FLOAT_EQ(animator->ikFrame().lookAt.weight, 0.0f);
}

TEST_F(AnimatorTest, AnUndrawnBodyPosesOnlyItsKeptBonesAndRunsOnlyTheirIkLayer) {
  // The flag belongs to the world and not to this animator, and it is read again each frame:
  // setting it back below takes effect on the next step.
  world.local<BodyDrawing>().drawn = false;
  // Kept bones are given by the names in the controller's bone map, not by their paths.
  animator->keptBones = {"Head"};
  engine::Ref<Reacher> reacher = body->addComponent<Reacher>();
  body->transform().setPosition({5, 0, 0});
  world.step(1.0 / 60.0);

  EXPECT_EQ(reacher->layers, (std::vector<int>{0})) << "the hands' layer poses no kept bone";
  const engine::Vector3 gaze = animator->boneNode("Head")->transform().forward();
  EXPECT_NEAR(glm::dot(gaze, engine::normalized(engine::Vector3{-5, 0, 10})), 1.0f, 1e-4f);
  EXPECT_FALSE(animator->posesGoal(IkGoal::LeftHand));
  // The hand stays at its rest position; its goal was not set, because the listener was not called
  // for layer 1.
  EXPECT_EQ(animator->boneNode("LeftHand")->transform().localPosition(),
            engine::Vector3(-0.3f, 1.2f, 0));

  // Drawn again, every bone follows its goals.
  world.local<BodyDrawing>().drawn = true;
  world.step(1.0 / 60.0);
  // The log was not cleared: the first 0 is from the undrawn frame, and 0 and 1 are from the drawn
  // one.
  EXPECT_EQ(reacher->layers, (std::vector<int>{0, 0, 1}));
  EXPECT_TRUE(animator->posesGoal(IkGoal::LeftHand));
  EXPECT_EQ(animator->boneNode("LeftHand")->transform().position(), engine::Vector3(0, 1.2f, 0.5f));
}

// The error holds only the beginning of the expected message, so text that may follow, such as a
// list of accepted values, is not pinned down.
struct BrokenCase {
  const char* json;
  const char* error;
};

TEST(AnimatorControllerFile, ABrokenControllerNamesTheFileTheFieldAndTheProblem) {
  // Parsing reports a single problem. The case with type "double" also has empty layers, yet the
  // parameter is named, so parameters are checked before layers. An unknown field is an error here
  // and not just a warning.
  const BrokenCase cases[] = {
      {R"({"layers": []})", "bot.json: /layers: an animator needs at least one layer"},
      {R"({})", "bot.json: /layers: missing"},
      {R"({"layers": [{"name": "Base", "states": [{"name": "Idle", "length": 0}]}]})",
       "bot.json: /layers/0/states/0/length: 0 is out of range"},
      {R"({"layers": [{"name": "Base", "states": [{"name": "Idle", "length": 1,
            "events": [{"name": "Step", "time": 2}]}]}]})",
       "bot.json: /layers/0/states/0/events/0/time: 2 is out of range"},
      {R"({"parameters": [{"name": "Speed", "type": "double"}], "layers": []})",
       "bot.json: /parameters/0/type: \"double\" is none of"},
      {R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}],
            "transitions": [{"from": "Idle", "to": "Run"}]}]})",
       "bot.json: /layers/0/transitions/0/to: no state \"Run\" in layer \"Base\""},
      {R"({"parameters": [{"name": "Speed", "type": "float"}],
           "layers": [{"name": "Base", "states": [{"name": "Idle"}],
            "transitions": [{"from": "*", "to": "Idle",
              "conditions": [{"parameter": "Speed", "mode": "if"}]}]}]})",
       "bot.json: /layers/0/transitions/0/conditions/0/mode: a number takes"},
      {R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}]}], "extra": 1})",
       "bot.json: /extra: unknown field"},
      {R"([1, 2])", "bot.json: expected an object"},
  };
  for (const BrokenCase& c : cases) {
    const AnimatorController::Parsed parsed =
        AnimatorController::parse(nlohmann::json::parse(c.json), "bot.json");
    EXPECT_FALSE(parsed.controller) << c.json;
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the message begins with the expected text.
    EXPECT_EQ(parsed.error.rfind(c.error, 0), 0u) << parsed.error;
  }
}

}  // namespace
}  // namespace zorn::anim::testing
