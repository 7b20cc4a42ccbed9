/*
 * Casts rays, lines and spheres and tests overlaps against known layouts, checking what is found,
 * how far away and in which order. The fixture lines up five boxes along +X that differ in trigger
 * flag, layer and enabled state, so each query setting changes which box comes first. A table of
 * cases runs the three kinds of cast through one test body, and the standalone tests build small
 * worlds of their own. No test here steps the world, so colliders stay where they were added.
 */
#include "platform/engine/log.h"
#include "platform/physics/physics_world.h"
#include "tests/platform/physics/physics_test_util.h"

#include <gtest/gtest.h>

namespace zorn::physics {
namespace {

using namespace testing;

// Along +X from the origin: a trigger at x=3, a "Water" box at x=6, a box on
// "Ignore Raycast" at x=9, a disabled box at x=12 and a wall at x=15.
class QueryScene : public ::testing::Test {
 protected:
  // Every box is 1 m thick, so its near face is half a metre before its centre: 2.5, 5.5, 8.5,
  // 11.5 and 14.5. The distances expected below come from these.
  void SetUp() override {
    triggerBox = world.addCollider(trigger(box({3, 0, 0}, {1, 4, 4}, "Trigger")));
    water = world.addCollider(box({6, 0, 0}, {1, 4, 4}, "Water", 4));
    ignoreRaycast = world.addCollider(box({9, 0, 0}, {1, 4, 4}, "Hidden", kIgnoreRaycastLayer));
    ColliderDesc off = box({12, 0, 0}, {1, 4, 4}, "Disabled");
    off.enabled = false;
    disabled = world.addCollider(off);
    wall = world.addCollider(box({15, 0, 0}, {1, 4, 4}, "Wall"));
  }

  PhysicsWorld world;
  ColliderHandle triggerBox, water, ignoreRaycast, disabled, wall;
};

enum class Kind { Ray, Line, Sphere };

// One row of the table. A mask, a trigger setting and a kind of cast go in; the tag of the first
// collider hit and its distance come out.
struct QueryCase {
  const char* name;
  Kind kind;
  LayerMask mask;
  QueryTriggers triggers;
  const char* expectedTag;  // "" for no hit
  float expectedDistance;
};

// Joins the box layout to the table, so every row starts with a freshly built world.
class QueryTable : public QueryScene, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(QueryTable, FirstHitHonoursMaskAndTriggers) {
  const QueryCase& c = GetParam();
  std::optional<RaycastHit> hit;
  switch (c.kind) {
    case Kind::Ray:
      hit = world.raycast({0, 0, 0}, {1, 0, 0}, 100.0f, c.mask, c.triggers);
      break;
    case Kind::Line:
      // The line is 20 m long and so reaches past the wall; the mask and trigger setting alone
      // decide what it hits.
      hit = world.linecast({0, 0, 0}, {20, 0, 0}, c.mask, c.triggers);
      break;
    case Kind::Sphere:
      // The distance is that of the sphere's centre, so each hit comes 0.5 m sooner than for a
      // ray: 5.5 - 0.5 = 5.0 for the water box.
      hit = world.sphereCast({0, 0, 0}, 0.5f, {1, 0, 0}, 100.0f, c.mask, c.triggers);
      break;
  }
  // Rows that expect nothing end here, before the hit is dereferenced.
  if (std::string(c.expectedTag).empty()) {
    EXPECT_FALSE(hit.has_value());
    return;
  }
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(world.tag(hit->collider), c.expectedTag);
  EXPECT_NEAR(hit->distance, c.expectedDistance, 0.02f);
  // All boxes are met on the face towards the origin, so one normal fits every row.
  EXPECT_NEAR(hit->normal.x, -1.0f, 1e-3f);
}

// Layer 4 holds only the water box; layer 0 holds the trigger, the disabled box and the wall.
const LayerMask kWaterAndDefault = layerBit(0) | layerBit(4);

// The row names become part of the test names, so they must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(
    Queries, QueryTable,
    ::testing::Values(
        QueryCase{"RayIgnoresTriggers", Kind::Ray, kAllLayers, QueryTriggers::Ignore, "Water",
                  5.5f},
        QueryCase{"RayHitsTriggersWhenAsked", Kind::Ray, kAllLayers, QueryTriggers::Collide,
                  "Trigger", 2.5f},
        QueryCase{"RayDefaultMaskSkipsIgnoreRaycast", Kind::Ray,
                  kDefaultRaycastLayers & ~layerBit(4), QueryTriggers::Ignore, "Wall", 14.5f},
        QueryCase{"RayAllLayersHitsIgnoreRaycast", Kind::Ray, kAllLayers & ~layerBit(4),
                  QueryTriggers::Ignore, "Hidden", 8.5f},
        QueryCase{"RayMaskWithoutAnyLayerHitsNothing", Kind::Ray, 0, QueryTriggers::Collide, "", 0},
        QueryCase{"RayTriggerOnOtherLayerIsMasked", Kind::Ray, layerBit(4), QueryTriggers::Collide,
                  "Water", 5.5f},
        QueryCase{"LineStopsAtItsEnd", Kind::Line, layerBit(0), QueryTriggers::Ignore, "Wall",
                  14.5f},
        QueryCase{"LineHitsTrigger", Kind::Line, kWaterAndDefault, QueryTriggers::Collide,
                  "Trigger", 2.5f},
        QueryCase{"SphereIgnoresTriggers", Kind::Sphere, kAllLayers, QueryTriggers::Ignore, "Water",
                  5.0f},
        QueryCase{"SphereHitsTriggersWhenAsked", Kind::Sphere, kAllLayers, QueryTriggers::Collide,
                  "Trigger", 2.0f},
        QueryCase{"SphereMaskedToDefault", Kind::Sphere, layerBit(0), QueryTriggers::Ignore, "Wall",
                  14.0f}),
    [](const ::testing::TestParamInfo<QueryCase>& param) { return std::string(param.param.name); });

TEST_F(QueryScene, LinecastShorterThanTheFirstColliderHitsNothing) {
  // The line ends at x = 5, half a metre before the water box. Triggers have to be ignored as
  // well, because the trigger box begins at 2.5.
  EXPECT_FALSE(world.linecast({0, 0, 0}, {5, 0, 0}, kAllLayers, QueryTriggers::Ignore));
}

TEST_F(QueryScene, RaycastAllListsEveryColliderNearestFirst) {
  const auto hits =
      world.raycastAll({0, 0, 0}, {1, 0, 0}, 100.0f, kAllLayers, QueryTriggers::Collide);
  ASSERT_EQ(hits.size(), 4u);  // the disabled box is not there
  EXPECT_EQ(hits[0].collider, triggerBox);
  EXPECT_EQ(hits[1].collider, water);
  EXPECT_EQ(hits[2].collider, ignoreRaycast);
  EXPECT_EQ(hits[3].collider, wall);
  EXPECT_NEAR(hits[3].distance, 14.5f, 1e-3f);

  // With the default mask and trigger setting both the trigger and the box on the ignore layer
  // drop out, leaving two of the four.
  const auto solid = world.raycastAll({0, 0, 0}, {1, 0, 0}, 100.0f);
  ASSERT_EQ(solid.size(), 2u);
  EXPECT_EQ(solid[0].collider, water);
  EXPECT_EQ(solid[1].collider, wall);
}

TEST_F(QueryScene, EnablingAColliderBringsItBackIntoQueries) {
  ASSERT_TRUE(world.setEnabled(disabled, true));
  // Starting at x = 10 puts the ray past the hidden box, so the newly enabled one at 11.5 is the
  // first in its way.
  const auto hit = world.raycast({10, 0, 0}, {1, 0, 0}, 100.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, disabled);
  ASSERT_TRUE(world.setEnabled(wall, false));
  // From x = 13 only the wall lies ahead, so switching it off must leave nothing to hit.
  EXPECT_FALSE(world.raycast({13, 0, 0}, {1, 0, 0}, 100.0f));
}

TEST(PhysicsQueries, HitRecordCarriesOwnerBodyPointAndNormal) {
  PhysicsWorld world;
  ColliderDesc desc = sphere({0, 5, 0}, 1.0f, "Ball");
  desc.owner = 77;
  const ColliderHandle ball = world.addCollider(desc);
  const BodyHandle body = world.addBody(ball, {});
  // The direction is 2 long on purpose. The ball's lowest point is at y = 4, and the distance must
  // be 4 in metres, not 2 in multiples of the direction.
  const auto hit = world.raycast({0, 0, 0}, {0, 2, 0}, 10.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, ball);
  EXPECT_EQ(hit->owner, 77u);
  EXPECT_EQ(hit->body, body);
  EXPECT_NEAR(hit->point.y, 4.0f, 1e-3f);
  EXPECT_NEAR(hit->distance, 4.0f, 1e-3f);
  EXPECT_NEAR(hit->normal.y, -1.0f, 1e-4f);

  // A sphere cast reports how far its center went and the point it touched.
  const auto swept = world.sphereCast({0, 0, 0}, 0.5f, {0, 1, 0}, 10.0f);
  ASSERT_TRUE(swept);
  EXPECT_NEAR(swept->distance, 3.5f, 1e-2f);
  EXPECT_NEAR(swept->point.y, 4.0f, 1e-2f);
  EXPECT_EQ(swept->body, body);
}

TEST(PhysicsQueries, QueriesStartingInsideAColliderDoNotReportIt) {
  PhysicsWorld world;
  world.addCollider(box({0, 0, 0}, {2, 2, 2}, "Inside"));
  const ColliderHandle far = world.addCollider(box({0, 0, 10}, {2, 2, 2}, "Far"));
  // Both casts start at the centre of the first box and must pass out through it to the one
  // behind.
  for (const auto& hit : {world.raycast({0, 0, 0}, {0, 0, 1}, 20.0f),
                          world.sphereCast({0, 0, 0}, 0.25f, {0, 0, 1}, 20.0f)}) {
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, far);
  }
}

TEST(PhysicsQueries, RaysHitTriangleMeshesOncePerCollider) {
  PhysicsWorld world;
  const ColliderHandle slope = world.addCollider(ramp(30.0f, 0.0f, 10.0f));
  // At z = 5, halfway along the slope, the surface is at 5 * tan 30, about 2.89, and its normal
  // has a y part of cos 30, about 0.87.
  const auto hit = world.raycast({0, 10, 5}, {0, -1, 0}, 20.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, slope);
  EXPECT_NEAR(hit->point.y, 5.0f * std::tan(30.0f * engine::mathf::deg2Rad), 1e-3f);
  EXPECT_NEAR(hit->normal.y, std::cos(30.0f * engine::mathf::deg2Rad), 1e-3f);
  // Along the ramp's diagonal seam the ray crosses two triangles of one mesh.
  EXPECT_EQ(world.raycastAll({0, 10, 5}, {0, -1, 0}, 20.0f).size(), 1u);
}

TEST(PhysicsQueries, OverlapSphereFindsTouchingCollidersWithMaskAndTriggers) {
  PhysicsWorld world;
  // This box begins at x = 1.0 and the water box at y = 1.0, both within the 1.2 radius. The far
  // box begins at 4.5 and is in no expected list.
  const ColliderHandle nearBox = world.addCollider(box({1.5f, 0, 0}, {1, 1, 1}, "Near"));
  const ColliderHandle zone = world.addCollider(trigger(box({0, 0, 0}, {10, 10, 10}, "Zone")));
  const ColliderHandle water = world.addCollider(box({0, 1.5f, 0}, {1, 1, 1}, "Water", 4));
  world.addCollider(box({5, 0, 0}, {1, 1, 1}, "Far"));

  struct Case {
    LayerMask mask;
    QueryTriggers triggers;
    std::vector<ColliderHandle> expected;
  };
  const Case cases[] = {
      {kAllLayers, QueryTriggers::Collide, {nearBox, zone, water}},
      {kAllLayers, QueryTriggers::Ignore, {nearBox, water}},
      {layerBit(4), QueryTriggers::Collide, {water}},
      {layerBit(7), QueryTriggers::Collide, {}},
  };
  for (const Case& c : cases) {
    // Whole vectors are compared, so order counts too: the expected lists follow the order in
    // which the colliders were added.
    EXPECT_EQ(world.overlapSphere({0, 0, 0}, 1.2f, c.mask, c.triggers), c.expected);
  }
}

TEST(PhysicsQueries, DegenerateQueriesReportNothing) {
  PhysicsWorld world;
  world.addCollider(ground());
  // The ground lies 1 m below, so a valid downward query would find it. Here the direction has no
  // length; the lines below use a zero distance, a distance that is not a number, and radii of
  // zero and less.
  EXPECT_FALSE(world.raycast({0, 1, 0}, {0, 0, 0}, 10.0f));
  EXPECT_FALSE(world.raycast({0, 1, 0}, {0, -1, 0}, 0.0f));
  // Every comparison with NaN is false, so a check of the form distance <= 0 would let it through.
  EXPECT_FALSE(world.raycast({0, 1, 0}, {0, -1, 0}, std::nanf("")));
  EXPECT_FALSE(world.sphereCast({0, 1, 0}, 0.0f, {0, -1, 0}, 10.0f));
  EXPECT_TRUE(world.overlapSphere({0, 1, 0}, -1.0f).empty());
  // An endless ray still hits.
  EXPECT_TRUE(world.raycast({0, 1, 0}, {0, -1, 0}, std::numeric_limits<float>::infinity()));
}

}  // namespace
}  // namespace zorn::physics
