/*
 * Checks the geometry and the hierarchy of Transform. The fixture sets a parent at {10, 0, 0},
 * turned by 90 degrees and scaled by 2, with a child one unit in front of it, and the numbers in
 * most tests follow from that pose. Tests move, turn, scale or reparent these objects and compare
 * positions and directions within a small tolerance. Others look at the tree itself: refused
 * parents, lookups by name and sibling order.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace zorn::engine {
namespace {

// Compares per axis, so a failure names the component that is off. The tolerance absorbs float
// error from the rotations.
void expectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

struct TransformTest : ::testing::Test {
  World world;
  Ref<GameObject> parent = world.createObject("parent");
  Ref<GameObject> child = world.createObject("child", parent);
  // These references point into the objects held by the handles above, so a test must not use p or
  // c after destroying its object.
  Transform& p = parent->transform();
  Transform& c = child->transform();

  void SetUp() override {
    p.setPosition({10, 0, 0});
    p.setRotation(quat::euler(0, 90, 0));  // forward becomes +X
    p.setLocalScale({2, 2, 2});
    c.setLocalPosition({0, 0, 1});
  }
};

TEST_F(TransformTest, WorldPoseComesFromTheParentChain) {
  expectNear(p.forward(), {1, 0, 0});
  expectNear(p.right(), {0, 0, -1});
  // The child's local {0, 0, 1} is scaled to 2, turned onto +X and added to the parent's {10, 0,
  // 0}, which gives {12, 0, 0}.
  expectNear(c.position(), {12, 0, 0});
  expectNear(c.forward(), {1, 0, 0});
  expectNear(c.lossyScale(), {2, 2, 2});
}

// Physics skips colliders whose stamp is unchanged: every way a world pose
// can change must change the stamp, and nothing else may.
TEST_F(TransformTest, ThePoseStampChangesExactlyWhenTheWorldPoseMay) {
  Ref<GameObject> other = world.createObject("other");
  // The cases run in order on the same objects, and the last two depend on the reparenting before
  // them: moving the old parent must no longer matter, while moving the new one must. Reparenting
  // keeps the world pose here and still has to change the stamp, since the rule covers changes
  // that may happen.
  const struct {
    const char* what;
    std::function<void()> change;
    bool moves;
  } cases[] = {
      {"nothing", [] {}, false},
      {"a sibling object moves",
       [&] {
         other->transform().setPosition({1, 2, 3});
       },
       false},
      {"the parent moves",
       [&] {
         p.setPosition({0, 5, 0});
       },
       true},
      {"the parent turns",
       [&] {
         p.rotate({0, 10, 0});
       },
       true},
      {"the parent scales",
       [&] {
         p.setLocalScale({3, 3, 3});
       },
       true},
      {"it moves locally",
       [&] {
         c.setLocalPosition({1, 1, 1});
       },
       true},
      {"it turns locally",
       [&] {
         c.setLocalEulerAngles({0, 45, 0});
       },
       true},
      {"it is reparented", [&] { c.setParent(&other->transform(), true); }, true},
      {"its old parent moves",
       [&] {
         p.setPosition({7, 7, 7});
       },
       false},
      {"its new parent moves",
       [&] {
         other->transform().translate({1, 0, 0});
       },
       true},
  };
  // The trailing underscore keeps the loop variable from hiding the fixture's c, which the body
  // reads.
  for (const auto& c_ : cases) {
    const std::uint64_t before = c.poseStamp();
    c_.change();
    EXPECT_EQ(c.poseStamp() != before, c_.moves) << c_.what;
  }
}

TEST_F(TransformTest, PointsDirectionsAndVectorsRoundTrip) {
  const Vector3 samples[] = {{0, 0, 0}, {1, 2, 3}, {-4, 0.5f, 7}};
  for (const Vector3& local : samples) {
    const Vector3 inWorld = c.transformPoint(local);
    expectNear(c.inverseTransformPoint(inWorld), local);
    expectNear(c.inverseTransformDirection(c.transformDirection(local)), local);
    expectNear(c.inverseTransformVector(c.transformVector(local)), local);
    // The matrix has to agree with transformPoint; w = 1 makes the translation count.
    const glm::vec4 viaMatrix = c.localToWorldMatrix() * glm::vec4(local, 1.0f);
    expectNear(Vector3(viaMatrix), inWorld);
  }
  // The same input shows the three rules. A point gets scale, rotation and position, 12 + 2 = 14;
  // a direction gets rotation alone and keeps length 1; a vector gets rotation and scale, so its
  // length is 2.
  expectNear(c.transformPoint({0, 0, 1}), {14, 0, 0});
  expectNear(c.transformDirection({0, 0, 1}), {1, 0, 0});
  expectNear(c.transformVector({0, 0, 1}), {2, 0, 0});
}

TEST_F(TransformTest, SettingWorldValuesUnderAParentStoresLocalOnes) {
  c.setPosition({10, 5, 0});
  // The offset from the parent is {0, 5, 0}. Yaw leaves the y axis alone and the scale of 2 halves
  // it to 2.5.
  expectNear(c.localPosition(), {0, 2.5f, 0});
  c.setRotation(quat::identity);
  expectNear(c.forward(), {0, 0, 1});
  // Undoing the parent's 90 degrees takes a local yaw of -90, which is reported as 270.
  expectNear(c.localEulerAngles(), {0, 270, 0});
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPoseOrTheLocalOneAsAsked) {
  Ref<GameObject> other = world.createObject("other");
  other->transform().setPosition({0, 3, 0});
  const Vector3 before = c.position();
  // The world pose is kept by default. The new parent is unscaled and unrotated, so the local
  // position becomes {12, 0, 0} - {0, 3, 0} = {12, -3, 0}.
  ASSERT_TRUE(c.setParent(&other->transform()));
  expectNear(c.position(), before);
  expectNear(c.forward(), {1, 0, 0});
  expectNear(c.lossyScale(), {2, 2, 2});
  expectNear(c.localPosition(), {12, -3, 0});

  // Passing false keeps the local values instead, so the same {12, -3, 0} now means another place
  // in the world.
  ASSERT_TRUE(c.setParent(&p, false));
  expectNear(c.localPosition(), {12, -3, 0});
  EXPECT_EQ(other->transform().childCount(), 0u);
  EXPECT_EQ(p.childCount(), 1u);
}

// Covers a descendant as parent, the object itself, and an object from a different world. Each
// attempt logs one error and leaves the existing links as they were.
TEST_F(TransformTest, CyclesAndOtherWorldsAreRefused) {
  LogCapture capture;
  Ref<GameObject> grandchild = world.createObject("grandchild", child);
  EXPECT_FALSE(p.setParent(&grandchild->transform()));
  EXPECT_FALSE(p.setParent(&p));
  World elsewhere;
  EXPECT_FALSE(c.setParent(&elsewhere.createObject("x")->transform()));
  EXPECT_EQ(capture.count(LogLevel::Error), 3u);
  EXPECT_EQ(c.parent(), &p);
  EXPECT_EQ(p.parent(), nullptr);
}

TEST_F(TransformTest, LookAtTurnsForwardTowardsTheTarget) {
  struct Case {
    Vector3 from;
    Vector3 target;
  };
  // The targets lie straight ahead, up a slope and down a slope; the second gives the direction
  // {3, 4, 0} / 5 = {0.6, 0.8, 0}.
  const Case cases[] = {{{0, 0, 0}, {0, 0, 5}}, {{1, 1, 1}, {4, 5, 1}}, {{0, 0, 0}, {-3, -3, 0}}};
  Ref<GameObject> looker = world.createObject("looker");
  Transform& t = looker->transform();
  for (const Case& k : cases) {
    t.setPosition(k.from);
    t.lookAt(k.target);
    expectNear(t.forward(), normalized(k.target - k.from));
    EXPECT_GT(t.up().y, -1e-4f) << "stays upright";
  }
  // Under a rotated parent too.
  c.lookAt(Vector3{12, 10, 0});
  // The child stands at {12, 0, 0}, so the target is right above it. Looking along the up axis is
  // the awkward case, because up then gives no hint for the roll.
  expectNear(c.forward(), {0, 1, 0});
}

TEST_F(TransformTest, TranslateAndRotateInSelfOrWorldSpace) {
  p.translate({0, 0, 1});  // own forward is +X
  // The move is turned by the object's rotation but not multiplied by its scale of 2, so x grows
  // by 1.
  expectNear(p.position(), {11, 0, 0});
  p.translate({0, 0, 1}, Space::World);
  expectNear(p.position(), {11, 0, 1});
  p.rotate({0, 90, 0});
  // The turn adds to the 90 degrees from SetUp, and at 180 forward points along -Z.
  expectNear(p.forward(), {0, 0, -1});
  p.rotateAround({11, 0, 0}, vec3::up, 180.0f);
  // The object is {0, 0, 1} away from the pivot, and half a turn about up flips that to {0, 0,
  // -1}.
  expectNear(p.position(), {11, 0, -1});
}

TEST_F(TransformTest, FindByNameOrPathAndSiblingOrder) {
  Ref<GameObject> a = world.createObject("a", parent);
  Ref<GameObject> deep = world.createObject("deep", a);
  EXPECT_EQ(p.find("child"), &c);
  EXPECT_EQ(p.find("a/deep"), &deep->transform());
  // A plain name matches direct children; going deeper takes a path or findDeep.
  EXPECT_EQ(p.find("deep"), nullptr);
  EXPECT_EQ(p.findDeep("deep"), &deep->transform());
  EXPECT_EQ(&deep->transform().root(), &p);
  EXPECT_TRUE(deep->transform().isChildOf(p));
  EXPECT_EQ(a->transform().siblingIndex(), 1u);
  a->transform().setAsFirstSibling();
  EXPECT_EQ(&p.child(0), &a->transform());
  // Moving a to the front shifts the child from index 0 to 1.
  EXPECT_EQ(c.siblingIndex(), 1u);
}

}  // namespace
}  // namespace zorn::engine
